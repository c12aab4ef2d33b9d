#include "markup/Markdown.h"

#include "base/Text.h"

#include <QHash>

namespace doduvadiv {

using Block = Markdown::Block;
using Segment = Markdown::Segment;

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
    qsizetype start = 0, end = trimmed.size();
    while (start < end && trimmed[start] == u'|')
        ++start;
    while (end > start && trimmed[end - 1] == u'|')
        --end;
    QStringList cells;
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

class BlockParser {
public:
    explicit BlockParser(bool softBreaks) : m_separator(softBreaks ? QStringLiteral("\n") : QStringLiteral(" ")) {}

    void line(QStringView raw);
    QList<Block> finish();

private:
    void endParagraph() {
        if (!m_paragraph.isEmpty()) {
            m_blocks.append(Block::paragraph(m_paragraph.join(m_separator)));
            m_paragraph.clear();
        }
    }
    void endTable() {
        if (!m_rows.isEmpty()) {
            m_blocks.append(Block::table(m_rows));
            m_rows.clear();
        }
    }
    void endQuote() {
        if (!m_quote.isEmpty()) {
            m_blocks.append(Block::quote(m_quote.join(u'\n')));
            m_quote.clear();
        }
    }
    void flush() {
        endParagraph();
        endTable();
    }
    bool listItem(const QString &trimmed, int level);
    bool numberedItem(const QString &trimmed);
    bool labelLine(const QString &trimmed);

    QString m_separator;
    QList<Block> m_blocks;
    QStringList m_paragraph;
    QStringList m_quote;
    QList<QStringList> m_rows;
    bool m_fenceOpen = false;
    QString m_fenceLanguage;
    QStringList m_code;
};

void BlockParser::line(QStringView raw) {
    const QString trimmed = Text::trimmedHorizontal(raw);
    if (trimmed.startsWith(QStringLiteral("```"))) {
        if (m_fenceOpen) {
            m_blocks.append(Block::code(m_fenceLanguage, withoutOuterLineFeeds(m_code.join(u'\n'))));
            m_fenceOpen = false;
            m_code.clear();
        } else {
            endParagraph();
            endTable();
            endQuote();
            m_fenceOpen = true;
            m_fenceLanguage = Text::trimmedHorizontal(QStringView(trimmed).mid(3));
        }
        return;
    }
    if (m_fenceOpen) {
        m_code.append(raw.toString());
        return;
    }
    if (trimmed.startsWith(u'>')) {
        flush();
        qsizetype i = 0;
        while (i < trimmed.size() && (trimmed[i] == u'>' || trimmed[i] == u' '))
            ++i;
        m_quote.append(trimmed.mid(i));
        return;
    }
    endQuote();
    if (trimmed.isEmpty()) {
        endParagraph();
        endTable();
        return;
    }
    if (trimmed.startsWith(u'|')) {
        endParagraph();
        const QStringList cells = tableCells(trimmed);
        if (!cells.isEmpty())
            m_rows.append(cells);
        return;
    }
    endTable();
    if (trimmed == QStringLiteral("---") || trimmed == QStringLiteral("***")) {
        flush();
        m_blocks.append(Block::rule());
        return;
    }
    if (trimmed.startsWith(u'#')) {
        flush();
        qsizetype hashes = 0;
        while (hashes < trimmed.size() && trimmed[hashes] == u'#')
            ++hashes;
        m_blocks.append(Block::heading(int(std::min<qsizetype>(hashes, 3)), Text::trimmedHorizontal(QStringView(trimmed).mid(hashes))));
        return;
    }
    qsizetype indent = 0;
    while (indent < raw.size() && raw[indent] == u' ')
        ++indent;
    const int level = int(std::min<qsizetype>(indent / 2, std::numeric_limits<int>::max()));
    if (listItem(trimmed, level) || numberedItem(trimmed) || labelLine(trimmed))
        return;
    m_paragraph.append(trimmed);
}

bool BlockParser::listItem(const QString &trimmed, int level) {
    static const QString markers[] = {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("+ "),
                                      QStringLiteral("\u2022 ")};
    for (const QString &marker : markers) {
        if (!trimmed.startsWith(marker))
            continue;
        flush();
        const QString rest = trimmed.mid(2);
        const bool open = rest.startsWith(QStringLiteral("[ ] "));
        if (open || rest.left(4).toLower() == QStringLiteral("[x] "))
            m_blocks.append(Block::task(level, !open, rest.mid(4)));
        else
            m_blocks.append(Block::bullet(level, rest));
        return true;
    }
    return false;
}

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
        if (!trimmed[i].isNumber())
            return false;
    }
    flush();
    m_blocks.append(Block::numbered(trimmed.left(delimiter) + u'.', trimmed.mid(delimiter + 2)));
    return true;
}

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
    m_blocks.append(Block::label(text));
    return true;
}

QList<Block> BlockParser::finish() {
    flush();
    endQuote();
    if (m_fenceOpen) {
        m_blocks.append(Block::code(m_fenceLanguage, m_code.join(u'\n')));
        m_fenceOpen = false;
        m_code.clear();
    }
    return std::move(m_blocks);
}

} // namespace

QList<Block> Markdown::blocks(const QString &markdown, bool softBreaks) {
    BlockParser parser(softBreaks);
    if (markdown.isEmpty())
        return {};
    for (const QStringView line : QStringView(markdown).split(u'\n'))
        parser.line(line);
    return parser.finish();
}

QList<Segment> Markdown::segments(const QList<Block> &blocks) {
    QList<Segment> segments;
    QList<Block> pending;
    for (const Block &block : blocks) {
        if (block.isText()) {
            pending.append(block);
            continue;
        }
        if (!pending.isEmpty()) {
            segments.append(Segment::text(pending));
            pending.clear();
        }
        segments.append(Segment::other(block));
    }
    if (!pending.isEmpty())
        segments.append(Segment::text(pending));
    return segments;
}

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
    for (const Block &block : segment.blocks)
        seed = qHash(block, seed);
    return seed;
}

} // namespace doduvadiv
