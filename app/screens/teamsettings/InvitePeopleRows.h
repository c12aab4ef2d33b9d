#pragma once

#include "team/Teams.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class LazyRows;

// Inviting people to the open team by e-mail with a role, and its waiting
// invites (withdraw) and join requests (approve or deny). Every change is one
// team change of the model; its failure shows in the embedding screen's
// problem row. The typed text is sent as typed and kept after a failure.
// Main thread.
class InvitePeopleRows : public QWidget {
    Q_OBJECT
public:
    InvitePeopleRows(AppModel &model, bool autofocus, QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_emails; }
    QComboBox *roleChoice() const { return m_role; }
    QPushButton *inviteButton() const { return m_invite; }
    LazyRows *invites() const { return m_invites; }
    LazyRows *requests() const { return m_requests; }
    Teams::Role role() const;
    // Sends what is typed when it holds an "@"; else nothing.
    void sendInvites();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButton();

    AppModel &m_model;
    bool m_autofocus;
    QLineEdit *m_emails;
    QComboBox *m_role;
    QPushButton *m_invite;
    LazyRows *m_invites;
    LazyRows *m_requests;
};

} // namespace doduvadiv::app
