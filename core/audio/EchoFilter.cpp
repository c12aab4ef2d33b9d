#include "audio/EchoFilter.h"
#include "audio/CodeUnits.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <type_traits>

namespace doduvadiv::EchoFilter {

namespace {

// The words of many lines, cut once: each line's text lower-cased into one
// shared buffer, and its words as hashed spans of that buffer. No string is
// made per word (the clean-up of every stored meeting spends most of its
// time here).
class LineWords {
public:
    struct Word {
        quint64 hash;
        quint32 start;
        quint32 size;
    };
    struct Span {
        quint32 first = 0;
        quint32 count = 0;
    };

    // The words of `text` in order, repeats included.
    Span add(QAnyStringView text) {
        const quint32 first = quint32(m_words.size());
        const bool ascii =
            scanCodeUnits(text, [this](const auto *units, qsizetype length) { return addASCII(units, length); });
        if (ascii)
            return Span{first, quint32(m_words.size()) - first};
        // Beyond ASCII (rare): as UTF-16, lower-cased through Qt.
        const QString decoded = text.toString();
        const qsizetype base = qsizetype(m_text.size());
        appendLowered(decoded);
        const QStringView lower(m_text.data() + base, qsizetype(m_text.size()) - base);
        qsizetype start = -1;
        // Surrogate pairs are walked as one character so letters beyond the BMP count.
        for (qsizetype i = 0; i < lower.size();) {
            char32_t cp = lower[i].unicode();
            qsizetype len = 1;
            if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
                len = 2;
            }
            if (isWordCharacter(cp)) {
                if (start < 0)
                    start = i;
            } else if (start >= 0) {
                push(base + start, i - start);
                start = -1;
            }
            i += len;
        }
        if (start >= 0)
            push(base + start, lower.size() - start);
        return Span{first, quint32(m_words.size()) - first};
    }

    // The words of `text`, each once (the first of repeats kept, in order).
    Span addDistinct(QAnyStringView text) {
        const Span s = add(text);
        if (s.count < 2)
            return s;
        size_t size = 16;
        while (size < size_t(s.count) * 2)
            size *= 2;
        const size_t mask = size - 1;
        m_seen.assign(size, -1);
        quint32 kept = s.first;
        for (quint32 i = s.first; i < s.first + s.count; ++i) {
            const Word w = m_words[i];
            size_t at = size_t(w.hash) & mask;
            bool repeat = false;
            for (; m_seen[at] >= 0; at = (at + 1) & mask)
                if (same(m_words[size_t(m_seen[at])], w)) {
                    repeat = true;
                    break;
                }
            if (repeat)
                continue;
            m_seen[at] = int(kept);
            m_words[kept++] = w;
        }
        m_words.resize(kept);
        return Span{s.first, kept - s.first};
    }

    std::span<const Word> words(Span s) const { return {m_words.data() + s.first, s.count}; }
    QStringView view(const Word &w) const { return QStringView(m_text.data() + w.start, qsizetype(w.size)); }
    bool same(const Word &a, const Word &b) const { return a.hash == b.hash && view(a) == view(b); }

    // Empty again; the buffers are kept for the next lines unless an
    // unusually long transcript grew them.
    void clear() {
        constexpr size_t kKeptUnits = size_t(1) << 20;
        m_text.clear();
        m_words.clear();
        if (m_text.capacity() > kKeptUnits) {
            m_text.release();
            m_words.release();
        }
    }

private:
    static bool isWordCharacter(char32_t cp) {
        if (cp < 0x80)
            return (cp >= u'a' && cp <= u'z') || (cp >= u'0' && cp <= u'9') || (cp >= u'A' && cp <= u'Z');
        return QChar::isLetter(cp) || QChar::isDigit(cp) || QChar::isNumber(cp);
    }

    // As QString::toLower of the whole text: ASCII by hand, the rest through Qt
    // (whose case mappings may change a text's length).
    void appendLowered(QStringView text) {
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            const QString lower = text.toString().toLower();
            m_text.append(lower.utf16(), lower.utf16() + lower.size());
            return;
        }
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            m_text.push_back(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
    }

    // FNV-1a over the lower-cased units; equal hashes are told apart by the text.
    static constexpr quint64 kBasis = 0xcbf29ce484222325ULL;
    static constexpr quint64 kPrime = 0x100000001b3ULL;

    void push(qsizetype start, qsizetype size) {
        quint64 h = kBasis;
        const char16_t *p = m_text.data() + start;
        for (qsizetype i = 0; i < size; ++i) {
            h ^= p[i];
            h *= kPrime;
        }
        m_words.push_back(Word{h, quint32(start), quint32(size)});
    }

