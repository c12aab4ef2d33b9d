/*
 * Turns Markdown text into a flat list of blocks and groups those into segments for a caller that
 * may parse again as the text grows. Text is cut at line feeds and fed line by line to
 * BlockParser, which records each block with the offset where its first line starts. grouped()
 * then gathers neighbouring text blocks into one segment and gives each other block its own.
 * Inline markup stays in the block text, except that labels lose their "**". parseGrown() uses the
 * recorded offsets to read again from a late segment on, falling back to a full parse where the
 * join could differ.
 */
#include "markup/Markdown.h"

#include "base/Text.h"

#include <QHash>

namespace doduvadiv {

using Block = Markdown::Block;
using Segment = Markdown::Segment;

// C++20 wants designated initializers in declaration order, so these factories depend on the order
// of Block's fields.
Block Block::heading(int level, const QString &text) { return {.kind = Kind::Heading, .level = level, .text = text}; }
Block Block::label(const QString &text) { return {.kind = Kind::Label, .text = text}; }
Block Block::bullet(int level, const QString &text) { return {.kind = Kind::Bullet, .level = level, .text = text}; }
Block Block::task(int level, bool done, const QString &text) {
    return {.kind = Kind::Task, .level = level, .done = done, .text = text};
}
Block Block::numbered(const QString &number, const QString &text) {
    return {.kind = Kind::Numbered, .number = number, .text = text};
}
Block Block::table(const QList<QStringList> &rows) { return {.kind = Kind::Table, .rows = rows}; }
Block Block::paragraph(const QString &text) { return {.kind = Kind::Paragraph, .text = text}; }
Block Block::code(const QString &language, const QString &text) {
    return {.kind = Kind::Code, .language = language, .text = text};
}
Block Block::quote(const QString &text) { return {.kind = Kind::Quote, .text = text}; }
Block Block::rule() { return {.kind = Kind::Rule}; }

// Decides the grouping in grouped(): a kind listed here shares a segment with its text neighbours,
// while a kind that falls to the default stands alone and splits the text around it.
bool Block::isText() const {
    switch (kind) {
    case Kind::Heading: case Kind::Label: case Kind::Bullet: case Kind::Task: case Kind::Numbered: case Kind::Paragraph:
        return true;
    default:
        return false;
    }
}

namespace {

QString withoutOuterLineFeeds(QString text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == u'\n')
        ++start;
    while (end > start && text[end - 1] == u'\n')
        --end;
    return text.mid(start, end - start);
}

// Splits a table line into trimmed cells; an empty list for a separator row.
QStringList tableCells(const QString &trimmed) {
    // Whole runs of bars come off both ends, so "| a | b |" is split as " a | b " and gives the
    // cells "a" and "b".
    qsizetype start = 0, end = trimmed.size();
    while (start < end && trimmed[start] == u'|')
        ++start;
    while (end > start && trimmed[end - 1] == u'|')
        --end;
    QStringList cells;
    // Stays true while cells hold nothing but dashes, colons and spaces, as in "|:--|---|". Cells
    // that are all empty count as a separator too.
    bool separator = true;
    for (const QStringView cell : QStringView(trimmed).mid(start, end - start).split(u'|')) {
        const QString text = Text::trimmedHorizontal(cell);
        for (const QChar c : text) {
            if (c != u'-' && c != u':' && c != u' ') {
                separator = false;
                break;
            }
        }
        cells.append(text);
    }
    return separator ? QStringList() : cells;
}

// Collects lines into blocks. Between lines at most one of m_paragraph, m_rows and m_quote holds
// anything, and none does while a fence is open; this keeps blocks and starts in text order. Call
// line() for each line in turn, then finish() once, then takeStarts().
class BlockParser {
public:
    explicit BlockParser(bool softBreaks) : m_separator(softBreaks ? QStringLiteral("\n") : QStringLiteral(" ")) {}

