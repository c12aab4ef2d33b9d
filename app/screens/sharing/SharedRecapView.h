#pragma once

#include "model/team/SharedRecapState.h"

#include "base/TaskHandle.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTextEdit;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ActionItemRow;
class CommentsSection;
class LazyRows;
class TeamProblemRow;

// The page of one recap shared with the user's team: title, when, how long
// and who shared it; summary, key points, action items, terms, transcript;
// then its comments. Bound to one share id for its whole life (a different
// recap is a new page), so nothing of one recap acts on another. Loads when
// built and marks the recap's notices read. Main thread.
class SharedRecapView : public QWidget {
    Q_OBJECT
public:
    enum class Look { Loading, Failed, Shown };

    SharedRecapView(AppModel &model, QString id, QWidget *parent = nullptr);
    ~SharedRecapView() override;

    const QString &id() const { return m_state->id(); }
    SharedRecapState *state() const { return m_state.get(); }
    Look look() const;
    // The load running now (tests wait for it).
    const TaskHandle &loading() const { return m_load; }

    QString titleText() const;
    QStringList chipTexts() const;
    QString summaryText() const;
    // The headings shown ("Key points", "Action items", …).
    QStringList headings() const;
    QStringList keyPoints() const;
    QStringList termLines() const;
    QString failedText() const;
    std::optional<QString> problemShown() const;
    QToolButton *transcriptToggle() const { return m_transcriptToggle; }
    QTextEdit *transcript() const { return m_transcript; }
    LazyRows *itemRows() const { return m_items; }
    ActionItemRow *itemRow(int index) const;
    CommentsSection *comments() const { return m_comments; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // A titled list: nothing when there are no items.
    static QWidget *list(const QString &title, const QStringList &items, const QString &symbol, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void buildRecap();
    void fillTranscript();

    QPointer<AppModel> m_model;
    std::shared_ptr<SharedRecapState> m_state;
    TaskHandle m_load;
    QStackedWidget *m_stack;
    QWidget *m_spinner;
    QWidget *m_failed;
    QLabel *m_failedText;
    QScrollArea *m_scroll;
    QWidget *m_page;
    QVBoxLayout *m_recap = nullptr; // the recap's own parts, rebuilt when it changes
    QWidget *m_recapBox = nullptr;
    QLabel *m_title = nullptr;
    QList<QWidget *> m_chips;
    QLabel *m_summary = nullptr;
    QStringList m_headings;
    QStringList m_keyPoints;
    QStringList m_termLines;
    QToolButton *m_transcriptToggle = nullptr;
    QTextEdit *m_transcript = nullptr;
    LazyRows *m_items = nullptr;
    CommentsSection *m_comments;
    TeamProblemRow *m_problem;
};

} // namespace doduvadiv::app
