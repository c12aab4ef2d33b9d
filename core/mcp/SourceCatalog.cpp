/*
 * Keeps the list of MCP sources that the claude command line tool knows, with each source's
 * status, the user's switch and its lookup tools. A refresh runs the tool's listing, parses it,
 * carries over switches and tools from the previous list, asks the model for the tool names of the
 * sources in use, filters them by their words and saves the result. The filter judges names alone.
 * The listing and the question are separate runs of the command, and the second needs the prefixes
 * worked out from the first.
 */
#include "mcp/SourceCatalog.h"

#include "base/EventLog.h"
#include "base/JSON.h"
#include "base/Keywords.h"
#include "base/Text.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace doduvadiv {

namespace {

// One of these words in a tool's name is enough for readOnly() to leave it out, whatever else the
// name says.
const QSet<QString> actionWords{
    "send",     "create",   "update",   "delete",   "post",    "add",     "remove",   "write",   "set",
    "schedule", "upload",   "merge",    "archive",  "move",    "publish", "trash",    "reply",   "forward",
    "label",    "mark",     "transition", "edit",   "save",    "apply",   "cancel",   "respond", "resolve",
    "snooze",   "sign",     "duplicate", "restore", "convert", "start",   "stop",     "run",     "execute",
    "enable",   "disable",  "link",     "approve",  "deny",    "ack",     "revoke",   "import",  "deploy",
    "request",  "ingest",   "patch",    "reorder",  "clear",   "reset",   "refresh",  "certify", "react",
    "spawn",    "invite",   "share",    "assign",   "complete", "close",  "submit",   "pin",     "unpin",
    "remember"};
// A name must also hold one of these to be kept, so a name with no word from either set is left
// out.
const QSet<QString> lookupWords{"search", "get",  "list", "read",     "fetch",   "query",    "find",  "lookup",
                                "view",   "show", "describe", "recall", "context", "retrieve", "browse"};

bool endsLine(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

// Splits at every line ending and drops empty lines, so the empty piece inside "\r\n" disappears.
// The loop runs one step past the last character to add a final line that has no ending.
QStringList lines(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || endsLine(text.at(i))) {
            if (i > start)
                out.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Each word's first letter upper-cased, the rest unchanged.
QString wordsCapitalised(const QString &text, bool lowerRest) {
    // Runs of blanks give empty pieces here, and the join restores them. With lowerRest "gitHUB
    // sync" becomes "Github Sync", without it "GitHUB Sync".
    QStringList words = text.split(u' ');
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1).toUpper() + (lowerRest ? w.mid(1).toLower() : w.mid(1));
    return words.join(u' ');
}

} // namespace

// Entries must be lower-case, because isKnowledgeSource() looks for them inside the lower-cased
// name.
const QStringList SourceCatalog::knowledgeKeywords{
    "granola", "slack",   "notion",   "atlassian", "jira",     "confluence",  "calendar",   "google drive", "google docs",
    "gmail",   "clickup", "linear",   "github",    "pylon",    "incident",    "asana",      "zendesk",      "intercom",
    "outlook", "microsoft 365", "teams", "sharepoint", "dropbox", "coda",      "airtable",   "memory",       "mirn"};

// Every character other than a letter, a number or "-" becomes "_", so "My Docs.v2" gives
// "mcp__My_Docs_v2__". Going by code points gives one "_", not two, for a character stored as a
// surrogate pair.
QString MCPSource::toolPrefix(const QString &name) {
    QString out = QStringLiteral("mcp__");
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'-')
            out += QString::fromUcs4(&c, 1);
        else
            out += u'_';
    }
    return out + QStringLiteral("__");
}

