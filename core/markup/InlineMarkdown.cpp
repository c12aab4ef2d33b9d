/*
 * Turns inline Markdown into a flat list of formatted text runs. A parser moves through the text
 * from left to right: literal characters gather in a pending buffer, while code spans, autolinks,
 * brackets and delimiter runs become nodes in a tree linked by indexes. A "]" that completes a
 * link, and later the end of the text, settle the emphasis gathered since a given point by
 * wrapping sibling nodes in new parents. A final walk carries the formatting down to the leaves
 * and merges equal neighbours. Marks that form no valid construct stay as literal characters.
 */
#include "markup/InlineMarkdown.h"

#include <QHash>

#include <array>
#include <vector>

namespace doduvadiv {


namespace {

// ---- character classes ------------------------------------------------------

bool isAsciiPunctuation(char32_t c) {
    // The four stretches of printable ASCII around the digits and letters: "!" to "/", ":" to "@",
    // "[" to "`" and "{" to "~".
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool isUnicodeSpace(char32_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
           QChar::category(c) == QChar::Separator_Space || c == 0x2028 || c == 0x2029;
}

// ASCII symbols such as "$" and "+" count as punctuation, but symbols beyond ASCII such as "€" do
// not, as only the punctuation categories are listed.
bool isUnicodePunctuation(char32_t c) {
    if (c < 128)
        return isAsciiPunctuation(c);
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector: case QChar::Punctuation_Dash: case QChar::Punctuation_Open:
    case QChar::Punctuation_Close: case QChar::Punctuation_InitialQuote: case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiAlnum(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); }
bool isTagSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

// Names are case sensitive: "rarr" and "rArr" are different arrows. A name that is not in the
// table leaves the reference in the text as written.
const QHash<QString, QString> &namedEntities() {
    static const QHash<QString, QString> table = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00A0"},
        {"copy", "\u00A9"}, {"reg", "\u00AE"}, {"trade", "\u2122"}, {"hellip", "\u2026"}, {"mdash", "\u2014"},
        {"ndash", "\u2013"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"}, {"ldquo", "\u201C"}, {"rdquo", "\u201D"},
        {"laquo", "\u00AB"}, {"raquo", "\u00BB"}, {"bull", "\u2022"}, {"middot", "\u00B7"}, {"deg", "\u00B0"},
        {"plusmn", "\u00B1"}, {"times", "\u00D7"}, {"divide", "\u00F7"}, {"euro", "\u20AC"}, {"pound", "\u00A3"},
        {"yen", "\u00A5"}, {"cent", "\u00A2"}, {"sect", "\u00A7"}, {"para", "\u00B6"}, {"frac12", "\u00BD"},
        {"frac14", "\u00BC"}, {"frac34", "\u00BE"}, {"larr", "\u2190"}, {"rarr", "\u2192"}, {"uarr", "\u2191"},
        {"darr", "\u2193"}, {"harr", "\u2194"}, {"rArr", "\u21D2"}, {"lArr", "\u21D0"}, {"le", "\u2264"},
        {"ge", "\u2265"}, {"ne", "\u2260"}, {"asymp", "\u2248"}, {"infin", "\u221E"}, {"minus", "\u2212"},
        {"shy", "\u00AD"}, {"zwj", "\u200D"}, {"zwnj", "\u200C"}, {"thinsp", "\u2009"}, {"ensp", "\u2002"},
        {"emsp", "\u2003"}, {"iexcl", "\u00A1"}, {"iquest", "\u00BF"}, {"auml", "\u00E4"}, {"ouml", "\u00F6"},
        {"uuml", "\u00FC"}, {"Auml", "\u00C4"}, {"Ouml", "\u00D6"}, {"Uuml", "\u00DC"}, {"szlig", "\u00DF"},
        {"eacute", "\u00E9"}, {"egrave", "\u00E8"}, {"aacute", "\u00E1"}, {"agrave", "\u00E0"},
        {"ccedil", "\u00E7"}, {"ntilde", "\u00F1"}, {"check", "\u2713"}, {"star", "\u2606"},
        {"hearts", "\u2665"}, {"dagger", "\u2020"}, {"permil", "\u2030"}, {"micro", "\u00B5"},
    };
    return table;
}

// A character reference starting at the "&" at `amp`: numeric (decimal or hex)
// or one of the names above. Returns the position after its ";" and sets
// `decoded`, or -1 when the text there is no reference.
qsizetype readEntity(const QString &text, qsizetype amp, QString *decoded) {
    const qsizetype n = text.size();
    // Reads past the end as a null character, so the tests below need no bounds checks of their
    // own.
    auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };
    qsizetype p = amp + 1;
    if (at(p) == u'#') {
        ++p;
        const bool hex = at(p) == u'x' || at(p) == u'X';
        if (hex)
            ++p;
        const qsizetype start = p;
        char32_t value = 0;
        // The digit limit keeps the value far below 32 bits: at most 0xFFFFFF or 9999999. With one
        // digit more, the next character is not ";" and the reference is refused. "&#x41;" goes 4,
        // then 4 * 16 + 1 = 65, which is "A".
        while (p < n && p - start < (hex ? 6 : 7)) {
            const QChar c = text[p];
            int digit;
            if (isAsciiDigit(c))
                digit = c.unicode() - u'0';
            else if (hex && c.toLower() >= u'a' && c.toLower() <= u'f')
                digit = c.toLower().unicode() - u'a' + 10;
            else
                break;
            value = value * (hex ? 16 : 10) + char32_t(digit);
            ++p;
        }
        if (p == start || at(p) != u';')
            return -1;
        // Zero, surrogates and values beyond Unicode still count as references and are consumed,
        // but yield the replacement character.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        *decoded = QString::fromUcs4(&value, 1);
        return p + 1;
    }
    const qsizetype start = p;
    // The bound stops a "&" in front of a very long word from scanning all of it; such a word then
    // fails the ";" test or the lookup.
    while (p < n && p - start <= 32 && isAsciiAlnum(text[p]))
        ++p;
    if (p == start || at(p) != u';')
        return -1;
    // find() and end() are called on separate calls' results, which works because both return the
    // same static table.
    const auto it = namedEntities().find(text.mid(start, p - start));
    if (it == namedEntities().end())
        return -1;
    *decoded = *it;
    return p + 1;
}

// Character references (and, where `escapes`, backslash escapes) stand for
// their characters: link destinations and autolinks.
QString unescaped(const QString &raw, bool escapes) {
    QString clean;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Only ASCII punctuation can be escaped: "\*" gives "*", while in "a\b" the backslash
        // stays.
        if (escapes && raw[i] == u'\\' && i + 1 < raw.size() && isAsciiPunctuation(raw[i + 1].unicode())) {
            clean += raw[++i];
        } else if (raw[i] == u'&') {
            QString decoded;
            const qsizetype end = readEntity(raw, i, &decoded);
            clean += end >= 0 ? decoded : QString(raw[i]);
            // The loop's own increment then lands on the first character after the ";".
            if (end >= 0)
                i = end - 1;
        } else {
            clean += raw[i];
        }
    }
    return clean;
}

// ---- the node tree ------------------------------------------------------------

enum class NodeType { Root, Text, Emphasis, Strong, Code, Strike, Link };

// Links between nodes are indexes into m_nodes, with -1 for none: first and last point to
// children, prev and next to siblings. Indexes survive growth of the vector, which references and
// pointers do not.
struct Node {
    NodeType type = NodeType::Text;
    QString text {}; // text and code
    QString destination {}; // link
    int first = -1, last = -1, prev = -1, next = -1;
};

// One run of "*", "_" or "~" that may open or close formatting. The count falls as pairs are
// matched, while the length stays fixed, because the matching rules compare the original runs.
struct Delimiter {
    int node = -1;
    char16_t ch = 0;
    int count = 0;  // delimiters left
    int length = 0; // delimiters at the start
    bool canOpen = false, canClose = false;
    int prev = -1, next = -1;
    // A serial number in order of appearance, not an offset in the text; the lower bounds in
    // processEmphasis() are compared with it.
    qsizetype position = 0;
};

struct Bracket {
    int node = -1;
    qsizetype delimiterBottom = 0; // delimiters from this position on lie inside the brackets
    bool image = false;            // "![": its description may hold links
};

// The first occurrence of a fixed string at or after a position, for queries that
// only move forward: each part of the text is searched once.
class ForwardFinder {
public:
    ForwardFinder(const QString &text, QString needle) : m_text(text), m_needle(std::move(needle)) {}
    qsizetype find(qsizetype from) {
        // The earlier search proved that nothing lies between m_from and m_found, so its result
        // holds for any start in that range, and a miss holds for every later start. After a
        // search from 3 that found 10, a query from 7 answers 10 at once; one from 11 searches
        // again.
        if (m_searched && from >= m_from && (m_found < 0 || m_found >= from))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = m_text.indexOf(m_needle, from);
        return m_found;
    }

private:
    const QString &m_text;
    QString m_needle;
    bool m_searched = false;
    qsizetype m_from = 0;
    qsizetype m_found = -1;
};

// Serves a single parse() call: position, nodes and delimiters are never reset. The text is held
// by reference and must outlive the parser.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {
        // Node 0 is the root, and its first and last mark the ends of the top-level chain.
        // append() and unlink() rely on that index.
        m_nodes.push_back({.type = NodeType::Root});
        indexBackticks();
    }

    QList<TextRun> parse(InlineMarkdown::Links links);

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    char32_t codePointBefore(qsizetype i) const;
    char32_t codePointAt(qsizetype i) const;

    int append(Node node);
    void appendText(const QString &text);
    void flushText();
    void unlink(int node);
    int wrap(int opener, int closer, NodeType type); // wraps the siblings strictly between

    void indexBackticks();
    qsizetype closingBackticks(qsizetype from, qsizetype length);

    bool backslash();
    bool codeSpan();
    void delimiterRun(QChar c);
    bool closeBracket();
    bool angle();
    bool entity();

    qsizetype linkTail(qsizetype pos, QString *destination) const;
    qsizetype htmlTag(qsizetype pos);

    void removeDelimiter(int index);
    void processEmphasis(qsizetype bottom);
    int insertEmphasis(int opener, int closer);
    int insertStrike(int opener, int closer);

    const QString &m_text;
    qsizetype m_pos = 0;
    // Literal text not yet in the tree. It has to be flushed before any node is appended, or the
    // node would come ahead of text that precedes it.
    QString m_pending;
    std::vector<Node> m_nodes;
    // Entries are never erased, only taken out of the prev/next chain, so indexes into this vector
    // stay valid.
    std::vector<Delimiter> m_delimiters;
    int m_lastDelimiter = -1;
    // The serial number the next usable run will get. A bracket records it on opening, and so
    // marks off all runs that come later.
    qsizetype m_delimiterPosition = 0;
    std::vector<Bracket> m_brackets;
    size_t m_activeBrackets = 0; // brackets below this index sit before a link and cannot open one

    // Backtick runs (maximal) by length: their start positions, and a cursor that only moves forward.
    QHash<qsizetype, std::pair<std::vector<qsizetype>, size_t>> m_backticks;
    ForwardFinder m_commentEnd{m_text, QStringLiteral("--")};
    ForwardFinder m_instructionEnd{m_text, QStringLiteral("?>")};
    ForwardFinder m_cdataEnd{m_text, QStringLiteral("]]>")};
    ForwardFinder m_angleEnd{m_text, QStringLiteral(">")};
};

