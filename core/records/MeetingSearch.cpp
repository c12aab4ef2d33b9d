#include "records/MeetingSearch.h"

#include "base/Keywords.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "records/MeetingRecord.h"

#include <QStringList>
#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace doduvadiv {

namespace {

constexpr qsizetype kFullTranscriptCharacters = 40000;
constexpr qsizetype kMatchingLinesCharacters = 5000;

bool isLetterOrNumber(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
    return QChar::isLetterOrNumber(char32_t(c));
}

char16_t lower(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return char16_t(QChar::toLower(char32_t(c)));
}

// Calls `word(start, end)` for each run of letters or digits of three units
// or more: the words of a text that isSimple.
template <typename Word> void forEachSimpleWord(const char16_t *p, const char16_t *end, Word &&word) {
    while (p < end) {
        while (p < end && !isLetterOrNumber(*p))
            ++p;
        const char16_t *start = p;
        while (p < end && isLetterOrNumber(*p))
            ++p;
        if (p - start >= 3)
            word(start, p);
    }
}

// Below U+0300 every code point is a user-perceived character of its own
// and lower-cases to one code unit (U+0130 aside): such texts are cut by
// code units; others by Keywords::words.
bool isSimple(QStringView text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300 && c.unicode() != 0x130; });
}

QString description(const MeetingRecord &m) {
    QStringList terms;
    for (const Hint &h : m.hints)
        terms.append(h.term);
    const QString recap = m.summary ? m.summary->summary : QString();
    const QString keyPoints = m.summary ? m.summary->keyPoints.join(QLatin1Char(' ')) : QString();
    return m.displayTitle() + QLatin1Char(' ') + recap + QLatin1Char(' ') + keyPoints + QLatin1Char(' ') +
           terms.join(QLatin1Char(' ')) + QLatin1Char(' ') + m.attendees.join(QLatin1Char(' '));
}

QString stamped(const MeetingRecord::Line &line) {
    const qint64 seconds = qint64(line.time);
    return QStringLiteral("[%1:%2] ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')) + line.text;
}

} // namespace

std::vector<MeetingRecord> MeetingSearch::relevant(const QString &question, std::span<const MeetingRecord> meetings,
                                                 int limit) {
    const size_t take = size_t(std::max(limit, 0));
    std::vector<size_t> order(meetings.size());
    std::iota(order.begin(), order.end(), size_t(0));

    auto collect = [&](size_t count) {
        std::vector<MeetingRecord> out;
        for (size_t i = 0; i < std::min(count, order.size()); ++i)
            out.push_back(meetings[order[i]]);
        return out;
    };

    const Question asked(question);
    if (asked.recent()) {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return meetings[a].startedAt > meetings[b].startedAt; });
        return collect(take);
    }
    if (!asked.scores())
        return collect(take);

    std::vector<qsizetype> score(meetings.size(), 0);
    // Meetings are scored independently, each into its own slot (also when
    // asked from a thread of the full pool).
    ThreadPools::forEach(ThreadPools::background(), meetings.size(), [&](size_t i) {
        Question::Scan inTranscript(asked);
        inTranscript.scanTranscript(meetings[i]);
        score[i] = asked.score(meetings[i], inTranscript);
    });
    order.erase(std::remove_if(order.begin(), order.end(), [&](size_t i) { return score[i] == 0; }), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (score[a] != score[b])
            return score[a] > score[b];
        return meetings[a].startedAt > meetings[b].startedAt;
    });
    return collect(take);
}

std::vector<MeetingRecord> MeetingSearch::relevant(const QString &question, const std::vector<MeetingRecord> &meetings,
                                                 int limit) {
    return relevant(question, std::span<const MeetingRecord>(meetings), limit);
}

bool MeetingSearch::MeetingWords::containsDescription(const QString &word) const {
    return std::binary_search(description.cbegin(), description.cend(), word);
}

bool MeetingSearch::MeetingWords::containsTranscript(const QString &word) const {
    return std::binary_search(transcript.cbegin(), transcript.cend(), word);
}

