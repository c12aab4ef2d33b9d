#include "mcpserver/DoduvadivMCP.h"

#include "mcpserver/MCPRequest.h"

#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace doduvadiv {

namespace {

const QString kInstructions = QStringLiteral(
    "The user's meetings recorded by Doduvadiv (recaps, transcripts, questions they were asked), the tasks it pulled "
    "from them, the glossary of terms from their work, and documents it wrote. Read-only.");

// ---- reply writing ------------------------------------------------------------
// Replies are written straight to bytes, in the member order and with the
// escapes QJsonDocument's compact form uses, so a reply holds no second copy
// of a long text.

void appendHex4(QByteArray &out, char16_t unit) {
    static const char digits[] = "0123456789abcdef";
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(digits[(unit >> shift) & 0xF]);
}

// A text as a JSON string literal, quotes included: line breaks and other
// control characters escaped, "/" and non-ASCII left as they are (UTF-8).
void appendString(QByteArray &out, QStringView text) {
    out.append('"');
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t *run = p;
        while (p < end && *p >= 0x20 && *p != u'"' && *p != u'\\' && (*p < 0xD800 || *p > 0xDFFF))
            ++p;
        if (p > run)
            out.append(QStringView(run, p - run).toUtf8());
        if (p == end)
            break;
        const char16_t c = *p;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                out.append(QStringView(p, 2).toUtf8());
                p += 2;
            } else {
                appendHex4(out, c); // a lone surrogate has no UTF-8 form
                ++p;
            }
            continue;
        }
        ++p;
        switch (c) {
        case u'"': out.append("\\\""); break;
        case u'\\': out.append("\\\\"); break;
        case u'\b': out.append("\\b"); break;
        case u'\f': out.append("\\f"); break;
        case u'\n': out.append("\\n"); break;
        case u'\r': out.append("\\r"); break;
        case u'\t': out.append("\\t"); break;
        default: appendHex4(out, c); break;
        }
    }
    out.append('"');
}

// A string literal from the request, written back as the client wrote it.
void appendLiteral(QByteArray &out, QByteArrayView literal) {
    out.append('"');
    out.append(literal);
    out.append('"');
}

QByteArray resultReply(const QByteArray &id, QByteArrayView result) {
    QByteArray out;
    out.reserve(id.size() + result.size() + 32);
    out.append("{\"id\":").append(id).append(",\"jsonrpc\":\"2.0\",\"result\":").append(result).append('}');
    return out;
}

QByteArray errorReply(const QByteArray &id, int code, QByteArrayView message) {
    QByteArray out;
    out.reserve(id.size() + message.size() + 64);
    out.append("{\"error\":{\"code\":").append(QByteArray::number(code)).append(",\"message\":");
    out.append(message).append("},\"id\":").append(id).append(",\"jsonrpc\":\"2.0\"}");
    return out;
}

// The "tools/call" result: the text and whether it is an error.
QByteArray toolResult(const QByteArray &id, QStringView prefix, QStringView text, QByteArrayView rawText, bool isError) {
    QByteArray result;
    result.reserve(text.size() + rawText.size() + 64);
    result.append("{\"content\":[{\"text\":");
    if (rawText.isNull()) {
        QString whole;
        if (!prefix.isEmpty()) {
            whole.reserve(prefix.size() + text.size());
            whole.append(prefix).append(text);
            appendString(result, whole);
        } else {
            appendString(result, text);
        }
    } else {
        QByteArray quoted;
        appendString(quoted, prefix);
        quoted.chop(1); // the closing quote: the client's own text follows
        result.append(quoted).append(rawText).append('"');
    }
    result.append(",\"type\":\"text\"}],\"isError\":").append(isError ? "true" : "false").append('}');
    return resultReply(id, result);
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

std::optional<QByteArray> DoduvadivMCP::handle(QByteArrayView line) const {
    const MCPRequest request = MCPRequest::parse(line);
    if (!request.valid)
        return QByteArrayLiteral(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
    if (!request.id)
        return std::nullopt; // a notification
    const QByteArray &id = *request.id;
    const QByteArrayView method = request.method.value_or(QByteArrayView(""));

    if (MCPRequest::equals(method, QLatin1StringView("initialize"))) {
        QByteArray result("{\"capabilities\":{\"tools\":{}},\"instructions\":");
        appendString(result, kInstructions);
        result.append(",\"protocolVersion\":");
        if (request.protocolVersion)
            appendLiteral(result, *request.protocolVersion);
        else
            result.append('"').append(protocolVersion).append('"');
        result.append(",\"serverInfo\":{\"name\":\"doduvadiv\",\"title\":\"Doduvadiv\",\"version\":");
        appendString(result, m_version);
        result.append("}}");
        return resultReply(id, result);
    }
    if (MCPRequest::equals(method, QLatin1StringView("ping")))
        return resultReply(id, "{}");
    if (MCPRequest::equals(method, QLatin1StringView("tools/list"))) {
        static const QByteArray list =
            "{\"tools\":" + QJsonDocument(tools()).toJson(QJsonDocument::Compact) + '}';
        return resultReply(id, list);
    }
    if (MCPRequest::equals(method, QLatin1StringView("tools/call"))) {
        const QByteArrayView nameText = request.name.value_or(QByteArrayView(""));
        const Tool *tool = nullptr;
        for (const Tool &t : toolTable()) {
            if (MCPRequest::equals(nameText, QLatin1StringView(t.name))) {
                tool = &t;
                break;
            }
        }
        if (!tool) // the name goes back as the client wrote it, however long
            return toolResult(id, u"Error: Unknown tool ", {}, nameText, true);
        try {
            return toolResult(id, {}, (this->*tool->handler)(request.arguments), {}, false);
        } catch (const Error &e) {
            return toolResult(id, u"Error: ", e.description(), {}, true);
        } catch (const std::exception &e) {
            return toolResult(id, u"Error: ", QString::fromUtf8(e.what()), {}, true);
        }
    }
    QByteArray message;
    message.reserve(method.size() + 24);
    appendString(message, u"Method not found: ");
    message.chop(1);
    message.append(method).append('"');
    return errorReply(id, -32601, message);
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

    auto respond = [&](QByteArrayView line) -> bool {
        std::optional<QByteArray> reply = overlong ? handle(QByteArrayView()) : handle(line);
        overlong = false;
        if (!reply)
            return true;
        reply->append('\n');
        return writeAll(outFd, *reply);
    };

    for (;;) {
        const qsizetype feed = buffer.indexOf('\n', start + scanned);
        if (feed >= 0) {
            // The line is handled in place in the buffer, never copied.
            QByteArrayView line(buffer.constData() + start, feed - start);
            if (line.endsWith('\r'))
                line.chop(1);
            const bool written = respond(line);
            start = feed + 1;
            scanned = 0;
            if (!written)
                return;
            continue;
        }
        scanned = buffer.size() - start;
        if (atEnd) {
            // A last line without a terminator still counts.
            if (scanned > 0 || overlong)
                respond(QByteArrayView(buffer.constData() + start, buffer.size() - start));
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