// A plugin's tools are looked for under two names: its own and that of a connector named after its
// last piece. "plugin:sales:linear" gives "mcp__plugin_sales_linear__" and the prefix for
// connectorPrefix followed by "Linear".
QStringList MCPSource::toolPrefixes() const {
    if (!name.startsWith(QStringLiteral("plugin:")))
        return {toolPrefix(name)};
    const QStringList pieces = name.split(u':', Qt::SkipEmptyParts);
    const QString joined = wordsCapitalised(pieces.isEmpty() ? QString() : pieces.last(), false);
    return {toolPrefix(name), toolPrefix(connectorPrefix + joined)};
}

QString MCPSource::displayName() const {
    if (name.startsWith(connectorPrefix))
        return name.mid(connectorPrefix.size());
    if (name.startsWith(QStringLiteral("plugin:"))) {
        const QStringList pieces = name.split(u':', Qt::SkipEmptyParts);
        // "plugin:sales:google drive" is shown as "Google Drive (sales plugin)". With fewer than
        // three pieces the raw name is shown.
        if (pieces.size() >= 3)
            return wordsCapitalised(pieces.at(2), true) + QStringLiteral(" (") + pieces.at(1) + QStringLiteral(" plugin)");
    }
    return name;
}

// These texts are the stored form, and statusFromText() reads them back by comparing against them.
// A new status needs a case here and an entry in that function's list, or saved records with it
// won't load.
QString MCPSource::statusText(Status status) {
    switch (status) {
    case Status::Connected:
        return QStringLiteral("connected");
    case Status::NeedsAuth:
        return QStringLiteral("needsAuth");
    case Status::Failed:
        return QStringLiteral("failed");
    case Status::NotConfigured:
        return QStringLiteral("notConfigured");
    case Status::Unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<MCPSource::Status> MCPSource::statusFromText(const QString &text) {
    for (Status s : {Status::Connected, Status::NeedsAuth, Status::Failed, Status::NotConfigured, Status::Unknown})
        if (statusText(s) == text)
            return s;
    return std::nullopt;
}

QJsonObject MCPSource::toJSON() const {
    return {{"name", name}, {"status", statusText(status)}, {"enabled", enabled}, {"tools", QJsonArray::fromStringList(tools)}};
}

MCPSource MCPSource::fromJSON(const QJsonObject &o) {
    const JSON::Reader r(o, QStringLiteral("MCPSource"));
    MCPSource s;
    s.name = r.string(QStringLiteral("name"));
    const std::optional<Status> status = statusFromText(r.string(QStringLiteral("status")));
    if (!status)
        r.fail(QStringLiteral("status"), QStringLiteral("unknown status"));
    s.status = *status;
    s.enabled = r.boolean(QStringLiteral("enabled"));
    s.tools = r.stringList(QStringLiteral("tools"));
    return s;
}

namespace {
// One faulty record rejects the whole list, so load() gives either all the stored sources or none.
std::optional<QList<MCPSource>> decodeSources(const QJsonDocument &document) {
    if (!document.isArray())
        return std::nullopt;
    QList<MCPSource> out;
    try {
        for (const QJsonValue &v : document.array()) {
            if (!v.isObject())
                return std::nullopt;
            out.append(MCPSource::fromJSON(v.toObject()));
        }
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    return out;
}
} // namespace

QList<MCPSource> SourceCatalog::load() const {
    const JSON::FileRead read = JSON::readFile(path);
    if (read.status != JSON::ReadStatus::Ok)
        return {};
    return decodeSources(read.document).value_or(QList<MCPSource>());
}

bool SourceCatalog::save(const QList<MCPSource> &sources) const {
    const QString name = QFileInfo(path).fileName();
    const JSON::FileRead current = JSON::readFile(path);
    // Uses the same test as load(): contents that load() would give up on are reported to
    // beforeSave() as unreadable before they are replaced.
    const bool unreadable = current.status == JSON::ReadStatus::Unreadable ||
                            (current.status == JSON::ReadStatus::Ok && !decodeSources(current.document));
    if (!JSON::beforeSave(path, unreadable))
        return false;
    QJsonArray list;
    for (const MCPSource &source : sources)
        list.append(source.toJSON());
    if (const auto error = JSON::writeFile(path, QJsonDocument(list))) {
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(name, *error));
        return false;
    }
    return true;
}

QList<MCPSource> SourceCatalog::parseList(const QString &text) {
    QList<MCPSource> out;
    for (const QString &line : lines(text)) {
        // The first ": " ends the name and the last " - " starts the status, so colons inside a
        // plugin name and dashes inside the address do no harm. "plugin:sales:crm: run - fast -
        // Connected" gives the name "plugin:sales:crm" and the status "connected". Lines without
        // both marks, such as headings, are skipped.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        const qsizetype dash = line.lastIndexOf(QStringLiteral(" - "));
        if (colon < 0 || dash < 0)
            continue;
        const QString name = Text::trimmedBlanks(line.left(colon));
        if (name.isEmpty())
            continue;
        const QString status = line.mid(dash + 3).toLower();
        MCPSource source;
        source.name = name;
        // The order of the tests matters. A text with both "connected" and "fail" is not taken as
        // connected, and "authentication failed" gives NeedsAuth because "auth" is tested before
        // "fail".
        if (status.contains(QStringLiteral("connected")) && !status.contains(QStringLiteral("fail")))
            source.status = MCPSource::Status::Connected;
        else if (status.contains(QStringLiteral("auth")))
            source.status = MCPSource::Status::NeedsAuth;
        else if (status.contains(QStringLiteral("fail")))
            source.status = MCPSource::Status::Failed;
        else if (status.contains(QStringLiteral("not configured")))
            source.status = MCPSource::Status::NotConfigured;
        else
            source.status = MCPSource::Status::Unknown;
        out.append(source);
    }
    return out;
}

QStringList SourceCatalog::allowedTools(const QList<MCPSource> &sources) {
    QStringList out;
    for (const MCPSource &s : sources)
        if (s.enabled && s.status == MCPSource::Status::Connected)
            out += s.tools;
    // Sorting makes the result independent of the order of the sources. A name listed by two
    // sources stays in twice.
    std::sort(out.begin(), out.end());
    return out;
}

bool SourceCatalog::isKnowledgeSource(const QString &name) {
    const QString lower = name.toLower();
    return std::any_of(knowledgeKeywords.begin(), knowledgeKeywords.end(),
                       [&](const QString &k) { return lower.contains(k); });
}

// An upper-case letter starts a new word, and a character that is not a letter ends one.
// "getIssue2" gives "get" and "issue"; a run of capitals falls into single letters, so "getURL"
// gives "get", "u", "r", "l".
QStringList SourceCatalog::splitCamelCase(const QString &name) {
    QStringList words;
    QString current;
    const auto end = [&] {
        if (!current.isEmpty())
            words.append(current.toLower());
        current.clear();
    };
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isUpper(c))
            end();
        if (QChar::isLetter(c))
            current += QString::fromUcs4(&c, 1);
        else
            end();
    }
    end();
    return words;
}

