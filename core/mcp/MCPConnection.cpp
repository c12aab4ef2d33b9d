/*
 * Talks JSON-RPC to an MCP server, through a child process or by HTTP POST. listTools and callTool
 * first run the handshake in start(), then go through request() and send() to the chosen
 * transport, and mapReply turns the answer into a result or an exception. Over HTTP, authHeaders
 * picks the credentials for each post, and the session id from a reply is sent with later ones.
 * The open() functions only set up the transport; the handshake waits for the first call. The
 * OAuth token source is shared by all connections and guarded by a lock.
 */
#include "mcp/MCPConnection.h"

#include "base/Text.h"
#include "mcp/MCPDiscovery.h"
#include "mcp/MCPError.h"
#include "mcp/MCPOAuth.h"
#include "mcp/MCPSecrets.h"
#include "mcp/StdioProcess.h"
#include "net/HTTPCalls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace doduvadiv {

namespace {

// Newest first: start() offers them in this order and moves on only after a protocol error.
const QStringList protocolVersions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                   QStringLiteral("2024-11-05")};

QByteArray compactJson(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Stands in for a tool's missing or non-object input schema, so each listed tool has one.
const QByteArray defaultSchema = R"({"properties":{},"type":"object"})";

// The reply's result, absent when it has none; a JSON-RPC error object fails.
std::optional<QJsonObject> mapReply(const std::optional<QJsonObject> &reply) {
    // An error object wins over a result in the same reply. {"error":{"code":1}} throws with the
    // text "MCP error" because it has no message string, while a result that is not an object
    // counts as absent.
    if (!reply)
        return std::nullopt;
    const QJsonValue error = reply->value(QStringLiteral("error"));
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        throw MCPError::protocolError(message.isString() ? message.toString() : QStringLiteral("MCP error"));
    }
    const QJsonValue result = reply->value(QStringLiteral("result"));
    if (result.isObject())
        return result.toObject();
    return std::nullopt;
}

// "\r\n" counts as two breaks. The empty line between them does no harm, as it doesn't start with
// "data:".
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

// The payload of an event-stream body that answers the request: the last
// "data:" line naming "result" or "error" (progress and pings are passed over).
QByteArray eventStreamPayload(const QByteArray &body) {
    // Each "data:" line is a payload of its own; lines are not joined. With a progress line
    // followed by `data: {"id":2,"result":{}}`, the backward search returns the second. The test
    // looks only at the text, not at parsed JSON. When nothing matches, the empty return value
    // makes parseJSON throw.
    const QString text = QString::fromUtf8(body);
    QStringList payloads;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QStringView line = QStringView(text).mid(start, end - start);
        if (line.startsWith(QStringLiteral("data:"))) {
            QStringView payload = line.mid(5);
            while (!payload.isEmpty() && (payload.front() == u' ' || payload.front() == u'\t'))
                payload = payload.mid(1);
            while (!payload.isEmpty() && (payload.back() == u' ' || payload.back() == u'\t'))
                payload.chop(1);
            payloads.append(payload.toString());
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            take(i);
            start = i + 1;
        }
    }
    // The last line may end without a break, so it is taken separately.
    take(text.size());
    for (auto it = payloads.crbegin(); it != payloads.crend(); ++it)
        if (it->contains(QStringLiteral("\"result\"")) || it->contains(QStringLiteral("\"error\"")))
            return it->toUtf8();
    return {};
}

QJsonDocument parseJSON(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("The server's reply isn't valid JSON: ") + error.errorString());
    return document;
}

// Hold this lock around each use of bearerSlot(), which returns a reference to the shared function
// itself.
QMutex bearerLock;
MCPConnection::OAuthBearer &bearerSlot() {
    static MCPConnection::OAuthBearer bearer;
    return bearer;
}

// A configured server and the keychain its credentials are in.
struct Configured {
    MCPServer server;
    Keychain keychain;
};

// Has one transport: with m_process set, messages go to the process and m_url is unused. Instances
// must be owned by a shared_ptr, because the coroutines call shared_from_this() to keep the object
// alive while they are suspended.
class WireConnection : public MCPConnection, public std::enable_shared_from_this<WireConnection> {
public:
    WireConnection(QUrl url, std::shared_ptr<StdioProcess> process, std::optional<Configured> configured,
                   std::optional<QString> staticToken)
        : m_url(std::move(url)), m_process(std::move(process)), m_configured(std::move(configured)),
          m_staticToken(std::move(staticToken)) {}

