#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace doduvadiv {

// The light Markdown that models write, read line by line into typed blocks and
// grouped into display segments. Our own small grammar, not CommonMark: it never
// fails, and block texts keep their inline syntax for whoever renders them.
// Pure functions; any thread.
class Markdown {
public:
    struct Block {
        enum class Kind { Heading, Label, Bullet, Task, Numbered, Table, Paragraph, Code, Quote, Rule };

        Kind kind = Kind::Paragraph;
        int level = 0;            // heading 1–3; bullet and task list level
        bool done = false;        // task
        QString number {};           // numbered, always ending with "."
        QString language {};         // code
        QString text {};             // every kind but table and rule
        QList<QStringList> rows {};  // table; rows may differ in length

        static Block heading(int level, const QString &text);
        static Block label(const QString &text);
        static Block bullet(int level, const QString &text);
        static Block task(int level, bool done, const QString &text);
        static Block numbered(const QString &number, const QString &text);
        static Block table(const QList<QStringList> &rows);
        static Block paragraph(const QString &text);
        static Block code(const QString &language, const QString &text);
        static Block quote(const QString &text);
        static Block rule();

        // Heading, label, bullet, task, numbered and paragraph: drawn as one text run.
        bool isText() const;
        bool operator==(const Block &other) const = default;
    };

    struct Segment {
        enum class Kind { Text, Other };
        Kind kind = Kind::Text;
        QList<Block> blocks; // text: one or more text blocks; other: exactly one block

        static Segment text(const QList<Block> &blocks) { return {Kind::Text, blocks}; }
        static Segment other(const Block &block) { return {Kind::Other, {block}}; }
        const Block &block() const { return blocks.first(); }
        bool operator==(const Segment &other) const = default;
    };

    // Segments with the offset in the text where each one's first line starts.
    // Reading a text on from such an offset gives the segments from there on:
    // a text that only grew is read again from its last segment.
    struct Parsed {
        QList<Segment> segments;
        QList<qsizetype> starts;
    };

    // Paragraph lines are joined with a line feed when `softBreaks`, else with a space.
    static QList<Block> blocks(const QString &markdown, bool softBreaks);
    static QList<Segment> segments(const QList<Block> &blocks);
    static Parsed parse(QStringView markdown, bool softBreaks);
    // `parsed` of `grown` minus what was appended, read again from its last
    // segment on: equal to parse(grown).
    static Parsed parseGrown(const Parsed &parsed, QStringView grown, bool softBreaks);
};

size_t qHash(const Markdown::Block &block, size_t seed = 0);
size_t qHash(const Markdown::Segment &segment, size_t seed = 0);

} // namespace doduvadiv

// Blocks and segments hold only relocatable members: a growing list moves them as bytes.
Q_DECLARE_TYPEINFO(doduvadiv::Markdown::Block, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(doduvadiv::Markdown::Segment, Q_RELOCATABLE_TYPE);
