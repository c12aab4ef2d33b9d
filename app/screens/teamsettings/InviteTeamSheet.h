#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class InvitePeopleRows;
class TeamProblemRow;

// The Team page's sheet for inviting people to the open team: the invite
// rows for owners and admins, the team's last failure, "More Team
// Settings…" and "Done" (Escape). 540 points wide, as tall as what it
// shows needs, within the height its entries are given (at most 520). Opening it forgets an earlier failure. Main thread.
class InviteTeamSheet : public QDialog {
    Q_OBJECT
public:
    InviteTeamSheet(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    InvitePeopleRows *rows() const { return m_rows; }
    TeamProblemRow *problemRow() const { return m_problem; }
    QPushButton *moreButton() const { return m_more; }
    QPushButton *doneButton() const { return m_done; }
    // The height the rules give for what the sheet shows now.
    int idealHeight() const;

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void fit();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    QLabel *m_heading;
    QLabel *m_only;
    InvitePeopleRows *m_rows = nullptr;
    TeamProblemRow *m_problem;
    QPushButton *m_more;
    QPushButton *m_done;
};

} // namespace doduvadiv::app