char32_t Parser::codePointBefore(qsizetype i) const {
    // The start of the text counts as a line break, and so as whitespace when a run's sides are
    // judged; codePointAt() treats the end alike.
    if (i <= 0)
        return u'\n';
    const QChar c = m_text[i - 1];
    // A surrogate pair is joined so that the category test sees the whole character; a lone
    // surrogate is returned as it is.
    if (c.isLowSurrogate() && i >= 2 && m_text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(m_text[i - 2], c);
    return c.unicode();
}

char32_t Parser::codePointAt(qsizetype i) const {
    if (i >= m_text.size())
        return u'\n';
    const QChar c = m_text[i];
    if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, m_text[i + 1]);
    return c.unicode();
}

int Parser::append(Node node) {
    const int index = int(m_nodes.size());
    Node &root = m_nodes[0];
    node.prev = root.last;
    node.next = -1;
    // The vector may move its contents here, so the root reference taken above must not be used
    // afterwards; the lines below index anew.
    m_nodes.push_back(std::move(node));
    if (m_nodes[0].last >= 0)
        m_nodes[size_t(m_nodes[0].last)].next = index;
    else
        m_nodes[0].first = index;
    m_nodes[0].last = index;
    return index;
}

void Parser::appendText(const QString &text) { m_pending += text; }