MeetingSearch::MeetingWords MeetingSearch::wordsOf(const MeetingRecord &m) {
    WordCollector words;
    // The description's parts are joined by spaces, which cut words anyway:
    // when each part is cut by code units, so is the whole, part by part.
    const QString title = m.displayTitle();
    std::vector<QStringView> parts{title};
    if (m.summary) {
        parts.push_back(m.summary->summary);
        parts.insert(parts.end(), m.summary->keyPoints.cbegin(), m.summary->keyPoints.cend());
    }
    for (const Hint &h : m.hints)
        parts.push_back(h.term);
    parts.insert(parts.end(), m.attendees.cbegin(), m.attendees.cend());
    if (std::all_of(parts.cbegin(), parts.cend(), isSimple)) {
        for (QStringView part : parts)
            words.add(part);
    } else {
        words.add(description(m));
    }
    MeetingWords out;
    out.description = words.take();
    // A compact transcript is read in place, as the file reader does.
    const bool compact = m.transcript.forEachParts([&words](const MeetingRecord::Transcript::Parts &p) {
        words.addLine(p.text, p.isYou(), p.guess ? std::optional<QStringView>(*p.guess) : std::nullopt);
    });
    if (!compact)
        for (const MeetingRecord::Line &line : m.transcript)
            words.addLine(line.text, line.isYou(), line.guess ? std::optional<QStringView>(*line.guess) : std::nullopt);
    out.transcript = words.take();
    return out;
}

// ---- WordCollector -----------------------------------------------------------------

namespace {
// Words are hashed by the low bytes of their lower-cased units, eight at a
// time, so the ASCII reader hashes a word straight from its bytes and every
// reader gives a word the same hash. Words that differ only above the low
// bytes share a hash and are told apart by comparing them.
class WordHash {
public:
    void add(quint64 chunk) {
        m_h = (m_h ^ chunk) * kMultiplier;
        m_h ^= m_h >> 32;
    }
    size_t finish(size_t size) const {
        const quint64 h = (m_h ^ size) * kMultiplier;
        return size_t(h ^ (h >> 29));
    }

private:
    static constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ULL;
    quint64 m_h = 0x243F6A8885A308D3ULL;
};

// The hash of lower-cased units; `head` gets the low bytes of the first eight.
size_t hashUnits(const char16_t *units, size_t size, quint64 &head) {
    WordHash h;
    for (size_t i = 0; i < size; i += 8) {
        quint64 chunk = 0;
        for (size_t k = 0; k < 8 && i + k < size; ++k)
            chunk |= quint64(units[i + k] & 0xFF) << (8 * k);
        if (i == 0)
            head = chunk;
        h.add(chunk);
    }
    return h.finish(size);
}

bool allASCII(const char16_t *units, size_t size) {
    char16_t any = 0;
    for (size_t i = 0; i < size; ++i)
        any |= units[i];
    return any < 0x80;
}

// For each byte: its lower-case form when it is an ASCII letter or digit, else 0.
constexpr std::array<unsigned char, 256> kASCIIWordUnits = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            table[size_t(c)] = static_cast<unsigned char>(c);
        else if (c >= 'A' && c <= 'Z')
            table[size_t(c)] = static_cast<unsigned char>(c + 32);
    }
    return table;
}();
unsigned char wordUnit(char c) { return kASCIIWordUnits[static_cast<unsigned char>(c)]; }

// Words are short: a plain loop beats a call to memcmp.
bool sameUnits(const char16_t *a, const char16_t *b, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// ASCII word bytes, lower-cased, against kept units.
bool sameASCII(const char *bytes, const char16_t *units, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (char16_t(wordUnit(bytes[i])) != units[i])
            return false;
    return true;
}
} // namespace

char16_t *MeetingSearch::WordCollector::room(size_t size) {
    if (m_used + size > m_text.size())
        m_text.resize(std::max(m_text.size() * 2, m_used + size + 1024));
    return m_text.data() + m_used;
}

namespace {
// The bits of 64 bytes of text that are ASCII letters or digits (bit i for
// byte i); `high` gathers the bytes' top bits, set when one is not ASCII.
quint64 wordBytes(const char *bytes, quint64 &high) {
#if defined(__SSE2__)
    const __m128i belowA = _mm_set1_epi8('a' - 1), aboveZ = _mm_set1_epi8('z' + 1);
    const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1), caseBit = _mm_set1_epi8(0x20);
    quint64 out = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
        // Signed compares: a byte at or above 0x80 is nothing here and is caught by `high`.
        const __m128i lower = _mm_or_si128(v, caseBit);
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, belowA), _mm_cmpgt_epi8(aboveZ, lower));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, below0), _mm_cmpgt_epi8(above9, v));
        out |= quint64(quint16(_mm_movemask_epi8(_mm_or_si128(letter, digit)))) << (16 * i);
        high |= quint64(quint16(_mm_movemask_epi8(v)));
    }
    return out;
