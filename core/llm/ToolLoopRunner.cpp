/*
 * Drives a chat model through rounds of tool calls until it gives an answer in words. Each round
 * sends the whole list of turns, and a reply with calls adds two turns to it, the assistant's own
 * and then the results, before the next request. Calls come either from the back end's structured
 * list or from JSON the model wrote into its text. Both overloads of run go through stream with no
 * event handler.
 */
#include "llm/ToolLoopRunner.h"

#include "base/JSON.h"
#include "llm/AnthropicAPI.h"
#include "net/APIError.h"

#include <QJsonDocument>

#include <vector>

namespace doduvadiv {

// Sent as the last user turn once `maxSteps` rounds are used up, together with a request that
// offers no tools.
const QString ToolLoopRunner::stopInstruction =
    QStringLiteral("Stop searching and give your final answer now, in the requested format.");
const QString ToolLoopRunner::timeoutText =
    QStringLiteral("Error: the search took too long and was skipped; answer with what you have.");
const QString ToolLoopRunner::noWebResultsText = QStringLiteral("0 results on the web. Answer with what you have.");

// Recognises a tool call that the model wrote out as JSON in its text. The name must be in
// `allowed`, so a normal answer that happens to be JSON is not taken for a call.
std::optional<ChatToolCall> ToolLoopRunner::embeddedCall(const QString &text, const QSet<QString> &allowed) {
    if (allowed.isEmpty())
        return std::nullopt;
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close < 0 || close <= open)
        return std::nullopt;
    // The span from the first brace to the last drops any words around the object: in `Sure
    // {"a":1} ok` the braces are at 5 and 11, so 7 characters are parsed.
    const auto object = ChatJSON::objectFrom(text.mid(open, close - open + 1).toUtf8());
    if (!object)
        return std::nullopt;
    const QJsonValue name = object->value("name");
    if (!name.isString() || !allowed.contains(name.toString()))
        return std::nullopt;
    QJsonValue arguments = QJsonObject();
    if (object->contains("arguments"))
        arguments = object->value("arguments");
    else if (object->contains("parameters"))
        arguments = object->value("parameters");
    // Text carries no call id, so one is made up here; stream needs it to pair the result with
    // this call.
    return ChatToolCall{textCallPrefix + JSON::newUUID().left(8), name.toString(), ChatJSON::argumentsText(arguments)};
}

QCoro::Task<QString> ToolLoopRunner::run(QString prompt, LLMMode mode, CancelToken cancel) const {
    auto task = stream(std::move(prompt), mode, {}, {}, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ToolLoopRunner::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const {
    auto task = stream(std::move(prompt), mode, std::move(images), {}, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ToolLoopRunner::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                       CancelToken cancel) const {
    const QString model = mode == LLMMode::Workspace ? workspaceModel : fastModel;
    if (model.isEmpty())
        throw APIError::http(0, QStringLiteral("No model chosen. Pick one in Settings › AI."));

    // Stays empty outside workspace mode, so those requests offer no tools and embeddedCall
    // returns at once.
    ToolSet set;
    if (mode == LLMMode::Workspace) {
        auto building = toolSet(prompt);
        set = co_await std::move(building);
        cancel.check();
    }
    const bool noTools = mode == LLMMode::Workspace && set.offered.isEmpty();
    QList<ChatTurn> turns{ChatTurn::user(noTools ? noToolsNote + prompt : prompt, images)};

    const ChatBackend::TextHandler onText = [onEvent](const QString &text) {
        if (onEvent)
            onEvent(StreamEvent::text(text));
    };

    for (int step = 0; step < maxSteps; ++step) {
        auto request = backend->stream(model, turns, set.offered, timeout, onText, cancel);
        ChatReply reply = co_await std::move(request);

        if (reply.calls.isEmpty()) {
            if (const auto call = embeddedCall(reply.text, set.allowed)) {
                reply.calls = {*call};
                const QByteArray raw = backend->textReplyRaw(reply.text);
                // The raw reply is what enters the history as the assistant's turn; when the back
                // end gives no replacement, the original one stays.
                if (!raw.isEmpty())
                    reply.raw = raw;
            }
        }
        if (reply.calls.isEmpty()) {
            if (reply.text.isEmpty())
                throw APIError::empty();
            co_return reply.text;
        }
        if (!reply.text.isEmpty() && onEvent)
            onEvent(StreamEvent::text(QString())); // withdraws the narration of this step
        turns.append(ChatTurn::assistant(reply.raw));

        // All calls run at once; results go back in the order of the calls.
        std::vector<QCoro::Task<QString>> running;
        running.reserve(reply.calls.size());
        // QCoro tasks start when they are created, so this loop sets every call going before the
        // next one awaits the first result.
        for (const ChatToolCall &call : reply.calls)
            running.push_back(runCall(call, set, onEvent, cancel));
        ChatTurn::ToolResults results;
        for (qsizetype i = 0; i < reply.calls.size(); ++i) {
            const QString content = co_await std::move(running[i]);
            results.append({reply.calls[i].id, reply.calls[i].name, content});
        }
        // Stops a cancelled request here, before its results are used for another round.
        cancel.check();
        turns.append(ChatTurn::toolResults(results));
    }

    turns.append(ChatTurn::user(stopInstruction));
    auto final = backend->stream(model, turns, {}, timeout, onText, cancel);
    const ChatReply reply = co_await std::move(final);
    co_return reply.text;
}

} // namespace doduvadiv