void Parser::flushText() {
    if (m_pending.isEmpty())
        return;
    append({.type = NodeType::Text, .text = m_pending});
    m_pending.clear();
}

// Delimiter and bracket nodes always sit at the top level while they are live.
void Parser::unlink(int index) {
    // The node keeps its slot in m_nodes and only drops out of the chain, so its text is no longer
    // shown. At either end of the chain the root's first or last is moved instead of a sibling's
    // link.
    Node &node = m_nodes[size_t(index)];
    if (node.prev >= 0)
        m_nodes[size_t(node.prev)].next = node.next;
    else
        m_nodes[0].first = node.next;
    if (node.next >= 0)
        m_nodes[size_t(node.next)].prev = node.prev;
    else
        m_nodes[0].last = node.prev;
    node.prev = node.next = -1;
}

// Opener and closer remain as siblings on either side of the new node: "*", "a", "*" becomes "*",
// a wrapper holding "a", "*". The caller removes the marks once they are used up.
int Parser::wrap(int opener, int closer, NodeType type) {
    const int index = int(m_nodes.size());
    m_nodes.push_back({.type = type});
    Node &wrapper = m_nodes.back();
    const int first = m_nodes[size_t(opener)].next;
    // With nothing between the two, the wrapper stays childless; otherwise the moved chain is cut
    // loose at both ends so that walks over the children stop there.
    if (first != closer) {
        const int last = m_nodes[size_t(closer)].prev;
        wrapper.first = first;
        wrapper.last = last;
        m_nodes[size_t(first)].prev = -1;
        m_nodes[size_t(last)].next = -1;
    }
    wrapper.prev = opener;
    wrapper.next = closer;
    m_nodes[size_t(opener)].next = index;
    m_nodes[size_t(closer)].prev = index;
    return index;
}

// Records each unbroken run once, up front. For "`a``b`" the table holds starts 0 and 5 under
// length 1, and start 2 under length 2.
void Parser::indexBackticks() {
    for (qsizetype i = 0; i < m_text.size();) {
        if (m_text[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < m_text.size() && m_text[j] == u'`')
            ++j;
        m_backticks[j - i].first.push_back(i);
        i = j;
    }
}

// The start may not go backwards between calls for the same length, since skipped runs are not
// looked at again. The parser's position only grows, which ensures that, and keeps the total work
// in proportion to the number of runs.
qsizetype Parser::closingBackticks(qsizetype from, qsizetype length) {
    auto it = m_backticks.find(length);
    if (it == m_backticks.end())
        return -1;
    auto &[starts, cursor] = *it;
    while (cursor < starts.size() && starts[cursor] < from)
        ++cursor;
    return cursor < starts.size() ? starts[cursor] : -1;
}

// Puts the escaped character straight into the pending text and steps over it, so it can't start a
// construct. Before anything else, or at the end of the text, it returns false and parse() keeps
// the backslash as plain text.
bool Parser::backslash() {
    const QChar next = at(m_pos + 1);
    if (next == u'\n') {
        appendText(QStringLiteral("\n"));
        m_pos += 2;
        return true;
    }
    if (!next.isNull() && isAsciiPunctuation(next.unicode())) {
        appendText(QString(next));
        m_pos += 2;
        return true;
    }
    return false;
}

bool Parser::codeSpan() {
    qsizetype end = m_pos;
    while (end < m_text.size() && m_text[end] == u'`')
        ++end;
    const qsizetype length = end - m_pos;
    const qsizetype closer = closingBackticks(end, length);
    // Without a closing run of exactly the same length, the whole run is literal. Skipping all of
    // it keeps its tail from opening a shorter span: "``a`" stays as written.
    if (closer < 0) {
        appendText(m_text.mid(m_pos, length));
        m_pos = end;
        return true;
    }
    QString content = m_text.mid(end, closer - end);
    // The pair must be replaced before the single characters, or one Windows line end would become
    // two spaces.
    content.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    content.replace(u'\n', u' ');
    content.replace(u'\r', u' ');
    // One space is taken off each side, unless the content is all spaces. This lets a span begin
    // or end with a backtick: "`` `a` ``" shows "`a`".
    if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') &&
        content.count(u' ') != content.size())
        content = content.mid(1, content.size() - 2);
    flushText();
    append({.type = NodeType::Code, .text = content});
    m_pos = closer + length;
    return true;
}

