#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ProblemLine;

// Setup's last step: a short system-audio capture to check that call audio
// can be recorded, the switch that starts listening when a call uses the
// microphone, and where the application lives. Its check's outcome lives
// while the step is on screen. Main thread.
class PermissionsStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Allow call audio");
    static inline const QString subtitle = QStringLiteral(
        "Doduvadiv listens to what your computer plays during calls and transcribes it on-device. Audio is never uploaded.");
    static inline const QString allowTitle = QStringLiteral("Allow system audio");
    static inline const QString askingTitle = QStringLiteral("Asking your system…");
    static inline const QString allowed = QStringLiteral("System audio allowed");
    static inline const QString permissionHelp =
        QStringLiteral("If your system doesn't ask, turn on Doduvadiv in your system's privacy settings.");
    static inline const QString autoStartTitle = QStringLiteral("Start automatically when a call uses the mic");
    static inline const QString whereText = QStringLiteral(
        "The Doduvadiv mark sits in your system tray. Open it any time for meetings, sources and settings.");

    explicit PermissionsStep(AppModel &model, QWidget *parent = nullptr);

    // Runs the check unless one runs.
    void test();
    const std::optional<QString> &result() const { return m_result; }
    bool ok() const { return m_ok; }
    bool checking() const { return m_checking; }

    QPushButton *allowButton() const { return m_allow; }
    ProblemLine *resultLine() const { return m_line; }
    QCheckBox *autoStart() const { return m_autoStart; }

Q_SIGNALS:
    void checked();

private:
    void refresh();

    QPointer<AppModel> m_model;
    std::optional<QString> m_result;
    bool m_ok = false;
    bool m_checking = false;
    QPushButton *m_allow;
    ProblemLine *m_line;
    QCheckBox *m_autoStart;
};

} // namespace doduvadiv::app
