#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

namespace doduvadiv {
class AppUpdater;
}

namespace doduvadiv::app {

// "Restart to Update (<v>)" while an update is ready, "Install Update (<v>)…"
// while one is available, nothing otherwise; follows the updater's state.
// `check` runs the check the user starts (the update dialog).
class UpdateButton : public QWidget {
    Q_OBJECT
public:
    UpdateButton(AppUpdater &updater, std::function<void()> check, QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }

private:
    void refresh();
    void act();

    QPointer<AppUpdater> m_updater;
    std::function<void()> m_check;
    QPushButton *m_button;
};

} // namespace doduvadiv::app