void Parser::delimiterRun(QChar c) {
    qsizetype end = m_pos;
    while (end < m_text.size() && m_text[end] == c)
        ++end;
    const qsizetype length = end - m_pos;
    // Like GitHub's renderer, tildes next to a run are looked through when
    // deciding which side it flanks ("~*x*~" is struck emphasis).
    qsizetype beforeEnd = m_pos;
    while (beforeEnd > 1 && m_text[beforeEnd - 1] == u'~')
        --beforeEnd;
    // The loop above stops at position 1, so a tilde still in front means the tildes reach back to
    // the start of the text, which counts as a line break.
    const char32_t before = (beforeEnd >= 1 && m_text[beforeEnd - 1] == u'~') ? U'\n' : codePointBefore(beforeEnd);
    qsizetype afterStart = end;
    while (afterStart < m_text.size() && m_text[afterStart] == u'~')
        ++afterStart;
    const char32_t after = codePointAt(afterStart);
    const bool spaceBefore = isUnicodeSpace(before), spaceAfter = isUnicodeSpace(after);
    const bool punctBefore = isUnicodePunctuation(before), punctAfter = isUnicodePunctuation(after);
    // A run flanks on the left when it leans on the text after it, on the right when it leans on
    // the text before it. In "a*b" it does both; in "a * b" neither, so the star stays plain text.
    const bool left = !spaceAfter && (!punctAfter || spaceBefore || punctBefore);
    const bool right = !spaceBefore && (!punctBefore || spaceAfter || punctAfter);
    bool canOpen = left, canClose = right;
    // Underscores are stricter inside words: in "snake_case" the run flanks on both sides without
    // punctuation, so it can neither open nor close.
    if (c == u'_') {
        canOpen = left && (!right || punctBefore);
        canClose = right && (!left || punctAfter);
    }
    flushText();
    // The marks go in as an ordinary text node. Matching later chops off the characters it uses,
    // and what is left shows literally.
    const int node = append({.type = NodeType::Text, .text = m_text.mid(m_pos, length)});
    m_pos = end;
    // Runs of three or more tildes never become delimiters.
    const bool usable = c == u'~' ? (left || right) && length <= 2 : (canOpen || canClose);
    if (!usable)
        return;
    const int index = int(m_delimiters.size());
    m_delimiters.push_back({.node = node, .ch = c.unicode(), .count = int(std::min<qsizetype>(length, 1 << 30)),
                            .length = int(std::min<qsizetype>(length, 1 << 30)), .canOpen = canOpen,
                            .canClose = canClose, .prev = m_lastDelimiter, .next = -1,
                            .position = m_delimiterPosition++});
    if (m_lastDelimiter >= 0)
        m_delimiters[size_t(m_lastDelimiter)].next = index;
    m_lastDelimiter = index;
}

