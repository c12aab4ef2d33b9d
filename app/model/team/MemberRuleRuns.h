#pragma once

#include "model/workspace/Workspace.h"
#include "model/agent/AgentRun.h"

#include "base/EventLog.h"
#include "base/Notifier.h"
#include "mcp/MCPServer.h"
#include "records/Keychain.h"
#include "team/MemberRules.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AccountSession;
class AgentSetup;
class SourcesAndServers;

// Team rules that run on this computer: through the user's own MCP server
// for the rule's tool and the user's own AI, one rule after another, each
// outcome logged and reported to the team. A team admin's rule acts in the
// user's own accounts, so it runs only once the user allowed it here, keyed
// by its id, action and options (a changed rule asks again); until then it
// waits in memory and one notification asks. Main thread.
class MemberRuleRuns : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        const AccountSession *account;
        const AgentSetup *agent;
    };

    // What one rule runs with, captured when its event came.
    struct Run {
        TeamTools::Rule rule;
        QString workspace;
        MemberRules::Event event;
        QString token;
        std::vector<MCPServer> servers;
        std::optional<AgentRun::Backend> backend;
        Keychain keychain;
        QString device;
    };

    static constexpr int maxSteps = 6;
    static constexpr double timeout = 60;
    static constexpr qsizetype detailLimit = 300;
    static constexpr qsizetype optionLimit = 200;
    static inline const QString allowedKey = QStringLiteral("memberRulesAllowed");
    static inline const QString declinedKey = QStringLiteral("memberRulesDeclined");

    explicit MemberRuleRuns(Neighbours neighbours, QObject *parent = nullptr);

    // Runs the event's enabled member rules; returns at once.
    void runMemberRules(const std::vector<TeamTools::Rule> &rules, const QString &workspace,
                        const MemberRules::Event &event);

    // Runs waiting for the user's decision, oldest first.
    const std::vector<Run> &pendingMemberRules() const { return m_pending; }
    // Allows the rule (as it is now) on this computer and runs what waits.
    void allowMemberRule(const QString &ruleID);
    // Reports what waits as not allowed; later runs of it are refused too.
    void declineMemberRule(const QString &ruleID);
    // Forgets an allowed rule: it asks again next time.
    void revokeMemberRule(const QString &ruleID);
    bool isAllowed(const TeamTools::Rule &rule) const;

    // "Post to Slack", "Create Linear issues in <team>", …
    static QString actionTitle(const TeamTools::Rule &rule);

Q_SIGNALS:
    void pendingMemberRulesChanged();

private:
    enum class Decision { Allowed, Declined, Undecided, Invalid };
    Decision decision(const TeamTools::Rule &rule) const;
    static QString consentKey(const TeamTools::Rule &rule);
    void ask(const Run &run);
    // One task: the runs in order, each logged and reported before the next.
    QCoro::Task<void> carryOut(std::vector<Run> runs, std::vector<std::optional<QString>> refusals);
    std::vector<Run> takePending(const QString &ruleID);

    Neighbours m_n;
    std::vector<Run> m_pending;
};

} // namespace doduvadiv
