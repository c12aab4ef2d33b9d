#include "mcpserver/DoduvadivMCP.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace doduvadiv {

namespace {

const QString kInstructions = QStringLiteral(
    "The user's meetings recorded by Doduvadiv (recaps, transcripts, questions they were asked), the tasks it pulled "
    "from them, the glossary of terms from their work, and documents it wrote. Read-only.");

QJsonObject property(const char *type, const char *description) {
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                       {QStringLiteral("description"), QString::fromUtf8(description)}};
}

QJsonObject tool(const char *name, const char *description, const QJsonObject &properties, const QStringList &required) {
    const QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")},
                             {QStringLiteral("properties"), properties},
                             {QStringLiteral("required"), QJsonArray::fromStringList(required)}};
    const QJsonObject annotations{{QStringLiteral("readOnlyHint"), true}, {QStringLiteral("openWorldHint"), false}};
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("description"), QString::fromUtf8(description)},
                       {QStringLiteral("inputSchema"), schema},
                       {QStringLiteral("annotations"), annotations}};
}

QJsonArray buildTools() {
    QJsonArray list;
    list.append(tool("list_meetings",
                     "Lists the user's recorded meetings, newest first, with date, length and a one-line recap. Filter by "
                     "words in the title or recap, or by space.",
                     {{QStringLiteral("query"), property("string", "Words to match in the title, recap or attendees")},
                      {QStringLiteral("space"), property("string", "Space name, e.g. a team or client")},
                      {QStringLiteral("limit"), property("integer", "How many (default 20, max 100)")}},
                     {}));
    list.append(tool("get_meeting",
                     "A meeting's recap, key points, action items, attendees, questions the user was asked (with "
                     "suggested answers), terms explained, and optionally the full transcript.",
                     {{QStringLiteral("id"), property("string", "Meeting id from list_meetings or search_meetings")},
                      {QStringLiteral("include_transcript"), property("boolean", "Include the full transcript (can be long)")}},
                     {QStringLiteral("id")}));
    list.append(tool("search_meetings", "Finds the meetings most related to a question and the transcript lines that match it.",
                     {{QStringLiteral("query"), property("string", "What to look for")},
                      {QStringLiteral("limit"), property("integer", "How many meetings (default 5)")}},
                     {QStringLiteral("query")}));
    list.append(tool("list_tasks",
                     "The user's tasks that Doduvadiv pulled from meetings (things they promised or were asked to do), "
                     "with status (To do, In progress, In review, Done), priority, due date and source meeting.",
                     {{QStringLiteral("include_done"), property("boolean", "Also list completed tasks")},
                      {QStringLiteral("space"), property("string", "Space name")}},
                     {}));
    list.append(tool("get_glossary",
                     "Terms from the user's meetings with what they mean at their company, how often they came up and "
                     "whether the user knows them.",
                     {{QStringLiteral("query"), property("string", "Words to match in the term or meaning")},
                      {QStringLiteral("limit"), property("integer", "How many (default 50)")}},
                     {}));
    list.append(tool("list_documents",
                     "Documents and presentations Doduvadiv wrote from meetings (status reports, briefs, decks).", {}, {}));
    list.append(tool("get_document", "A document or presentation from Artifacts, as Markdown.",
                     {{QStringLiteral("id"), property("string", "Document id from list_documents")}}, {QStringLiteral("id")}));
    list.append(tool("list_spaces", "The user's spaces (teams, clients or projects that meetings are filed under).", {}, {}));
    return list;
}

QJsonObject textResult(const QString &text, bool isError) {
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    return QJsonObject{{QStringLiteral("content"), QJsonArray{content}}, {QStringLiteral("isError"), isError}};
}

// Writes all bytes, resuming after signals and partial writes. False when the
// reader has gone away.
bool writeAll(int fd, const QByteArray &bytes) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

const QJsonArray &DoduvadivMCP::tools() {
    static const QJsonArray list = buildTools();
    return list;
}

QByteArray DoduvadivMCP::encode(const QJsonObject &object) {
    // Compact UTF-8, slashes unescaped, line breaks inside texts escaped: one line per reply.
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return bytes.isEmpty() ? QByteArrayLiteral("{}") : bytes;
}

