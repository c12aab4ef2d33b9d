/*
 * Talks to a chat-completions service over HTTP: it turns a conversation into a JSON request,
 * posts it and turns the assistant message that comes back into a ChatReply. complete() and
 * stream() share address(), headers() and body() on the way out and reply() on the way back;
 * stream() first gathers its deltas into a message of the same shape as an unstreamed one. The raw
 * text in a reply is that assistant message as JSON, the form body() expects in an assistant turn
 * of a later request. The object holds only the base address and the key, and its const methods
 * leave both alone, so calls need no particular order.
 */
#include "llm/OpenAIChat.h"

#include "llm/ModelReplies.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <map>

namespace doduvadiv {

QString OpenAIChat::openAIBase() { return ServiceAddresses::address(ServiceAddresses::Service::OpenAI); }

OpenAIChat::OpenAIChat(QString baseURL, QString apiKey) : m_baseURL(std::move(baseURL)), m_apiKey(std::move(apiKey)) {
    // Paths are appended with their own leading slash, so a base ending in "/v1/" would otherwise
    // give "/v1//models".
    if (m_baseURL.endsWith(u'/'))
        m_baseURL.chop(1);
}

HTTPHeaders OpenAIChat::headers() const {
    if (m_apiKey.isEmpty())
        return {};
    return {{QStringLiteral("authorization"), QStringLiteral("Bearer ") + m_apiKey}};
}

// Checks the joined address before a request is made; status 0 stands for "no HTTP reply". The
// callers are coroutines, so the exception reaches whoever awaits their task.
QUrl OpenAIChat::address(const QString &path) const {
    const QUrl url = HTTPCalls::formURL(m_baseURL + path);
    if (!url.isValid())
        throw APIError::http(0, QStringLiteral("Invalid base URL"));
    return url;
}

// One turn can become no message, one or several, in the order of the turns. The result has no
// "stream" key; stream() adds it.
QJsonObject OpenAIChat::body(const QString &model, const QList<ChatTurn> &turns, const QList<ChatTool> &tools) const {
    QJsonArray messages;
    for (const ChatTurn &turn : turns) {
        if (const auto *user = std::get_if<ChatTurn::User>(&turn.value)) {
            // Without images the content is a plain string; with images it must be an array of
            // parts, here the text first and then each image.
            if (user->images.isEmpty()) {
                messages.append(QJsonObject{{"role", "user"}, {"content", user->text}});
                continue;
            }
            QJsonArray content{QJsonObject{{"type", "text"}, {"text", user->text}}};
            for (const ImageInput &image : user->images) {
                // The image travels inside the request as a data URL. Base64 makes four characters
                // of three bytes, so the image part grows by about a third.
                const QString url = QStringLiteral("data:") + image.mediaType + QStringLiteral(";base64,") +
                                    QString::fromLatin1(image.data.toBase64());
                content.append(QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", url}}}});
            }
            messages.append(QJsonObject{{"role", "user"}, {"content", content}});
        } else if (const auto *assistant = std::get_if<ChatTurn::Assistant>(&turn.value)) {
            // The stored message goes back as it is, tool calls included, so that the tool results
            // after it can refer to their ids. A raw text that is not a JSON object drops the
            // turn.
            if (const auto object = ChatJSON::objectFrom(assistant->raw))
                messages.append(*object);
        } else if (const auto *results = std::get_if<ChatTurn::ToolResults>(&turn.value)) {
            for (const ChatTurn::ToolResult &r : *results) {
                // A "tool" message must answer an id from an earlier assistant message's
                // tool_calls. Ids with textCallPrefix go back as user text instead: name "search"
                // and content "3 hits" give "Result of search:" and "3 hits" on the next line.
                if (r.id.startsWith(textCallPrefix))
                    messages.append(QJsonObject{
                        {"role", "user"}, {"content", QStringLiteral("Result of ") + r.name + QStringLiteral(":\n") + r.content}});
                else
                    messages.append(QJsonObject{{"role", "tool"}, {"tool_call_id", r.id}, {"content", r.content}});
            }
        }
    }
    QJsonObject body{{"model", model}, {"messages", messages}};
    if (!tools.isEmpty()) {
        QJsonArray list;
        for (const ChatTool &tool : tools) {
            // A schema that does not parse becomes an empty object, so the tool is still offered,
            // without described parameters.
            const QJsonValue parameters = ChatJSON::objectFrom(tool.schema).value_or(QJsonObject());
            list.append(QJsonObject{{"type", "function"},
                                    {"function", QJsonObject{{"name", tool.name},
                                                             {"description", tool.description},
                                                             {"parameters", parameters}}}});
        }
        body.insert("tools", list);
    }
    return body;
}

ChatReply OpenAIChat::reply(const QJsonObject &message) {
    ChatReply out;
    const QJsonValue toolCalls = message.value("tool_calls");
    if (toolCalls.isArray()) {
        for (const QJsonValue &entry : toolCalls.toArray()) {
            const QJsonObject call = entry.toObject();
            const QJsonValue id = call.value("id");
            const QJsonValue function = call.value("function");
            // The id is needed to return a result and the name to pick the tool, so an entry
            // lacking either is passed over and the others still count.
            if (!entry.isObject() || !id.isString() || !function.isObject())
                continue;
            const QJsonValue name = function.toObject().value("name");
            if (!name.isString())
                continue;
            // The interface sends arguments as a string holding JSON, which is passed on unparsed.
            // Anything but a string becomes "{}".
            const QJsonValue arguments = function.toObject().value("arguments");
            out.calls.append({id.toString(), name.toString(),
                              arguments.isString() ? arguments.toString() : QStringLiteral("{}")});
        }
    }
    const QJsonValue content = message.value("content");
    // Content is commonly null when a message only calls tools; it becomes empty text, in the echo
    // too.
    out.text = content.isString() ? content.toString() : QString();
    QJsonObject raw{{"role", "assistant"}, {"content", out.text}};
    if (message.contains("tool_calls"))
        raw.insert("tool_calls", toolCalls);
    out.raw = ChatJSON::compact(raw);
    return out;
}

QCoro::Task<ChatReply> OpenAIChat::complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                            double timeout, CancelToken cancel) const {
    const QUrl url = address(QStringLiteral("/chat/completions"));
    // Tasks are built in their own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    auto task = HTTPCalls::postJSON(url, headers(), body(model, turns, tools), ModelReplies::whole, timeout, cancel);
    const QJsonObject response = co_await std::move(task);
    const QJsonValue choices = response.value("choices");
    const QJsonValue first = choices.toArray().first();
    // On an empty array first() gives an undefined value, so it may be taken before this check.
    if (!choices.isArray() || choices.toArray().isEmpty() || !first.isObject() ||
        !first.toObject().value("message").isObject())
        throw APIError::empty();
    co_return reply(first.toObject().value("message").toObject());
}

QCoro::Task<ChatReply> OpenAIChat::stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                          TextHandler onText, CancelToken cancel) const {
    const QUrl url = address(QStringLiteral("/chat/completions"));
    QJsonObject request = body(model, turns, tools);
    request.insert("stream", true);

    QString text;
    // Pieces of several calls may arrive interleaved; the ordered map sorts them by index, which
    // becomes the order of the calls in the reply.
    std::map<qint64, QJsonObject> pieces; // index → partial tool call
    // Pieces of one call are gathered as plain strings and put into the JSON
    // object once, at the end, so long arguments are not copied per event.
    struct Parts {
        QString name, arguments;
    };
    std::map<qint64, Parts> parts;

    // The handler writes to locals of this coroutine by reference, so they may be read only after
    // the task has been awaited.
    auto task = HTTPCalls::postSSE(url, headers(), request, ModelReplies::stream, timeout, [&](const QJsonObject &event) {
        const QJsonValue choices = event.value("choices");
        if (!choices.isArray() || choices.toArray().isEmpty())
            return;
        const QJsonValue first = choices.toArray().first();
        if (!first.isObject() || !first.toObject().value("delta").isObject())
            return;
        const QJsonObject delta = first.toObject().value("delta").toObject();
        const QJsonValue content = delta.value("content");
        // The handler gets the whole text so far, not the delta: "Hel" and "lo" give "Hel", then
        // "Hello". Empty deltas are skipped, since nothing changed.
        if (content.isString() && !content.toString().isEmpty()) {
            text += content.toString();
            if (onText)
                onText(text);
        }
        for (const QJsonValue &element : delta.value("tool_calls").toArray()) {
            const QJsonObject piece = element.toObject();
            const QJsonValue indexValue = piece.value("index");
            const double asDouble = indexValue.toDouble();
            // 2 stays 2, while a missing or fractional index such as 1.5 becomes 0, so pieces
            // without an index are gathered into one call.
            const qint64 index = (indexValue.isDouble() && asDouble == double(qint64(asDouble))) ? qint64(asDouble) : 0;
            auto [it, added] = pieces.try_emplace(index, QJsonObject{{"type", "function"}});
            parts.try_emplace(index);
            // An id replaces the earlier one, while name and arguments are appended, as they may
            // be split over events.
            if (piece.value("id").isString())
                it->second.insert("id", piece.value("id").toString());
            const QJsonValue function = piece.value("function");
            if (function.isObject()) {
                const QJsonObject f = function.toObject();
                if (f.value("name").isString())
                    parts[index].name += f.value("name").toString();
                if (f.value("arguments").isString())
                    parts[index].arguments += f.value("arguments").toString();
            }
        }
    }, cancel);
    // If the task throws, no reply is returned; text received until then has reached the caller
    // through onText alone.
    co_await std::move(task);

    QJsonObject message{{"role", "assistant"}, {"content", text}};
    // A call that never got an id is dropped entirely, from the calls and
    // from the echo: the provider would reject an echoed call without one.
    QJsonArray calls;
    for (auto &[index, entry] : pieces) {
        if (!entry.contains("id"))
            continue;
        entry.insert("function", QJsonObject{{"name", parts[index].name}, {"arguments", parts[index].arguments}});
        calls.append(entry);
    }
    if (!calls.isEmpty())
        message.insert("tool_calls", calls);
    co_return reply(message);
}

QCoro::Task<QStringList> OpenAIChat::listModels() const {
    const QUrl url = address(QStringLiteral("/models"));
    auto task = HTTPCalls::getJSON(url, headers(), ModelReplies::catalog);
    const QJsonObject response = co_await std::move(task);
    QStringList ids;
    // A response without a "data" array gives an empty list, not an error.
    for (const QJsonValue &entry : response.value("data").toArray()) {
        const QJsonValue id = entry.toObject().value("id");
        if (id.isString())
            ids.append(id.toString());
    }
    std::sort(ids.begin(), ids.end());
    co_return ids;
}

} // namespace doduvadiv