#else
    quint64 out = 0;
    for (int i = 0; i < 64; ++i) {
        out |= quint64(wordUnit(bytes[i]) != 0) << i;
        high |= static_cast<unsigned char>(bytes[i]) & 0x80;
    }
    return out;
#endif
}

// Calls `word(start, end)` for each word of three bytes or more of an ASCII
// text; false, and no call, when the text is not ASCII: every byte is
// classified first. `units` is the caller's buffer, a bit a byte.
template <typename Word> bool forEachASCIIWord(std::string_view text, std::vector<quint64> &units, Word &&word) {
    const size_t size = text.size();
    const size_t blocks = (size + 63) / 64;
    if (units.size() < blocks)
        units.resize(blocks);
    quint64 high = 0;
    for (size_t b = 0; b + 1 < blocks; ++b)
        units[b] = wordBytes(text.data() + 64 * b, high);
    if (blocks > 0) {
        // The last block from a copy: reading past the text is not allowed, and zeros cut no word.
        alignas(16) char last[64] = {};
        std::memcpy(last, text.data() + 64 * (blocks - 1), size - 64 * (blocks - 1));
        units[blocks - 1] = wordBytes(last, high);
    }
    if (high != 0)
        return false;
    // Runs of set bits are the words; one may go on into the next block.
    bool inWord = false;
    size_t start = 0;
    for (size_t b = 0; b < blocks; ++b) {
        const quint64 bits = units[b];
        quint64 unseen = ~quint64(0);
        for (;;) {
            const quint64 next = (inWord ? ~bits : bits) & unseen;
            if (next == 0)
                break;
            const int at = std::countr_zero(next);
            if (inWord && 64 * b + size_t(at) - start >= 3)
                word(start, 64 * b + size_t(at));
            else if (!inWord)
                start = 64 * b + size_t(at);
            inWord = !inWord;
            unseen = (~quint64(0) << at) << 1;
        }
    }
    if (inWord && size - start >= 3)
        word(start, size);
    return true;
}
} // namespace

// A text that turns out not to be ASCII leaves the collector as it was. Most
// words of a transcript repeat: a word's units are written only when it is
// long enough and new.
bool MeetingSearch::WordCollector::addIfASCII(std::string_view text) {
    return forEachASCIIWord(text, m_units, [&](size_t start, size_t end) { addASCIIWord(text, start, end); });
}

void MeetingSearch::WordCollector::addASCIIWord(std::string_view text, size_t start, size_t end) {
    const size_t size = end - start; // at least 3: shorter ones are no words, and the callers skip them
    // Letters and digits lower-cased at once: digits have the case bit already.
    constexpr quint64 kCaseBits = 0x2020202020202020ULL;
    const char *word = text.data() + start;
    const size_t readable = text.size() - start;
    auto chunkAt = [&](size_t i) {
        quint64 chunk = 0;
        if (readable - i >= 8) // eight bytes at once where the text goes on; those past the word are masked off
            std::memcpy(&chunk, word + i, 8);
        else
            std::memcpy(&chunk, word + i, readable - i);
        const size_t units = std::min<size_t>(8, size - i);
        return (qFromLittleEndian(chunk) | kCaseBits) & (~quint64(0) >> (64 - 8 * units));
    };
    WordHash h;
    const quint64 head = chunkAt(0);
    h.add(head);
    for (size_t i = 8; i < size; i += 8)
        h.add(chunkAt(i));
    insertASCII(word, size, h.finish(size), head);
}

void MeetingSearch::WordCollector::addSimple(const char16_t *p, const char16_t *end) {
    forEachSimpleWord(p, end, [this](const char16_t *start, const char16_t *stop) {
        const size_t size = size_t(stop - start);
        char16_t *out = room(size);
        for (const char16_t *c = start; c < stop; ++c)
            *out++ = lower(*c);
        insert(size);
    });
}

void MeetingSearch::WordCollector::add(QStringView text) {
    if (!isSimple(text)) {
        for (const QString &word : Keywords::words(text.toString())) {
            const size_t size = size_t(word.size());
            std::copy_n(reinterpret_cast<const char16_t *>(word.utf16()), size, room(size));
            insert(size);
        }
        return;
    }
    const char16_t *p = text.utf16();
    addSimple(p, p + text.size());
}