// After "]": an inline link's "(destination "title")". Returns the position after ")" or -1.
qsizetype Parser::linkTail(qsizetype pos, QString *destination) const {
    if (at(pos) != u'(')
        return -1;
    ++pos;
    // Skips blanks and at most one line end, with "\r\n" taken as one. A second line end stops it,
    // and the checks that follow then refuse the link.
    auto skipSpace = [&](qsizetype p) {
        bool lineEnd = false;
        while (p < m_text.size()) {
            const QChar c = m_text[p];
            if (c == u' ' || c == u'\t') {
                ++p;
            } else if ((c == u'\n' || c == u'\r') && !lineEnd) {
                lineEnd = true;
                p += (c == u'\r' && at(p + 1) == u'\n') ? 2 : 1;
            } else {
                break;
            }
        }
        return p;
    };
    pos = skipSpace(pos);
    QString raw;
    if (at(pos) == u'<') {
        qsizetype p = pos + 1;
        // The bracketed form may contain spaces but no line breaks. Stepping over escaped pairs
        // keeps "\>" from ending it early.
        while (p < m_text.size() && m_text[p] != u'>' && m_text[p] != u'<' && m_text[p] != u'\n' &&
               m_text[p] != u'\r') {
            p += (m_text[p] == u'\\' && p + 1 < m_text.size() && isAsciiPunctuation(m_text[p + 1].unicode())) ? 2 : 1;
        }
        if (at(p) != u'>')
            return -1;
        raw = m_text.mid(pos + 1, p - pos - 1);
        pos = p + 1;
    } else {
        qsizetype p = pos;
        int depth = 0;
        // Parentheses inside a bare destination must balance: in "(a(b)c)" the depth goes to 1 and
        // back to 0, and the next ")" ends the destination "a(b)c". A space or control character
        // ends it too, and a depth other than zero then refuses the link.
        while (p < m_text.size()) {
            const QChar c = m_text[p];
            if (c == u'\\' && p + 1 < m_text.size() && isAsciiPunctuation(m_text[p + 1].unicode())) {
                p += 2;
                continue;
            }
            if (c == u'(') {
                if (++depth > 32)
                    return -1;
            } else if (c == u')') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c.unicode() <= 0x20 || c.unicode() == 0x7F) {
                break;
            }
            ++p;
        }
        if (depth != 0)
            return -1;
        raw = m_text.mid(pos, p - pos);
        pos = p;
    }
    const qsizetype afterDestination = pos;
    pos = skipSpace(pos);
    const QChar open = at(pos);
    // A title must be set off by whitespace from the destination. It is checked for form and then
    // dropped, since only the address is handed back.
    if (pos > afterDestination && (open == u'"' || open == u'\'' || open == u'(')) {
        const QChar close = open == u'(' ? QChar(u')') : open;
        qsizetype p = pos + 1;
        while (p < m_text.size() && m_text[p] != close) {
            if (m_text[p] == u'\\' && p + 1 < m_text.size() && isAsciiPunctuation(m_text[p + 1].unicode()))
                ++p;
            else if (open == u'(' && m_text[p] == u'(')
                return -1;
            ++p;
        }
        if (p >= m_text.size())
            return -1;
        pos = skipSpace(p + 1);
    }
    if (at(pos) != u')')
        return -1;
    *destination = unescaped(raw, true);
    return pos + 1;
}

bool Parser::closeBracket() {
    if (m_brackets.empty())
        return false;
    // The opener is popped whether or not a link follows. On a refusal its "[" or "![" node simply
    // remains as text, and parse() adds the "]" as plain text.
    const Bracket opener = m_brackets.back();
    m_brackets.pop_back();
    // A link deactivates the brackets before it; an image's brackets stay open.
    const bool active = opener.image || m_brackets.size() >= m_activeBrackets;
    // Keeps the mark within the shrunken stack. In "[a [b](u) c](v)" the inner link sets it to 1;
    // at the outer "]" the stack falls to 0, which is below 1, so the outer brackets stay text and
    // the mark returns to 0.
    m_activeBrackets = std::min(m_activeBrackets, m_brackets.size());
    if (!active)
        return false;
    QString destination;
    const qsizetype end = linkTail(m_pos + 1, &destination);
    if (end < 0)
        return false;
    // The pending text must be in the tree first, as it is part of the description. Emphasis
    // inside the brackets is then settled on its own, so it can't pair with marks outside the
    // link.
    flushText();
    processEmphasis(opener.delimiterBottom);
    // The link takes the opener's place and everything after it.
    const int index = int(m_nodes.size());
    m_nodes.push_back({.type = NodeType::Link, .destination = destination});
    // Both references are taken after the push_back and stay valid because no node is added below.
    Node &link = m_nodes.back();
    const Node &bracket = m_nodes[size_t(opener.node)];
    link.first = bracket.next;
    // Nothing has been appended since the "]", so the rest of the top-level chain is the
    // description. For "[](u)" there is none, and the childless link produces no run.
    link.last = bracket.next >= 0 ? m_nodes[0].last : -1;
    if (link.first >= 0)
        m_nodes[size_t(link.first)].prev = -1;
    link.prev = bracket.prev;
    if (link.prev >= 0)
        m_nodes[size_t(link.prev)].next = index;
    else
        m_nodes[0].first = index;
    m_nodes[0].last = index;
    // No links inside links; an image is shown as its description linked to its address.
    if (!opener.image)
        m_activeBrackets = m_brackets.size();
    m_pos = end;
    return true;
}

