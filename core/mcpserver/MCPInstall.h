#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>

namespace doduvadiv {
class ProcessRunner;
}

namespace doduvadiv::MCPInstall {

// The applications the program can register itself in as an MCP server.
enum class App { ClaudeDesktop, ClaudeCode, Cursor };
inline constexpr std::array<App, 3> allCases = {App::ClaudeDesktop, App::ClaudeCode, App::Cursor};

// "Claude Desktop", "Claude Code", "Cursor".
QString id(App app);
std::optional<App> appFromRawValue(const QString &raw);
// The application's MCP configuration file on this system; none for the
// command-line tool, which is told through its own commands.
std::optional<QString> configFile(App app);

// The member name of this program's entry under "mcpServers".
inline const QString serverName = QStringLiteral("doduvadiv");
// The file name extension appended to a configuration file's backup copy.
inline const QString backupExtension = QStringLiteral("doduvadiv-backup");

// {"command": command, "args": ["--mcp"]}
QJsonObject entry(const QString &command);
// {"mcpServers": {"doduvadiv": entry}}, pretty-printed with sorted keys; empty on failure.
QString snippet(const QString &command);

// Whether the application's configuration already names this program's server.
bool isAdded(App app);

// Merges the entry into one JSON configuration file, after a backup copy of
// the file as it was. A symbolic link is written through to its target; only
// a regular file is read. Throws Error with the reason; nothing is written then.
void add(const QString &command, const QString &configFile);

// Installs into one application. Absent on success, else the text to show.
// The command-line tool is told through `runner`.
QCoro::Task<std::optional<QString>> add(App app, QString command, ProcessRunner runner);

} // namespace doduvadiv::MCPInstall
