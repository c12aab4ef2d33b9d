#pragma once

#include "base/Async.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace doduvadiv {

// One open connection to an MCP server.
class MCPConnection {
public:
    struct Tool {
        QString name;
        QString description;
        bool readOnlyHint = false;
        // The schema the server reported, or {"type":"object","properties":{}}.
        QByteArray inputSchema;
        friend bool operator==(const Tool &, const Tool &) = default;
    };

    virtual ~MCPConnection() = default;

    // Calls a tool with an arguments JSON text (anything but an object is sent
    // as an empty object). Returns the result's text and resource contents
    // joined, else its structured content as JSON, prefixed "Error: " when the
    // server marks the result as an error. Throws MCPError; CancelledError
    // once `cancel` is cancelled (the call is given up at once).
    virtual QCoro::Task<QString> callTool(QString name, QString argumentsJSON, CancelToken cancel = CancelToken()) = 0;
};

} // namespace doduvadiv