// Returns the position after the tag, or -1 when the text at pos is no complete tag, comment,
// instruction, declaration or CDATA section. Only the form is checked; tag names are not looked
// up.
qsizetype Parser::htmlTag(qsizetype pos) {
    const qsizetype n = m_text.size();
    qsizetype p = pos + 1;
    if (at(p) == u'/') { // closing tag
        ++p;
        if (!isAsciiLetter(at(p)))
            return -1;
        while (p < n && (isAsciiAlnum(m_text[p]) || m_text[p] == u'-'))
            ++p;
        while (p < n && isTagSpace(m_text[p]))
            ++p;
        return at(p) == u'>' ? p + 1 : -1;
    }
    if (at(p) == u'!') {
        if (m_text.mid(p, 3) == QStringLiteral("!--")) {
            const qsizetype start = p + 3;
            // "<!-->" and "<!--->" are refused as comments.
            if (at(start) == u'>' || m_text.mid(start, 2) == QStringLiteral("->"))
                return -1;
            const qsizetype dashes = m_commentEnd.find(start);
            // The first "--" must be the one that closes: "<!-- a -- b -->" is refused, because a
            // space and not ">" follows the inner dashes.
            return dashes >= 0 && at(dashes + 2) == u'>' ? dashes + 3 : -1;
        }
        if (m_text.mid(p, 8) == QStringLiteral("![CDATA[")) {
            const qsizetype end = m_cdataEnd.find(p + 8);
            return end >= 0 ? end + 3 : -1;
        }
        if (at(p + 1).unicode() >= u'A' && at(p + 1).unicode() <= u'Z') {
            const qsizetype end = m_angleEnd.find(p + 1);
            return end >= 0 ? end + 1 : -1;
        }
        return -1;
    }
    if (at(p) == u'?') {
        const qsizetype end = m_instructionEnd.find(p + 1);
        return end >= 0 ? end + 2 : -1;
    }
    if (!isAsciiLetter(at(p)))
        return -1;
    while (p < n && (isAsciiAlnum(m_text[p]) || m_text[p] == u'-'))
        ++p;
    // Each pass either ends the tag or reads one attribute with its optional value.
    for (;;) {
        const qsizetype spaceStart = p;
        while (p < n && isTagSpace(m_text[p]))
            ++p;
        const QChar c = at(p);
        if (c == u'>')
            return p + 1;
        if (c == u'/')
            return at(p + 1) == u'>' ? p + 2 : -1;
        // An attribute needs whitespace in front, so <a b="1"c> is refused at "c".
        if (p == spaceStart || !(isAsciiLetter(c) || c == u'_' || c == u':'))
            return -1;
        while (p < n && (isAsciiAlnum(m_text[p]) || m_text[p] == u'_' || m_text[p] == u'.' || m_text[p] == u':' ||
                         m_text[p] == u'-'))
            ++p;
        qsizetype q = p;
        while (q < n && isTagSpace(m_text[q]))
            ++q;
        // Continues from p, before the blanks, and not from q: in "<a b c>" the space after "b"
        // must still be there to separate "c".
        if (at(q) != u'=')
            continue;
        ++q;
        while (q < n && isTagSpace(m_text[q]))
            ++q;
        const QChar quote = at(q);
        if (quote == u'"' || quote == u'\'') {
            // A quoted value runs to the next matching quote and may contain ">", so <a
            // title="x>y"> is one tag.
            const qsizetype close = m_text.indexOf(quote, q + 1);
            if (close < 0)
                return -1;
            p = close + 1;
        } else {
            qsizetype v = q;
            while (v < n && !isTagSpace(m_text[v]) && m_text[v] != u'"' && m_text[v] != u'\'' && m_text[v] != u'=' &&
                   m_text[v] != u'<' && m_text[v] != u'>' && m_text[v] != u'`')
                ++v;
            if (v == q)
                return -1;
            p = v;
        }
    }
}

bool Parser::angle() {
    const qsizetype n = m_text.size();
    // URI autolink: scheme of 2 to 32 characters, ":", no spaces or angle brackets.
    qsizetype p = m_pos + 1;
    if (isAsciiLetter(at(p))) {
        qsizetype s = p + 1;
        // Lets the scan reach 33 characters, one more than allowed, so that an overlong scheme is
        // told apart from one of exactly 32 and refused below.
        while (s < n && s - p < 33 && (isAsciiAlnum(m_text[s]) || m_text[s] == u'+' || m_text[s] == u'.' || m_text[s] == u'-'))
            ++s;
        if (at(s) == u':' && s - p >= 2 && s - p <= 32) {
            qsizetype e = s + 1;
            while (e < n && m_text[e] != u'<' && m_text[e] != u'>' && m_text[e].unicode() > 0x20)
                ++e;
            if (at(e) == u'>') {
                // Backslashes are kept in an autolink, while character references are decoded;
                // address and shown text are the same string.
                const QString uri = unescaped(m_text.mid(p, e - p), false);
                flushText();
                const int link = append({.type = NodeType::Link, .destination = uri});
                const int index = int(m_nodes.size());
                // The text is pushed directly, not through append(), because it belongs under the
                // link and not in the top-level chain.
                m_nodes.push_back({.type = NodeType::Text, .text = uri});
                m_nodes[size_t(link)].first = m_nodes[size_t(link)].last = index;
                m_pos = e + 1;
                return true;
            }
        }
    }
    // E-mail autolink.
    {
        static const QString local = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
        qsizetype e = p;
        while (e < n && (isAsciiAlnum(m_text[e]) || local.contains(m_text[e])))
            ++e;
        if (e > p && at(e) == u'@') {
            qsizetype d = e + 1;
            bool ok = true;
            for (;;) {
                const qsizetype labelStart = d;
                while (d < n && (isAsciiAlnum(m_text[d]) || m_text[d] == u'-'))
                    ++d;
                const qsizetype length = d - labelStart;
                // The length is tested first, which keeps both character reads inside the text.
                // "a@b..c" fails here on the empty label between the dots.
                if (length == 0 || length > 63 || m_text[labelStart] == u'-' || m_text[d - 1] == u'-') {
                    ok = false;
                    break;
                }
                if (at(d) == u'.') {
                    ++d;
                    continue;
                }
                break;
            }
            if (ok && at(d) == u'>') {
                const QString address = m_text.mid(p, d - p);
                flushText();
                const int link = append({.type = NodeType::Link, .destination = QStringLiteral("mailto:") + address});
                const int index = int(m_nodes.size());
                m_nodes.push_back({.type = NodeType::Text, .text = address});
                m_nodes[size_t(link)].first = m_nodes[size_t(link)].last = index;
                m_pos = d + 1;
                return true;
            }
        }
    }
    // Raw HTML is shown as it was written, and nothing inside it is read as Markdown.
    const qsizetype end = htmlTag(m_pos);
    // Neither an autolink nor a tag: parse() then takes the "<" as plain text.
    if (end < 0)
        return false;
    appendText(m_text.mid(m_pos, end - m_pos));
    m_pos = end;
    return true;
}

