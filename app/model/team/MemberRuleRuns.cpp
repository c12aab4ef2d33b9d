/*
 * Turns an event's member rules into tool calls, held back by consent that is kept in two stored
 * string lists. runMemberRules takes a snapshot of what each rule needs and sorts it by
 * decision(): allowed, invalid and declined rules go straight to carryOut, undecided ones wait in
 * m_pending. allowMemberRule and declineMemberRule later take the waiting runs out by rule id,
 * store the answer and pass them to the same carryOut. There, runs and refusals are parallel
 * vectors: entry i of one belongs to entry i of the other, and a refusal with a value means the
 * rule is reported but not run.
 */
#include "model/team/MemberRuleRuns.h"

#include "model/settings/AppSettings.h"
#include "model/agent/AgentSetup.h"
#include "model/sources/SourcesAndServers.h"
#include "model/workspace/AccountSession.h"

#include "base/Settings.h"
#include "base/Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace doduvadiv {

namespace {
QStringList stored(const QString &key) { return AppSettings::textList(Settings::value(key)); }
} // namespace

MemberRuleRuns::MemberRuleRuns(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

QString MemberRuleRuns::actionTitle(const TeamTools::Rule &rule) {
    const auto option = [&](const char *name) { return rule.options.value(QString::fromLatin1(name)); };
    switch (rule.action) {
    case TeamTools::Action::SlackPost:
        return tr("Post to Slack");
    case TeamTools::Action::LinearIssue:
        // An option the rule lacks reads as an empty string, so missing and blank names both get
        // the general title.
        return option("teamName").isEmpty() ? tr("Create Linear issues")
                                            : tr("Create Linear issues in %1").arg(option("teamName"));
    case TeamTools::Action::JiraIssue:
        return option("project").isEmpty() ? tr("Create Jira issues")
                                           : tr("Create Jira issues in %1").arg(option("project"));
    case TeamTools::Action::HubspotNote:
        return tr("Add a note to the HubSpot company");
    }
    // Reached only by an action value outside the listed cases; the switch has no default.
    return {};
}

// The stored consent is this exact text, so changing its fields or format makes earlier answers
// stop matching. QJsonObject keeps its keys sorted, so equal options give equal text in whatever
// order they were inserted: id r1 with project X ends in "id":"r1","options":{"project":"X"}}.
QString MemberRuleRuns::consentKey(const TeamTools::Rule &rule) {
    QJsonObject options;
    for (auto it = rule.options.cbegin(); it != rule.options.cend(); ++it)
        options.insert(it.key(), it.value());
    const QJsonObject key{{QStringLiteral("id"), rule.id},
                          {QStringLiteral("action"), TeamTools::rawValue(rule.action)},
                          {QStringLiteral("options"), options}};
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

MemberRuleRuns::Decision MemberRuleRuns::decision(const TeamTools::Rule &rule) const {
    // Checked before the stored answers, so a rule with a line break or an overlong option is
    // refused even if its key was allowed. An option of 200 characters passes, one of 201 doesn't.
    for (const QString &value : rule.options)
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
            Text::characterCount(value) > optionLimit)
            return Decision::Invalid;
    const QString key = consentKey(rule);
    // Declined is looked up first and wins when a key is in both lists; declineMemberRule relies
    // on this, as it leaves the allowed list alone.
    if (stored(declinedKey).contains(key))
        return Decision::Declined;
    if (stored(allowedKey).contains(key))
        return Decision::Allowed;
    return Decision::Undecided;
}

bool MemberRuleRuns::isAllowed(const TeamTools::Rule &rule) const { return decision(rule) == Decision::Allowed; }

void MemberRuleRuns::runMemberRules(const std::vector<TeamTools::Rule> &rules, const QString &workspace,
                                    const MemberRules::Event &event) {
    std::vector<Run> runs;
    std::vector<std::optional<QString>> refusals;
    bool asked = false;
    for (const TeamTools::Rule &rule : rules) {
        if (!rule.enabled || rule.via != TeamTools::Rule::Via::Member)
            continue;
        // Built before the decision, so a run that waits for the user keeps the token, servers and
        // backend of the moment its event came, not those of the moment it is allowed.
        Run run{rule,
                workspace,
                event,
                m_n.account->token(),
                std::vector<MCPServer>(m_n.workspace.servers->mcpServers().begin(), m_n.workspace.servers->mcpServers().end()),
                m_n.agent->agentBackend(),
                m_n.workspace.servers->keychain(),
                AccountSession::deviceName()};
        switch (decision(rule)) {
        case Decision::Allowed:
            // Each case that reaches runs.push_back below adds exactly one refusal entry, null for
            // an allowed rule. A new case must do the same or the two vectors lose step.
            refusals.push_back(std::nullopt);
            break;
        case Decision::Invalid:
            refusals.push_back(tr("The rule's settings aren't valid"));
            break;
        case Decision::Declined:
            refusals.push_back(tr("Not allowed on this computer"));
            break;
        case Decision::Undecided:
            // The continue skips runs.push_back, and no refusal is added either, so the indexes
            // still match.
            ask(run);
            asked = true;
            continue;
        }
        runs.push_back(std::move(run));
    }
    // One signal covers the whole batch, however many rules were put on hold.
    if (asked)
        Q_EMIT pendingMemberRulesChanged();
    if (!runs.empty())
        QCoro::connect(carryOut(std::move(runs), std::move(refusals)), this, [] {});
}

void MemberRuleRuns::ask(const Run &run) {
    // Several events can queue the same rule, so m_pending may hold more than one run for one id.
    m_pending.push_back(run);
    m_n.workspace.notifier->post(QStringLiteral("member-rule-") + run.rule.id, tr("Allow a team automation?"),
                       tr("%1, using your own %2 connection on this computer.")
                           .arg(actionTitle(run.rule), TeamTools::title(TeamTools::kind(run.rule.action))),
                       {{QStringLiteral("memberRule"), run.rule.id}});
}

// Splits the queue in one pass and keeps the order within both halves. The moved-from elements are
// left behind in m_pending until it is replaced by the rest, so nothing may read it during the
// loop.
std::vector<MemberRuleRuns::Run> MemberRuleRuns::takePending(const QString &ruleID) {
    std::vector<Run> taken;
    std::vector<Run> rest;
    for (Run &run : m_pending)
        (run.rule.id == ruleID ? taken : rest).push_back(std::move(run));
    m_pending = std::move(rest);
    if (!taken.empty())
        Q_EMIT pendingMemberRulesChanged();
    return taken;
}

// The keys come from the waiting runs, not from the id alone. If a rule changed between two
// events, both versions wait under one id and each gets its own key. With nothing waiting, no key
// is added and nothing runs.
void MemberRuleRuns::allowMemberRule(const QString &ruleID) {
    std::vector<Run> runs = takePending(ruleID);
    QStringList allowed = stored(allowedKey);
    QStringList declined = stored(declinedKey);
    std::vector<std::optional<QString>> refusals;
    for (const Run &run : runs) {
        const QString key = consentKey(run.rule);
        // Needed because decision() looks at the declined list first; a key left there would
        // outweigh the new permission.
        declined.removeAll(key);
        if (!allowed.contains(key))
            allowed.append(key);
        refusals.push_back(std::nullopt);
    }
    Settings::setValue(allowedKey, allowed);
    Settings::setValue(declinedKey, declined);
    if (!runs.empty())
        QCoro::connect(carryOut(std::move(runs), std::move(refusals)), this, [] {});
}

void MemberRuleRuns::declineMemberRule(const QString &ruleID) {
    std::vector<Run> runs = takePending(ruleID);
    QStringList declined = stored(declinedKey);
    std::vector<std::optional<QString>> refusals;
    for (const Run &run : runs) {
        if (const QString key = consentKey(run.rule); !declined.contains(key))
            declined.append(key);
        // The waiting runs still pass through carryOut, which logs and reports them as failed with
        // this text and calls no tool.
        refusals.push_back(tr("Not allowed on this computer"));
    }
    Settings::setValue(declinedKey, declined);
    if (!runs.empty())
        QCoro::connect(carryOut(std::move(runs), std::move(refusals)), this, [] {});
}

void MemberRuleRuns::revokeMemberRule(const QString &ruleID) {
    QStringList allowed = stored(allowedKey);
    // Reads the id back out of each stored key, so all allowed versions of the rule go, whatever
    // their action or options. The declined list isn't touched.
    allowed.removeIf([&](const QString &key) {
        return QJsonDocument::fromJson(key.toUtf8()).object().value(QStringLiteral("id")).toString() == ruleID;
    });
    Settings::setValue(allowedKey, allowed);
}

QCoro::Task<void> MemberRuleRuns::carryOut(std::vector<Run> runs, std::vector<std::optional<QString>> refusals) {
    QPointer<MemberRuleRuns> self(this);
    // Held by the coroutine itself, so the loop reads no member of this object after a co_await.
    // The runs and refusals are by-value parameters and live in the coroutine too.
    std::shared_ptr<EventLog> log = m_n.workspace.log;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run &run = runs[i];
        const TeamTools::Kind kind = TeamTools::kind(run.rule.action);
        bool ok = false;
        QString text;
        // The order decides which reason is reported: a refusal first, then a missing server, then
        // a missing AI backend. ok stays false on all three paths.
        if (refusals[i]) {
            text = *refusals[i];
        } else if (const std::optional<MCPServer> server = MemberRules::server(kind, run.servers); !server) {
            text = MemberRules::Failure::notConnected(TeamTools::title(kind)).description() + QStringLiteral(" (") +
                   run.device + QStringLiteral(")");
        } else if (!run.backend) {
            text = tr("The AI chosen on %1 can't use tools; pick Gemini, Claude, OpenAI").arg(run.device);
        } else {
            try {
                text = co_await MemberRules::run(run.rule, run.event, *server, run.keychain, run.backend->backend,
                                                 run.backend->model, maxSteps, timeout);
                ok = true;
            } catch (const std::exception &error) {
                // The failure becomes this run's text, so the runs after it still get their turn.
                text = describe(error);
            }
        }
        log->write(QStringLiteral("member rule ") + TeamTools::rawValue(run.rule.action) + QStringLiteral(": ") +
                   (ok ? QStringLiteral("ok") : QStringLiteral("failed")) + QStringLiteral(": ") + text);
        // A report that fails is dropped so that the next run goes on; the outcome is already in
        // the log, there in full and here cut to detailLimit.
        try {
            co_await TeamTools::report(run.rule.id, run.workspace, run.event.title, ok, Text::prefix(text, detailLimit),
                                       run.token);
        } catch (const std::exception &) {
        }
    }
    Q_UNUSED(self);
}

} // namespace doduvadiv
