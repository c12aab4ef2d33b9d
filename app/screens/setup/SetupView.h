#pragma once

#include "widgets/ScreenTable.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ToneLabel;

// The six capsules above the steps: the current step and those before it in orange.
class StepProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int capsuleHeight = 4;
    static constexpr int gap = 6;
    StepProgress(int count, QWidget *parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    // Whether capsule `index` is drawn in orange.
    bool lit(int index) const { return index <= m_current; }
    QSize sizeHint() const override { return QSize(200, capsuleHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
};

// A one-pixel line in the separator colour of the current appearance.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The first-run setup's content: the progress capsules, the current step in
// a scrolling area, and the footer with Back and the step's forward button.
// The step lives in this view only; it starts at the one "setupStep" names.
// Finishing completes setup and calls `onDone`. Follows the model's
// configured back end and memory installation. Main thread.
class SetupView : public QWidget {
    Q_OBJECT
public:
    enum class Step { Welcome = 0, AI = 1, Sources = 2, Memory = 3, Profile = 4, Permissions = 5 };
    Q_ENUM(Step)
    static constexpr int stepCount = 6;
    static inline const QString stepKey = QStringLiteral("setupStep");
    static constexpr QSize viewSize{680, 640};
    // The least height fitHeight() gives: a header, some of the step, the footer.
    static constexpr int minimumFitHeight = 400;

    static inline const QString sourcesHint = QStringLiteral("You can change sources any time.");
    static inline const QString memoryHint = QStringLiteral("Optional. You can add it later in Settings.");
    // "&&": a single "&" would make the space after it a shortcut, drawn underlined.
    static inline const QString trySampleText = QStringLiteral("Finish && Try a Sample");
    static inline const QString installingReason = QStringLiteral("Wait until mirn is installed.");

    // The step a stored "setupStep" names: its integer 0 to 5, else the welcome step.
    static Step stepFrom(const QVariant &stored);
    // The step's case name, as analytics sends it.
    static QString name(Step step);

    SetupView(AppModel &model, const ScreenTable &screens, std::function<void()> onDone, QWidget *parent = nullptr);

    Step step() const { return m_step; }
    QWidget *stepView() const { return m_stepView; }
    StepProgress *progress() const { return m_progress; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QPushButton *backButton() const { return m_back; }
    // "Get started", "Continue" or "Finish": the step's default action.
    QPushButton *forwardButton() const { return m_forward; }
    // "Finish & Try a Sample": on the last step while an AI is set up.
    QPushButton *trySampleButton() const { return m_trySample; }
    // The footer's hint, or why the forward button is held back; hidden when there is neither.
    QLabel *footerHint() const;

    // At most `most` high (never above its usual height): on a short screen
    // the step scrolls and the footer with its buttons stays on the screen.
    void fitHeight(int most);

    // The footer's actions.
    void goForward();
    void goBack();
    void finish();
    // Finishes, then plays the sample meeting.
    void finishAndTrySample();

Q_SIGNALS:
    void stepChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showStep(Step step);
    void updateFooter();
    // What the step still needs before its forward button goes on.
    QString waitReason() const;

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    std::function<void()> m_onDone;
    Step m_step;
    StepProgress *m_progress;
    QScrollArea *m_scroll;
    QVBoxLayout *m_stepColumn;
    QPointer<QWidget> m_stepView;
    QPushButton *m_back;
    ToneLabel *m_hint;
    QPushButton *m_forward;
    QPushButton *m_trySample;
};

} // namespace doduvadiv::app
