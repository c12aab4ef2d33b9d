#pragma once

#include "widgets/ScreenTable.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Setup's fifth step: the user's name and role, stored at every keystroke,
// and the answer-mode switch. Main thread.
class ProfileStep : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("About you");
    static inline const QString subtitle = QStringLiteral(
        "Your role decides which terms count as new to you. A designer and a backend engineer need different hints.");
    static inline const QString rolePlaceholder = QStringLiteral("e.g. Product designer on the payments team");

    // The answer-mode switch is the panel's, from `screens` (screens do not
    // reach into the panel).
    ProfileStep(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *roleField() const { return m_role; }
    QWidget *answerModeToggle() const { return m_answerMode; }

private:
    QPointer<AppModel> m_model;
    QLineEdit *m_name;
    QLineEdit *m_role;
    QWidget *m_answerMode = nullptr;
};

} // namespace doduvadiv::app
