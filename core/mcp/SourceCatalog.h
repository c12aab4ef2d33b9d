#pragma once

#include "net/ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// One source (MCP server) of the coding assistant's command-line tool, with
// the read-only tools the system may use from it.
struct MCPSource {
    enum class Status { Connected, NeedsAuth, Failed, NotConfigured, Unknown };

    // Names of Claude connectors start with this ("claude.ai ").
    static inline const QString connectorPrefix = QStringLiteral("claude.ai ");

    QString name;
    Status status = Status::Unknown;
    bool enabled = false;
    QStringList tools; // full names ("mcp__<source>__<tool>"), read-only ones only

    // The name as shown: a connector without its prefix, a plug-in's server
    // as "Server (plugin plugin)", anything else unchanged.
    QString displayName() const;
    // "mcp__" + the name with every character but letters, numbers and "-"
    // made "_" + "__".
    static QString toolPrefix(const QString &name);
    QString toolPrefix() const { return toolPrefix(name); }
    // A plug-in's server is also reachable as a connector of the same name.
    QStringList toolPrefixes() const;

    static QString statusText(Status status);
    static std::optional<Status> statusFromText(const QString &text);
    QJsonObject toJSON() const;
    // Exactly the four keys; throws DecodeError.
    static MCPSource fromJSON(const QJsonObject &object);

    friend bool operator==(const MCPSource &, const MCPSource &) = default;
};

// The command-line tool's sources in "sources.json": listed with the tool's
// "mcp list", narrowed to read-only tools through one prompt, and remembering
// which ones the user enabled. Plain functions; refresh waits on children.
struct SourceCatalog {
    // The coding assistant's command-line tool; when it is the place named
    // for a missing tool, each run looks for it again (ToolLocator::claude).
    QString executable;
    QString model;        // the tool's fast model, asked which tools are read-only
    QString path;         // sources.json
    ProcessRunner runner; // where the tool runs

    static constexpr double commandTimeout = 120.0;
    static const QStringList knowledgeKeywords;

    // Empty on any failure.
    QList<MCPSource> load() const;
    // Kept aside first when the file cannot be read; a failure is logged and returned false.
    bool save(const QList<MCPSource> &sources) const;

    // Lists the tool's sources afresh, keeps each known source's switch and
    // tools, and rediscovers the tools of the active ones; saves and returns
    // the list. The tool's failure passes on and nothing is saved.
    QCoro::Task<QList<MCPSource>> refresh(QList<MCPSource> previous) const;
    // The read-only full tool names of one source.
    QCoro::Task<QStringList> discoverTools(MCPSource source) const;

    static QList<MCPSource> parseList(const QString &text);
    // Tools of the enabled, connected sources, sorted.
    static QStringList allowedTools(const QList<MCPSource> &sources);
    static bool isKnowledgeSource(const QString &name);
    // The names whose own part reads as a look-up and names no action.
    static QStringList readOnly(const QStringList &names);
    static QStringList splitCamelCase(const QString &name);

private:
    QCoro::Task<QStringList> discoverToolNames(QStringList prefixes) const;
};

} // namespace doduvadiv
