#pragma once

#include "widgets/ScreenTable.h"
#include "widgets/SettingsForm.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class SSOSettings;
class TeamProblemRow;
class WorkflowSettings;
class WorkspaceDetail;

// The Team tab of the settings: signed out, the account sign-in; signed in,
// the invites to answer, the domain's teams to join, the user's teams (one
// opens on a click) and a new one to create, the open team in full, the team
// rules this computer was asked to run, which team notices show as desktop
// notifications, and the last team failure. Each block is rebuilt alone when
// what it shows changes, in place where it can: what the user types (a new
// team's name, a rename, an invite, the sign-in) survives every refresh.
// Main thread.
class TeamSettings : public QWidget {
    Q_OBJECT
public:
    // The sign-in, signed out, comes from `screens`.
    TeamSettings(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);

    // The section with that header, while shown.
    FormSection *section(const QString &header) const;
    // The open team in full, while one is open.
    WorkspaceDetail *detail() const;
    // The open team's automations and single sign-on, for its owners and admins.
    WorkflowSettings *workflow() const;
    SSOSettings *sso() const;
    QLineEdit *newNameField() const { return m_newName; }
    QPushButton *createButton() const { return m_create; }
    // Each listed team's row: name and caption.
    QStringList teamRows() const;
    QList<QAbstractButton *> teamButtons() const;
    QCheckBox *notifySwitch(int index) const;
    QCheckBox *emailSwitch() const { return m_email; }
    // Creates a team named as typed (blanks trimmed); nothing when empty.
    void create();

    static constexpr const char *optInHeader = "Team automations on this computer";

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One block's place in the form, its section rebuilt alone.
    QWidget *slot();
    FormSection *replace(QWidget *slot, const QString &header);
    void clear(QWidget *slot);
    void rebuildAll();
    void rebuildSignedOut();
    void rebuildInvites();
    void rebuildDomain();
    void rebuildTeams();
    void rebuildOpenTeam();
    void rebuildTeamTools();
    void rebuildOptIn();
    void rebuildNotifications();
    void rebuildProblem();
    void updateCreate();

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    SettingsForm *m_form;
    QWidget *m_signedOut;
    QWidget *m_invites;
    QWidget *m_domain;
    std::optional<QString> m_domainFor; // the account domain its header shows
    QWidget *m_teams;
    QWidget *m_teamRows = nullptr;
    QWidget *m_openTeam;
    QPointer<WorkspaceDetail> m_detail;
    QWidget *m_teamTools;
    std::optional<QString> m_toolsFor; // the team they were built for
    QPointer<WorkflowSettings> m_workflow;
    QPointer<SSOSettings> m_sso;
    QWidget *m_optIn;
    QWidget *m_notifications;
    QWidget *m_problem;
    QLineEdit *m_newName = nullptr;
    QPushButton *m_create = nullptr;
    QList<QCheckBox *> m_switches;
    QCheckBox *m_email = nullptr;
    bool m_signedIn = false;
};

} // namespace doduvadiv::app