QStringList SourceCatalog::readOnly(const QStringList &names) {
    QStringList out;
    for (const QString &name : names) {
        // Only the part after the last "__" is judged, so words in the server's name don't count:
        // "mcp__link_hub__list_items" is judged as "list_items".
        const qsizetype cut = name.lastIndexOf(QStringLiteral("__"));
        const QString base = cut < 0 ? name : name.mid(cut + 2);
        QSet<QString> words = Keywords::words(base, {.minCharacters = 1, .numbers = false, .stopWords = false});
        // The camel-case pieces are added to the other words so that joined names are judged too.
        // "getAndDeleteItem" yields both "get" and "delete", and the action word decides.
        for (const QString &w : splitCamelCase(base))
            words.insert(w);
        if (words.intersects(actionWords))
            continue;
        if (words.intersects(lookupWords))
            out.append(name);
    }
    return out;
}

// The prefixes are taken by value because they are used again after the wait, when a caller's
// temporary would be gone.
QCoro::Task<QStringList> SourceCatalog::discoverToolNames(QStringList prefixes) const {
    const QString prompt = QStringLiteral("List the exact names of every tool you have whose name starts with any of: ") +
                           prefixes.join(QStringLiteral(", ")) +
                           QStringLiteral(".\nOne name per line, nothing else. Do not call any tool.");
    // "--" ends the options; without it the prompt could be read as one more name in the list
    // after --disallowedTools.
    const QStringList arguments{QStringLiteral("-p"),
                                QStringLiteral("--model"),
                                model,
                                QStringLiteral("--no-session-persistence"),
                                QStringLiteral("--disallowedTools"),
                                QStringLiteral("Bash"),
                                QStringLiteral("Write"),
                                QStringLiteral("Edit"),
                                QStringLiteral("--"),
                                prompt};
    auto running = ToolLocator::claude().run(runner, executable, arguments, {}, commandTimeout, CancelToken());
    const QString output = co_await std::move(running);
    QStringList names;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // The answer is free text from a model, so list marks and backticks are stripped, and
        // lines that don't start with a requested prefix are dropped. The "__" that ends each
        // prefix keeps "mcp__linear__" from matching "mcp__linear_beta__find".
        const QString name = Text::trimmedOf(line, QStringLiteral(" -*`\u2022\r"));
        if (std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return name.startsWith(p); }))
            names.append(name);
    }
    co_return names;
}

