/*
 * Reads a line as JSON by recursive descent, checking its grammar while picking out the few values
 * a request keeps. MCPRequest::parse sets a Reader over the bytes; its object method hands every
 * key to member, which goes by the Level of the object to store the value or merely check it. All
 * methods share one forward-moving position, and a false from one of them unwinds the whole
 * descent. Stored texts remain undecoded, so names are compared through equals and turned into a
 * QString by decode, which counts on the checks made by Reader::string.
 */
#include "mcpserver/MCPRequest.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace doduvadiv {

namespace {

// Argument names longer than this are no tool's and are left out.
constexpr qsizetype kLongestArgumentName = 256;

// These four are the blanks JSON allows between tokens; std::isspace would also let a form feed or
// vertical tab through.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at p (a byte >= 0x80), or 0.
int utf8Length(const unsigned char *p, const unsigned char *end) {
    const unsigned char b = p[0];
    int n;
    unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes, so
    // as first bytes they end in the last branch with 0.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            low = 0xA0; // no overlong forms
        else if (b == 0xED)
            high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so p[1] and the bytes of the loop below lie before end. The
    // second byte carries the narrowed bounds: E0 9F 80 is refused because low is A0 there. Later
    // bytes need only the continuation pattern.
    if (end - p < n || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n;
}

// A JSON number literal's value as QJsonDocument keeps it: an integer when it
// is written as one and fits, else a double. Absent when out of range.
std::optional<QJsonValue> numberValue(QByteArrayView literal) {
    const char *first = literal.data();
    const char *last = first + literal.size();
    // 1.0 and 1e3 skip this branch and become doubles. An integer beyond 64 bits, such as
    // 9223372036854775808, makes from_chars report an error and falls through to the double below,
    // losing precision rather than failing.
    if (!literal.contains('.') && !literal.contains('e') && !literal.contains('E')) {
        qint64 integer = 0;
        const auto [p, ec] = std::from_chars(first, last, integer);
        if (ec == std::errc() && p == last)
            return QJsonValue(integer);
    }
    double d = 0;
    const auto [p, ec] = std::from_chars(first, last, d);
    // A literal such as 1e400 has no finite double and is reported as absent, which value turns
    // into a refused line.
    if (ec != std::errc() || p != last || !std::isfinite(d))
        return std::nullopt;
    return QJsonValue(d);
}

// A cursor over the line. A reading method starts at the first byte of its construct and on
// success leaves m_p just after the last one. After a false the position means nothing, so callers
// must return false too and not try another reading.
class Reader {
public:
    Reader(QByteArrayView line, MCPRequest &out)
        : m_p(reinterpret_cast<const unsigned char *>(line.data())), m_end(m_p + line.size()), m_out(out) {}

    bool readMessage() {
        // A byte-order mark in front is tolerated, as QJsonDocument does.
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_p += 3;
        skipSpace();
        // A top-level array or scalar stops here, before anything is stored in the request.
        if (m_p == m_end || *m_p != '{')
            return false;
        if (!object(1, Level::Message))
            return false;
        skipSpace();
        // Only blanks may follow the object: a line holding {} {} is refused although its first
        // half is complete.
        return m_p == m_end;
    }

private:
    // Says what the keys of the object being read mean. It travels down with value into object,
    // and a container met anywhere else gets Other, so a "name" deeper in the line is never taken
    // for the tool's name.
    enum class Level { Message, Params, Arguments, Other };

    void skipSpace() {
        while (m_p < m_end && isSpace(char(*m_p)))
            ++m_p;
    }

    // Stops right after the word without looking at what follows. In truex the word passes, and
    // the x then fails in the enclosing object or array, which expects a comma or its closing
    // bracket.
    bool literal(const char *word) {
        for (const char *w = word; *w; ++w, ++m_p)
            if (m_p == m_end || char(*m_p) != *w)
                return false;
        return true;
    }

    // At the opening quote; leaves m_p after the closing one. `inner` is the
    // text between the quotes.
    bool string(QByteArrayView *inner) {
        const unsigned char *start = ++m_p;
        while (m_p < m_end) {
            const unsigned char c = *m_p;
            if (c == '"') {
                *inner = QByteArrayView(reinterpret_cast<const char *>(start), m_p - start);
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false; // control characters must be escaped
            if (c == '\\') {
                if (++m_p == m_end)
                    return false;
                switch (*m_p) {
                case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                    ++m_p;
                    break;
                case 'u':
                    // m_p is at the u, so five bytes are the u and its four digits. Surrogate
                    // halves are not matched up here; each escape is checked on its own.
                    if (m_end - m_p < 5)
                        return false;
                    for (int i = 1; i <= 4; ++i)
                        if (hexValue(char(m_p[i])) < 0)
                            return false;
                    m_p += 5;
                    break;
                default:
                    return false;
                }
            } else if (c < 0x80) {
                ++m_p;
            } else {
                const int n = utf8Length(m_p, m_end);
                if (n == 0)
                    return false;
                m_p += n;
            }
        }
        return false;
    }

    // Also reached for a byte that starts no JSON value, since value sends everything it does not
    // recognise here; such a byte fails for want of a digit.
    bool number(QByteArrayView *text) {
        const unsigned char *start = m_p;
        // Tells whether at least one digit was passed, which is what refuses a lone minus, "1."
        // and "1e".
        auto digits = [&] {
            const unsigned char *from = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p > from;
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        // A leading zero stands alone. For 012 the number ends after the 0, and the enclosing
        // container then fails on the 1.
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
        } else if (!digits()) {
            return false;
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits())
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        *text = QByteArrayView(reinterpret_cast<const char *>(start), m_p - start);
        return true;
    }

    // One value of any kind at m_p. For a value kept by the caller, `kept`
    // receives what it is: a plain value for a scalar, an empty array or
    // object for a container.
    bool value(int depth, Level level, QJsonValue *kept, QByteArrayView *stringText) {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            if (kept)
                *kept = QJsonObject();
            return object(depth + 1, level);
        case '[':
            if (kept)
                *kept = QJsonArray();
            // The level is not passed on: with "params":[{"name":"x"}] the inner object is read as
            // Other and no tool name is taken.
            return array(depth + 1);
        case '"': {
            QByteArrayView inner;
            if (!string(&inner))
                return false;
            if (stringText)
                *stringText = inner;
            if (kept) {
                // Plain ASCII goes into the value as it is, without a UTF-16 copy.
                const bool plain = std::all_of(inner.begin(), inner.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x80 && c != '\\';
                });
                *kept = plain ? QJsonValue(QLatin1StringView(inner.data(), inner.size()))
                              : QJsonValue(MCPRequest::decode(inner));
            }
            return true;
        }
        case 't':
            if (kept)
                *kept = true;
            return literal("true");
        case 'f':
            if (kept)
                *kept = false;
            return literal("false");
        case 'n':
            if (kept)
                *kept = QJsonValue::Null;
            return literal("null");
        default: {
            QByteArrayView text;
            if (!number(&text))
                return false;
            // Out-of-range numbers fail the line, wherever they are.
            const std::optional<QJsonValue> v = numberValue(text);
            if (!v)
                return false;
            if (kept)
                *kept = *v;
            return true;
        }
        }
    }

    bool array(int depth) {
        // The message object has depth 1, so 1024 nested containers pass and the next one fails
        // the line. The same bound limits the recursion, which takes stack for every open
        // container.
        if (depth > MCPRequest::maxDepth)
            return false;
        ++m_p;
        skipSpace();
        // The empty array is settled before the loop, because the loop demands a value first and
        // again after each comma. That is also what refuses [1,].
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (!value(depth, Level::Other, nullptr, nullptr))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    bool object(int depth, Level level) {
        if (depth > MCPRequest::maxDepth)
            return false;
        ++m_p;
        skipSpace();
        // As in array, the empty case comes first; after a comma the loop insists on a quote, so
        // {"a":1,} is refused.
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_p == m_end || *m_p != '"')
                return false;
            QByteArrayView key;
            if (!string(&key))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p++ != ':')
                return false;
            skipSpace();
            if (!member(depth, level, key))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p++ != ',')
                return false;
        }
    }

    // One member's value; a later member of the same name replaces an earlier
    // one, as in QJsonDocument.
    bool member(int depth, Level level, QByteArrayView key) {
        switch (level) {
        case Level::Message:
            if (MCPRequest::equals(key, QLatin1StringView("id")))
                return idValue(depth);
            if (MCPRequest::equals(key, QLatin1StringView("method")))
                return textMember(depth, &m_out.method);
            if (MCPRequest::equals(key, QLatin1StringView("params"))) {
                // Cleared before the new value is known, so that nothing of an earlier "params"
                // survives even if this one is no object: after "params":{"name":"a"},"params":3
                // there is no name.
                m_out.protocolVersion.reset();
                m_out.name.reset();
                m_out.arguments = QJsonObject();
                // The level matters only if the value is an object. Another kind of value is
                // checked and leaves the fields just cleared as they are.
                return value(depth, Level::Params, nullptr, nullptr);
            }
            break;
        case Level::Params:
            if (MCPRequest::equals(key, QLatin1StringView("protocolVersion")))
                return textMember(depth, &m_out.protocolVersion);
            if (MCPRequest::equals(key, QLatin1StringView("name")))
                return textMember(depth, &m_out.name);
            if (MCPRequest::equals(key, QLatin1StringView("arguments"))) {
                m_out.arguments = QJsonObject();
                return value(depth, Level::Arguments, nullptr, nullptr);
            }
            break;
        case Level::Arguments:
            if (key.size() <= kLongestArgumentName) {
                QJsonValue kept;
                // Read as Other, so the members of a nested object do not land among the
                // arguments: {"a":{"b":1}} keeps only "a", as an empty object.
                if (!value(depth, Level::Other, &kept, nullptr))
                    return false;
                m_out.arguments.insert(MCPRequest::decode(key), kept);
                return true;
            }
            break;
        case Level::Other:
            break;
        }
        return value(depth, Level::Other, nullptr, nullptr);
    }

    bool textMember(int depth, std::optional<QByteArrayView> *target) {
        // Reset before looking at the value, so a later member that is not a string also removes
        // an earlier text: "method":"x","method":5 leaves the method absent.
        target->reset();
        if (m_p < m_end && *m_p == '"') {
            QByteArrayView inner;
            if (!string(&inner))
                return false;
            *target = inner;
            return true;
        }
        return value(depth, Level::Other, nullptr, nullptr);
    }

    // The id is written back as it came: its own text for strings, literals
    // and containers (blanks outside strings dropped, so the reply stays one
    // line), numbers in the form QJsonDocument writes them.
    bool idValue(int depth) {
        const unsigned char *start = m_p;
        QJsonValue kept;
        const bool isNumber = *m_p == '-' || (*m_p >= '0' && *m_p <= '9');
        if (!value(depth, Level::Other, isNumber ? &kept : nullptr, nullptr))
            return false;
        if (isNumber) {
            // QJsonDocument writes only arrays and objects, so the number travels in an array of
            // one and the brackets are cut off again: [7] gives 7.
            const QByteArray wrapped = QJsonDocument(QJsonArray{kept}).toJson(QJsonDocument::Compact);
            m_out.id = wrapped.mid(1, wrapped.size() - 2);
            return true;
        }
        QByteArray text;
        text.reserve(m_p - start);
        bool inString = false;
        for (const unsigned char *p = start; p < m_p; ++p) {
            const char c = char(*p);
            if (inString) {
                text.append(c);
                // The escaped byte is copied along with its backslash, so the quote in \" does not
                // end the string. string has already passed this text, so a byte does follow the
                // backslash and p stays below m_p.
                if (c == '\\') {
                    text.append(char(*++p));
                } else if (c == '"') {
                    inString = false;
                }
            } else if (!isSpace(c)) {
                text.append(c);
                inString = c == '"';
            }
        }
        // An id of null is stored as the text null and so is present, unlike a missing id, which
        // leaves the optional empty.
        m_out.id = std::move(text);
        return true;
    }

    // Never moves back; idValue and the views of string and number rely on this when they take the
    // bytes between a remembered start and m_p.
    const unsigned char *m_p;
    const unsigned char *m_end;
    MCPRequest &m_out;
};

} // namespace