void MeetingSearch::WordCollector::addUTF8(std::string_view text) {
    if (!addIfASCII(text))
        add(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MeetingSearch::WordCollector::addLine(std::string_view text, bool you, std::optional<std::string_view> guess) {
    if (you) {
        m_you = true;
    } else if (guess) {
        addUTF8(*guess);
        m_probably = true;
    }
    addUTF8(text);
}

void MeetingSearch::WordCollector::addLine(std::string_view text, bool you, std::optional<QStringView> guess) {
    if (you) {
        m_you = true;
    } else if (guess) {
        add(*guess);
        m_probably = true;
    }
    addUTF8(text);
}

void MeetingSearch::WordCollector::addLine(QStringView text, bool you, std::optional<QStringView> guess) {
    if (you) {
        m_you = true;
    } else if (guess) {
        add(*guess);
        m_probably = true;
    }
    add(text);
}

void MeetingSearch::WordCollector::insert(size_t size) {
    if ((m_words.size() + 1) * 4 > m_slots.size())
        grow();
    const char16_t *word = m_text.data() + m_used;
    quint64 head = 0;
    const size_t hash = hashUnits(word, size, head);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = m_slots[i];
        if (slot == 0) {
            m_slots[i] = quint32(m_words.size() + 1);
            m_words.push_back(Word{quint32(m_used), quint32(size), hash, head, allASCII(word, size)});
            m_used += size;
            return;
        }
        const Word &known = m_words[slot - 1];
        if (known.hash == hash && known.size == size && known.head == head &&
            sameUnits(word, m_text.data() + known.start, size))
            return;
    }
}

void MeetingSearch::WordCollector::insertASCII(const char *bytes, size_t size, size_t hash, quint64 head) {
    if ((m_words.size() + 1) * 4 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = m_slots[i];
        if (slot == 0) {
            char16_t *out = room(size);
            for (size_t k = 0; k < size; ++k)
                out[k] = char16_t(wordUnit(bytes[k]));
            m_slots[i] = quint32(m_words.size() + 1);
            m_words.push_back(Word{quint32(m_used), quint32(size), hash, head, true});
            m_used += size;
            return;
        }
        // The head holds the first eight units whole when both words are ASCII.
        const Word &known = m_words[slot - 1];
        if (known.hash == hash && known.size == size && known.head == head && known.ascii &&
            (size <= 8 || sameASCII(bytes + 8, m_text.data() + known.start + 8, size - 8)))
            return;
    }
}

void MeetingSearch::WordCollector::grow() {
    m_slots.assign(std::max<size_t>(256, m_slots.size() * 2), 0);
    const size_t mask = m_slots.size() - 1;
    for (size_t k = 0; k < m_words.size(); ++k) {
        size_t i = m_words[k].hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = quint32(k + 1);
    }
}

namespace {
// The words a thread has handed out, so meetings that share a word share one
// string: far fewer allocations and far less memory over many meetings.
// Cleared when it grows past kMaxInterned (words already handed out stay valid).
class InternedWords {
public:
    QString get(const char16_t *word, size_t size, size_t hash) {
        if ((m_words.size() + 1) * 2 > m_slots.size()) {
            if (m_words.size() >= kMaxInterned) {
                m_words.clear();
                m_hashes.clear();
            }
            rehash(std::max<size_t>(1024, m_words.size() * 4));
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots[i];
            if (slot == 0) {
                m_slots[i] = quint32(m_words.size() + 1);
                m_words.emplace_back(reinterpret_cast<const QChar *>(word), qsizetype(size));
                m_hashes.push_back(hash);
                return m_words.back();
            }
            const QString &known = m_words[slot - 1];
            if (m_hashes[slot - 1] == hash && size_t(known.size()) == size &&
                std::equal(word, word + size, reinterpret_cast<const char16_t *>(known.utf16())))
                return known;
        }
    }

private:
    static constexpr size_t kMaxInterned = size_t(1) << 16;
    void rehash(size_t slots) {
        m_slots.assign(slots, 0);
        const size_t mask = slots - 1;
        for (size_t k = 0; k < m_words.size(); ++k) {
            size_t i = m_hashes[k] & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = quint32(k + 1);
        }
    }
    std::vector<QString> m_words;
    std::vector<size_t> m_hashes;
    std::vector<quint32> m_slots;
};
} // namespace

QStringList MeetingSearch::WordCollector::take() {
    if (m_you)
        addASCIIWord("you", 0, 3);
    if (m_probably)
        addASCIIWord("probably", 0, 8);
    // Sorted as QString sorts, before any string is made.
    const char16_t *text = m_text.data();
    // QString's order is that of the UTF-16 units.
    std::sort(m_words.begin(), m_words.end(), [text](const Word &a, const Word &b) {
        return std::lexicographical_compare(text + a.start, text + a.start + a.size, text + b.start, text + b.start + b.size);
    });
    thread_local InternedWords interned;
    QStringList out;
    out.reserve(qsizetype(m_words.size()));
    for (const Word &w : m_words)
        out.append(interned.get(text + w.start, w.size, w.hash));
    // Buffers stay for the next meeting unless an unusually large one grew them.
    constexpr size_t kKeptSlots = size_t(1) << 16;
    m_used = 0;
    m_words.clear();
    if (m_slots.size() > kKeptSlots) {
        m_slots = {};
        m_text = {};
        m_words.shrink_to_fit();
    } else {
        std::fill(m_slots.begin(), m_slots.end(), 0);
    }
    m_you = m_probably = false;
    return out;
}

std::vector<size_t> MeetingSearch::relevantIndices(const QString &question, const std::vector<const MeetingRecord *> &meetings,
                                                 const std::vector<const MeetingWords *> &words, int limit) {
    const Question asked(question);
    return relevantIndices(asked, meetings, [&](size_t i) { return asked.score(*words[i]); }, limit);
}

std::vector<size_t> MeetingSearch::relevantIndices(const Question &question,
                                                   const std::vector<const MeetingRecord *> &meetings,
                                                   const std::function<qsizetype(size_t)> &scoreOf, int limit) {
    const size_t take = size_t(std::max(limit, 0));
    std::vector<size_t> order(meetings.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto newestFirst = [&](size_t a, size_t b) { return meetings[a]->startedAt > meetings[b]->startedAt; };
    if (question.recent())
        std::stable_sort(order.begin(), order.end(), newestFirst);
    if (!question.scores()) {
        order.resize(std::min(take, order.size()));
        return order;
    }
    std::vector<qsizetype> score(meetings.size(), 0);
    for (size_t i = 0; i < meetings.size(); ++i)
        score[i] = scoreOf(i);
    order.erase(std::remove_if(order.begin(), order.end(), [&](size_t i) { return score[i] == 0; }), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (score[a] != score[b])
            return score[a] > score[b];
        return newestFirst(a, b);
    });
    order.resize(std::min(take, order.size()));
    return order;
}

// ---- Question -----------------------------------------------------------------------

MeetingSearch::Question::Question(const QString &text) {
    const QString lower = text.toLower();
    static const char *const recency[] = {"last meeting", "latest", "recent", "today", "yesterday", "this week"};
    m_recent = std::any_of(std::begin(recency), std::end(recency),
                           [&](const char *phrase) { return lower.contains(QLatin1String(phrase)); });
    m_words = Keywords::words(text).values();
    std::sort(m_words.begin(), m_words.end());
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        const QString &w = m_words.at(i);
        const bool ascii = std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c.unicode() < 0x80; });
        m_ascii.push_back(ascii ? w.toLatin1() : QByteArray());
        if (ascii && w.size() < 64)
            m_asciiSizes |= quint64(1) << w.size();
        if (w == u"you")
            m_you = i;
        else if (w == u"probably")
            m_probably = i;
    }
}