    QCoro::Task<QList<Tool>> listTools(CancelToken cancel) override;
    QCoro::Task<QString> callTool(QString name, QString argumentsJSON, CancelToken cancel) override;
    // Only a child process needs stopping; over HTTP this does nothing.
    void close() override {
        if (m_process)
            m_process->stop();
    }

private:
    QCoro::Task<void> start(CancelToken cancel);
    QCoro::Task<std::optional<QJsonObject>> request(QString method, QJsonObject params, CancelToken cancel);
    QCoro::Task<void> notify(QString method, CancelToken cancel);
    QCoro::Task<std::optional<QJsonObject>> send(QJsonObject message, std::optional<qint64> id, CancelToken cancel);
    QCoro::Task<HTTPHeaders> authHeaders(bool refresh);
    QCoro::Task<std::optional<QJsonObject>> sendHTTP(QByteArray body, bool expectsResult, bool retryAuth,
                                                     CancelToken cancel);

    QUrl m_url;
    std::shared_ptr<StdioProcess> m_process;
    // Absent for a connection opened from a typed address; authHeaders then has no stored
    // credentials to look up.
    std::optional<Configured> m_configured;
    // When not empty, it takes precedence over the configured credentials.
    std::optional<QString> m_staticToken;
    // Unset until a reply carries the header; a later reply with the header replaces it.
    std::optional<QString> m_session;
    // Set only at the end of start(), so a failed handshake is tried again by the next call.
    bool m_started = false;
    // Incremented before use, so the first request has id 2.
    qint64 m_nextID = 1;
};

// If a server rejects "2025-06-18" with an error object, "2025-03-26" is offered next, then
// "2024-11-05". A reply without an error ends the loop, even one without a result.
QCoro::Task<void> WireConnection::start(CancelToken cancel) {
    if (m_started)
        co_return;
    std::optional<MCPError> last;
    bool initialized = false;
    for (const QString &version : protocolVersions) {
        const QJsonObject params{
            {"protocolVersion", version},
            {"capabilities", QJsonObject()},
            {"clientInfo", QJsonObject{{"name", "Doduvadiv"}, {"version", "0.5"}}},
        };
        try {
            auto task = request(QStringLiteral("initialize"), params, cancel);
            co_await std::move(task);
            initialized = true;
            break;
        } catch (const MCPError &e) {
            // Another version would not cure a failure such as a needed sign-in, so it goes
            // straight to the caller.
            if (e.kind() != MCPError::Kind::ProtocolError)
                throw;
            last = e;
        }
    }
    // Reached only when each version ended in a protocol error, so `last` holds a value.
    if (!initialized)
        throw *last;
    try {
        auto task = notify(QStringLiteral("notifications/initialized"), cancel);
        co_await std::move(task);
    } catch (const CancelledError &) {
        // Cancellation must not be swallowed with the other errors, or a cancelled handshake would
        // be marked as started.
        throw;
    } catch (const std::exception &) {
        // A server that refuses the notification still answers requests.
    }
    m_started = true;
}

// Empty params are left out of the message, as in the first tools/list request. The id goes to
// send() as well, where its presence means that an answer is expected.
QCoro::Task<std::optional<QJsonObject>> WireConnection::request(QString method, QJsonObject params,
                                                                CancelToken cancel) {
    const qint64 id = ++m_nextID;
    QJsonObject message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    auto task = send(message, id, cancel);
    const std::optional<QJsonObject> reply = co_await std::move(task);
    co_return mapReply(reply);
}

// Without an id the message is a JSON-RPC notification, and nothing in a reply to it is examined.
QCoro::Task<void> WireConnection::notify(QString method, CancelToken cancel) {
    auto task = send(QJsonObject{{"jsonrpc", "2.0"}, {"method", method}}, std::nullopt, cancel);
    co_await std::move(task);
}

QCoro::Task<std::optional<QJsonObject>> WireConnection::send(QJsonObject message, std::optional<qint64> id,
                                                             CancelToken cancel) {
    if (m_process) {
        auto task = m_process->send(message, id, cancel);
        co_return co_await std::move(task);
    }
    // The `true` marks a first attempt, which may be repeated once with a refreshed token.
    auto task = sendHTTP(compactJson(message), id.has_value(), true, cancel);
    co_return co_await std::move(task);
}

