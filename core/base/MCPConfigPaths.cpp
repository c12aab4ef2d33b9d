/*
 * Builds the paths of other applications' MCP settings from two bases, the home folder and the XDG
 * configuration folder. The paths are worked out anew on each call, so a changed XDG_CONFIG_HOME
 * shows in the next result. No file is opened or checked for existence here.
 */
#include "base/MCPConfigPaths.h"

#include <QDir>

namespace doduvadiv::MCPConfigPaths {

namespace {
QString home(const QString &relative) { return QDir::homePath() + u'/' + relative; }
} // namespace

QString configHome() {
    // A relative value is ignored, as the XDG rules say.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME set to /data/cfg the result is /data/cfg; unset, empty or "cfg" gives
    // .config under the home folder.
    return !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : home(QStringLiteral(".config"));
}

QString claudeDesktop() { return configHome() + QStringLiteral("/Claude/claude_desktop_config.json"); }

QString claudeCode() { return home(QStringLiteral(".claude.json")); }

QString cursor() { return home(QStringLiteral(".cursor/mcp.json")); }

QList<Source> sources() {
    const QString mcpServers = QStringLiteral("mcpServers");
    // Two rows share the name VS Code, with different files and keys, so the app name alone does
    // not identify a row.
    return {
        {QStringLiteral("Claude Desktop"), claudeDesktop(), {mcpServers}},
        {QStringLiteral("Claude Code"), claudeCode(), {mcpServers}},
        {QStringLiteral("Cursor"), cursor(), {mcpServers}},
        {QStringLiteral("Gemini CLI"), home(QStringLiteral(".gemini/settings.json")), {mcpServers}},
        {QStringLiteral("VS Code"), configHome() + QStringLiteral("/Code/User/mcp.json"), {QStringLiteral("servers"), mcpServers}},
        {QStringLiteral("VS Code"), configHome() + QStringLiteral("/Code/User/settings.json"), {QStringLiteral("mcp.servers")}},
        {QStringLiteral("Windsurf"), home(QStringLiteral(".codeium/windsurf/mcp_config.json")), {mcpServers}},
        {QStringLiteral("Zed"), configHome() + QStringLiteral("/zed/settings.json"), {QStringLiteral("context_servers")}},
    };
}

QString antigravityFolder() { return home(QStringLiteral(".gemini/antigravity/mcp")); }

} // namespace doduvadiv::MCPConfigPaths
