#pragma once

#include "widgets/ScreenTable.h"
#include "widgets/SettingsForm.h"

#include <QPointer>

class QLineEdit;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {


// The settings' General tab: the account, who the user is (name and role, saved with
// every keystroke), the language settings, a way back into the setup guide,
// and help and support. Main thread.
class GeneralTab : public SettingsForm {
    Q_OBJECT
public:
    static inline const QString rolePlaceholder = QStringLiteral("e.g. QA engineer on the payments team");
    static inline const QString roleHelp = QStringLiteral("Your role decides which terms count as unfamiliar.");
    static inline const QString setupTitle = QStringLiteral("Run the setup guide again");
    static inline const QString setupHelp = QStringLiteral(
        "Walks through your AI, sources, mirn, profile and permissions. Your current settings are kept.");

    GeneralTab(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *roleField() const { return m_role; }
    QAbstractButton *runSetupButton() const { return m_runSetup; }
    QWidget *accountSignIn() const { return m_account; }

private:
    QPointer<AppModel> m_model;
    QWidget *m_account = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_role = nullptr;
    QAbstractButton *m_runSetup = nullptr;
};

} // namespace doduvadiv::app