// Looks up one source whatever its status or switch, and returns the tools without storing them.
QCoro::Task<QStringList> SourceCatalog::discoverTools(MCPSource source) const {
    auto discovering = discoverToolNames(source.toolPrefixes());
    co_return readOnly(co_await std::move(discovering));
}

// The catalog must outlive the task, since its members are read again after the waits. Sources
// missing from the new listing are dropped, along with their switch and tools.
QCoro::Task<QList<MCPSource>> SourceCatalog::refresh(QList<MCPSource> previous) const {
    const QStringList arguments{QStringLiteral("mcp"), QStringLiteral("list")};
    auto listing = ToolLocator::claude().run(runner, executable, arguments, {}, commandTimeout, CancelToken());
    const QString output = co_await std::move(listing);
    QList<MCPSource> sources = parseList(output);
    for (MCPSource &source : sources) {
        const auto known = std::find_if(previous.cbegin(), previous.cend(),
                                        [&](const MCPSource &p) { return p.name == source.name; });
        if (known != previous.cend()) {
            // The status comes from the new listing, while the user's switch and the earlier tools
            // are carried over by exact name.
            source.enabled = known->enabled;
            source.tools = known->tools;
        } else {
            // A source seen for the first time starts switched on only if it is connected and its
            // name holds a knowledge keyword.
            source.enabled = source.status == MCPSource::Status::Connected && isKnowledgeSource(source.name);
        }
    }
    const auto active = [](const MCPSource &s) { return s.enabled && s.status == MCPSource::Status::Connected; };
    QStringList prefixes;
    for (const MCPSource &s : sources)
        if (active(s))
            prefixes += s.toolPrefixes();
    // One question covers all sources in use, and the answer is then shared out by prefix. With no
    // source in use the model is not run.
    if (!prefixes.isEmpty()) {
        auto discovering = discoverToolNames(prefixes);
        const QStringList names = co_await std::move(discovering);
        for (MCPSource &s : sources) {
            if (!active(s))
                continue;
            const QStringList own = s.toolPrefixes();
            QStringList mine;
            for (const QString &n : names)
                if (std::any_of(own.begin(), own.end(), [&](const QString &p) { return n.startsWith(p); }))
                    mine.append(n);
            // This replaces the earlier tools even when nothing matched. Sources not in use were
            // passed over above and keep theirs.
            s.tools = readOnly(mine);
        }
    }
    // The refreshed list is returned whether or not it could be saved.
    save(sources);
    co_return sources;
}

} // namespace doduvadiv
