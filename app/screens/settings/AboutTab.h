#pragma once

#include "widgets/SettingsForm.h"

#include <QPointer>
#include <QString>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The settings' "About" tab: which version runs and whether it is the
// installed copy, feedback and the release notes, and where the active
// workspace's data lives. Everything is read when the tab is built. Main thread.
class AboutTab : public SettingsForm {
    Q_OBJECT

public:
    static inline const QString notInstalled = QStringLiteral("This copy isn't the installed one: ");

    // `admin`: the "Admin" section with the usage statistics shows (the settings decide).
    explicit AboutTab(AppModel &model, QWidget *parent = nullptr, bool admin = false);

    // The orange line under the version, or empty when none shows: only for a
    // copy that is not the installed one, and never in demo mode.
    static QString copyWarning(bool installed, bool demo, const QString &programDirectory);

private:
    QPointer<AppModel> m_model;
};

} // namespace doduvadiv::app
