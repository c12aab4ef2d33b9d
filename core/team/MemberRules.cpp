/*
 * Turns a team rule and a meeting event into written instructions for a model, and lets the model
 * carry them out with a few tools of the member's own server. The tool names are first filtered by
 * two pattern checks, then renamed for the model, with a map leading back to the server's names.
 * Each round sends the whole conversation, runs the tool calls that come back and appends their
 * results, until the model answers without a call or the steps or time run out. The instructions
 * demand a one-line answer, with "FAILED:" in front of a refusal, and the reply reader depends on
 * exactly that form. Nothing is kept between runs.
 */
#include "team/MemberRules.h"

#include "base/Async.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "mcp/MCPConnection.h"

#include <QRegularExpression>
#include <QTimer>

#include <chrono>

namespace doduvadiv::MemberRules {

namespace {
// Matches anywhere in a name, not just whole words, so "dm" also hits "admin". The patterns are
// lower case and case-sensitive, so the name must be lowered before it gets here.
const QRegularExpression &blocked() {
    static const QRegularExpression re(QStringLiteral(
        "delete|remove|archive|close|kick|invite|rename|transition|history|search_messages|search_public|search_private|"
        "read_|dm|direct|admin|update|edit"));
    return re;
}

// Indexed by the action's numeric value: the patterns must stay in the order of the enumeration,
// and a new action needs its own entry, or the lookup reads past the array.
const QRegularExpression &allowedFor(TeamTools::Action action) {
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("(post|send).*message|list.*channel|search.*channel|find.*channel|channel.*list|"
                                          "(list|search|find|lookup).*user")),
        QRegularExpression(QStringLiteral(
            "(create|save).*issue|list.*team|get.*team|(list|search|find).*user|list.*(label|project)")),
        QRegularExpression(QStringLiteral("create.*issue|(get|list|search).*project|issuetype|issue_type|"
                                          "accessible.*resource|lookup.*account|(search|find).*user")),
        QRegularExpression(QStringLiteral("search|(create|add).*note|manage_crm_objects|get_crm_objects")),
    };
    return patterns[int(action)];
}

// The words are compared with lowered text, so they must be lower case themselves. Jira has two
// because its server may go by either name.
QStringList searchWords(TeamTools::Kind kind) {
    if (kind == TeamTools::Kind::Jira)
        return {QStringLiteral("jira"), QStringLiteral("atlassian")};
    return {TeamTools::rawValue(kind)};
}

QString quoted(const QString &text) { return u'"' + text + u'"'; }

// Words the rule's action as an order to the model. The assignee sentence is used for Linear and
// Jira issues only, and the Slack text names the assignee itself.
QString task(const TeamTools::Rule &rule, const Event &event) {
    const auto option = [&rule](const char *key) { return rule.options.value(QLatin1String(key)); };
    const QString assignment = event.assignee ? QStringLiteral(" Assign it to ") + *event.assignee +
                                                    QStringLiteral(" if you can find them.")
                                              : QString();
    switch (rule.action) {
    case TeamTools::Action::SlackPost: {
        const QString channel = option("channel").isEmpty() ? QStringLiteral("the channel named in the rule")
                                                            : u'#' + option("channel");
        // An event with an item announces that single assignment, while one without an item
        // announces the whole recap.
        if (event.item)
            return QStringLiteral("Post one short message to the Slack channel ") + channel + QStringLiteral(": ") +
                   event.by + QStringLiteral(" assigned ") + event.assignee.value_or(QStringLiteral("someone")) +
                   QStringLiteral(" the action item ") + quoted(*event.item) + QStringLiteral(" from ") + event.title +
                   u'.';
        return QStringLiteral("Post one message to the Slack channel ") + channel +
               QStringLiteral(" with the meeting title, who shared it (") + event.by +
               QStringLiteral("), the recap in a sentence or two, and the action items as a list.");
    }
    case TeamTools::Action::LinearIssue: {
        // A "teamName" option wins over "team" as soon as it is present, even if its text is
        // empty.
        const QString team = rule.options.contains(QStringLiteral("teamName")) ? option("teamName") : option("team");
        return QStringLiteral("Create one Linear issue per action item below in the team ") + quoted(team) +
               QStringLiteral(". Title: the action item. Description: that it came from the meeting ") +
               quoted(event.title) + QStringLiteral(" in Doduvadiv.") + assignment;
    }
    case TeamTools::Action::JiraIssue: {
        const QString type = rule.options.value(QStringLiteral("issueType"), QStringLiteral("Task"));
        return QStringLiteral("Create one Jira issue (type ") + type + QStringLiteral(") per action item below in project ") +
               option("project") +
               QStringLiteral(". Summary: the action item. Description: that it came from the meeting ") +
               quoted(event.title) + QStringLiteral(" in Doduvadiv.") + assignment;
    }
    // Leaves the switch for the return below it, which thereby also gives the function a value on
    // every path.
    case TeamTools::Action::HubspotNote:
        break;
    }
    return QStringLiteral("Find the HubSpot company named in the meeting title. If one clearly matches, add a note to it "
                          "with the meeting title, the recap and the action items. If none matches, don't create "
                          "anything and reply \"No matching company\".");
}

