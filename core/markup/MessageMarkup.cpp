/*
 * Reads message markup into flat runs and writes runs back as markup or plain text. parse() cuts
 * the text into user-perceived characters, builds tables of where each closing sign comes next,
 * then scans once from left to right, trying links, double asterisks and single markers in that
 * order; whatever matches no rule gathers in a plain buffer. markup() goes the other way: it joins
 * neighbours of equal format and wraps each line of a run separately, because the parser does not
 * match markers across a line feed. plainText() is built on parse(), and webURL() decides which
 * addresses become links.
 */
#include "markup/MessageMarkup.h"

#include "base/Text.h"
#include "markup/Markdown.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace doduvadiv {


namespace {

// The text as user-perceived characters, with the look-ups the rules need
// precomputed so that every rule answers in constant time.
class Characters {
public:
    // Character k spans m_starts[k] to m_starts[k + 1], so the list needs the text's end as its
    // last entry and is one longer than the count. An empty text leaves just the 0 and a count of
    // zero.
    explicit Characters(const QString &text) : m_text(text) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_starts.push_back(0);
        for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary())
            m_starts.push_back(b);
        if (m_starts.back() != text.size())
            m_starts.push_back(text.size());
        m_count = qsizetype(m_starts.size()) - 1;
    }

    qsizetype count() const { return m_count; }
    QStringView at(qsizetype k) const {
        return QStringView(m_text).mid(m_starts[size_t(k)], m_starts[size_t(k) + 1] - m_starts[size_t(k)]);
    }
    QString slice(qsizetype from, qsizetype to) const {
        return m_text.mid(m_starts[size_t(from)], m_starts[size_t(to)] - m_starts[size_t(from)]);
    }
    // Answers false outside the text, so callers may ask about k + 1 freely. A marker must be a
    // character by itself: an asterisk carrying a combining mark is text.
    bool is(qsizetype k, QChar c) const { return k >= 0 && k < m_count && at(k).size() == 1 && at(k)[0] == c; }
    // Tests with contains because a carriage return and line feed form one user-perceived
    // character.
    bool isLineFeed(qsizetype k) const { return at(k).contains(u'\n'); }
    char32_t first(qsizetype k) const {
        const QStringView c = at(k);
        if (c.size() >= 2 && c[0].isHighSurrogate() && c[1].isLowSurrogate())
            return QChar::surrogateToUcs4(c[0], c[1]);
        return c[0].unicode();
    }
    bool isLetterOrNumber(qsizetype k) const {
        const char32_t c = first(k);
        return QChar::isLetter(c) || QChar::isNumber(c);
    }
    bool isWhitespace(qsizetype k) const { return QChar::isSpace(first(k)) || isLineFeed(k); }

    // For each position, the first position at or after it that satisfies `test` (count() when none).
    template <typename Test> std::vector<qsizetype> nextWhere(Test test) const {
        // The two spare entries hold count(), so looking up one or two positions past a valid one
        // stays in range and reads as "none".
        std::vector<qsizetype> next(size_t(m_count) + 2, m_count);
        for (qsizetype k = m_count - 1; k >= 0; --k)
            next[size_t(k)] = test(k) ? k : next[size_t(k) + 1];
        return next;
    }

private:
    // A reference, not a copy: the text must outlive this object, so never construct it from a
    // temporary.
    const QString &m_text;
    std::vector<qsizetype> m_starts;
    qsizetype m_count = 0;
};


// Wraps one line, keeping its outer spacing outside the markers, since a closing marker after
// white space would not be read back: "  hi " in bold becomes "  *hi* " in the chat convention. A
// blank line is returned unchanged.
QString decorate(const QString &line, const TextRun &run, bool slack) {
    const QString t = Text::trimmedHorizontal(line);
    if (t.isEmpty())
        return line;
    const qsizetype lead = line.indexOf(t);
    const QString before = line.left(lead);
    const QString after = line.mid(lead + t.size());
    // Code excludes the other formats, so their signs do not show up inside it as literal text.
    if (run.code)
        return before + u'`' + t + u'`' + after;
    // Built from the inside out: italic, bold, strike, then the link around them all. Bold and
    // italic "hi" gives "**_hi_**" in the Markdown convention.
    QString d = t;
    if (run.italic)
        d = u'_' + d + u'_';
    if (run.bold)
        d = slack ? u'*' + d + u'*' : QStringLiteral("**") + d + QStringLiteral("**");
    if (run.strike)
        d = u'~' + d + u'~';
    // A link whose text is its own address is left bare.
    if (!run.link.isEmpty() && run.link != t)
        d = slack ? u'<' + run.link + u'|' + d + u'>' : u'[' + d + QStringLiteral("](") + run.link + u')';
    return before + d + after;
}

// Sets aside white space at both ends of the run, line feeds included, and decorates the lines
// between. Bold "a" and "b" on two lines become "*a*" and "*b*", each with its own markers. A run
// of white space alone comes back untouched.
QString writeRun(const TextRun &run, bool slack) {
    const QString &text = run.text;
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1].isSpace())
        --end;
    if (start == end)
        return text;
    QStringList lines = text.mid(start, end - start).split(u'\n');
    for (QString &line : lines)
        line = decorate(line, run, slack);
    return text.left(start) + lines.join(u'\n') + text.mid(end);
}

} // namespace

