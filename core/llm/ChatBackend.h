#pragma once

#include "base/Async.h"
#include "llm/ImageInput.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace doduvadiv {

// One entry of a conversation with a hosted chat model.
struct ChatTurn {
    struct User {
        QString text;
        ImageInputs images;
        friend bool operator==(const User &, const User &) = default;
    };
    // An earlier reply exactly as the same client returned it (ChatReply::raw).
    struct Assistant {
        QByteArray raw;
        friend bool operator==(const Assistant &, const Assistant &) = default;
    };
    struct ToolResult {
        QString id;
        QString name;
        QString content;
        friend bool operator==(const ToolResult &, const ToolResult &) = default;
    };
    using ToolResults = QList<ToolResult>;

    std::variant<User, Assistant, ToolResults> value;

    static ChatTurn user(QString text, ImageInputs images = {}) { return {User{std::move(text), std::move(images)}}; }
    static ChatTurn assistant(QByteArray raw) { return {Assistant{std::move(raw)}}; }
    static ChatTurn toolResults(ToolResults results) { return {std::move(results)}; }

    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;
};

// A tool offered to the model; `schema` is a JSON Schema as UTF-8 JSON text.
struct ChatTool {
    QString name;
    QString description;
    QByteArray schema;
    friend bool operator==(const ChatTool &, const ChatTool &) = default;
};

struct ChatToolCall {
    QString id;
    QString name;
    QString argumentsJSON = QStringLiteral("{}");
    friend bool operator==(const ChatToolCall &, const ChatToolCall &) = default;
};

struct ChatReply {
    QString text;               // visible text, hidden reasoning left out
    QList<ChatToolCall> calls;  // empty when the model is done
    QByteArray raw;             // the provider's own assistant message, as JSON
};

// The prefixes of tool-call ids with a fixed meaning to the clients.
inline const QString textCallPrefix = QStringLiteral("text-call-");
inline const QString geminiCallPrefix = QStringLiteral("gemini-");

// One conversation step with a hosted chat model. A client is an immutable
// value; every call keeps its own state, so one client can serve several
// calls at once. Failures: APIError, TransferError, DecodeError.
class ChatBackend {
public:
    using TextHandler = std::function<void(const QString &textSoFar)>;

    virtual ~ChatBackend() = default;

    // Cancelling `cancel` aborts the request; the call throws CancelledError.
    virtual QCoro::Task<ChatReply> complete(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                            CancelToken cancel = CancelToken()) const = 0;
    // onText receives the whole visible text so far. Default: complete, then
    // hands on the text once when it is not empty.
    virtual QCoro::Task<ChatReply> stream(QString model, QList<ChatTurn> turns, QList<ChatTool> tools, double timeout,
                                          TextHandler onText, CancelToken cancel = CancelToken()) const;
    virtual QCoro::Task<QStringList> listModels() const = 0;

    // The assistant message to send back for a reply whose text the loop
    // read as a tool call: {"role":"assistant","content":text}, or the
    // provider's own form of a plain text reply. Empty bytes on failure.
    virtual QByteArray textReplyRaw(const QString &text) const;
};

using ChatBackendPtr = std::shared_ptr<const ChatBackend>;

namespace ChatJSON {
// Compact JSON text of an object or list ("/" is not escaped); "{}" for any
// other value.
QString argumentsText(const QJsonValue &value);
// The bytes parsed as a JSON object, or nothing.
std::optional<QJsonObject> objectFrom(const QByteArray &bytes);
QByteArray compact(const QJsonObject &object);
} // namespace ChatJSON

} // namespace doduvadiv