bool Parser::entity() {
    QString decoded;
    const qsizetype end = readEntity(m_text, m_pos, &decoded);
    if (end < 0)
        return false;
    // Decoded characters go straight to the pending text and are never scanned, so "&#42;" shows a
    // star that can't start emphasis.
    appendText(decoded);
    m_pos = end;
    return true;
}

// Takes the entry out of the chain of live delimiters only; its text node stays, so unmatched
// marks remain visible.
void Parser::removeDelimiter(int index) {
    Delimiter &d = m_delimiters[size_t(index)];
    if (d.prev >= 0)
        m_delimiters[size_t(d.prev)].next = d.next;
    if (d.next >= 0)
        m_delimiters[size_t(d.next)].prev = d.prev;
    else
        m_lastDelimiter = d.prev;
    d.prev = d.next = -1;
}

// Matches two runs and returns the delimiter to try next as closer. For "***a***" the first call
// uses 2 of 3 on each side and wraps a Strong; the closer still has 1 left and is returned, and
// the second call wraps an Emphasis around the Strong.
int Parser::insertEmphasis(int openerIndex, int closerIndex) {
    Delimiter &opener = m_delimiters[size_t(openerIndex)];
    Delimiter &closer = m_delimiters[size_t(closerIndex)];
    const int use = (closer.count >= 2 && opener.count >= 2) ? 2 : 1;
    opener.count -= use;
    closer.count -= use;
    m_nodes[size_t(opener.node)].text.chop(use);
    m_nodes[size_t(closer.node)].text.chop(use);
    wrap(opener.node, closer.node, use == 1 ? NodeType::Emphasis : NodeType::Strong);
    // Delimiters between the two are plain text now.
    for (int d = opener.next; d >= 0 && d != closerIndex;) {
        // Read before the removal, which resets the links; the closer's successor below is saved
        // early for the same reason.
        const int next = m_delimiters[size_t(d)].next;
        removeDelimiter(d);
        d = next;
    }
    if (opener.count == 0) {
        unlink(opener.node);
        removeDelimiter(openerIndex);
    }
    if (closer.count == 0) {
        const int next = closer.next;
        unlink(closer.node);
        removeDelimiter(closerIndex);
        return next;
    }
    return closerIndex;
}

int Parser::insertStrike(int openerIndex, int closerIndex) {
    Delimiter &opener = m_delimiters[size_t(openerIndex)];
    Delimiter &closer = m_delimiters[size_t(closerIndex)];
    const int next = closer.next;
    // Tildes pair only in equal numbers. In "~~a~" nothing is wrapped and both runs stay visible,
    // yet they are still removed as delimiters and can't match later ones.
    if (opener.length == closer.length) {
        const int wrapper = wrap(opener.node, closer.node, NodeType::Strike);
        Q_UNUSED(wrapper);
        unlink(opener.node);
        unlink(closer.node);
    }
    // Walks back from the closer, so delimiters between the two are dropped along with it.
    for (int d = closerIndex; d >= 0 && d != openerIndex;) {
        const int prev = m_delimiters[size_t(d)].prev;
        removeDelimiter(d);
        d = prev;
    }
    removeDelimiter(openerIndex);
    return next;
}

// Pairs the live delimiters from serial number bottom on, going through closers from left to right
// and looking back for the nearest fitting opener. closeBracket() calls it for a link's
// description, parse() for whatever remains at the end.
void Parser::processEmphasis(qsizetype bottom) {
    // Lower bounds for the opener search, by delimiter character and closer length modulo 3.
    std::array<std::array<qsizetype, 3>, 3> openersBottom;
    for (auto &row : openersBottom)
        row.fill(bottom);
    auto slot = [](char16_t c) { return c == u'*' ? 0 : c == u'_' ? 1 : 2; };

    // The chain records only its last entry, so the first delimiter in range is found by walking
    // backwards.
    int closer = m_lastDelimiter;
    int first = -1;
    while (closer >= 0 && m_delimiters[size_t(closer)].position >= bottom) {
        first = closer;
        closer = m_delimiters[size_t(closer)].prev;
    }
    closer = first;
    while (closer >= 0) {
        const Delimiter &c = m_delimiters[size_t(closer)];
        if (!c.canClose) {
            closer = c.next;
            continue;
        }
        qsizetype &lowerBound = openersBottom[size_t(slot(c.ch))][size_t(c.length % 3)];
        int opener = c.prev;
        bool found = false;
        while (opener >= 0 && m_delimiters[size_t(opener)].position >= bottom &&
               m_delimiters[size_t(opener)].position >= lowerBound) {
            const Delimiter &o = m_delimiters[size_t(opener)];
            // When either run could both open and close, lengths that add up to a multiple of 3
            // don't match unless both are multiples. In "*a**b*" the middle run is refused with
            // each star, as 1 + 2 = 3, and the outer stars pair around "a**b".
            if (o.canOpen && o.ch == c.ch &&
                (!(c.canOpen || o.canClose) || c.length % 3 == 0 || (o.length + c.length) % 3 != 0)) {
                found = true;
                break;
            }
            opener = o.prev;
        }
        const int oldCloser = closer;
        if (found)
            closer = c.ch == u'~' ? insertStrike(opener, closer) : insertEmphasis(opener, closer);
        else
            closer = c.next;
        if (!found) {
            const Delimiter &old = m_delimiters[size_t(oldCloser)];
            // No opener was found further back, so later closers with the same character and
            // length modulo 3 search no farther than this run. This keeps long rows of unmatched
            // marks from being searched again and again.
            lowerBound = old.position;
            // A run that can also open stays in the chain, as a later closer may still pair with
            // it.
            if (!old.canOpen)
                removeDelimiter(oldCloser);
        }
    }
    // Whatever is left in range becomes plain text. After a link's description this also keeps its
    // marks from pairing with runs behind the link.
    while (m_lastDelimiter >= 0 && m_delimiters[size_t(m_lastDelimiter)].position >= bottom)
        removeDelimiter(m_lastDelimiter);
}