// Sources are tried in order: the static token, then what the configured server's auth kind calls
// for. `refresh` matters only for OAuth. A missing stored token gives no header instead of an
// error, so it is the server's 401 that leads to the sign-in request.
QCoro::Task<HTTPHeaders> WireConnection::authHeaders(bool refresh) {
    const auto bearer = [](const QString &token) {
        return HTTPHeaders{{QStringLiteral("authorization"), QStringLiteral("Bearer ") + token}};
    };
    if (m_staticToken && !m_staticToken->isEmpty())
        co_return bearer(*m_staticToken);
    if (!m_configured)
        co_return HTTPHeaders();
    const MCPServer &server = m_configured->server;
    switch (server.auth.kind) {
    case MCPServer::Auth::Kind::None:
        co_return HTTPHeaders();
    case MCPServer::Auth::Kind::Token: {
        const std::optional<QString> token = MCPSecrets::token(m_configured->keychain, server.id);
        co_return token ? bearer(*token) : HTTPHeaders();
    }
    case MCPServer::Auth::Kind::OAuth: {
        // The token source is looked up on each call, so one set later also serves connections
        // that are already open.
        auto task = MCPConnection::oauthBearer()(m_configured->keychain, server, refresh);
        const QString token = co_await std::move(task);
        co_return bearer(token);
    }
    case MCPServer::Auth::Kind::External: {
        const MCPDiscovery::Secrets secrets = MCPDiscovery::secrets(server.auth.file, server.auth.key);
        HTTPHeaders headers;
        for (auto it = secrets.headers.cbegin(); it != secrets.headers.cend(); ++it)
            headers.insert(it.key(), it.value());
        co_return headers;
    }
    }
    co_return HTTPHeaders();
}

// Posts at most twice. A 401 on the first try with OAuth calls this again with retryAuth false,
// which makes authHeaders refresh the token; a second 401 then throws needsSignIn. Other auth
// kinds throw on the first refusal.
QCoro::Task<std::optional<QJsonObject>> WireConnection::sendHTTP(QByteArray body, bool expectsResult, bool retryAuth,
                                                                 CancelToken cancel) {
    // Keeps the connection alive across the awaits, even if its owner lets go of it meanwhile.
    const std::shared_ptr<WireConnection> self = shared_from_this();
    HTTPHeaders headers{{QStringLiteral("content-type"), QStringLiteral("application/json")},
                        {QStringLiteral("accept"), QStringLiteral("application/json, text/event-stream")}};
    auto authorizing = authHeaders(!retryAuth);
    const HTTPHeaders credentials = co_await std::move(authorizing);
    // Every credential, not only an authorization header, stays off plain remote HTTP.
    if (!credentials.isEmpty() && !HTTPCalls::isSafeForCredentials(m_url))
        throw MCPError::protocolError(
            QStringLiteral("Keys are sent only over https or to this computer; refused to send one to ") + m_url.host());
    for (auto it = credentials.cbegin(); it != credentials.cend(); ++it) {
        // Names are compared without case, because the map may hold both spellings: a credential
        // named "Accept" removes the default "accept" instead of being sent beside it.
        for (auto old = headers.begin(); old != headers.end();) // a later name replaces an earlier one
            old = old.key().compare(it.key(), Qt::CaseInsensitive) == 0 ? headers.erase(old) : std::next(old);
        headers.insert(it.key(), it.value());
    }
    if (m_session)
        headers.insert(QStringLiteral("mcp-session-id"), *m_session);

    auto posting = HTTPCalls::post(m_url, headers, body, HTTPCalls::ReplyLimit(maxReplyBytes), httpTimeout, cancel);
    const HTTPCalls::Response response = co_await std::move(posting);
    // Read before the status is tested, so an id on a refused reply is kept too and goes out with
    // the retry.
    if (const QByteArray session = response.header("mcp-session-id"); !session.isNull())
        m_session = QString::fromUtf8(session);

    if (response.status == 401 || response.status == 403) {
        if (retryAuth && m_configured && m_configured->server.auth.kind == MCPServer::Auth::Kind::OAuth) {
            auto retry = sendHTTP(body, expectsResult, false, cancel);
            co_return co_await std::move(retry);
        }
        throw MCPError::needsSignIn();
    }
    if (response.status >= 200 && response.status <= 299) {
        // A notification's reply body is ignored, and an empty body counts as no reply. Otherwise
        // the body must parse, or DecodeError is thrown; valid JSON that is not an object also
        // counts as no reply.
        if (!expectsResult || response.body.isEmpty())
            co_return std::nullopt;
        const bool eventStream = response.header("content-type").contains("event-stream");
        const QJsonDocument document = parseJSON(eventStream ? eventStreamPayload(response.body) : response.body);
        if (document.isObject())
            co_return document.object();
        co_return std::nullopt;
    }
    // Only the first 200 bytes of the body are quoted, to keep the message short. Since this is a
    // protocol error, an HTTP 400 during the handshake makes start() offer the next version.
    throw MCPError::protocolError(QStringLiteral("HTTP ") + QString::number(response.status) + QStringLiteral(": ") +
                                  QString::fromUtf8(response.body.left(200)));
}

