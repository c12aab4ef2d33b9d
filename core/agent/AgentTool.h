#pragma once

#include "base/Async.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace doduvadiv {

// What kind of source a tool searches; shown to the model in the search rules.
class ToolCategory {
public:
    enum Value { Memory, Meetings, Documents, Messaging, Records, Tasks, CodeData, Web, Custom };

    constexpr ToolCategory(Value value = Custom) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<ToolCategory> fromRaw(const QString &raw);
    // The category of an MCP server from its catalog identifier or name
    // (substring tests in a fixed order; Custom when none matches).
    static ToolCategory guess(const QString &name);

private:
    Value m_value;
};
inline size_t qHash(ToolCategory category, size_t seed = 0) { return ::qHash(int(category), seed); }

// What a tool call produced, worded for the model.
struct ToolResult {
    bool ok = false;
    QString label;   // display name, and " · " plus the search text when there is one
    QString content; // the answer (at most 6000 characters) or an error text
    bool operator==(const ToolResult &) const = default;
};

// One source the agent may ask. `run` takes the call's arguments as JSON
// text; it may be called from any thread and several times at once, and
// should stop when its token is cancelled (a run that does not is left to
// finish alone, its result dropped).
struct AgentTool {
    using Run = std::function<QCoro::Task<QString>(QString arguments, CancelToken cancel)>;

    QString name;
    QString displayName;
    ToolCategory category;
    QString description;
    QByteArray schema; // JSON Schema text, handed to the model unchanged
    double timeout = 0; // seconds
    Run run;

    static constexpr int contentLimit = 6000;
    static constexpr int queryLimit = 60;

    // Checks the arguments, runs the tool against its time-out and words
    // every outcome for the model. Never fails. Works on a copy of the tool.
    QCoro::Task<ToolResult> execute(QString arguments, CancelToken cancel = CancelToken()) const;

    // The search text of a call (first 60 characters), if it has one.
    static std::optional<QString> query(const QString &arguments);
    // The schema's required arguments the call lacks; absent when the schema
    // names none.
    static std::optional<QStringList> missingArguments(const QString &arguments, const QByteArray &schema);
    // Whether a tool's answer means "nothing found".
    static bool looksEmpty(const QString &text);
    // Whether a tool's answer is its failure worded as text (an MCP error
    // result, the connector bridge's failure): not a source, not kept.
    static bool isErrorText(const QString &text);
};

} // namespace doduvadiv