    // Most lines are ASCII: lowered, cut and hashed in one pass, from UTF-16
    // or UTF-8 alike. False (and nothing added) at the first unit beyond ASCII.
    // Written through pointers into room made first (a line has at most one
    // word per two units): no capacity check per unit or word.
    template <typename Unit> bool addASCII(const Unit *in, qsizetype length) {
        const size_t base = m_text.size();
        const size_t words = m_words.size();
        m_text.grow(size_t(length));
        Word *const firstWord = m_words.grow(size_t(length) / 2 + 1);
        Word *next = firstWord;
        char16_t *out = m_text.data() + base;
        qsizetype start = -1;
        quint64 h = kBasis;
        for (qsizetype i = 0; i < length; ++i) {
            char16_t c = char16_t(in[i]);
            if (c >= 0x80) {
                m_text.resize(base);
                m_words.resize(words);
                return false;
            }
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            out[i] = c;
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
                if (start < 0) {
                    start = i;
                    h = kBasis;
                }
                h = (h ^ c) * kPrime;
            } else if (start >= 0) {
                *next++ = Word{h, quint32(base + size_t(start)), quint32(i - start)};
                start = -1;
            }
        }
        if (start >= 0)
            *next++ = Word{h, quint32(base + size_t(start)), quint32(length - start)};
        m_words.resize(words + size_t(next - firstWord));
        return true;
    }

    // A vector of plain values whose room, once made, is reused without being
    // filled again: std::vector::resize zeroes what it adds, for every line.
    template <typename T> class Buffer {
    public:
        size_t size() const { return m_size; }
        size_t capacity() const { return m_data.size(); }
        T *data() { return m_data.data(); }
        const T *data() const { return m_data.data(); }
        T &operator[](size_t i) { return m_data[i]; }
        const T &operator[](size_t i) const { return m_data[i]; }
        // `count` more elements, their values unset; where they start.
        T *grow(size_t count) {
            if (m_size + count > m_data.size())
                m_data.resize(std::max(m_size + count, m_data.size() * 2));
            T *at = m_data.data() + m_size;
            m_size += count;
            return at;
        }
        void push_back(const T &value) { *grow(1) = value; }
        template <typename It> void append(It from, It to) {
            T *at = grow(size_t(to - from));
            std::copy(from, to, at);
        }
        void resize(size_t size) {
            if (size > m_size)
                grow(size - m_size);
            m_size = size;
        }
        void clear() { m_size = 0; }
        void release() { m_data = {}; m_size = 0; }

    private:
        std::vector<T> m_data;
        size_t m_size = 0;
    };

    Buffer<char16_t> m_text; // a transcript's lines end to end
    Buffer<Word> m_words;
    std::vector<int> m_seen; // addDistinct's table
};

// The call lines of a transcript (not "You"), ordered by time, each cut into
// words the first time a mic line near it asks.
class CallLines {
public:
    // `words` is empty; it is filled with the call lines' words.
    CallLines(std::span<const LineView> lines, double from, double to, LineWords &words)
        : m_lines(lines), m_words(words) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].you && lines[i].time >= from && lines[i].time <= to)
                m_order.push_back(i);
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](size_t a, size_t b) { return lines[a].time < lines[b].time; });
        m_times.reserve(m_order.size());
        for (size_t i : m_order)
            m_times.push_back(lines[i].time);
        m_spans.resize(m_order.size());
        m_cut.resize(m_order.size(), 0);
    }

    // The rule of isEcho for a mic line whose distinct words are `w` (a span of `mine`).
    bool echoes(const LineWords &mine, LineWords::Span w, double time) {
        if (w.count == 0)
            return true;
        if (!std::isfinite(time))
            return false; // nothing is near it
        // The lines within a second more than the window; the exact test below.
        const size_t from = size_t(std::lower_bound(m_times.begin(), m_times.end(), time - window - 1) - m_times.begin());
        const size_t to = size_t(std::upper_bound(m_times.begin(), m_times.end(), time + window + 1) - m_times.begin());
        const std::span<const LineWords::Word> said = mine.words(w);
        // Which of the said words a line holds, through a small open-addressed
        // table of them: each word of a call line is one probe.
        size_t tableSize = 32;
        while (tableSize < said.size() * 2)
            tableSize *= 2;
        const size_t mask = tableSize - 1;
        m_table.assign(tableSize, -1);
        for (size_t i = 0; i < said.size(); ++i) {
            size_t at = size_t(said[i].hash) & mask;
            while (m_table[at] >= 0)
                at = (at + 1) & mask;
            m_table[at] = int(i);
        }
        std::vector<char> &found = m_found;
        const auto mark = [&](size_t k) {
            for (const LineWords::Word &word : m_words.words(spanOf(k))) {
                for (size_t at = size_t(word.hash) & mask; m_table[at] >= 0; at = (at + 1) & mask) {
                    const LineWords::Word &s = said[size_t(m_table[at])];
                    if (s.hash == word.hash && mine.view(s) == m_words.view(word)) {
                        found[size_t(m_table[at])] = 1;
                        break;
                    }
                }
            }
        };
        if (said.size() < 3) {
            for (size_t k = from; k < to; ++k) {
                if (!(std::abs(m_times[k] - time) <= 10.0))
                    continue;
                found.assign(said.size(), 0);
                mark(k);
                if (std::all_of(found.begin(), found.end(), [](char f) { return f != 0; }))
                    return true;
            }
            return false;
        }
        found.assign(said.size(), 0);
        for (size_t k = from; k < to; ++k)
            if (std::abs(m_times[k] - time) <= window)
                mark(k);
        const auto heard = std::count(found.begin(), found.end(), char(1));
        return double(heard) / double(said.size()) >= 0.6;
    }

