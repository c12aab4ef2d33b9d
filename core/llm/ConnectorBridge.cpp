/*
 * Offers the command-line assistant's account connectors to another chat model as a single
 * callable tool. tool() supplies the declaration that model sees; when the tool is called, ask()
 * reads the question out of the JSON arguments, wraps it with prompt() and awaits one
 * workspace-mode run. Failures other than cancellation come back as ordinary reply text, so the
 * model can read them and go on.
 */
#include "llm/ConnectorBridge.h"

#include "base/Text.h"
#include "net/ProcessRunner.h"

namespace doduvadiv {

const QString ConnectorBridge::toolName = QStringLiteral("claude_connectors__ask");
const QByteArray ConnectorBridge::schema(
    "{\"type\":\"object\",\"properties\":{\"question\":{\"type\":\"string\",\"description\":\"What to find, with "
    "names, dates and keywords\"}},\"required\":[\"question\"]}");

ChatTool ConnectorBridge::tool() const {
    return {toolName,
            QStringLiteral("Search the user's connected accounts through Claude (") + names.join(QStringLiteral(", ")) +
                QStringLiteral("). Use for email, calendar events, documents and messages. Returns what was found and "
                               "where. Takes 10-30 seconds."),
            schema};
}

QString ConnectorBridge::prompt(const QString &question) const {
    return QStringLiteral("Find this using only your read-only tools (") + names.join(QStringLiteral(", ")) +
           QStringLiteral("): ") + question +
           QStringLiteral("\nNever send, post, create or edit anything. Reply with the facts you found, each with where "
                          "it came from\n(email subject and date, event title and time, document or channel name). Say "
                          "plainly if nothing was found.");
}

QCoro::Task<QString> ConnectorBridge::ask(QString argumentsJSON, CancelToken cancel) const {
    QString question = argumentsJSON;
    // Arguments that hold no string question are passed on whole instead of failing:
    // {"question":"budget mail"} asks for budget mail, while {"question":5} or plain text is asked
    // exactly as it arrived.
    if (const auto object = ChatJSON::objectFrom(argumentsJSON.toUtf8()); object && object->value("question").isString())
        question = object->value("question").toString();
    const QStringList arguments = cli.arguments(prompt(question), LLMMode::Workspace);
    try {
        // Built in its own statement: GCC 12 mishandles temporaries across a co_await.
        auto task = ToolLocator::claude().run(cli.runner, cli.executable, arguments, {}, cli.workspaceTimeout, cancel);
        const QString output = co_await std::move(task);
        co_return Text::prefix(output, 8000);
    } catch (const CancelledError &) {
        // Handlers are tried in order, so this one stands before the broader ones; otherwise a
        // cancelled request could come back as an answer.
        throw;
    } catch (const Error &e) {
        co_return QStringLiteral("Error: Claude connectors unavailable (") + e.description() + u')';
    } catch (const std::exception &e) {
        co_return QStringLiteral("Error: Claude connectors unavailable (") + QString::fromUtf8(e.what()) + u')';
    }
}

} // namespace doduvadiv
