#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"

namespace doduvadiv::app {

class WorkspaceSwitcher;

// The bottom of the sidebar: the workspace switcher, whether the app is
// listening (with Listen / Stop), and the version line. Main thread.
class LiveStatus : public QWidget {
    Q_OBJECT

public:
    static inline const QString stoppedManually = QStringLiteral("Stopped manually");

    LiveStatus(AppModel *model, MainNavigation *nav, QWidget *parent = nullptr);

    WorkspaceSwitcher *switcher() const { return m_switcher; }
    QLabel *stateLabel() const { return m_state; }
    QPushButton *button() const { return m_button; }
    QLabel *versionLabel() const { return m_version; }

public Q_SLOTS:
    // Re-reads whether a meeting is live.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void toggle();
    void paintVersionLine();

    QPointer<AppModel> m_model;
    WorkspaceSwitcher *m_switcher = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_version = nullptr;
    bool m_active = false;
};

} // namespace doduvadiv::app