std::optional<QUrl> MessageMarkup::webURL(const QString &text) {
    if (!text.startsWith(QStringLiteral("http:")) && !text.startsWith(QStringLiteral("https:")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        return std::nullopt;
    return url;
}

QList<TextRun> MessageMarkup::parse(const QString &text) {
    QList<TextRun> runs;
    const Characters chars(text);
    const qsizetype n = chars.count();
    if (n == 0)
        return runs;
    const auto nextGreater = chars.nextWhere([&](qsizetype k) { return chars.is(k, u'>'); });
    const auto nextBracket = chars.nextWhere([&](qsizetype k) { return chars.is(k, u']'); });
    const auto nextParen = chars.nextWhere([&](qsizetype k) { return chars.is(k, u')'); });
    const auto nextLineFeed = chars.nextWhere([&](qsizetype k) { return chars.isLineFeed(k); });
    const auto nextPair = chars.nextWhere([&](qsizetype k) { return chars.is(k, u'*') && chars.is(k + 1, u'*'); });
    static const QChar markers[] = {u'*', u'_', u'~', u'`'};
    std::vector<qsizetype> nextClose[4];
    for (int m = 0; m < 4; ++m) {
        // A marker closes only directly after a non-space character and before the end or
        // something other than a letter or number. In "*a b*c*" the middle asterisk is followed by
        // "c", so the last one closes and the run is "a b*c".
        nextClose[m] = chars.nextWhere([&](qsizetype k) {
            return chars.is(k, markers[m]) && k > 0 && !chars.isWhitespace(k - 1) &&
                   (k == n - 1 || !chars.isLetterOrNumber(k + 1));
        });
    }

    QString buffer;
    // Must run before any formatted run is appended, or the plain text in front of it would come
    // out after it.
    auto flush = [&] {
        if (!buffer.isEmpty()) {
            runs.append(TextRun{.text = buffer});
            buffer.clear();
        }
    };
    qsizetype i = 0;
    while (i < n) {
        // A marker right after a letter or number does not open, which keeps "snake_case_name"
        // plain. Links are not bound by this.
        const bool wordBefore = i > 0 && chars.isLetterOrNumber(i - 1);
        if (chars.is(i, u'<')) {
            const qsizetype j = nextGreater[size_t(i + 1)];
            // The closing sign must come before the next line feed. A form that fails any test
            // falls through and its "<" is buffered as text.
            if (j < n && nextLineFeed[size_t(i + 1)] > j) {
                const QString inner = chars.slice(i + 1, j);
                qsizetype p = 0;
                while (p < inner.size() && inner[p] == u'|')
                    ++p;
                const qsizetype bar = inner.indexOf(u'|', p);
                const QString first = inner.mid(p, bar < 0 ? -1 : bar - p);
                const QString second = bar < 0 ? QString() : inner.mid(bar + 1);
                if (!first.isEmpty()) {
                    if (const auto url = webURL(first)) {
                        flush();
                        runs.append(TextRun{.text = second.isEmpty() ? first : second, .link = url->toString()});
                        i = j + 1;
                        continue;
                    }
                }
            }
        }
        if (chars.is(i, u'[')) {
            const qsizetype j = nextBracket[size_t(i + 1)];
            if (j + 1 < n && chars.is(j + 1, u'(')) {
                const qsizetype p = nextParen[size_t(j + 2)];
                if (p < n) {
                    const QString label = chars.slice(i + 1, j);
                    const auto url = webURL(chars.slice(j + 2, p));
                    if (url && !label.contains(u'\n')) {
                        flush();
                        runs.append(TextRun{.text = label, .link = url->toString()});
                        i = p + 1;
                        continue;
                    }
                }
            }
        }
        // Tried before the single markers, which would read "**hi**" as a bold "*hi" plus a stray
        // asterisk. Here q is 4, the run is characters 2 and 3, and the scan goes on at 6.
        if (chars.is(i, u'*') && chars.is(i + 1, u'*') && !wordBefore) {
            const qsizetype q = nextPair[size_t(i + 2)];
            if (q < n && q > i + 2 && nextLineFeed[size_t(i + 2)] > q) {
                flush();
                runs.append(TextRun{.text = chars.slice(i + 2, q), .bold = true});
                i = q + 2;
                continue;
            }
        }
        int marker = -1;
        for (int m = 0; m < 4; ++m) {
            if (chars.is(i, markers[m]))
                marker = m;
        }
        if (marker >= 0 && !wordBefore) {
            const qsizetype s = i + 1;
            if (s < n && !chars.isWhitespace(s)) {
                // Searching from s + 1 guarantees at least one character between the markers. The
                // content is taken as it stands; markers inside it are not read again.
                const qsizetype k = nextClose[marker][size_t(s + 1)];
                if (k < n && nextLineFeed[size_t(s)] > k) {
                    flush();
                    TextRun run{.text = chars.slice(s, k)};
                    run.bold = marker == 0;
                    run.italic = marker == 1;
                    run.strike = marker == 2;
                    run.code = marker == 3;
                    runs.append(run);
                    i = k + 1;
                    continue;
                }
            }
        }
        buffer += chars.at(i);
        ++i;
    }
    flush();
    return runs;
}

// Neighbours of equal format are joined first, since bold "a" and bold "b" written apart would
// give "*a**b*" instead of "*ab*". Empty runs are dropped before that, so they cannot keep equal
// neighbours apart.
QString MessageMarkup::markup(const QList<TextRun> &runs, bool slack) {
    QList<TextRun> kept;
    for (const TextRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!kept.isEmpty()) {
            TextRun &last = kept.last();
            if (last.sameFormat(run)) {
                last.text += run.text;
                continue;
            }
        }
        kept.append(run);
    }
    QString out;
    for (const TextRun &run : kept)
        out += writeRun(run, slack);
    return out;
}

QString MessageMarkup::plainText(const QString &text) {
    QString out;
    for (const TextRun &run : parse(text)) {
        out += run.text;
        // A link whose text is already the address is written once.
        if (!run.link.isEmpty() && run.link != run.text)
            out += QStringLiteral(" (") + run.link + u')';
    }
    return out;
}

} // namespace doduvadiv
