#pragma once

#include "base/Async.h"
#include "mcp/MCPServer.h"
#include "records/Keychain.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace doduvadiv {

// One connection to one MCP server: the initialize handshake (once), listing
// the server's tools and calling them, over a child process's standard input
// and output or over streamable HTTP. Lives on the pool's thread; a call in
// flight keeps its connection alive (hold the shared_ptr while awaiting).
class MCPConnection {
public:
    struct Tool {
        QString name;
        QString description; // "" when the server gives none
        // The server's annotations.readOnlyHint when it is a JSON boolean.
        std::optional<bool> readOnlyHint;
        // The schema the server reported (compact JSON), or {"type":"object","properties":{}}.
        QByteArray inputSchema;
        friend bool operator==(const Tool &, const Tool &) = default;
    };

    // Texts handed to models are capped (user-perceived characters).
    static constexpr qsizetype maxResultCharacters = 12000;
    // Idle limit of one HTTP exchange, in seconds.
    static constexpr double httpTimeout = 45.0;
    // Longest HTTP reply: as long as a message a server may send over its
    // standard output, so a tool's result reads the same on either transport.
    static constexpr qint64 maxReplyBytes = qint64(64) * 1024 * 1024;
    // tools/list stops after this many pages, or at a cursor seen before.
    static constexpr int maxToolPages = 100;

    virtual ~MCPConnection() = default;

    // Every tool of the server, in its order, across pages. Throws MCPError,
    // TransferError or DecodeError; CancelledError once `cancel` is cancelled.
    virtual QCoro::Task<QList<Tool>> listTools(CancelToken cancel = CancelToken()) = 0;
    // Calls a tool with an arguments JSON text (anything but an object is sent
    // as an empty object). Returns the result's text and resource contents
    // joined, else its structured content as JSON, prefixed "Error: " when the
    // server marks the result as an error; at most maxResultCharacters.
    virtual QCoro::Task<QString> callTool(QString name, QString argumentsJSON, CancelToken cancel = CancelToken()) = 0;
    // Ends a child process (asks it to terminate); nothing for HTTP. Later
    // calls on a stdio connection fail with MCPError::startFailed.
    virtual void close() = 0;

    // A connection for a configured server, its token or OAuth tokens read
    // from (and renewals written to) `keychain`; a stdio server's child is
    // launched at once. Throws MCPError (startFailed, or "Invalid server URL").
    static std::shared_ptr<MCPConnection> open(const MCPServer &server, const Keychain &keychain);
    // A connection to a bare URL with an optional bearer token. The text must
    // begin with "http" as written. Throws MCPError("Invalid server URL").
    static std::shared_ptr<MCPConnection> open(const QString &url, const std::optional<QString> &token);

    // Where an OAuth server's bearer token comes from: the stored access
    // token, renewed first when `refresh` is true or it is about to expire,
    // and written back. Throws MCPError::needsSignIn when there is none or the
    // renewal fails. The default is MCPOAuth::accessToken; tests may script it.
    using OAuthBearer = std::function<QCoro::Task<QString>(Keychain keychain, MCPServer server, bool refresh)>;
    static void setOAuthBearer(OAuthBearer bearer);
    static OAuthBearer oauthBearer();
};

} // namespace doduvadiv
