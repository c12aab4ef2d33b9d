#pragma once

#include "widgets/ScreenTable.h"
#include "widgets/SettingsForm.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;

// The settings' "AI & Memory" tab: the language-model provider, what was
// learned from past meetings (and forgetting it), the external memory tool,
// the hourly background preparation. Keeps no state of its own: every
// control reads and writes the model. Main thread.
class AIMemoryTab : public SettingsForm {
    Q_OBJECT

public:
    static inline const QString memoryHelp =
        QStringLiteral("Used to explain terms, draft answers and answer questions in Ask. Stays on this computer.");
    static inline const QString recapHelp = QStringLiteral(
        "Recaps go to mirn's \"meetings\" workspace, so Claude Code, Cursor and other tools you use with mirn know "
        "about your meetings too.");

    AIMemoryTab(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);

    // "<n> terms · <n> notes".
    static QString learnedText(qsizetype terms, qsizetype notes);
    // The help text under the hourly switch, quoting how many items a run prepares.
    static QString backgroundHelp();
    // "<n> ready", with " · last run <when>" once a run has been.
    static QString readyText(qsizetype briefs, const std::optional<QDateTime> &lastRun, const QDateTime &now);
    // When a moment was, in words from `now` ("yesterday", "3 hours ago").
    static QString relative(const QDateTime &then, const QDateTime &now);

private:
    void showMemory();
    void showRecapSwitch();
    void showStatus();

    QPointer<AppModel> m_model;
    QLabel *m_learned = nullptr;
    QPushButton *m_forget = nullptr;
    QCheckBox *m_recaps = nullptr;
    QWidget *m_recapRow = nullptr;
    BusyIndicator *m_busy = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_runNow = nullptr;
};

} // namespace doduvadiv::app
