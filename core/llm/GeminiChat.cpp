/*
 * Talks to the Gemini generate-content interface, either for one whole reply or as a stream of
 * server-sent events. Turns and tools are converted by body() and sent to the address from url()
 * with headers(), and reply() reads the answer; the streaming path first merges its pieces into
 * one response of the same shape, so both paths share that reader. The raw content stored by
 * reply() is in the form body() sends back for an assistant turn. A request rejected over its
 * thinking setting is repeated once without it.
 */
#include "llm/GeminiChat.h"

#include "llm/ModelReplies.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "net/TransferError.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <algorithm>

namespace doduvadiv {

QString GeminiChat::base() { return ServiceAddresses::address(ServiceAddresses::Service::Gemini); }

GeminiChat::GeminiChat(QString apiKey, std::optional<QString> thinkingLevel, QString baseURL,
                       std::optional<QString> feature)
    : m_apiKey(std::move(apiKey)), m_baseURL(std::move(baseURL)), m_thinkingLevel(std::move(thinkingLevel)),
      m_feature(std::move(feature)) {}

HTTPHeaders GeminiChat::headers() const {
    HTTPHeaders h{{QStringLiteral("x-goog-api-key"), m_apiKey}};
    // The comparison is on the exact string, so the same address written differently, for example
    // with a trailing slash, counts as another base.
    if (m_feature && m_baseURL != base())
        h.insert(featureHeader(), *m_feature);
    return h;
}

// A leading models/ is stripped and added back, so models/abc and abc give the same address; an id
// a/b?c becomes a%2Fb%3Fc. The method is appended unescaped, which lets
// streamGenerateContent?alt=sse bring its own query.
QUrl GeminiChat::url(const QString &model, const QString &method) const {
    // The id is one path segment: "?", "#" or "/" inside it must not steer the request.
    const QString id = model.startsWith(u"models/") ? model.mid(7) : model;
    const QString path = QStringLiteral("models/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
    const QUrl url = HTTPCalls::formURL(m_baseURL + u'/' + path + u':' + method);
    if (!url.isValid())
        throw APIError::http(0, QStringLiteral("Invalid model"));
    return url;
}

// Converts the turns in order. Optional settings are left out rather than sent empty: without a
// thinking level there is no generationConfig, and without tools no tools field.
QJsonObject GeminiChat::body(const QList<ChatTurn> &turns, const QList<ChatTool> &tools) const {
    QJsonArray contents;
    for (const ChatTurn &turn : turns) {
        if (const auto *user = std::get_if<ChatTurn::User>(&turn.value)) {
            QJsonArray parts;
            for (const ImageInput &image : user->images)
                parts.append(QJsonObject{{"inline_data", QJsonObject{{"mime_type", image.mediaType},
                                                                      {"data", QString::fromLatin1(image.data.toBase64())}}}});
            parts.append(QJsonObject{{"text", user->text}});
            contents.append(QJsonObject{{"role", "user"}, {"parts", parts}});
        } else if (const auto *assistant = std::get_if<ChatTurn::Assistant>(&turn.value)) {
            // An assistant turn goes back as the stored object, so fields beyond text and calls,
            // such as thought signatures, survive the round trip. A turn whose raw form is not a
            // JSON object is left out.
            if (const auto object = ChatJSON::objectFrom(assistant->raw))
                contents.append(*object);
        } else if (const auto *results = std::get_if<ChatTurn::ToolResults>(&turn.value)) {
            QJsonArray parts;
            for (const ChatTurn::ToolResult &r : *results) {
                QJsonObject response{{"name", r.name}, {"response", QJsonObject{{"content", r.content}}}};
                // Ids with this prefix were made up in reply() for calls that came without one;
                // the provider did not issue them, so only the name is sent.
                if (!r.id.isEmpty() && !r.id.startsWith(geminiCallPrefix))
                    response.insert("id", r.id);
                parts.append(QJsonObject{{"functionResponse", response}});
            }
            contents.append(QJsonObject{{"role", "user"}, {"parts", parts}});
        }
    }
    QJsonObject body{{"contents", contents}};
    if (m_thinkingLevel)
        body.insert("generationConfig",
                    QJsonObject{{"thinkingConfig", QJsonObject{{"thinkingLevel", *m_thinkingLevel}}}});
    if (!tools.isEmpty()) {
        QJsonArray declarations;
        for (const ChatTool &tool : tools)
            declarations.append(QJsonObject{{"name", tool.name},
                                            {"description", tool.description},
                                            {"parametersJsonSchema", ChatJSON::objectFrom(tool.schema).value_or(QJsonObject())}});
        body.insert("tools", QJsonArray{QJsonObject{{"functionDeclarations", declarations}}});
    }
    return body;
}

ChatReply GeminiChat::reply(const QJsonObject &response) {
    const QJsonValue candidates = response.value("candidates");
    const QJsonValue first = candidates.toArray().first();
    if (candidates.isArray() && !candidates.toArray().isEmpty() && first.isObject() &&
        first.toObject().value("content").isObject()) {
        QJsonObject content = first.toObject().value("content").toObject();
        ChatReply out;
        const QJsonArray parts = content.value("parts").toArray();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!parts[i].isObject())
                continue;
            const QJsonObject part = parts[i].toObject();
            // Parts marked as thoughts stay out of the visible text but remain in raw, which is
            // built from the whole content below.
            if (part.value("thought") != QJsonValue(true) && part.value("text").isString())
                out.text += part.value("text").toString();
            const QJsonValue call = part.value("functionCall");
            if (call.isObject() && call.toObject().value("name").isString()) {
                const QJsonObject c = call.toObject();
                // A call without an id gets the prefix plus its index among the parts: for a text
                // part followed by two such calls, the ids end in 1 and 2, so their results can be
                // told apart.
                const QString id = c.value("id").isString() ? c.value("id").toString()
                                                            : geminiCallPrefix + QString::number(i);
                out.calls.append({id, c.value("name").toString(),
                                  ChatJSON::argumentsText(c.contains("args") ? c.value("args") : QJsonObject())});
            }
        }
        // The role is set before storing because body() replays this object unchanged and the
        // response may have left it out.
        content.insert("role", "model");
        out.raw = ChatJSON::compact(content);
        return out;
    }
    const QJsonValue reason = response.value("promptFeedback").toObject().value("blockReason");
    if (reason.isString())
        throw APIError::refused(reason.toString());
    throw APIError::empty();
}