qsizetype MeetingSearch::Question::score(const MeetingRecord &meeting, const Scan &transcript) const {
    Scan inDescription(*this);
    inDescription.scan(description(meeting));
    return 3 * inDescription.count() + transcript.count();
}

qsizetype MeetingSearch::Question::score(const MeetingWords &words) const {
    qsizetype score = 0;
    for (const QString &w : m_words) {
        score += words.containsDescription(w) ? 3 : 0;
        score += words.containsTranscript(w) ? 1 : 0;
    }
    return score;
}

MeetingSearch::Question::Scan::Scan(const Question &question)
    : m_question(&question), m_found(size_t(question.m_words.size()), false) {}

void MeetingSearch::Question::Scan::mark(qsizetype i) {
    if (i >= 0 && !m_found[size_t(i)]) {
        m_found[size_t(i)] = true;
        ++m_count;
    }
}

void MeetingSearch::Question::Scan::scan(QStringView text) {
    if (complete())
        return;
    const QStringList &words = m_question->m_words;
    if (!isSimple(text)) {
        const QSet<QString> found = Keywords::words(text.toString());
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (found.contains(words.at(i)))
                mark(i);
        }
        return;
    }
    forEachSimpleWord(text.utf16(), text.utf16() + text.size(), [&](const char16_t *start, const char16_t *end) {
        for (qsizetype i = 0; i < words.size() && !complete(); ++i) {
            const QString &w = words.at(i);
            if (m_found[size_t(i)] || w.size() != end - start)
                continue;
            const char16_t *wp = reinterpret_cast<const char16_t *>(w.utf16());
            if (std::equal(start, end, wp, [](char16_t a, char16_t b) { return lower(a) == b; }))
                mark(i);
        }
    });
}

