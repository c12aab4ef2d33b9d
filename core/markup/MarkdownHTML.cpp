/*
 * Turns Markdown text into a complete HTML page that carries its own styles. html() gives render()
 * the whole text, or one piece per slide, and render() walks the typed blocks from
 * Markdown::blocks and writes their tags. Block texts and table cells pass through inlineHTML(),
 * which escapes first and then runs the marker passes over the escaped text, while code blocks are
 * only escaped. The passes rely on look-up tables filled from the end of the text, so the scan
 * forward finds each closing marker without searching for it. No state is kept between calls.
 */
#include "markup/MarkdownHTML.h"

#include "base/Text.h"
#include "markup/Markdown.h"

#include <vector>

namespace doduvadiv {

namespace {

// For every position, the first position at or after it where `marker` starts (or the size).
std::vector<qsizetype> nextOccurrences(const QString &text, QStringView marker) {
    // Filled from the back: each entry takes over its right neighbour unless the marker starts at
    // that very position. The two spare entries hold n, so callers may look past the last
    // character. For "a*b" and the marker "*" the table is 1, 1, 3, 3, 3.
    const qsizetype n = text.size();
    std::vector<qsizetype> next(size_t(n) + 2, n);
    for (qsizetype i = n - 1; i >= 0; --i)
        next[size_t(i)] = QStringView(text).mid(i).startsWith(marker) ? i : next[size_t(i) + 1];
    return next;
}

// The regular expression `M(.+?)M` replaced by open + $1 + close, every match
// left to right; "." stops at a line feed. Linear, with the same results.
QString replacePairs(const QString &text, QStringView marker, QStringView open, QStringView close) {
    const qsizetype n = text.size(), m = marker.size();
    const std::vector<qsizetype> next = nextOccurrences(text, marker);
    const std::vector<qsizetype> lineFeed = nextOccurrences(text, QStringLiteral("\n"));
    QString out;
    out.reserve(n + 16);
    qsizetype i = 0;
    while (i < n) {
        // Requires room for the marker and at least one more character, which also keeps content +
        // 1 inside the table.
        if (next[size_t(i)] == i && i + m + 1 <= n) {
            const qsizetype content = i + m;
            // The closing marker is looked for one character after the content starts, because
            // ".+?" takes at least one. In "**a**" content is 2 and j is next[3] = 3, so "a" is
            // wrapped; "****" finds no closing pair and stays as it is.
            const qsizetype j = next[size_t(content + 1)];
            // No line feed may lie between the markers. Where none follows, the table holds n,
            // which is above any valid j.
            if (j < n && lineFeed[size_t(content)] >= j) {
                out += open;
                out += QStringView(text).mid(content, j - content);
                out += close;
                i = j + m;
                continue;
            }
        }
        // An opening marker without a partner is copied like any other character, and the scan
        // tries again one position on.
        out += text[i];
        ++i;
    }
    return out;
}

// The six ASCII white space characters only. QChar::isSpace would also end an address at a
// no-break space, which the expression above replaceLinks does not.
bool isRegexSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// `\[(.+?)\]\((https?://[^)\s]+)\)` replaced by an anchor, linear.
QString replaceLinks(const QString &text) {
    const qsizetype n = text.size();
    // First ")" or white space at or after each position.
    std::vector<qsizetype> stop(size_t(n) + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i)
        stop[size_t(i)] = (text[i] == u')' || isRegexSpace(text[i])) ? i : stop[size_t(i) + 1];
    // For each "](" position, where the address ends (its ")"), or -1.
    std::vector<qsizetype> tailEnd(size_t(n) + 1, -1);
    std::vector<qsizetype> nextTail(size_t(n) + 2, n);
    for (qsizetype j = n - 1; j >= 0; --j) {
        // Inherits the nearest valid tail to the right; overwritten below when a valid one starts
        // at j itself.
        nextTail[size_t(j)] = nextTail[size_t(j) + 1];
        if (text[j] != u']' || j + 1 >= n || text[j + 1] != u'(')
            continue;
        const QStringView rest = QStringView(text).mid(j + 2);
        qsizetype scheme = 0;
        if (rest.startsWith(QStringLiteral("https://")))
            scheme = 8;
        else if (rest.startsWith(QStringLiteral("http://")))
            scheme = 7;
        if (scheme == 0)
            continue;
        const qsizetype u = j + 2 + scheme;
        if (u < n && stop[size_t(u)] > u && stop[size_t(u)] < n && text[stop[size_t(u)]] == u')') {
            tailEnd[size_t(j)] = stop[size_t(u)];
            nextTail[size_t(j)] = j;
        }
    }
    const std::vector<qsizetype> lineFeed = nextOccurrences(text, QStringLiteral("\n"));
    QString out;
    out.reserve(n + 16);
    qsizetype i = 0;
    while (i < n) {
        if (text[i] == u'[' && i + 2 <= n) {
            // Starting at i + 2 leaves at least one character for the label. A "](" without a web
            // address is absent from nextTail, so a label may run across it to a later tail, just
            // as the lazy expression would.
            const qsizetype j = nextTail[size_t(i + 2)];
            if (j < n && lineFeed[size_t(i + 1)] >= j) {
                const qsizetype end = tailEnd[size_t(j)];
                out += QStringLiteral("<a href=\"");
                out += QStringView(text).mid(j + 2, end - j - 2);
                out += QStringLiteral("\">");
                out += QStringView(text).mid(i + 1, j - i - 1);
                out += QStringLiteral("</a>");
                i = end + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// Writes the blocks in order. Bullets, tasks and numbered items share one flat list, and listOpen
// remembers across blocks whether that list still has to be closed.
QString render(const QString &markdown) {
    using Kind = Markdown::Block::Kind;
    QString out;
    bool listOpen = false;
    for (const Markdown::Block &block : Markdown::blocks(markdown, false)) {
        const bool item = block.kind == Kind::Bullet || block.kind == Kind::Task || block.kind == Kind::Numbered;
        // Closing comes before the block's own output, otherwise a heading or paragraph after a
        // list would land inside it.
        if (!item && listOpen) {
            out += QStringLiteral("</ul>");
            listOpen = false;
        }
        if (item && !listOpen) {
            out += QStringLiteral("<ul>");
            listOpen = true;
        }
        switch (block.kind) {
        case Kind::Heading: {
            const QString level = QString::number(block.level);
            out += QStringLiteral("<h") + level + u'>' + MarkdownHTML::inlineHTML(block.text) + QStringLiteral("</h") + level + u'>';
            break;
        }
        case Kind::Label:
            out += QStringLiteral("<p><strong>") + MarkdownHTML::inlineHTML(block.text) + QStringLiteral("</strong></p>");
            break;
        case Kind::Bullet:
        case Kind::Numbered:
            out += QStringLiteral("<li>") + MarkdownHTML::inlineHTML(block.text) + QStringLiteral("</li>");
            break;
        case Kind::Task:
            out += QStringLiteral("<li>") + QString(block.done ? QStringLiteral("\u2611") : QStringLiteral("\u2610")) + u' ' + MarkdownHTML::inlineHTML(block.text) +
                   QStringLiteral("</li>");
            break;
        case Kind::Table:
            out += QStringLiteral("<table>");
            // Row 0 supplies the header cells. Rows are written at their own length, since they
            // may differ.
            for (qsizetype r = 0; r < block.rows.size(); ++r) {
                out += QStringLiteral("<tr>");
                for (const QString &cell : block.rows[r])
                    out += (r == 0 ? QStringLiteral("<th>") : QStringLiteral("<td>")) + MarkdownHTML::inlineHTML(cell) + (r == 0 ? QStringLiteral("</th>") : QStringLiteral("</td>"));
                out += QStringLiteral("</tr>");
            }
            out += QStringLiteral("</table>");
            break;
        case Kind::Paragraph:
            out += QStringLiteral("<p>") + MarkdownHTML::inlineHTML(block.text) + QStringLiteral("</p>");
            break;
        case Kind::Code:
            // Escaped but not passed through inlineHTML, so asterisks and brackets in code stay
            // literal.
            out += QStringLiteral("<pre>") + MarkdownHTML::escaped(block.text) + QStringLiteral("</pre>");
            break;
        case Kind::Quote:
            // Line feeds turn into breaks only after the inline pass: earlier, the tags would be
            // escaped, and markers could pair up across lines.
            out += QStringLiteral("<blockquote>") + MarkdownHTML::inlineHTML(block.text).replace(u'\n', QStringLiteral("<br>")) +
                   QStringLiteral("</blockquote>");
            break;
        case Kind::Rule:
            out += QStringLiteral("<hr>");
            break;
        }
    }
    // A list that ends the text has no following block to close it.
    if (listOpen)
        out += QStringLiteral("</ul>");
    return out;
}

} // namespace

// Works character by character, so the ampersands it writes are not escaped again, while one
// already in the text is: "&lt;" becomes "&amp;lt;". Quotes are included because link addresses
// end up inside a quoted attribute.
QString MarkdownHTML::escaped(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// The order matters. Escaping later would destroy the tags the passes add, and the double asterisk
// must go before the single one: on "**a**" the single pass alone would wrap "*a" and leave the
// last asterisk over.
QString MarkdownHTML::inlineHTML(const QString &text) {
    QString out = escaped(text);
    out = replacePairs(out, QStringLiteral("**"), QStringLiteral("<strong>"), QStringLiteral("</strong>"));
    out = replacePairs(out, QStringLiteral("*"), QStringLiteral("<em>"), QStringLiteral("</em>"));
    out = replacePairs(out, QStringLiteral("`"), QStringLiteral("<code>"), QStringLiteral("</code>"));
    return replaceLinks(out);
}

QString MarkdownHTML::html(const QString &title, const QString &markdown, bool presentation) {
    QString body;
    if (!presentation) {
        body = QStringLiteral("<article>") + render(markdown) + QStringLiteral("</article>");
    } else {
        QStringList slides;
        QStringList piece;
        // Ends the current slide. Pieces without lines are dropped, so a leading or repeated "---"
        // adds no slide: "A", "---", "---", "B" gives two. Each piece is rendered alone, so no
        // block reaches across slides.
        auto endPiece = [&] {
            if (!piece.isEmpty())
                slides.append(QStringLiteral("<section class=\"slide\">") + render(piece.join(u'\n')) + QStringLiteral("</section>"));
            piece.clear();
        };
        // Splitting an empty text would still give one empty line and with it an empty slide,
        // hence the separate case.
        const QList<QStringView> lines = markdown.isEmpty() ? QList<QStringView>() : QStringView(markdown).split(u'\n');
        for (const QStringView line : lines) {
            if (Text::trimmedHorizontal(line) == QStringLiteral("---"))
                endPiece();
            else
                piece.append(line.toString());
        }
        // The last slide has no separator after it and must be ended here.
        endPiece();
        body = slides.join(u'\n');
    }
    // The title is still raw text and is escaped here; body is finished markup and must not be.
    return QStringLiteral(
               "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
               "content=\"width=device-width, initial-scale=1\">\n<title>") +
           escaped(title) +
           QStringLiteral(
               "</title>\n"
               "<style>\n"
               "body{font:16px/1.6 -apple-system,BlinkMacSystemFont,\"Helvetica "
               "Neue\",sans-serif;color:#1d1d1f;margin:0;background:#f5f5f7}\n"
               "article{max-width:760px;margin:48px auto;background:#fff;padding:48px 56px;border-radius:14px}\n"
               "h1{font-size:30px;letter-spacing:-.02em;margin:0 0 18px} h2{font-size:21px;margin:28px 0 8px} "
               "h3{font-size:17px}\n"
               "table{border-collapse:collapse;width:100%;margin:12px 0} td,th{border-bottom:1px solid "
               "#e5e5ea;padding:8px;text-align:left}\n"
               ".slide{width:960px;height:540px;margin:32px "
               "auto;background:#fff;border-radius:14px;padding:56px 64px;box-sizing:border-box;\n"
               "       box-shadow:0 10px 30px rgba(0,0,0,.08);page-break-after:always;overflow:hidden}\n"
               ".slide h1{font-size:40px} .slide h2{font-size:32px;margin-top:0} .slide li{font-size:22px;margin:10px "
               "0}\n"
               "@media print{body{background:#fff}.slide{box-shadow:none;margin:0 auto}}\n"
               "</style></head><body>\n") +
           body + QStringLiteral("\n</body></html>");
}

} // namespace doduvadiv
