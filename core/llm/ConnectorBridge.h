#pragma once

#include "base/Async.h"
#include "llm/ChatBackend.h"
#include "llm/ClaudeCLI.h"

#include <QStringList>

namespace doduvadiv {

// Lets a hosted model search the accounts the user connected to the
// coding-assistant command-line tool, offered as one tool whose call runs the
// tool once with a read-only research prompt.
struct ConnectorBridge {
    ConnectorBridge(ClaudeCLI cli, QStringList names) : cli(std::move(cli)), names(std::move(names)) {}

    ClaudeCLI cli;
    QStringList names; // display names of the user's connectors

    static const QString toolName; // "claude_connectors__ask"
    static const QByteArray schema;

    ChatTool tool() const;
    // The prompt the tool is run with.
    QString prompt(const QString &question) const;
    // The tool's reply (first 8000 characters), or an error text. Throws
    // nothing but CancelledError (the child ended) once `cancel` is cancelled.
    QCoro::Task<QString> ask(QString argumentsJSON, CancelToken cancel = CancelToken()) const;
};

} // namespace doduvadiv
