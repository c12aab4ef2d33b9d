#pragma once

#include "llm/ChatBackend.h"

#include "base/Async.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace doduvadiv {

// Public web search through a hosted provider's built-in search tool,
// offered to models as the tool "search_web". One HTTP request per search.
class WebSearch {
public:
    struct Gemini {
        QString apiKey;
        QString model;
        QString baseURL; // empty: the public base address
        std::optional<QString> feature;
    };
    struct Anthropic {
        QString apiKey;
        QString model;
    };
    struct OpenAI {
        QString apiKey;
        QString model;
    };
    using Engine = std::variant<Gemini, Anthropic, OpenAI>;

    struct Source {
        QString title; // empty when the reply gave none
        QString url;
    };
    struct Parsed {
        QString text;
        QList<Source> sources;
    };

    explicit WebSearch(Engine engine) : engine(std::move(engine)) {}
    Engine engine;

    static const QString toolName; // "search_web"
    static const QByteArray &querySchema();
    static const ChatTool &chatTool();

    // The "query" text of a tool call's arguments, or an empty text.
    static QString query(const QString &argumentsJSON);

    // The answer with its web sources, or an empty text when there is nothing
    // to report. An empty query returns at once. Throws the request's errors.
    QCoro::Task<QString> search(QString query, double timeout, CancelToken cancel = CancelToken()) const;

    static Parsed parseGemini(const QJsonObject &reply);
    static Parsed parseAnthropic(const QJsonObject &reply);
    static Parsed parseOpenAI(const QJsonObject &reply);
    static QString format(const QString &text, const QList<Source> &sources);
};

} // namespace doduvadiv