    // `at`: where the line starts in the text.
    void line(QStringView raw, qsizetype at);
    QList<Block> finish();
    // Where each finished block's first line starts.
    QList<qsizetype> takeStarts() { return std::move(m_starts); }

private:
    // Both lists grow here together, so the start at an index belongs to the block at that index.
    void add(Block block, qsizetype start) {
        m_blocks.append(std::move(block));
        m_starts.append(start);
    }
    void endParagraph() {
        if (!m_paragraph.isEmpty()) {
            add(Block::paragraph(m_paragraph.join(m_separator)), m_paragraphStart);
            m_paragraph.clear();
        }
    }
    void endTable() {
        if (!m_rows.isEmpty()) {
            add(Block::table(m_rows), m_rowsStart);
            m_rows.clear();
        }
    }
    void endQuote() {
        if (!m_quote.isEmpty()) {
            add(Block::quote(m_quote.join(u'\n')), m_quoteStart);
            m_quote.clear();
        }
    }
    // Leaves the quote alone: line() flushes on each quote line while the quote itself goes on
    // collecting.
    void flush() {
        endParagraph();
        endTable();
    }
    bool listItem(const QString &trimmed, int level);
    bool numberedItem(const QString &trimmed);
    bool labelLine(const QString &trimmed);

    QString m_separator;
    QList<Block> m_blocks;
    QList<qsizetype> m_starts;
    // Start of the line being read, for the one-line blocks added by listItem(), numberedItem()
    // and labelLine().
    qsizetype m_at = 0;
    qsizetype m_paragraphStart = 0, m_rowsStart = 0, m_quoteStart = 0, m_codeStart = 0;
    QStringList m_paragraph;
    QStringList m_quote;
    QList<QStringList> m_rows;
    bool m_fenceOpen = false;
    QString m_fenceLanguage;
    QStringList m_code;
};

void BlockParser::line(QStringView raw, qsizetype at) {
    m_at = at;
    const QString trimmed = Text::trimmedHorizontal(raw);
    // Tested before everything else because a fence line both opens and closes. While a fence is
    // open, any line starting with three backticks closes it, whatever follows them.
    if (trimmed.startsWith(QStringLiteral("```"))) {
        if (m_fenceOpen) {
            add(Block::code(m_fenceLanguage, withoutOuterLineFeeds(m_code.join(u'\n'))), m_codeStart);
            m_fenceOpen = false;
            m_code.clear();
        } else {
            endParagraph();
            endTable();
            endQuote();
            m_fenceOpen = true;
            m_codeStart = at;
            m_fenceLanguage = Text::trimmedHorizontal(QStringView(trimmed).mid(3));
        }
        return;
    }
    if (m_fenceOpen) {
        // The raw line is kept, not the trimmed one, so code keeps its indentation, and nothing
        // inside a fence is read as other markup.
        m_code.append(raw.toString());
        return;
    }
    if (trimmed.startsWith(u'>')) {
        flush();
        // Skips all leading marks and spaces, so nested quotes flatten: ">> a" adds "a" to the
        // same quote.
        qsizetype i = 0;
        while (i < trimmed.size() && (trimmed[i] == u'>' || trimmed[i] == u' '))
            ++i;
        if (m_quote.isEmpty())
            m_quoteStart = at;
        m_quote.append(trimmed.mid(i));
        return;
    }
    // Any line without ">" ends the quote, even plain text directly below it.
    endQuote();
    if (trimmed.isEmpty()) {
        endParagraph();
        endTable();
        return;
    }
    if (trimmed.startsWith(u'|')) {
        endParagraph();
        const QStringList cells = tableCells(trimmed);
        // A separator row adds nothing but leaves the table open, so the rows above and below it
        // end up in one table.
        if (!cells.isEmpty()) {
            if (m_rows.isEmpty())
                m_rowsStart = at;
            m_rows.append(cells);
        }
        return;
    }
    endTable();
    // Exact match: a longer run such as "----" goes on to the tests below and ends up in a
    // paragraph.
    if (trimmed == QStringLiteral("---") || trimmed == QStringLiteral("***")) {
        flush();
        add(Block::rule(), at);
        return;
    }
    if (trimmed.startsWith(u'#')) {
        flush();
        qsizetype hashes = 0;
        while (hashes < trimmed.size() && trimmed[hashes] == u'#')
            ++hashes;
        // No space is needed after the hashes, and deeper headings are capped: "##### A" gives
        // level 3 with the text "A".
        add(Block::heading(int(std::min<qsizetype>(hashes, 3)), Text::trimmedHorizontal(QStringView(trimmed).mid(hashes))), at);
        return;
    }
    // Counted on the raw line, since trimming removed the indent. Two spaces make one level,
    // rounded down, so 5 spaces give level 2; tabs count for nothing.
    qsizetype indent = 0;
    while (indent < raw.size() && raw[indent] == u' ')
        ++indent;
    const int level = int(std::min<qsizetype>(indent / 2, std::numeric_limits<int>::max()));
    // The first reader that accepts the line wins, so "- Note:" is a bullet and not a label. Each
    // flushes only once it has accepted; a refused line must leave the open paragraph intact,
    // because it is appended to it below.
    if (listItem(trimmed, level) || numberedItem(trimmed) || labelLine(trimmed))
        return;
    if (m_paragraph.isEmpty())
        m_paragraphStart = at;
    m_paragraph.append(trimmed);
}

bool BlockParser::listItem(const QString &trimmed, int level) {
    static const QString markers[] = {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("+ "),
                                      QStringLiteral("\u2022 ")};
    for (const QString &marker : markers) {
        if (!trimmed.startsWith(marker))
            continue;
        flush();
        // Every marker is two characters long. A task needs a space after its box: "- [x] done"
        // leaves "[x] done", giving a done task with the text "done".
        const QString rest = trimmed.mid(2);
        const bool open = rest.startsWith(QStringLiteral("[ ] "));
        if (open || rest.left(4).toLower() == QStringLiteral("[x] "))
            add(Block::task(level, !open, rest.mid(4)), m_at);
        else
            add(Block::bullet(level, rest), m_at);
        return true;
    }
    return false;
}

// Only the first "." or ")" counts, and a space must follow it: "12) a" becomes number "12." with
// text "a", while "1.5 a" is refused. The indent is not recorded.
bool BlockParser::numberedItem(const QString &trimmed) {
    qsizetype delimiter = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == u'.' || trimmed[i] == u')') {
            delimiter = i;
            break;
        }
    }
    if (delimiter <= 0 || delimiter + 1 >= trimmed.size() || trimmed[delimiter + 1] != u' ')
        return false;
    for (qsizetype i = 0; i < delimiter; ++i) {
        // isNumber() accepts more than the digits 0 to 9, such as other scripts' digits.
        if (!trimmed[i].isNumber())
            return false;
    }
    flush();
    add(Block::numbered(trimmed.left(delimiter) + u'.', trimmed.mid(delimiter + 2)), m_at);
    return true;
}