// Allows a repeat only for an HTTP 400 whose body mentions thinking in any letter case, and only
// if a level was set; the repeat runs without one. Rethrowing is how the type behind an
// exception_ptr is examined.
bool GeminiChat::shouldRetryWithoutThinking(const std::exception_ptr &error) const {
    if (!m_thinkingLevel)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.kind() == APIError::Kind::HTTP && e.status() == 400 &&
               e.body().toLower().contains(u"thinking");
    } catch (...) {
        return false;
    }
}

QCoro::Task<ChatReply> GeminiChat::completeOnce(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                                double timeout, CancelToken cancel) const {
    const QUrl address = url(model, QStringLiteral("generateContent"));
    // Tasks are built in their own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    auto task = HTTPCalls::postJSON(address, headers(), body(turns, tools), ModelReplies::whole, timeout, cancel);
    const QJsonObject response = co_await std::move(task);
    co_return reply(response);
}

QCoro::Task<ChatReply> GeminiChat::complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                            double timeout, CancelToken cancel) const {
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block. The repeat reads this object's key and base address after a suspension, so the object
    // must outlive the task.
    std::exception_ptr failure;
    try {
        auto task = completeOnce(model, turns, tools, timeout, cancel);
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shouldRetryWithoutThinking(failure))
        std::rethrow_exception(failure);
    const GeminiChat plain = withoutThinking();
    auto task = plain.completeOnce(model, turns, tools, timeout, cancel);
    co_return co_await std::move(task);
}

namespace {
// Pieces belong together if neither has a boolean thought flag or both have the same one. A
// missing flag and an explicit false differ here, so such pieces are stored apart although both
// are visible.
bool sameThoughtStatus(const QJsonObject &a, const QJsonObject &b) {
    const QJsonValue x = a.value("thought");
    const QJsonValue y = b.value("thought");
    if (!x.isBool() && !y.isBool())
        return true;
    return x.isBool() && y.isBool() && x.toBool() == y.toBool();
}
} // namespace