MCPRequest MCPRequest::parse(QByteArrayView line) {
    MCPRequest request;
    Reader reader(line, request);
    // A failure returns a fresh request, not the one being filled, so an id or method read before
    // the error does not reach the caller.
    if (!reader.readMessage())
        return MCPRequest();
    request.valid = true;
    return request;
}

// The literal must have passed Reader::string: the byte after a backslash and the four digits
// after a u are read without testing for the end.
QString MCPRequest::decode(QByteArrayView literal) {
    if (!literal.contains('\\'))
        return QString::fromUtf8(literal);
    // Escapes only shorten the text, so its byte count bounds the code units.
    QString out(literal.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *const begin = d;
    const char *p = literal.data();
    const char *const end = p + literal.size();
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            const char e = p[1];
            p += 2;
            switch (e) {
            case 'b': *d++ = u'\b'; break;
            case 'f': *d++ = u'\f'; break;
            case 'n': *d++ = u'\n'; break;
            case 'r': *d++ = u'\r'; break;
            case 't': *d++ = u'\t'; break;
            case 'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i)
                    unit = char16_t(unit * 16 + hexValue(p[i]));
                *d++ = unit;
                p += 4;
                break;
            }
            // The quote, the backslash and the slash stand for themselves.
            default: *d++ = char16_t(e); break;
            }
            continue;
        }
        // A run without escapes: UTF-8 to UTF-16 by Qt.
        const char *run = p;
        // Cutting at a backslash cannot split a character, since the bytes of a multi-byte UTF-8
        // sequence are all 0x80 or above.
        while (p < end && *p != '\\')
            ++p;
        const QString piece = QString::fromUtf8(run, p - run);
        std::copy(piece.utf16(), piece.utf16() + piece.size(), d);
        d += piece.size();
    }
    // The string was sized by bytes: a\n takes three as written but fills two units, and the
    // unwritten rest is cut off here.
    out.truncate(d - begin);
    return out;
}

bool MCPRequest::equals(QByteArrayView literal, QLatin1StringView text) {
    if (!literal.contains('\\'))
        return literal == QByteArrayView(text.data(), text.size());
    // An escaped form is at most six bytes per character.
    if (literal.size() > text.size() * 6)
        return false;
    return decode(literal) == text;
}

} // namespace doduvadiv