// Collects pages until one has no string cursor, a cursor repeats or maxToolPages is reached; what
// was gathered by then is returned. If page one gives cursor "a" and page two gives "a" again, the
// tools of both pages are kept and no third request is made.
QCoro::Task<QList<MCPConnection::Tool>> WireConnection::listTools(CancelToken cancel) {
    const std::shared_ptr<WireConnection> self = shared_from_this();
    auto starting = start(cancel);
    co_await std::move(starting);
    QList<Tool> tools;
    QJsonObject params;
    QSet<QString> cursors;
    for (int page = 0; page < maxToolPages; ++page) {
        auto task = request(QStringLiteral("tools/list"), params, cancel);
        // A reply without a result is treated as an empty page, which also ends the loop as it has
        // no cursor.
        const QJsonObject result = (co_await std::move(task)).value_or(QJsonObject());
        const QJsonValue list = result.value(QStringLiteral("tools"));
        QJsonArray items = list.toArray();
        // One entry that is not an object discards the tools of the whole page, though its cursor
        // is still followed. An object without a string name is skipped alone.
        for (const QJsonValue &item : items) {
            if (!item.isObject()) {
                items = {};
                break;
            }
        }
        for (const QJsonValue &item : items) {
            const QJsonObject o = item.toObject();
            if (!o.value(QStringLiteral("name")).isString())
                continue;
            Tool tool;
            tool.name = o.value(QStringLiteral("name")).toString();
            const QJsonValue schema = o.value(QStringLiteral("inputSchema"));
            tool.inputSchema = schema.isObject() ? compactJson(schema.toObject()) : defaultSchema;
            const QJsonValue description = o.value(QStringLiteral("description"));
            tool.description = description.isString() ? description.toString() : QString();
            const QJsonValue hint =
                o.value(QStringLiteral("annotations")).toObject().value(QStringLiteral("readOnlyHint"));
            // Assigned only from a real boolean, so a missing or malformed hint leaves the field
            // at its default.
            if (hint.isBool())
                tool.readOnlyHint = hint.toBool();
            tools.append(tool);
        }
        const QJsonValue next = result.value(QStringLiteral("nextCursor"));
        if (!next.isString())
            break;
        const QString cursor = next.toString();
        // A server that repeats a cursor would page forever.
        if (cursors.contains(cursor))
            break;
        cursors.insert(cursor);
        params = QJsonObject{{"cursor", cursor}};
    }
    co_return tools;
}

