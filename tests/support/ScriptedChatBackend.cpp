/*
 * Plays one scripted step per stream() call: early text, an optional wait, late text, then a
 * failure or the reply. The request is recorded before anything else, so failed and cancelled
 * calls are counted too.
 */
#include "support/ScriptedChatBackend.h"

#include "net/APIError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace doduvadiv::test {

QCoro::Task<ChatReply> ScriptedChatBackend::complete(QString, QList<ChatTurn>, QList<ChatTool>, double,
                                                     CancelToken) const {
    // The co_return after the throw makes this a coroutine, so the error reaches the caller
    // through the task.
    throw APIError::empty();
    co_return ChatReply();
}

QCoro::Task<ChatReply> ScriptedChatBackend::stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                                   double timeout, TextHandler onText, CancelToken cancel) const {
    requests.append({model, turns, tools, timeout});
    // Taken before the wait, because overlapping calls may lengthen the list meanwhile; the first
    // request gets 1.
    const qsizetype number = requests.size();
    const Step step = script.isEmpty() ? repeat.value_or(Step{}) : script.takeFirst();
    for (const QString &t : step.streamed)
        if (onText)
            onText(t);
    if (step.delay.count() > 0) {
        try {
            auto waiting = sleepFor(step.delay, step.ignoresCancel ? CancelToken() : cancel);
            co_await std::move(waiting);
        } catch (const CancelledError &) {
            // Rethrowing skips the late text and the reply.
            ++cancelled;
            throw;
        }
    }
    if (!step.streamedLate.isEmpty())
        ++wokeLate;
    for (const QString &t : step.streamedLate)
        if (onText)
            onText(t);
    if (step.fail)
        throw APIError::http(503, QStringLiteral("down"));
    const QJsonObject raw{{"role", "assistant"}, {"content", step.text}, {"n", number}};
    co_return ChatReply{step.text, step.calls, QJsonDocument(raw).toJson(QJsonDocument::Compact)};
}

} // namespace doduvadiv::test
