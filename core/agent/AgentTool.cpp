/*
 * Runs one tool call and words what comes of it for the model, so that a missing argument, a
 * failure, a time-out or an empty answer comes back as advice on what to do next. executeCopy
 * works in a fixed order: label, argument check, the run against its time-out, then the tests of
 * the answer, where isErrorText must come before looksEmpty. Those tests look at text alone and
 * share no changing state. ToolCategory turns categories into raw names and back, and guesses one
 * from a server's name.
 */
#include "agent/AgentTool.h"

#include "base/Text.h"
#include "llm/ToolLoopRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace doduvadiv {

namespace {
// Indexed by ToolCategory::Value, so the order must follow the enum: Tasks is 5 and kRaw[5] is
// "tasks". fromRaw goes the other way and casts the index back to a Value, so a new category needs
// its word at the same place in both.
const std::array<const char *, 9> kRaw{"memory", "meetings", "documents", "messaging", "records",
                                       "tasks",  "codeData", "web",       "custom"};

// The words must be in lower case, because guess looks for them in a lower-cased name.
struct Group {
    ToolCategory category;
    std::vector<const char *> words;
};

std::optional<QJsonObject> objectOf(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Keeps the run function (and so a coroutine lambda's captures, which live in
// the closure, not in the coroutine frame) alive until its work ends, also
// when the work is given up at the time-out and runs on alone.
QCoro::Task<QString> keptAlive(std::shared_ptr<const AgentTool::Run> run, QString arguments, CancelToken cancel) {
    auto work = (*run)(std::move(arguments), std::move(cancel));
    co_return co_await std::move(work);
}

// The work of one call on a copy of the tool: it may outlive the caller.
QCoro::Task<ToolResult> executeCopy(AgentTool tool, QString arguments, CancelToken cancel) {
    const std::optional<QString> search = AgentTool::query(arguments);
    const QString label = search ? tool.displayName + QStringLiteral(" \u00B7 ") + *search : tool.displayName;
    // An absent list (the schema names no required arguments) and an empty one (nothing is
    // lacking) both let the call go on. With arguments missing the tool is not run at all.
    if (const auto missing = AgentTool::missingArguments(arguments, tool.schema); missing && !missing->isEmpty())
        co_return ToolResult{false, label,
                             QStringLiteral("Error: missing required arguments ") + missing->join(QStringLiteral(", ")) +
                                 QStringLiteral(". Call ") + tool.name + QStringLiteral(" again with them.")};
    std::optional<QString> answer;
    QString failure;
    // Kept apart from the failure text, which might be empty, and from an answer without a value,
    // which means that the time ran out.
    bool failed = false;
    try {
        const CancelToken stop = cancel.child();
        if (!tool.run)
            throw Error(QStringLiteral("nothing to run"));
        auto work = keptAlive(std::make_shared<const AgentTool::Run>(tool.run), arguments, stop);
        auto race = ToolLoopRunner::withTimeout(tool.timeout, std::move(work), stop);
        answer = co_await std::move(race);
    } catch (const CancelledError &) {
        // A cancellation leaves as an exception and is not worded as a tool failure, so the model
        // isn't told to try another source.
        throw;
    } catch (const std::exception &e) {
        failed = true;
        failure = describe(e);
    }
    if (failed)
        co_return ToolResult{false, label,
                             QStringLiteral("Error: ") + tool.displayName + QStringLiteral(" failed (") + failure +
                                 QStringLiteral("). Try another connected source.")};
    if (!answer)
        co_return ToolResult{false, label,
                             QStringLiteral("Error: ") + tool.displayName +
                                 QStringLiteral(" took too long and was skipped. Try another connected source or "
                                                "answer with what you have.")};
    // Must come before looksEmpty: "Error: file not found" contains "not found" and would
    // otherwise be reported as 0 results, hiding the failure from the model.
    if (AgentTool::isErrorText(*answer))
        co_return ToolResult{false, label, Text::prefix(*answer, AgentTool::contentLimit)};
    if (AgentTool::looksEmpty(*answer))
        co_return ToolResult{false, label,
                             QStringLiteral("0 results in ") + tool.displayName + QStringLiteral(" for ") +
                                 (search ? u'\'' + *search + u'\'' : QStringLiteral("that search")) +
                                 QStringLiteral(". Don't repeat it: use broader words or a synonym from this field, "
                                                "or try another connected source.")};
    co_return ToolResult{true, label, Text::prefix(*answer, AgentTool::contentLimit)};
}
} // namespace

QString ToolCategory::rawValue() const { return QString::fromLatin1(kRaw[size_t(m_value)]); }

std::optional<ToolCategory> ToolCategory::fromRaw(const QString &raw) {
    for (size_t i = 0; i < kRaw.size(); ++i)
        if (raw == QLatin1String(kRaw[i]))
            return ToolCategory(Value(i));
    return std::nullopt;
}

// The first group with a matching word wins, so the order of the groups decides for names that fit
// several: "Drive Mail" holds "drive" from Documents and "mail" from Messaging and becomes
// Documents. Memory, Meetings and Web are never guessed.
ToolCategory ToolCategory::guess(const QString &name) {
    static const std::array<Group, 5> groups{{
        {Documents, {"notion", "drive", "docs", "confluence", "sharepoint", "dropbox", "box", "onedrive", "coda",
                     "wiki", "pdf", "file"}},
        {Messaging, {"slack", "teams", "gmail", "outlook", "mail", "discord", "intercom", "zendesk", "front"}},
        {Records, {"salesforce", "hubspot", "clio", "pipedrive", "attio", "crm", "airtable", "stripe", "quickbooks",
                   "xero"}},
        {Tasks, {"jira", "linear", "asana", "monday", "trello", "clickup", "todoist", "shortcut"}},
        {CodeData, {"github", "gitlab", "bitbucket", "sentry", "datadog", "postgres", "mysql", "bigquery",
                    "snowflake", "supabase", "grafana"}},
    }};
    const QString lower = name.toLower();
    for (const Group &group : groups)
        for (const char *word : group.words)
            if (lower.contains(QLatin1String(word)))
                return group.category;
    return Custom;
}

// A plain function and not a coroutine: the copy of the tool is made while the caller's object is
// still there, whereas a coroutine member would hold on to nothing but the this pointer while
// suspended.
QCoro::Task<ToolResult> AgentTool::execute(QString arguments, CancelToken cancel) const {
    return executeCopy(*this, std::move(arguments), std::move(cancel));
}

bool AgentTool::isErrorText(const QString &text) { return text.startsWith(QLatin1String("Error: ")); }

// Tries the listed names in their order, then takes the first non-empty string under another key:
// {"limit":5,"q":"budget"} gives "budget" and {"folder":"Q3"} gives "Q3". Without such a string,
// or when the text is no JSON object, the label is the display name alone.
std::optional<QString> AgentTool::query(const QString &arguments) {
    const std::optional<QJsonObject> object = objectOf(arguments.toUtf8());
    if (!object)
        return std::nullopt;
    const auto nonEmpty = [](const QJsonValue &v) { return v.isString() && !v.toString().isEmpty(); };
    static const std::array<const char *, 8> keys{"query", "q", "question", "search", "text", "keywords", "term", "filter"};
    for (const char *key : keys) {
        const QJsonValue v = object->value(QLatin1String(key));
        if (nonEmpty(v))
            return Text::prefix(v.toString(), queryLimit);
    }
    // The other keys in the object's own (sorted) order.
    for (auto it = object->begin(); it != object->end(); ++it)
        if (nonEmpty(it.value()))
            return Text::prefix(it.value().toString(), queryLimit);
    return std::nullopt;
}

std::optional<QStringList> AgentTool::missingArguments(const QString &arguments, const QByteArray &schema) {
    const std::optional<QJsonObject> schemaObject = objectOf(schema);
    if (!schemaObject)
        return std::nullopt;
    const QJsonValue requiredValue = schemaObject->value(QStringLiteral("required"));
    if (!requiredValue.isArray())
        return std::nullopt;
    QStringList required;
    for (const QJsonValue &v : requiredValue.toArray()) {
        if (!v.isString())
            return std::nullopt;
        required << v.toString();
    }
    // Arguments that are no JSON object count as an empty one, so all required names are reported
    // missing and the model is asked to call again.
    const QJsonObject given = objectOf(arguments.toUtf8()).value_or(QJsonObject());
    QStringList missing;
    for (const QString &name : std::as_const(required)) {
        const QJsonValue v = given.value(name);
        // An absent key, null and a blank string count as missing; 0, false and an empty array
        // count as given.
        if (v.isUndefined() || v.isNull() || (v.isString() && Text::trimmedBlanks(v.toString()).isEmpty()))
            missing << name;
    }
    return missing;
}

bool AgentTool::looksEmpty(const QString &text) {
    const QString kept = Text::trimmed(text);
    // Long answers are never scanned: a cut of 300 that is still whole has at most 299 characters.
    if (Text::prefix(kept, 300).size() != kept.size() || Text::characterCount(kept) > 299)
        return false;
    const QString trimmed = kept.toLower();
    // Compared with the whole answer, so "none" is empty but "None of the deals closed" is not.
    static const QStringList whole{"", "[]", "{}", "null", "none", "\"\""};
    if (whole.contains(trimmed))
        return true;
    static const QStringList phrases{"no results", "0 results", "no matches", "nothing found", "no items", "not found",
                                     "\"results\":[]", "\"results\": []", "\"total\":0", "\"total\": 0"};
    for (const QString &phrase : phrases)
        if (trimmed.contains(phrase))
            return true;
    return false;
}

} // namespace doduvadiv