// ASCII texts are cut 64 bytes at a time as the collector cuts them, and a
// word is compared only with the question's words of its size.
void MeetingSearch::Question::Scan::scanUTF8(std::string_view text) {
    if (complete())
        return;
    const Question &q = *m_question;
    thread_local std::vector<quint64> units;
    const bool ascii = forEachASCIIWord(text, units, [&](size_t start, size_t end) {
        const size_t size = end - start;
        if ((size < 64 && !(q.m_asciiSizes >> size & 1)) || complete())
            return;
        for (size_t i = 0; i < q.m_ascii.size(); ++i) {
            const QByteArray &w = q.m_ascii[i];
            if (m_found[i] || size_t(w.size()) != size)
                continue;
            if (std::equal(text.data() + start, text.data() + end, w.constData(),
                           [](char a, char b) { return char(wordUnit(a)) == b; }))
                mark(qsizetype(i));
        }
    });
    if (!ascii)
        scan(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void MeetingSearch::Question::Scan::scanLine(std::string_view text, bool you, std::optional<std::string_view> guess) {
    if (you) {
        mark(m_question->m_you);
    } else if (guess) {
        scanUTF8(*guess);
        mark(m_question->m_probably);
    }
    scanUTF8(text);
}

// The words of MeetingRecord::transcriptText without joining it: lines are
// separated by line feeds, so no word spans two of them.
void MeetingSearch::Question::Scan::scanTranscript(const MeetingRecord &m) {
    auto line = [this](bool you, const QString *guess, auto text) {
        if (complete())
            return;
        if (you) {
            mark(m_question->m_you);
        } else if (guess) {
            scan(*guess);
            mark(m_question->m_probably);
        }
        if constexpr (std::is_same_v<decltype(text), std::string_view>)
            scanUTF8(text);
        else
            scan(text);
    };
    const bool compact =
        m.transcript.forEachParts([&](const MeetingRecord::Transcript::Parts &p) { line(p.isYou(), p.guess, p.text); });
    if (!compact)
        for (const MeetingRecord::Line &l : m.transcript)
            line(l.isYou(), l.guess ? &*l.guess : nullptr, QStringView(l.text));
}

QString MeetingSearch::transcript(const MeetingRecord &meeting, const QString &question, bool full) {
    // Lines of their own: the record's compact transcript stays as it is.
    std::vector<MeetingRecord::Line> lines;
    lines.reserve(meeting.transcript.size());
    meeting.transcript.forEachLine([&lines](const MeetingRecord::Line &l) { lines.push_back(l); });
    if (full) {
        QStringList all;
        for (const auto &line : lines)
            all.append(stamped(line));
        return Text::prefix(all.join(QLatin1Char('\n')), kFullTranscriptCharacters);
    }
    const Question asked(question);
    std::vector<bool> selected(lines.size(), false);
    bool any = false;
    if (!asked.words().isEmpty()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            Question::Scan matcher(asked);
            matcher.scan(lines[i].text);
            if (matcher.count() == 0)
                continue;
            any = true;
            selected[i] = true;
            if (i > 0)
                selected[i - 1] = true;
            if (i + 1 < lines.size())
                selected[i + 1] = true;
        }
    }
    if (!any)
        return QStringLiteral("(no matching lines)");
    QStringList out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (selected[i])
            out.append(stamped(lines[i]));
    }
    return Text::prefix(out.join(QLatin1Char('\n')), kMatchingLinesCharacters);
}

} // namespace doduvadiv
