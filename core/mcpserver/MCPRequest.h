#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// One protocol line of the MCP server, read in a single pass over its bytes.
// The whole line is checked as JSON, but only what the server answers from is
// kept: the id, the method, and of the params the protocol version, the tool
// name and the tool's plain arguments. Nothing else of the line is built in
// memory, so a line of any shape costs little more than its own bytes.
// Texts that are only echoed back (id, method, protocol version) stay views
// into the line; the line must outlive the request.
struct MCPRequest {
    // False when the line is not JSON or its top-level value is not an object.
    bool valid = false;
    // The "id" member's JSON text, ready to be written back; absent for a
    // notification.
    std::optional<QByteArray> id;
    // The "method" member's string literal as written (quotes excluded), when
    // it is a string.
    std::optional<QByteArrayView> method;
    // "params" member "protocolVersion" as written, when it is a string.
    std::optional<QByteArrayView> protocolVersion;
    // "params" member "name" as written, when it is a string.
    std::optional<QByteArrayView> name;
    // "params" member "arguments" when it is an object. Strings, numbers,
    // booleans and null are kept; an array or object member is kept as an
    // empty one of its kind (no tool reads one, and its type still shows).
    QJsonObject arguments;

    // Deepest nesting accepted, as in QJsonDocument.
    static constexpr int maxDepth = 1024;

    static MCPRequest parse(QByteArrayView line);

    // The text a string literal stands for (escapes resolved).
    static QString decode(QByteArrayView literal);
    // True when the literal stands for exactly `text` (ASCII).
    static bool equals(QByteArrayView literal, QLatin1StringView text);
};

} // namespace doduvadiv