// Scans the text by its leading characters, settles the remaining emphasis and flattens the tree.
// A handler that returns false must leave m_pos where it was, as the character is then read as
// plain text.
QList<TextRun> Parser::parse(InlineMarkdown::Links links) {
    const qsizetype n = m_text.size();
    while (m_pos < n) {
        const QChar c = m_text[m_pos];
        bool handled = false;
        switch (c.unicode()) {
        case u'\\':
            handled = backslash();
            break;
        case u'`':
            handled = codeSpan();
            break;
        case u'*': case u'_': case u'~':
            delimiterRun(c);
            handled = true;
            break;
        case u'[': {
            flushText();
            const int node = append({.type = NodeType::Text, .text = QStringLiteral("[")});
            // The bracket stores the next serial number, so runs that come after it belong to its
            // description.
            m_brackets.push_back({.node = node, .delimiterBottom = m_delimiterPosition});
            ++m_pos;
            handled = true;
            break;
        }
        case u'!':
            if (at(m_pos + 1) == u'[') {
                flushText();
                const int node = append({.type = NodeType::Text, .text = QStringLiteral("![")});
                m_brackets.push_back({.node = node, .delimiterBottom = m_delimiterPosition, .image = true});
                m_pos += 2;
                handled = true;
            }
            break;
        case u']':
            handled = closeBracket();
            break;
        case u'<':
            handled = angle();
            break;
        case u'&':
            handled = entity();
            break;
        default:
            break;
        }
        if (handled)
            continue;
        // Plain text up to the next character that may start something.
        qsizetype end = m_pos + 1;
        // Starts one past the current character, so a refused mark is consumed too and the scan
        // always moves on.
        while (end < n) {
            const char16_t u = m_text[end].unicode();
            if (u == u'\\' || u == u'`' || u == u'*' || u == u'_' || u == u'~' || u == u'[' || u == u']' ||
                u == u'<' || u == u'&' || u == u'!')
                break;
            ++end;
        }
        appendText(m_text.mid(m_pos, end - m_pos));
        m_pos = end;
    }
    flushText();
    // Zero takes in every delimiter still live, including those after brackets that were never
    // completed.
    processEmphasis(0);

    // Flatten the tree into runs, depth first without recursion.
    QList<TextRun> runs;
    // A node still to be visited, with the formatting it inherits from its ancestors.
    struct Frame {
        int node;
        TextRun format;
    };
    std::vector<Frame> stack;
    // Pushed from last to first, so that the stack gives them back in reading order.
    for (int child = m_nodes[0].last; child >= 0; child = m_nodes[size_t(child)].prev)
        stack.push_back({child, TextRun()});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const Node &node = m_nodes[size_t(frame.node)];
        TextRun format = frame.format;
        switch (node.type) {
        case NodeType::Text:
        case NodeType::Code: {
            if (node.text.isEmpty())
                continue;
            format.code = format.code || node.type == NodeType::Code;
            format.text = node.text;
            // Neighbours of equal format join into one run: "a [b" is stored as three text nodes
            // but comes out as one.
            if (!runs.isEmpty() && runs.last().sameFormat(format))
                runs.last().text += format.text;
            else
                runs.append(format);
            continue;
        }
        case NodeType::Emphasis: format.italic = true; break;
        case NodeType::Strong: format.bold = true; break;
        case NodeType::Strike: format.strike = true; break;
        case NodeType::Link:
            // Under a restricted setting, a link that can't be opened loses its address, while its
            // description is still shown with its other formatting.
            if (links == InlineMarkdown::Links::Any || InlineMarkdown::isOpenable(node.destination))
                format.link = node.destination;
            break;
        case NodeType::Root: break;
        }
        // Each child gets its own copy of the format, so nothing spills over to siblings of this
        // node.
        for (int child = node.last; child >= 0; child = m_nodes[size_t(child)].prev)
            stack.push_back({child, format});
    }
    return runs;
}

} // namespace

QList<TextRun> InlineMarkdown::runs(const QString &text, Links links) {
    if (text.isEmpty())
        return {};
    Parser parser(text);
    return parser.parse(links);
}

// Marks and link addresses disappear while descriptions and code stay: "**a** [b](u)" gives "a b".
QString InlineMarkdown::plainText(const QString &text) {
    QString plain;
    for (const TextRun &run : runs(text))
        plain += run.text;
    return plain;
}

bool InlineMarkdown::isOpenable(const QString &destination) {
    const qsizetype colon = destination.indexOf(u':');
    if (colon <= 0)
        return false;
    const QString scheme = destination.left(colon).toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || scheme == QStringLiteral("mailto");
}

} // namespace doduvadiv