QCoro::Task<ChatReply> GeminiChat::streamOnce(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                              double timeout, TextHandler onText, CancelToken cancel) const {
    const QUrl address = url(model, QStringLiteral("streamGenerateContent?alt=sse"));
    // Stored parts; the text of each is gathered in a string of its own and
    // written back once at the end, so merging pieces stays linear.
    struct Stored {
        QJsonObject part;
        QString text;
        bool hasText = false;
        bool thought = false;
    };
    // These locals are captured by reference in the event handler; they live in the coroutine
    // frame, which lasts through the await below.
    QList<Stored> stored;
    std::optional<QString> blockReason;
    QString visible;

    auto task = HTTPCalls::postSSE(address, headers(), body(turns, tools), ModelReplies::stream, timeout, [&](const QJsonObject &event) {
        const QJsonValue reason = event.value("promptFeedback").toObject().value("blockReason");
        if (reason.isString())
            blockReason = reason.toString();
        const QJsonValue candidates = event.value("candidates");
        const QJsonValue first = candidates.toArray().first();
        if (!first.isObject())
            return;
        const QJsonArray parts = first.toObject().value("content").toObject().value("parts").toArray();
        for (const QJsonValue &value : parts) {
            if (!value.isObject())
                continue;
            const QJsonObject part = value.toObject();
            const QJsonValue text = part.value("text");
            // Only the last stored part can grow, which preserves the order around function calls:
            // Hel, lo, a call and ! are stored as Hello, the call and !, while the visible text
            // reads Hello!.
            if (text.isString() && !stored.isEmpty() && stored.last().hasText &&
                sameThoughtStatus(stored.last().part, part)) {
                Stored &last = stored.last();
                last.text += text.toString();
                if (part.contains("thoughtSignature"))
                    last.part.insert("thoughtSignature", part.value("thoughtSignature"));
                if (!last.thought)
                    visible += text.toString();
                continue;
            }
            Stored s;
            s.part = part;
            s.hasText = text.isString();
            s.text = text.toString();
            s.thought = part.value("thought") == QJsonValue(true);
            // Text only ever grows at the end, so the visible text is kept
            // by appending instead of joining all parts per event.
            if (s.hasText && !s.thought)
                visible += s.text;
            stored.append(std::move(s));
        }
        // The callback receives all visible text so far, not the new piece; once there is some, it
        // also runs for events that added only thoughts or calls.
        if (!visible.isEmpty() && onText)
            onText(visible);
    }, cancel);
    co_await std::move(task);

    // A block reason counts only if no part arrived; a reply already begun is returned as far as
    // it got.
    if (stored.isEmpty() && blockReason)
        throw APIError::refused(*blockReason);
    QJsonArray parts;
    for (Stored &s : stored) {
        if (s.hasText)
            s.part.insert("text", s.text);
        parts.append(s.part);
    }
    // Wrapped as a whole response so that reply() applies one set of rules; made-up call ids
    // therefore count merged parts, not streamed pieces.
    co_return reply(QJsonObject{
        {"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"role", "model"}, {"parts", parts}}}}}}});
}

QCoro::Task<ChatReply> GeminiChat::stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                          TextHandler onText, CancelToken cancel) const {
    std::exception_ptr failure;
    try {
        auto task = streamOnce(model, turns, tools, timeout, onText, cancel);
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shouldRetryWithoutThinking(failure))
        std::rethrow_exception(failure);
    const GeminiChat plain = withoutThinking();
    auto task = plain.streamOnce(model, turns, tools, timeout, onText, cancel);
    co_return co_await std::move(task);
}

// Has the same shape as the raw form stored by reply(), so body() can replay plain text as an
// assistant turn.
QByteArray GeminiChat::textReplyRaw(const QString &text) const {
    return ChatJSON::compact(QJsonObject{{"role", "model"}, {"parts", QJsonArray{QJsonObject{{"text", text}}}}});
}

QCoro::Task<QStringList> GeminiChat::listModels() const {
    QStringList ids;
    std::optional<QString> pageToken;
    QStringList seenTokens;
    while (true) {
        QUrl address = HTTPCalls::formURL(m_baseURL + QStringLiteral("/models"));
        if (!address.isValid())
            throw TransferError::badURL();
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("200"));
        // QUrlQuery leaves a plus sign as it is, and servers commonly read that as a space, so the
        // token is encoded first: a+b= becomes a%2Bb%3D.
        if (pageToken)
            query.addQueryItem(QStringLiteral("pageToken"), QString::fromLatin1(QUrl::toPercentEncoding(*pageToken)));
        address.setQuery(query);
        auto task = HTTPCalls::getJSON(address, headers(), ModelReplies::catalog);
        const QJsonObject page = co_await std::move(task);
        for (const QJsonValue &entry : page.value("models").toArray()) {
            const QJsonObject model = entry.toObject();
            const QJsonValue name = model.value("name");
            const QJsonValue methods = model.value("supportedGenerationMethods");
            if (!name.isString() || !methods.isArray())
                continue;
            const QJsonArray list = methods.toArray();
            if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); }))
                continue;
            // Only models that support generateContent are kept, since complete() calls that
            // method; models/abc is listed as abc, and url() puts the segment back.
            if (list.contains(QJsonValue(QStringLiteral("generateContent"))))
                ids.append(name.toString().remove(QStringLiteral("models/")));
        }
        const QJsonValue next = page.value("nextPageToken");
        if (!next.isString())
            break;
        // A server that repeats a cursor, or pages on and on, is not followed forever.
        if (seenTokens.contains(next.toString()) || seenTokens.size() >= 99)
            break;
        // After page n the list held n-1 tokens at the check above, so the limit of 99 ends the
        // loop after at most 100 requests; the ids found so far are still returned.
        seenTokens.append(next.toString());
        pageToken = next.toString();
    }
    std::sort(ids.begin(), ids.end());
    co_return ids;
}

} // namespace doduvadiv