// Turns a tool's reply into one plain string. A tool's own failure is returned as text starting
// with "Error: ", whereas a JSON-RPC error is thrown from request().
QCoro::Task<QString> WireConnection::callTool(QString name, QString argumentsJSON, CancelToken cancel) {
    const std::shared_ptr<WireConnection> self = shared_from_this();
    auto starting = start(cancel);
    co_await std::move(starting);
    // Malformed JSON, or JSON such as "[1]" that is not an object, is sent as empty arguments.
    const QJsonDocument arguments = QJsonDocument::fromJson(argumentsJSON.toUtf8());
    auto task = request(QStringLiteral("tools/call"),
                        QJsonObject{{"name", name}, {"arguments", arguments.isObject() ? arguments.object() : QJsonObject()}},
                        cancel);
    const std::optional<QJsonObject> result = co_await std::move(task);
    if (!result)
        co_return QString();
    QStringList parts;
    const QJsonArray content = result->value(QStringLiteral("content")).toArray();
    // As with the tool list, one item that is not an object discards all the content. An empty
    // list passes the test and adds nothing.
    const bool allObjects = std::all_of(content.begin(), content.end(), [](const QJsonValue &v) { return v.isObject(); });
    if (allObjects) {
        // An item's own text is preferred to the text of its resource; an item with neither adds
        // nothing.
        for (const QJsonValue &item : content) {
            const QJsonObject o = item.toObject();
            if (o.value(QStringLiteral("text")).isString())
                parts.append(o.value(QStringLiteral("text")).toString());
            else if (const QJsonValue text = o.value(QStringLiteral("resource")).toObject().value(QStringLiteral("text"));
                     o.value(QStringLiteral("resource")).isObject() && text.isString())
                parts.append(text.toString());
        }
    }
    QString text = parts.join(u'\n');
    // Structured content is a fallback, used only when the items gave no text, so the same answer
    // isn't returned twice.
    if (text.isEmpty() && result->contains(QStringLiteral("structuredContent"))) {
        const QJsonValue structured = result->value(QStringLiteral("structuredContent"));
        // QJsonDocument holds only an object or an array, so a plain value is wrapped and the
        // brackets are cut off again: 5 becomes "[5]", then "5]", then "5".
        if (structured.isObject())
            text = QString::fromUtf8(compactJson(structured.toObject()));
        else if (structured.isArray())
            text = QString::fromUtf8(QJsonDocument(structured.toArray()).toJson(QJsonDocument::Compact));
        else
            text = QString::fromUtf8(QJsonDocument(QJsonArray{structured}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }
    // Only the boolean true counts, not the string "true". The prefix is added before the final
    // cut, so it stays at the front and counts towards maxResultCharacters.
    if (result->value(QStringLiteral("isError")) == QJsonValue(true))
        text = QStringLiteral("Error: ") + text;
    co_return Text::prefix(text, maxResultCharacters);
}

} // namespace

void MCPConnection::setOAuthBearer(OAuthBearer bearer) {
    QMutexLocker lock(&bearerLock);
    bearerSlot() = std::move(bearer);
}

// Returns a copy, so the token request itself runs after the lock is released. While no function
// has been set, MCPOAuth supplies the token.
MCPConnection::OAuthBearer MCPConnection::oauthBearer() {
    QMutexLocker lock(&bearerLock);
    return bearerSlot() ? bearerSlot() : OAuthBearer([](Keychain keychain, MCPServer server, bool refresh) {
        return MCPOAuth::accessToken(std::move(keychain), server.id, refresh);
    });
}

// For a child process, external secrets are passed as environment variables at launch, since
// authHeaders serves only HTTP. The other auth kinds start it with no additions from here.
std::shared_ptr<MCPConnection> MCPConnection::open(const MCPServer &server, const Keychain &keychain) {
    if (server.transport.kind == MCPServer::Transport::Kind::Stdio) {
        QMap<QString, QString> env;
        if (server.auth.kind == MCPServer::Auth::Kind::External)
            env = MCPDiscovery::secrets(server.auth.file, server.auth.key).env;
        std::shared_ptr<StdioProcess> process =
            StdioProcess::launch(server.transport.command, server.transport.args, env);
        return std::make_shared<WireConnection>(QUrl(), std::move(process), Configured{server, keychain}, std::nullopt);
    }
    const QUrl url = HTTPCalls::formURL(server.transport.url);
    if (!url.isValid())
        throw MCPError::protocolError(QStringLiteral("Invalid server URL"));
    return std::make_shared<WireConnection>(url, nullptr, Configured{server, keychain}, std::nullopt);
}

std::shared_ptr<MCPConnection> MCPConnection::open(const QString &text, const std::optional<QString> &token) {
    // QUrl lower-cases the scheme, so the test is on the text as written.
    const QUrl url = HTTPCalls::formURL(text);
    if (!url.isValid() || !text.startsWith(QStringLiteral("http")))
        throw MCPError::protocolError(QStringLiteral("Invalid server URL"));
    // With no configured server there is no token to refresh, so a 401 or 403 throws needsSignIn
    // at once.
    return std::make_shared<WireConnection>(url, nullptr, std::nullopt, token);
}

} // namespace doduvadiv