// The model's reply read as the one-line result.
QString result(const QString &reply) {
    // Trimming comes first, so blank lines ahead of the answer don't make the first section empty.
    // "\r\n" stands before "\r" in the pattern so that the pair counts as one break.
    const QString line = Text::trimmed(reply).section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0);
    // The prefix counts in any letter case, and 7 is its length: "Failed: no such channel" is
    // thrown as a refusal with the reason "no such channel".
    if (line.toUpper().startsWith(QLatin1String("FAILED:")))
        throw Failure::refused(Text::trimmedBlanks(line.mid(7)));
    if (line.isEmpty())
        throw Failure::refused(QStringLiteral("No answer from the AI"));
    return Text::prefix(line, maxResultLine);
}

// Goes negative once the deadline has passed, so callers must compare or clamp it.
double secondsLeft(const QDateTime &deadline) {
    return double(Clock::shared()->now().msecsTo(deadline)) / 1000.0;
}

// Negative time becomes zero and fractions of a millisecond are dropped: 1.5 gives 1500 ms, -3
// gives 0 ms.
std::chrono::milliseconds millisecondsOf(double seconds) {
    return std::chrono::milliseconds(qint64(std::max(seconds, 0.0) * 1000.0));
}
} // namespace

// The text holds just the service, the description the full sentence. A refusal uses its reason
// for both.
Failure Failure::notConnected(const QString &service) {
    return Failure(Kind::NotConnected, service, service + QStringLiteral(" isn't connected in Doduvadiv on this computer"));
}

Failure Failure::refused(const QString &reason) { return Failure(Kind::Refused, reason, reason); }

Failure Failure::noTool(const QString &service) {
    return Failure(Kind::NoTool, service, service + QStringLiteral(" on this computer has no tool for this rule"));
}

// The order of the list decides between several matches. A server without a catalogue identifier
// is judged by its name alone.
std::optional<MCPServer> server(TeamTools::Kind kind, const std::vector<MCPServer> &servers) {
    const QStringList words = searchWords(kind);
    for (const MCPServer &s : servers) {
        if (!s.enabled || s.status != MCPServer::Status::Connected)
            continue;
        const QString catalog = s.catalogID.value_or(QString()).toLower();
        const QString name = s.name.toLower();
        for (const QString &word : words)
            if (catalog.contains(word) || name.contains(word))
                return s;
    }
    return std::nullopt;
}

// The blocked pattern overrides the allowed one. For a Slack post, "send_direct_message" fits
// "(post|send).*message" but is turned down for "direct", while "Post_Message" passes once
// lowered.
bool allows(const QString &toolName, TeamTools::Action action) {
    const QString name = toolName.toLower();
    return !blocked().match(name).hasMatch() && allowedFor(action).match(name).hasMatch();
}

// Builds the single user turn that opens the conversation. The "FAILED:" wording at its end must
// stay in step with what result() looks for.
QString instruction(const TeamTools::Rule &rule, const Event &event) {
    QString text = QStringLiteral("You act for the user in their own ") + TeamTools::title(TeamTools::kind(rule.action)) +
                   QStringLiteral(" account. Do exactly this one thing, nothing else:\n") + task(rule, event) +
                   QStringLiteral("\n\nMeeting: ") + event.title + u'\n';
    if (!event.summary.isEmpty())
        text += QStringLiteral("Recap: ") + event.summary + u'\n';
    // For an assigned item only that item is listed, so "per action item below" in the task yields
    // one issue and not one for each item of the meeting.
    const QStringList items = event.item ? QStringList{*event.item} : event.actionItems;
    if (!items.isEmpty())
        text += QStringLiteral("Action items:\n- ") + items.join(QStringLiteral("\n- "));
    text += QStringLiteral(
        "\n\nRules: never delete, close or change anything that already exists; don't message anyone else. Use as few "
        "tool\ncalls as you can. When you're done, reply with one short line saying what you did (e.g. \"Posted to "
        "#sales\",\n\"Created PLT-12, PLT-13\"). If you can't do it, reply with one line starting with \"FAILED:\" and "
        "why.");
    return text;
}

