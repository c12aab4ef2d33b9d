/*
 * Turns a conversation into a Messages request, sends it whole or as an event stream, and turns
 * the answer back into a ChatReply. Both paths build the request with body() and end in reply():
 * complete() passes it the response as received, while stream() first reassembles the message from
 * its events. The raw bytes that reply() stores are what body() parses again when that reply comes
 * back as an assistant turn, so the two must agree on the format. The methods are const and keep
 * their working state in locals.
 */
#include "llm/AnthropicChat.h"

#include "llm/AIProvider.h"
#include "llm/AnthropicAPI.h"
#include "llm/ModelCatalog.h"
#include "llm/ModelReplies.h"
#include "net/APIError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <map>

namespace doduvadiv {

HTTPHeaders AnthropicChat::headers() const {
    return {{QStringLiteral("x-api-key"), m_apiKey}, {QStringLiteral("anthropic-version"), AnthropicAPI::apiVersion}};
}

// Maps the turns to messages in order, and the tools to the request's tool list. stream() adds its
// own flag to the result, so whatever is set here applies to both ways of sending.
QJsonObject AnthropicChat::body(const QString &model, const QList<ChatTurn> &turns,
                                const QList<ChatTool> &tools) const {
    QJsonArray messages;
    for (const ChatTurn &turn : turns) {
        if (const auto *user = std::get_if<ChatTurn::User>(&turn.value)) {
            // Text alone goes out as a plain string. A turn with images needs the list form, with
            // the images placed ahead of the text.
            if (user->images.isEmpty()) {
                messages.append(QJsonObject{{"role", "user"}, {"content", user->text}});
                continue;
            }
            QJsonArray content;
            for (const ImageInput &image : user->images)
                content.append(QJsonObject{{"type", "image"},
                                           {"source", QJsonObject{{"type", "base64"},
                                                                  {"media_type", image.mediaType},
                                                                  {"data", QString::fromLatin1(image.data.toBase64())}}}});
            content.append(QJsonObject{{"type", "text"}, {"text", user->text}});
            messages.append(QJsonObject{{"role", "user"}, {"content", content}});
        } else if (const auto *assistant = std::get_if<ChatTurn::Assistant>(&turn.value)) {
            // The earlier reply goes back as stored, including blocks that ChatReply has no field
            // for, such as signed thinking. Bytes that do not parse as a JSON object add no
            // message.
            if (const auto object = ChatJSON::objectFrom(assistant->raw))
                messages.append(*object);
        } else if (const auto *results = std::get_if<ChatTurn::ToolResults>(&turn.value)) {
            QJsonArray blocks;
            for (const ChatTurn::ToolResult &r : *results) {
                // A call with this prefix was read out of the reply's text, so the assistant
                // message holds no tool_use block with that id. The interface rejects a
                // tool_result without its matching tool_use, so the result is sent as ordinary
                // text.
                if (r.id.startsWith(textCallPrefix))
                    blocks.append(QJsonObject{{"type", "text"},
                                              {"text", QStringLiteral("Result of ") + r.name + QStringLiteral(":\n") + r.content}});
                else
                    blocks.append(QJsonObject{{"type", "tool_result"}, {"tool_use_id", r.id}, {"content", r.content}});
            }
            messages.append(QJsonObject{{"role", "user"}, {"content", blocks}});
        }
    }
    // An effort given to the constructor wins. Otherwise the model name decides: one containing
    // "haiku" gets low, any other gets medium. The match is case-sensitive.
    const QString effort = m_effort.value_or(model.contains(u"haiku") ? QStringLiteral("low") : QStringLiteral("medium"));
    QJsonObject body{{"model", model},
                     {"max_tokens", 8000},
                     {"messages", messages},
                     {"output_config", QJsonObject{{"effort", effort}}}};
    if (!tools.isEmpty()) {
        QJsonArray list;
        for (qsizetype i = 0; i < tools.size(); ++i) {
            // The interface requires an input_schema, so a schema that does not parse is replaced
            // by one that accepts any object.
            QJsonObject entry{{"name", tools[i].name},
                              {"description", tools[i].description},
                              {"input_schema", ChatJSON::objectFrom(tools[i].schema).value_or(QJsonObject{{"type", "object"}})}};
            // A cache mark covers everything up to and including its block, so one mark on the
            // last tool covers the whole list. With three tools, only index 2 gets it.
            if (i == tools.size() - 1)
                entry.insert("cache_control", QJsonObject{{"type", "ephemeral"}});
            list.append(entry);
        }
        body.insert("tools", list);
    }
    return body;
}

ChatReply AnthropicChat::reply(const QJsonObject &message) {
    // Checked before the content, so a refusal is never returned as an empty or partial reply. The
    // error carries the category from stop_details, or the word "refusal" when that is missing or
    // not a string.
    if (message.value("stop_reason") == QJsonValue(QStringLiteral("refusal"))) {
        const QJsonValue category = message.value("stop_details").toObject().value("category");
        throw APIError::refused(category.isString() ? category.toString() : QStringLiteral("refusal"));
    }
    ChatReply out;
    const QJsonValue content = message.value("content");
    // toArray() gives an empty list for anything but an array, so such a message yields no text
    // and no calls. Blocks of other types, such as thinking, are passed over here but stay in raw.
    for (const QJsonValue &value : content.toArray()) {
        const QJsonObject block = value.toObject();
        const QString type = block.value("type").toString();
        if (type == u"text") {
            out.text += block.value("text").toString();
        } else if (type == u"tool_use") {
            // Without an id the result could not be tied to its call, and without a name there is
            // no tool to run.
            if (!block.value("id").isString() || !block.value("name").isString())
                continue;
            out.calls.append({block.value("id").toString(), block.value("name").toString(),
                              ChatJSON::argumentsText(block.contains("input") ? block.value("input") : QJsonObject())});
        }
    }
    // Only role and content are kept, since response fields such as usage and stop_reason do not
    // belong in a request message.
    out.raw = ChatJSON::compact(QJsonObject{{"role", "assistant"}, {"content", content.isArray() ? content : QJsonArray()}});
    return out;
}

QCoro::Task<ChatReply> AnthropicChat::complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                               double timeout, CancelToken cancel) const {
    // Tasks are built in their own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    auto task = HTTPCalls::postJSON(AnthropicAPI::endpointURL(), headers(), body(model, turns, tools), ModelReplies::whole,
                                    timeout, cancel);
    const QJsonObject response = co_await std::move(task);
    co_return reply(response);
}

