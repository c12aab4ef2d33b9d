#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace doduvadiv {

// Where other applications keep their MCP server configuration on Linux: one
// table, read by discovery and written by the installer of our own server.
namespace MCPConfigPaths {

struct Source {
    QString app;      // display name, recorded as a server's origin
    QString path;     // the configuration file
    QStringList keys; // where the servers are: a top-level key, or "a.b" two levels down
};

// $XDG_CONFIG_HOME when absolute, else ~/.config.
QString configHome();
QString claudeDesktop(); // $XDG_CONFIG_HOME/Claude/claude_desktop_config.json
QString claudeCode();    // ~/.claude.json
QString cursor();        // ~/.cursor/mcp.json
// The files discovery reads, in order.
QList<Source> sources();
// The folder whose entry names are Antigravity's servers.
QString antigravityFolder();

} // namespace MCPConfigPaths

} // namespace doduvadiv