// A short line ending in a colon becomes a label without that colon: "**Note:**" gives "Note". The
// limit of 60 includes the colon. Punctuation inside marks it as a sentence, so "At 10:30:" stays
// a paragraph.
bool BlockParser::labelLine(const QString &trimmed) {
    QString result = trimmed;
    result.remove(QStringLiteral("**"));
    if (!result.endsWith(u':') || Text::characterCount(result) > 60)
        return false;
    const QString text = result.chopped(1);
    for (const QChar c : text) {
        if (c == u'.' || c == u'!' || c == u'?' || c == u':')
            return false;
    }
    flush();
    add(Block::label(text), m_at);
    return true;
}

QList<Block> BlockParser::finish() {
    flush();
    endQuote();
    if (m_fenceOpen) {
        // Text that ends inside a fence still yields its code block, so code shows while the
        // closing line has yet to arrive. Outer line feeds are kept here, unlike for a closed
        // fence.
        add(Block::code(m_fenceLanguage, m_code.join(u'\n')), m_codeStart);
        m_fenceOpen = false;
        m_code.clear();
    }
    // Empties the parser's block list but leaves m_starts for takeStarts().
    return std::move(m_blocks);
}

} // namespace

namespace {

QList<Block> readBlocks(QStringView markdown, bool softBreaks, QList<qsizetype> *starts) {
    BlockParser parser(softBreaks);
    if (markdown.isEmpty())
        return {};
    qsizetype at = 0;
    for (const QStringView line : markdown.split(u'\n')) {
        parser.line(line, at);
        // The extra one is the line feed that split() dropped: "ab\nc" gives starts 0 and 3.
        at += line.size() + 1;
    }
    QList<Block> blocks = parser.finish();
    if (starts)
        *starts = parser.takeStarts();
    return blocks;
}

// Text blocks in a row make one segment; it starts where its first block does.
Markdown::Parsed grouped(const QList<Block> &blocks, const QList<qsizetype> &starts, qsizetype offset) {
    Markdown::Parsed out;
    QList<Block> pending;
    qsizetype pendingStart = 0;
    auto endText = [&] {
        if (!pending.isEmpty()) {
            out.segments.append(Segment::text(pending));
            out.starts.append(pendingStart);
            pending.clear();
        }
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // segments() passes no starts, so each falls back to the offset; it discards them anyway.
        const qsizetype start = offset + (i < starts.size() ? starts[i] : 0);
        if (blocks[i].isText()) {
            if (pending.isEmpty())
                pendingStart = start;
            pending.append(blocks[i]);
            continue;
        }
        endText();
        out.segments.append(Segment::other(blocks[i]));
        out.starts.append(start);
    }
    endText();
    return out;
}

} // namespace

