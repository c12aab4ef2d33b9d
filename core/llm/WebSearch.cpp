/*
 * Runs one web search by asking a hosted model to use its provider's own search tool, and turns
 * the reply into a short text with a source list. The search trims the query, wraps it in a
 * prompt, shapes URL, headers and body for the engine held in the variant, awaits one POST, and
 * hands the JSON to the parser for that same engine. The parsers reduce three reply shapes to one
 * structure, so a single formatter decides what the caller sees. The static tool description and
 * argument reader serve the model's side of the call.
 */
#include "llm/WebSearch.h"

#include "base/Text.h"
#include "llm/AnthropicAPI.h"
#include "llm/GeminiChat.h"
#include "llm/ModelReplies.h"
#include "llm/OpenAIChat.h"
#include "net/APIError.h"
#include "net/HTTPCalls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace doduvadiv {

const QString WebSearch::toolName = QStringLiteral("search_web");

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QByteArray &WebSearch::querySchema() {
    static const QByteArray schema(
        "{\"type\":\"object\",\"properties\":{\"query\":{\"type\":\"string\",\"description\":\"What to look up, with "
        "names and keywords\"}},\"required\":[\"query\"],\"additionalProperties\":false}");
    return schema;
}

// Copies toolName on the first call, so that call must come after this file's statics are
// constructed, not from another file's static initializer.
const ChatTool &WebSearch::chatTool() {
    static const ChatTool tool{
        toolName,
        QStringLiteral("Searches the public internet (companies, products, public people, news, prices). Only for "
                       "public facts the user's own sources can't hold, or when the user asks you to research "
                       "something online; search the user's sources first."),
        querySchema()};
    return tool;
}

QString WebSearch::query(const QString &argumentsJSON) {
    // A missing key or a value of another type ends like unreadable JSON: {"query":5} gives an
    // empty text, on which search() sends nothing.
    const auto object = ChatJSON::objectFrom(argumentsJSON.toUtf8());
    if (!object || !object->value("query").isString())
        return QString();
    return object->value("query").toString();
}

