#pragma once

#include "base/Error.h"
#include "llm/ChatBackend.h"
#include "mcp/MCPServer.h"
#include "records/Keychain.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doduvadiv {

// Carries out a team rule that runs on the member's computer: finds the
// member's MCP server for the rule's tool, offers the model only the few
// tools the action needs, runs a short tool loop and reads its one-line
// result. No state; `run` is a coroutine on the caller's thread.
namespace MemberRules {

// What a rule acts on: a shared recap, or one assigned action item.
struct Event {
    Event(QString title, QString by, QString summary, QStringList actionItems, std::optional<QString> item = std::nullopt,
          std::optional<QString> assignee = std::nullopt)
        : title(std::move(title)), by(std::move(by)), summary(std::move(summary)), actionItems(std::move(actionItems)),
          item(std::move(item)), assignee(std::move(assignee)) {}
    QString title;
    QString by;
    QString summary;
    QStringList actionItems;
    std::optional<QString> item;
    std::optional<QString> assignee;
};

class Failure : public Error {
public:
    enum class Kind { NotConnected, Refused, NoTool };
    static Failure notConnected(const QString &service);
    static Failure refused(const QString &reason);
    static Failure noTool(const QString &service);
    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }

private:
    Failure(Kind kind, QString text, QString description)
        : Error(std::move(description)), m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

// The first enabled, connected server whose catalogue identifier, else name,
// holds one of the kind's words.
std::optional<MCPServer> server(TeamTools::Kind kind, const std::vector<MCPServer> &servers);
// Whether a tool may be offered for the action: never a tool whose name reads
// like deleting, editing, reading messages or administration.
bool allows(const QString &toolName, TeamTools::Action action);
QString instruction(const TeamTools::Rule &rule, const Event &event);

// The name a tool is offered under: "t_" + its name with every character
// outside ASCII letters, digits, "_" and "-" replaced by "_", cut to 64.
QString offeredName(const QString &toolName);

// Tool loop limits.
inline constexpr int maxTools = 20;
inline constexpr qsizetype maxToolResult = 4000;
inline constexpr qsizetype maxResultLine = 200;
inline constexpr double minimumStepSeconds = 2.0;
inline constexpr double finalCallSeconds = 15.0;
inline const QString stopTurn = QStringLiteral("Stop now and reply with the one-line result.");

// Runs the rule through its own connection to `server` (credentials from
// `keychain`), closed afterwards whatever happens. Returns the one-line
// result; throws Failure, or the connection's and back end's errors.
QCoro::Task<QString> run(TeamTools::Rule rule, Event event, MCPServer server, Keychain keychain, ChatBackendPtr backend,
                         QString model, int maxSteps, double timeout);

} // namespace MemberRules

} // namespace doduvadiv