std::optional<QByteArray> DoduvadivMCP::handle(const QByteArray &line) const {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QJsonObject error{{QStringLiteral("code"), -32700}, {QStringLiteral("message"), QStringLiteral("Parse error")}};
        return encode(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                  {QStringLiteral("id"), QJsonValue::Null},
                                  {QStringLiteral("error"), error}});
    }
    const QJsonObject message = document.object();
    if (!message.contains(QStringLiteral("id")))
        return std::nullopt; // a notification
    const QJsonValue id = message.value(QStringLiteral("id"));
    const QJsonValue methodValue = message.value(QStringLiteral("method"));
    const QString method = methodValue.isString() ? methodValue.toString() : QString();
    const QJsonValue paramsValue = message.value(QStringLiteral("params"));
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();

    QJsonObject result;
    if (method == QLatin1String("initialize")) {
        const QJsonValue asked = params.value(QStringLiteral("protocolVersion"));
        result.insert(QStringLiteral("protocolVersion"), asked.isString() ? asked.toString() : QString::fromLatin1(protocolVersion));
        result.insert(QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject()}});
        result.insert(QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("doduvadiv")},
                                                                {QStringLiteral("title"), QStringLiteral("Doduvadiv")},
                                                                {QStringLiteral("version"), m_version}});
        result.insert(QStringLiteral("instructions"), kInstructions);
    } else if (method == QLatin1String("ping")) {
        // empty result
    } else if (method == QLatin1String("tools/list")) {
        result.insert(QStringLiteral("tools"), tools());
    } else if (method == QLatin1String("tools/call")) {
        const QJsonValue nameValue = params.value(QStringLiteral("name"));
        const QString name = nameValue.isString() ? nameValue.toString() : QString();
        const QJsonValue argumentsValue = params.value(QStringLiteral("arguments"));
        const QJsonObject arguments = argumentsValue.isObject() ? argumentsValue.toObject() : QJsonObject();
        try {
            result = textResult(call(name, arguments), false);
        } catch (const Error &e) {
            result = textResult(QStringLiteral("Error: ") + e.description(), true);
        } catch (const std::exception &e) {
            result = textResult(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), true);
        }
    } else {
        const QJsonObject error{{QStringLiteral("code"), -32601},
                                {QStringLiteral("message"), QStringLiteral("Method not found: ") + method}};
        return encode(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                                  {QStringLiteral("error"), error}});
    }
    return encode(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                              {QStringLiteral("result"), result}});
}

void DoduvadivMCP::serve(int inFd, int outFd) const {
    // A client that closes its end must end the loop, not kill the process with a signal.
    std::signal(SIGPIPE, SIG_IGN);

    QByteArray buffer;
    qsizetype start = 0;   // first byte of the line being assembled
    qsizetype scanned = 0; // bytes after `start` known to hold no line feed
    bool overlong = false; // inside a line that passed the limit: skip to its end
    bool atEnd = false;
    char chunk[64 * 1024];

    auto respond = [&](const QByteArray &line) -> bool {
        std::optional<QByteArray> reply = overlong ? handle(QByteArray()) : handle(line);
        overlong = false;
        if (!reply)
            return true;
        reply->append('\n');
        return writeAll(outFd, *reply);
    };

    for (;;) {
        const qsizetype feed = buffer.indexOf('\n', start + scanned);
        if (feed >= 0) {
            QByteArray line = buffer.mid(start, feed - start);
            start = feed + 1;
            scanned = 0;
            if (line.endsWith('\r'))
                line.chop(1);
            if (!respond(line))
                return;
            continue;
        }
        scanned = buffer.size() - start;
        if (atEnd) {
            // A last line without a terminator still counts.
            if (scanned > 0 || overlong)
                respond(buffer.mid(start));
            return;
        }
        if (scanned > maxLineBytes) {
            overlong = true;
            buffer.clear();
            start = scanned = 0;
        } else if (start > 0 && start >= buffer.size() / 2) {
            buffer.remove(0, start);
            start = 0;
        }
        const ssize_t n = ::read(inFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            atEnd = true;
        else
            buffer.append(chunk, n);
    }
}

} // namespace doduvadiv
