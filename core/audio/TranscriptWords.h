#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace doduvadiv {

// The words of a transcript's lines, cut once for the echo test and the
// hand-off test: each line's lower-cased runs of letters and digits, as ids
// of the transcript's distinct words. A word is compared in full when it is
// given its id, so equal ids are equal words and the tests compare numbers.
// Code points, not clusters, are judged (the echo thresholds were set on
// them), and every word counts: no length floor, no stop words. Any thread;
// an object is used by one thread at a time and keeps its buffers for the
// next transcript.
class TranscriptWords {
public:
    // A transcript line read in place, its text wherever it is kept (UTF-16,
    // or the UTF-8 of a stored transcript): stored transcripts are judged
    // without making Line objects or decoding their texts.
    struct Line {
        double time = 0;
        QAnyStringView text;
        bool you = false;
    };
    using Id = quint32;

    TranscriptWords() = default;
    explicit TranscriptWords(std::span<const Line> lines) { assign(lines); }
    // The words of `lines`, in place of what was held.
    void assign(std::span<const Line> lines);

    // The words of line `line` in order, repeats included.
    std::span<const Id> words(size_t line) const {
        const Entry &e = m_lines[line];
        return {m_ids.data() + e.first, e.count};
    }
    // Whether the line's text is ASCII throughout.
    bool ascii(size_t line) const { return m_lines[line].ascii; }
    // The number of distinct words; every id is below it.
    Id distinctCount() const { return Id(m_starts.size() - 1); }
    // A distinct word, lower-cased.
    QStringView text(Id id) const {
        return QStringView(m_texts.data() + m_starts[id], qsizetype(m_starts[id + 1] - m_starts[id]));
    }
    // The line's words, each once, in the order first said; valid until the
    // next call.
    std::span<const Id> distinct(size_t line);

private:
    struct Entry {
        quint32 first = 0;
        quint32 count = 0;
        bool ascii = true;
    };
    // A word as the table knows it: up to 16 ASCII units packed exactly (no
    // unit is zero), or else a hash of its units with `hashed` and its size
    // in `hi`, told apart by its text.
    struct Key {
        quint64 lo = 0, hi = 0;
        bool operator==(const Key &) const = default;
    };
    struct Slot {
        Key key;
        Id id = noId;
    };
    static constexpr Id noId = ~Id(0);
    static constexpr quint64 hashed = quint64(1) << 63;

    bool cutASCII(const uchar *units, qsizetype length);
    bool cutASCII(const char16_t *units, qsizetype length);
    // The table as a line's words are looked up in it.
    struct Found {
        const Slot *table;
        size_t mask;
        int shift;
    };
    template <typename Unit>
    Id addWord(const Unit *units, qsizetype start, qsizetype end, qsizetype length, Found &found);
    Id internNew(Key key, const uchar *word, qsizetype size, Found &found);
    template <typename Unit> void addWords(const Unit *units, qsizetype length, qsizetype blocks);
    void cutOther(QAnyStringView text);
    template <typename Unit> Id add(const Unit *word, qsizetype size);
    template <typename Unit> Id intern(const Key &key, const Unit *word, qsizetype size);
    template <typename Unit> Id insert(size_t at, const Key &key, const Unit *word, qsizetype size);
    template <typename Unit> bool sameText(Id id, const Unit *word, qsizetype size) const;
    static size_t home(const Key &key, int shift);
    void grow();

    std::vector<Id> m_ids; // every line's words end to end
    std::vector<Entry> m_lines;
    std::vector<quint64> m_masks; // a line's word units, one bit each
    std::vector<Slot> m_table; // open addressing, at most a quarter full
    int m_shift = 0; // 64 - log2 of the table's size
    std::vector<char16_t> m_texts; // the distinct words end to end
    std::vector<quint32> m_starts{0}; // where each distinct word starts in m_texts, then the end
    std::vector<Id> m_distinct;
    std::vector<quint32> m_seen; // per id: the stamp of the last `distinct` that met it
    quint32 m_stamp = 0;
    QString m_lowered; // a line beyond ASCII, lower-cased
};

} // namespace doduvadiv
