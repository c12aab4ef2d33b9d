#include "audio/EchoFilter.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

namespace doduvadiv::EchoFilter {

namespace {

// The words of many lines, cut once: each line's text lower-cased into one
// shared buffer, and its words as hashed spans of that buffer, sorted by
// hash and each kept once. No string is made per word (the clean-up of
// every stored meeting spends most of its time here).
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

    // The line's words; its index is the order of the calls.
    Span add(QStringView text) {
        const qsizetype base = m_text.size();
        appendLowered(text);
        const QStringView lower = QStringView(m_text).mid(base);
        const quint32 first = quint32(m_words.size());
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
        const auto begin = m_words.begin() + first;
        std::sort(begin, m_words.end(), [this](const Word &a, const Word &b) {
            return a.hash != b.hash ? a.hash < b.hash : view(a) < view(b);
        });
        m_words.erase(std::unique(begin, m_words.end(),
                                  [this](const Word &a, const Word &b) { return a.hash == b.hash && view(a) == view(b); }),
                      m_words.end());
        return Span{first, quint32(m_words.size()) - first};
    }

    std::span<const Word> words(Span s) const { return {m_words.data() + s.first, s.count}; }
    QStringView view(const Word &w) const { return QStringView(m_text).mid(w.start, w.size); }

    // Whether `word`, a word of `other`, is among the words of `s`.
    bool contains(Span s, const LineWords &other, const Word &word) const {
        const std::span<const Word> in = words(s);
        auto it = std::lower_bound(in.begin(), in.end(), word.hash,
                                   [](const Word &w, quint64 hash) { return w.hash < hash; });
        for (; it != in.end() && it->hash == word.hash; ++it)
            if (view(*it) == other.view(word))
                return true;
        return false;
    }

    static qsizetype count(QStringView text) {
        thread_local LineWords scratch;
        scratch.clear();
        return qsizetype(scratch.add(text).count);
    }

    void clear() {
        m_text.resize(0);
        m_words.clear();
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
            m_text.append(text.toString().toLower());
            return;
        }
        const qsizetype base = m_text.size();
        m_text.resize(base + text.size());
        QChar *out = m_text.data() + base;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
    }

    void push(qsizetype start, qsizetype size) {
        // FNV-1a over the units; equal hashes are told apart by the text.
        quint64 h = 0xcbf29ce484222325ULL;
        const QChar *p = m_text.constData() + start;
        for (qsizetype i = 0; i < size; ++i) {
            h ^= p[i].unicode();
            h *= 0x100000001b3ULL;
        }
        m_words.push_back(Word{h, quint32(start), quint32(size)});
    }

    QString m_text;
    std::vector<Word> m_words;
};

// The call lines of a transcript (not "You"), ordered by time, with their words.
struct CallLines {
    LineWords words;
    std::vector<double> times;
    std::vector<LineWords::Span> spans;

    CallLines(const std::vector<MeetingRecord::Line> &lines, double from, double to) {
        std::vector<size_t> order;
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].isYou() && lines[i].time >= from && lines[i].time <= to)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a].time < lines[b].time; });
        times.reserve(order.size());
        spans.reserve(order.size());
        for (size_t i : order) {
            times.push_back(lines[i].time);
            spans.push_back(words.add(lines[i].text));
        }
    }

    // The rule of isEcho for a mic line whose words are `w` (a span of `mine`).
    bool echoes(const LineWords &mine, LineWords::Span w, double time) const {
        if (w.count == 0)
            return true;
        if (!std::isfinite(time))
            return false; // nothing is near it
        // The lines within a second more than the window; the exact test below.
        const auto from = std::lower_bound(times.begin(), times.end(), time - window - 1) - times.begin();
        const auto to = std::upper_bound(times.begin(), times.end(), time + window + 1) - times.begin();
        std::vector<LineWords::Span> nearby;
        for (auto k = from; k < to; ++k)
            if (std::abs(times[size_t(k)] - time) <= window)
                nearby.push_back(spans[size_t(k)]);
        const std::span<const LineWords::Word> said = mine.words(w);
        if (said.size() < 3) {
            for (auto k = from; k < to; ++k) {
                if (!(std::abs(times[size_t(k)] - time) <= 10.0))
                    continue;
                const LineWords::Span line = spans[size_t(k)];
                if (std::all_of(said.begin(), said.end(),
                                [&](const LineWords::Word &word) { return words.contains(line, mine, word); }))
                    return true;
            }
            return false;
        }
        int found = 0;
        for (const LineWords::Word &word : said)
            for (const LineWords::Span line : nearby)
                if (words.contains(line, mine, word)) {
                    ++found;
                    break;
                }
        return double(found) / double(said.size()) >= 0.6;
    }
};

} // namespace

QSet<QString> words(const QString &text) {
    LineWords cut;
    QSet<QString> out;
    for (const LineWords::Word &w : cut.words(cut.add(text)))
        out.insert(cut.view(w).toString());
    return out;
}

qsizetype wordCount(QStringView text) { return LineWords::count(text); }

bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call) {
    LineWords mine;
    const LineWords::Span w = mine.add(text);
    // A second to spare: echoes decides exactly.
    return w.count == 0 || CallLines(call, time - window - 1, time + window + 1).echoes(mine, w, time);
}

std::vector<MeetingRecord::Line> withoutEchoes(const std::vector<MeetingRecord::Line> &lines) {
    std::vector<size_t> you;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isYou())
            you.push_back(i);
    if (you.empty())
        return lines;
    // Each line is cut into words once.
    const CallLines call(lines, -qInf(), qInf());
    LineWords mine;
    std::vector<char> echoed(lines.size(), 0);
    std::vector<quint32> counts(lines.size(), 0);
    size_t echoes = 0;
    for (size_t i : you) {
        const LineWords::Span w = mine.add(lines[i].text);
        counts[i] = w.count;
        if (call.echoes(mine, w, lines[i].time)) {
            echoed[i] = 1;
            ++echoes;
        }
    }
    const bool mostlyEcho = you.size() >= 8 && double(echoes) / double(you.size()) >= 0.7;
    std::vector<MeetingRecord::Line> kept;
    kept.reserve(lines.size() - echoes);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        if (line.isYou() && (echoed[i] || (mostlyEcho && counts[i] < 6)))
            continue;
        kept.push_back(line);
    }
    return kept;
}

MeetingRecord removingEchoes(const MeetingRecord &record) {
    MeetingRecord copy = record;
    copy.transcript = withoutEchoes(record.transcript);
    return copy;
}

} // namespace doduvadiv::EchoFilter