QList<Block> Markdown::blocks(const QString &markdown, bool softBreaks) {
    return readBlocks(markdown, softBreaks, nullptr);
}

QList<Segment> Markdown::segments(const QList<Block> &blocks) { return grouped(blocks, {}, 0).segments; }

Markdown::Parsed Markdown::parse(QStringView markdown, bool softBreaks) {
    QList<qsizetype> starts;
    const QList<Block> blocks = readBlocks(markdown, softBreaks, &starts);
    return grouped(blocks, starts, 0);
}

// Expects grown to begin with the very text that parsed came from, and softBreaks to be unchanged;
// neither is checked.
Markdown::Parsed Markdown::parseGrown(const Parsed &parsed, QStringView grown, bool softBreaks) {
    // Every block before the last segment's first line was finished before
    // that line was read, so only the last segment can change or be followed.
    // Except a rule: grown into a paragraph line it carries on the paragraph
    // before it, so its text segment is read again too.
    qsizetype kept = parsed.segments.size() - 1;
    // The test of kept comes first because it guards both indexes: kept is -1 for an empty parse
    // and 0 for a single segment. Example: "a\n---" growing to "a\n---b" turns the rule into more
    // of paragraph "a".
    if (kept > 0 && parsed.segments[kept].kind == Segment::Kind::Other &&
        parsed.segments[kept].block().kind == Block::Kind::Rule && parsed.segments[kept - 1].kind == Segment::Kind::Text)
        --kept;
    if (kept <= 0)
        return parse(grown, softBreaks);
    // A segment starts at a line start with nothing left open, so a fresh parser can begin there.
    // For "# A\n```\nx" the code segment starts at 4, and growth is read from 4 on.
    const qsizetype from = parsed.starts[kept];
    QList<qsizetype> starts;
    const QList<Block> blocks = readBlocks(grown.mid(from), softBreaks, &starts);
    const Parsed tail = grouped(blocks, starts, from);
    // Text next to text would have been one segment: read it all.
    if (!tail.segments.isEmpty() && tail.segments.first().kind == Segment::Kind::Text &&
        parsed.segments[kept - 1].kind == Segment::Kind::Text)
        return parse(grown, softBreaks);
    // The tail's starts already include from, so they join the kept ones without adjustment.
    return {parsed.segments.first(kept) + tail.segments, parsed.starts.first(kept) + tail.starts};
}

// Equal blocks must hash alike for QHash to find them, so mix in only fields that equality also
// compares.
size_t qHash(const Block &block, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(block.kind));
    seed = combine(seed, block.level);
    seed = combine(seed, block.done);
    seed = combine(seed, block.number);
    seed = combine(seed, block.language);
    seed = combine(seed, block.text);
    for (const QStringList &row : block.rows)
        seed = combine(seed, row);
    return seed;
}

size_t qHash(const Segment &segment, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(segment.kind));
    // Each block's hash seeds the next, so the order of the blocks counts.
    for (const Block &block : segment.blocks)
        seed = qHash(block, seed);
    return seed;
}

} // namespace doduvadiv