namespace {

struct Request {
    QUrl url;
    HTTPHeaders headers;
    QJsonObject body;
};

Request requestFor(const WebSearch::Engine &engine, const QString &prompt) {
    if (const auto *g = std::get_if<WebSearch::Gemini>(&engine)) {
        const QString base = g->baseURL.isEmpty() ? GeminiChat::base() : g->baseURL;
        // The chat client forms the same address and headers.
        const GeminiChat chat(g->apiKey, std::nullopt, base, g->feature);
        return {chat.url(g->model, QStringLiteral("generateContent")), chat.headers(),
                QJsonObject{{"contents", QJsonArray{QJsonObject{{"role", "user"}, {"parts", QJsonArray{QJsonObject{{"text", prompt}}}}}}},
                            {"tools", QJsonArray{QJsonObject{{"google_search", QJsonObject()}}}},
                            {"generationConfig", QJsonObject{{"thinkingConfig", QJsonObject{{"thinkingLevel", "low"}}}}}}};
    }
    if (const auto *a = std::get_if<WebSearch::Anthropic>(&engine)) {
        // max_tokens caps the length of the answer, and max_uses the number of searches the model
        // may run inside this one request.
        return {AnthropicAPI::endpointURL(),
                {{QStringLiteral("x-api-key"), a->apiKey}, {QStringLiteral("anthropic-version"), AnthropicAPI::apiVersion}},
                QJsonObject{{"model", a->model},
                            {"max_tokens", 1024},
                            {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", prompt}}}},
                            {"tools", QJsonArray{QJsonObject{{"type", "web_search_20250305"}, {"name", "web_search"}, {"max_uses", 3}}}}}};
    }
    // The last alternative is taken without a test: a fourth engine type added to the variant
    // would make std::get throw here until it gets its own branch.
    const auto &o = std::get<WebSearch::OpenAI>(engine);
    const QUrl url = HTTPCalls::formURL(OpenAIChat::openAIBase() + QStringLiteral("/responses"));
    // Status 0 stands for a failure before any response exists; the exception leaves through the
    // awaited search task.
    if (!url.isValid())
        throw APIError::http(0, QStringLiteral("Invalid base URL"));
    return {url, {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + o.apiKey}},
            QJsonObject{{"model", o.model}, {"input", prompt}, {"tools", QJsonArray{QJsonObject{{"type", "web_search"}}}}}};
}

// Lets the parsers walk a reply without checking its shape: a missing key or a non-array gives an
// empty list, and elements that are not objects are dropped.
QList<QJsonObject> objects(const QJsonValue &value) {
    QList<QJsonObject> out;
    for (const QJsonValue &v : value.toArray())
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

} // namespace

// A coroutine whose arguments are copied into its frame, so the caller's strings may go away. The
// WebSearch object itself is not copied: engine is read again after the await, so the object must
// outlive the task and keep the same engine.
QCoro::Task<QString> WebSearch::search(QString query, double timeout, CancelToken cancel) const {
    const QString trimmed = Text::trimmed(query);
    if (trimmed.isEmpty())
        co_return QString();
    const QString prompt = QStringLiteral("Search the public web for: ") + trimmed +
                           QStringLiteral("\nReply with the key facts you found (who, what, when, numbers), at most 8 "
                                          "short lines. Only state what the pages say; if nothing reliable comes up, "
                                          "say so in one line.");
    // A local of the coroutine frame, so the URL, headers and body stay alive until the reply has
    // arrived.
    const Request request = requestFor(engine, prompt);
    // Built in its own statement: GCC 12 mishandles temporaries across a co_await.
    auto task = HTTPCalls::postJSON(request.url, request.headers, request.body, ModelReplies::whole, timeout, cancel);
    const QJsonObject reply = co_await std::move(task);
    Parsed parsed;
    // The choice must mirror requestFor(): a reply read by another engine's parser would mostly
    // lack the expected keys and come out empty, not as an error.
    if (std::holds_alternative<Gemini>(engine))
        parsed = parseGemini(reply);
    else if (std::holds_alternative<Anthropic>(engine))
        parsed = parseAnthropic(reply);
    else
        parsed = parseOpenAI(reply);
    co_return format(parsed.text, parsed.sources);
}

// Reads the first candidate only. The answer may be split over several parts, which are joined
// without a separator, while the sources sit beside the content in the grounding metadata.
WebSearch::Parsed WebSearch::parseGemini(const QJsonObject &reply) {
    Parsed out;
    const QList<QJsonObject> candidates = objects(reply.value("candidates"));
    if (candidates.isEmpty())
        return out;
    const QJsonObject &candidate = candidates.first();
    for (const QJsonObject &part : objects(candidate.value("content").toObject().value("parts"))) {
        // Parts marked as thought hold the model's reasoning, not the answer. An absent flag is
        // not equal to true, so ordinary parts are kept.
        if (part.value("thought") == QJsonValue(true))
            continue;
        if (part.value("text").isString())
            out.text += part.value("text").toString();
    }
    for (const QJsonObject &chunk : objects(candidate.value("groundingMetadata").toObject().value("groundingChunks"))) {
        const QJsonObject web = chunk.value("web").toObject();
        // A chunk without a web address can't be listed as a source. A missing title is let
        // through as an empty text, for which format() shows the URL.
        if (!web.value("uri").isString())
            continue;
        out.sources.append({web.value("title").toString(), web.value("uri").toString()});
    }
    return out;
}

// Blocks of other types, such as the search call and its raw results, are passed over. Citations
// hang on the text block they support, so the same page can turn up several times; format()
// removes the repeats.
WebSearch::Parsed WebSearch::parseAnthropic(const QJsonObject &reply) {
    Parsed out;
    for (const QJsonObject &block : objects(reply.value("content"))) {
        if (block.value("type") != QJsonValue(QStringLiteral("text")))
            continue;
        if (block.value("text").isString())
            out.text += block.value("text").toString();
        for (const QJsonObject &citation : objects(block.value("citations"))) {
            if (!citation.value("url").isString())
                continue;
            out.sources.append({citation.value("title").toString(), citation.value("url").toString()});
        }
    }
    return out;
}

// The answer lies two levels down: message items in "output", then their "output_text" parts,
// whose annotations carry the sources. Other items, such as the record of the search call, are
// skipped.
WebSearch::Parsed WebSearch::parseOpenAI(const QJsonObject &reply) {
    Parsed out;
    for (const QJsonObject &item : objects(reply.value("output"))) {
        if (item.value("type") != QJsonValue(QStringLiteral("message")))
            continue;
        for (const QJsonObject &part : objects(item.value("content"))) {
            if (part.value("type") != QJsonValue(QStringLiteral("output_text")))
                continue;
            if (part.value("text").isString())
                out.text += part.value("text").toString();
            for (const QJsonObject &note : objects(part.value("annotations"))) {
                if (note.value("type") != QJsonValue(QStringLiteral("url_citation")) || !note.value("url").isString())
                    continue;
                out.sources.append({note.value("title").toString(), note.value("url").toString()});
            }
        }
    }
    return out;
}

QString WebSearch::format(const QString &text, const QList<Source> &sources) {
    const QString body = Text::trimmed(text);
    QSet<QString> keys;
    QList<Source> distinct;
    for (const Source &s : sources) {
        if (s.url.isEmpty())
            continue;
        // Titles are compared without regard to case, untitled sources by URL. "Example News" and
        // "example news" count as one even with different addresses, and the first one seen is
        // kept.
        const QString key = s.title.isEmpty() ? s.url : s.title.toLower();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        distinct.append(s);
    }
    // Text without a single source is dropped too, so an answer that cites no page is reported as
    // nothing found.
    if (body.isEmpty() || distinct.isEmpty())
        return QString();
    QStringList lines;
    // The limit of five applies after repeats are gone, so they don't use up places.
    for (qsizetype i = 0; i < distinct.size() && i < 5; ++i)
        lines.append(QStringLiteral("- ") + (distinct[i].title.isEmpty() ? distinct[i].url : distinct[i].title) +
                     QStringLiteral(": ") + distinct[i].url);
    return body + QStringLiteral("\n\nWeb sources:\n") + lines.join(u'\n');
}

} // namespace doduvadiv