private:
    LineWords::Span spanOf(size_t k) {
        if (!m_cut[k]) {
            m_spans[k] = m_words.add(m_lines[m_order[k]].text);
            m_cut[k] = 1;
        }
        return m_spans[k];
    }

    std::span<const LineView> m_lines;
    std::vector<size_t> m_order;
    std::vector<double> m_times;
    std::vector<LineWords::Span> m_spans;
    std::vector<char> m_cut;
    std::vector<char> m_found;
    std::vector<int> m_table;
    LineWords &m_words;
};

} // namespace

QSet<QString> words(const QString &text) {
    LineWords cut;
    QSet<QString> out;
    for (const LineWords::Word &w : cut.words(cut.add(text)))
        out.insert(cut.view(w).toString());
    return out;
}

namespace {
// Per thread, so cutting a transcript's words allocates nothing once the
// thread has cut one: fresh buffers this large are mapped and faulted in anew
// every time, which costs more than the cutting.
struct Scratch {
    LineWords call, mine;
};
Scratch &scratch() {
    thread_local Scratch s;
    s.call.clear();
    s.mine.clear();
    return s;
}
} // namespace

qsizetype wordCount(QAnyStringView text) {
    LineWords &mine = scratch().mine;
    return qsizetype(mine.addDistinct(text).count);
}

std::vector<LineView> viewsOf(const std::vector<MeetingRecord::Line> &lines) {
    std::vector<LineView> views;
    views.reserve(lines.size());
    for (const MeetingRecord::Line &line : lines)
        views.push_back(LineView{line.time, line.text, line.isYou()});
    return views;
}

bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call) {
    Scratch &s = scratch();
    const LineWords::Span w = s.mine.addDistinct(text);
    if (w.count == 0)
        return true;
    // A second to spare: echoes decides exactly.
    const std::vector<LineView> views = viewsOf(call);
    return CallLines(views, time - window - 1, time + window + 1, s.call).echoes(s.mine, w, time);
}

std::vector<MeetingRecord::Line> withoutEchoes(const std::vector<MeetingRecord::Line> &lines) {
    const std::vector<quint32> kept = keptLines(viewsOf(lines));
    if (kept.size() == lines.size())
        return lines;
    std::vector<MeetingRecord::Line> out;
    out.reserve(kept.size());
    for (const quint32 i : kept)
        out.push_back(lines[i]);
    return out;
}

std::vector<quint32> keptLines(std::span<const LineView> lines) {
    std::vector<quint32> all;
    std::vector<size_t> you;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].you)
            you.push_back(i);
    if (you.empty()) {
        all.resize(lines.size());
        std::iota(all.begin(), all.end(), quint32(0));
        return all;
    }
    // Each line is cut into words once.
    Scratch &s = scratch();
    CallLines call(lines, -qInf(), qInf(), s.call);
    LineWords &mine = s.mine;
    std::vector<char> echoed(lines.size(), 0);
    std::vector<quint32> counts(lines.size(), 0);
    size_t echoes = 0;
    for (size_t i : you) {
        const LineWords::Span w = mine.addDistinct(lines[i].text);
        counts[i] = w.count;
        if (call.echoes(mine, w, lines[i].time)) {
            echoed[i] = 1;
            ++echoes;
        }
    }
    const bool mostlyEcho = you.size() >= 8 && double(echoes) / double(you.size()) >= 0.7;
    std::vector<quint32> kept;
    kept.reserve(lines.size() - echoes);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].you && (echoed[i] || (mostlyEcho && counts[i] < 6)))
            continue;
        kept.push_back(quint32(i));
    }
    return kept;
}

MeetingRecord removingEchoes(const MeetingRecord &record) {
    MeetingRecord copy = record;
    copy.transcript = withoutEchoes(record.transcript);
    return copy;
}

} // namespace doduvadiv::EchoFilter