namespace {

// One content block while it streams in. Its growing strings are kept apart
// from the JSON object and written back once, at the end.
struct StreamBlock {
    // The text, thinking and signature in here may be out of date while streaming; finished() puts
    // in the current values.
    QJsonObject object;
    QString text, thinking, signature;
    // Each flag records whether the key belongs in the block at all, so finished() does not add an
    // empty text to a tool_use block, for instance.
    bool hasText = false, hasThinking = false, hasSignature = false;

    explicit StreamBlock(QJsonObject o) : object(std::move(o)) {
        hasText = object.value("text").isString();
        text = object.value("text").toString();
        hasThinking = object.value("thinking").isString();
        thinking = object.value("thinking").toString();
        hasSignature = object.value("signature").isString();
        signature = object.value("signature").toString();
    }
    bool isText() const { return object.value("type") == QJsonValue(QStringLiteral("text")); }
    QJsonObject finished() const {
        QJsonObject o = object;
        if (hasText)
            o.insert("text", text);
        if (hasThinking)
            o.insert("thinking", thinking);
        if (hasSignature)
            o.insert("signature", signature);
        return o;
    }
};

QString renderError(const QJsonObject &event) {
    const QJsonValue error = event.contains("error") ? event.value("error") : QJsonValue(event);
    if (error.isObject())
        return QString::fromUtf8(QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
    if (error.isArray())
        return QString::fromUtf8(QJsonDocument(error.toArray()).toJson(QJsonDocument::Compact));
    if (error.isString())
        return error.toString();
    // QJsonDocument takes only an object or an array at its top level, so a number, boolean or
    // null is wrapped in a list and the brackets are cut off: 42 becomes [42], then 42.
    return QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

QCoro::Task<ChatReply> AnthropicChat::stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools,
                                             double timeout, TextHandler onText, CancelToken cancel) const {
    QJsonObject request = body(model, turns, tools);
    request.insert("stream", true);

    QJsonObject message;
    // Ordered by block index, which fixes the order of the joined text and of the final content
    // whatever order the blocks were opened in.
    std::map<qint64, StreamBlock> blocks;
    std::map<qint64, QString> partialJSON;
    QString visible; // the text blocks joined, kept up to date by appending

    const auto rebuildVisible = [&] {
        visible.clear();
        for (const auto &[index, block] : blocks)
            if (block.isText())
                visible += block.text;
    };
    const auto lastTextIndex = [&]() -> std::optional<qint64> {
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            if (it->second.isText())
                return it->first;
        return std::nullopt;
    };

    // The handler changes this coroutine's locals by reference, so they are complete only after
    // the task has been awaited.
    auto task = HTTPCalls::postSSE(AnthropicAPI::endpointURL(), headers(), request, ModelReplies::stream, timeout, [&](const QJsonObject &event) {
        const QJsonValue indexValue = event.value("index");
        const double d = indexValue.toDouble();
        // A missing or fractional index, such as 1.5, counts as block 0.
        const qint64 index = (indexValue.isDouble() && d == double(qint64(d))) ? qint64(d) : 0;
        const QJsonValue typeValue = event.value("type");
        if (!typeValue.isString())
            return;
        const QString type = typeValue.toString();
        if (type == u"message_start") {
            message = event.value("message").toObject();
        } else if (type == u"content_block_start") {
            // A new start for the same index replaces the block, and a start may already carry
            // text, so the visible text is joined anew.
            blocks.insert_or_assign(index, StreamBlock(event.value("content_block").toObject()));
            rebuildVisible();
        } else if (type == u"content_block_delta") {
            auto it = blocks.find(index);
            if (it == blocks.end() || !event.value("delta").isObject())
                return;
            const QJsonObject delta = event.value("delta").toObject();
            const QString deltaType = delta.value("type").toString();
            StreamBlock &block = it->second;
            if (deltaType == u"text_delta") {
                const QString piece = delta.value("text").toString();
                block.text += piece;
                block.hasText = true;
                if (block.isText()) {
                    // Appending is right only for the last text block. With "Hi" in block 0 and
                    // "you" in block 2, a piece " all" for block 0 must give "Hi allyou", which
                    // takes a rebuild.
                    if (lastTextIndex() == index)
                        visible += piece;
                    else
                        rebuildVisible();
                }
                if (onText)
                    onText(visible);
            } else if (deltaType == u"thinking_delta") {
                block.thinking += delta.value("thinking").toString();
                block.hasThinking = true;
            } else if (deltaType == u"signature_delta") {
                block.signature += delta.value("signature").toString();
                block.hasSignature = true;
            } else if (deltaType == u"input_json_delta") {
                // A fragment need not be valid JSON by itself, so the pieces are only joined here
                // and parsed after the stream has ended.
                partialJSON[index] += delta.value("partial_json").toString();
            }
        } else if (type == u"message_delta") {
            const QJsonValue delta = event.value("delta");
            if (delta.isObject()) {
                const QJsonObject d = delta.toObject();
                // Copies late fields such as stop_reason onto the message. Without them reply()
                // could not recognise a refusal.
                for (auto it = d.begin(); it != d.end(); ++it)
                    message.insert(it.key(), it.value());
            }
        } else if (type == u"error") {
            // The error arrives as an event inside the stream and has no HTTP status of its own,
            // hence the 0.
            throw APIError::http(0, renderError(event));
        }
    }, cancel);
    co_await std::move(task);

    QJsonArray content;
    for (const auto &[index, block] : blocks) {
        QJsonObject object = block.finished();
        if (const auto partial = partialJSON.find(index); partial != partialJSON.end()) {
            // Empty fragments stand for a call without arguments. Text that fails to parse also
            // leaves the input an empty object, so the block still has one.
            const QByteArray text = partial->second.isEmpty() ? QByteArray("{}") : partial->second.toUtf8();
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
            QJsonValue input = QJsonObject();
            if (error.error == QJsonParseError::NoError && doc.isObject())
                input = doc.object();
            else if (error.error == QJsonParseError::NoError && doc.isArray())
                input = doc.array();
            object.insert("input", input);
        }
        content.append(object);
    }
    message.insert("content", content);
    // This can still throw for a refusal, after onText has already been given part of the text.
    co_return reply(message);
}

QCoro::Task<QStringList> AnthropicChat::listModels() const {
    auto task = ModelCatalog::list(AIProvider::Anthropic, m_apiKey, QString());
    co_return co_await std::move(task);
}

} // namespace doduvadiv
