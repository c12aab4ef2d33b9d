#pragma once

#include "model/team/TeamSheetRules.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

class AccountSession;

// The account's session token as stored when asked; empty without one.
std::function<QString()> sessionToken(AccountSession *account);

// What a team-tool settings section holds for one team: the server's last
// replies, what is being typed and the last failure. Made anew for each
// team, so a reply or a button of one team never reaches another. The
// operations read the session token when they start and apply the server's
// reply when it comes, also after the section went away (the task holds the
// state, never a widget). Main thread.

// The team's single sign-on: its provider, the form and the checks.
class SSOState : public QObject {
    Q_OBJECT
public:
    SSOState(QString workspace, std::function<QString()> token);

    const QString &workspace() const { return m_workspace; }
    const std::optional<TeamTools::SSOSetup> &setup() const { return m_setup; }
    const std::optional<QString> &problem() const { return m_problem; }
    TeamSheetRules::SSOFace face() const;
    bool working() const { return m_working; }
    bool editing() const { return m_editing; }

    // Typed fields; they change nothing else.
    QString issuer, clientID, secret;
    bool copied = false;
    bool copiedRecord = false;

    bool saveEnabled() const;
    // "Edit": the saved provider's issuer and client into the form, the secret emptied.
    void edit();
    void cancelEdit();

    static QCoro::Task<void> load(std::shared_ptr<SSOState> state);
    static QCoro::Task<void> save(std::shared_ptr<SSOState> state, bool required);
    static QCoro::Task<void> verifyDomain(std::shared_ptr<SSOState> state);
    static QCoro::Task<void> remove(std::shared_ptr<SSOState> state);

Q_SIGNALS:
    // Anything shown changed (not the typed fields).
    void changed();

private:
    void apply(TeamTools::SSOSetup setup);
    void fail(const std::exception &error);

    QString m_workspace;
    std::function<QString()> m_token;
    std::optional<TeamTools::SSOSetup> m_setup;
    std::optional<QString> m_problem;
    bool m_working = false;
    bool m_editing = false;
};

// The team's connected tools, its automation rules and the rule being added.
class WorkflowState : public QObject {
    Q_OBJECT
public:
    WorkflowState(QString workspace, std::function<QString()> token);

    const QString &workspace() const { return m_workspace; }
    const std::optional<TeamTools::Connections> &connections() const { return m_connections; }
    const std::optional<TeamTools::Rules> &rules() const { return m_rules; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::vector<TeamTools::Option> &targets() const { return m_targets; }
    // The first connection of that kind; none when not connected (or not loaded).
    std::optional<TeamTools::Connection> connection(TeamTools::Kind kind) const;

    // The rule editor's draft; change it through the setters.
    const TeamSheetRules::RuleDraft &draft() const { return m_draft; }
    void setTrigger(TeamTools::Trigger trigger);
    void setAction(std::optional<TeamTools::Action> action);
    void setTarget(std::optional<TeamTools::Option> target);
    void setTypedTarget(const QString &text);
    bool memberRun() const;
    bool needsTarget() const;
    bool canAdd() const;

    // Connections, then rules; a failed connections load asks no rules.
    static QCoro::Task<void> load(std::shared_ptr<WorkflowState> state);
    // A piece of server work that ends in the team's rules.
    using Work = std::function<QCoro::Task<TeamTools::Rules>(std::shared_ptr<WorkflowState> state, QString token)>;
    static QCoro::Task<void> change(std::shared_ptr<WorkflowState> state, Work work);
    static Work setEnabled(QString rule, bool enabled);
    static Work deleteRule(QString rule);
    static Work disconnect(TeamTools::Kind kind);
    // Sends the draft as a new rule and empties the draft's action and text at once.
    static QCoro::Task<void> addRule(std::shared_ptr<WorkflowState> state);
    // The choices for the chosen action's target (connected Linear or Jira only).
    static QCoro::Task<void> loadTargets(std::shared_ptr<WorkflowState> state);
    // Stores a connection; a failure is thrown back to the sheet.
    static QCoro::Task<void> connect(std::shared_ptr<WorkflowState> state, TeamTools::Kind kind, QString secret,
                                     QMap<QString, QString> config);

    void setConnections(std::optional<TeamTools::Connections> connections);

Q_SIGNALS:
    // The server's lists, the targets or the problem changed.
    void changed();
    // The rule being added changed.
    void draftChanged();
    // The draft's action changed: the targets are fetched again.
    void actionChanged();

private:
    QString m_workspace;
    std::function<QString()> m_token;
    std::optional<TeamTools::Connections> m_connections;
    std::optional<TeamTools::Rules> m_rules;
    std::optional<QString> m_problem;
    std::vector<TeamTools::Option> m_targets;
    TeamSheetRules::RuleDraft m_draft;
    quint64 m_targetLoads = 0;
};

} // namespace doduvadiv