// "slack.post message" becomes "t_slack_post_message". The prefix takes two of the 64 characters,
// so 62 of the tool's own name remain. Different names can end up equal, as "a.b" and "a b" both
// give "t_a_b"; run() settles that.
QString offeredName(const QString &toolName) {
    QString name = QStringLiteral("t_") + toolName;
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'_' || u == u'-';
        if (!kept)
            c = u'_';
    }
    return name.left(64);
}

// The parameters are taken by value because the coroutine still uses them after it has been
// suspended, when the caller's own objects may be gone.
QCoro::Task<QString> run(TeamTools::Rule rule, Event event, MCPServer server, Keychain keychain, ChatBackendPtr backend,
                         QString model, int maxSteps, double timeout) {
    const std::shared_ptr<MCPConnection> connection = MCPConnection::open(server, keychain);
    // Closed on every way out, in a task of its own that nobody waits for.
    const auto closeLater = qScopeGuard([connection] { QTimer::singleShot(0, [connection] { connection->close(); }); });

    auto listing = connection->listTools();
    const QList<MCPConnection::Tool> tools = co_await std::move(listing);
    QList<ChatTool> offered;
    QMap<QString, QString> routes; // offered name → the server's tool name
    int kept = 0;
    for (const MCPConnection::Tool &tool : tools) {
        if (!allows(tool.name, rule.action))
            continue;
        // Counts the tools that passed the filter: the first 20 are taken and the 21st ends the
        // loop. One that replaces an earlier tool of the same name still uses up a place.
        if (kept++ == maxTools)
            break;
        const QString name = offeredName(tool.name);
        // Two tools under one name: the later one is offered and routed.
        offered.removeIf([&name](const ChatTool &t) { return t.name == name; });
        offered.append({name, tool.description, tool.inputSchema});
        // Inserting overwrites an older route, so the name leads to the same tool whose
        // description and schema were just offered.
        routes.insert(name, tool.name);
    }
    // Thrown before the model is asked anything, as it could not carry out the rule without a
    // tool.
    if (offered.isEmpty())
        throw Failure::noTool(TeamTools::title(TeamTools::kind(rule.action)));

    // The budget starts here, so the time spent on listing the tools doesn't count against it.
    const QDateTime deadline = Clock::shared()->now().addMSecs(qint64(timeout * 1000.0));
    QList<ChatTurn> turns{ChatTurn::user(instruction(rule, event))};
    const auto ignoreText = [](const QString &) {};
    for (int step = 0; step < maxSteps; ++step) {
        const double left = secondsLeft(deadline);
        // With two seconds or less left, a further round isn't started and the closing request
        // below takes over.
        if (left <= minimumStepSeconds)
            break;
        auto asking = backend->stream(model, turns, offered, left, ignoreText);
        const ChatReply reply = co_await std::move(asking);
        // A reply without tool calls is the final answer. One that starts with "FAILED:" or is
        // empty leaves as a thrown refusal.
        if (reply.calls.isEmpty())
            co_return result(reply.text);
        // The assistant's turn goes in before the results, so that each result follows the call it
        // answers.
        turns.append(ChatTurn::assistant(reply.raw));
        ChatTurn::ToolResults results;
        for (const ChatToolCall &call : reply.calls) {
            QString content;
            // Only offered names have a route, so a name the model makes up never reaches the
            // server. It gets an error as its result, and each call is thereby answered under its
            // own identifier.
            if (!routes.contains(call.name)) {
                content = QStringLiteral("Error: no such tool");
            } else {
                // A tool that never answers ends with the budget, not later.
                CancelToken stop;
                // An error becomes the text of the result instead of ending the run, so the model
                // can try another way or report the failure.
                try {
                    // The time left is worked out anew for each call, so several calls in one
                    // reply share one deadline instead of getting a full budget each.
                    auto calling = withTimeout(connection->callTool(routes.value(call.name), call.argumentsJSON, stop),
                                               millisecondsOf(secondsLeft(deadline)), stop);
                    content = co_await std::move(calling);
                } catch (const std::exception &e) {
                    content = QStringLiteral("Error: ") + describe(e);
                }
                // Limits errors and ordinary results alike, since every later round sends them
                // again.
                content = Text::prefix(content, maxToolResult);
            }
            results.append({call.id, call.name, content});
        }
        turns.append(ChatTurn::toolResults(results));
    }
    // Reached when the steps or the time are used up. The last request offers no tools and has its
    // own 15 seconds, so a run can go on past its timeout.
    turns.append(ChatTurn::user(stopTurn));
    auto finishing = backend->stream(model, turns, {}, finalCallSeconds, ignoreText);
    const ChatReply last = co_await std::move(finishing);
    co_return result(last.text);
}

} // namespace doduvadiv::MemberRules
