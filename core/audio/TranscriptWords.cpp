#include "audio/TranscriptWords.h"

#include <QChar>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

namespace doduvadiv {

namespace {

// ASCII letters and digits; every other unit below 0x80 ends a word.
constexpr std::array<quint8, 128> wordUnits = [] {
    std::array<quint8, 128> t{};
    for (unsigned c = 0; c < 128; ++c)
        t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return t;
}();

bool isWordCharacter(char32_t cp) {
    if (cp < 0x80)
        return wordUnits[cp];
    return QChar::isLetter(cp) || QChar::isDigit(cp) || QChar::isNumber(cp);
}

template <typename Unit> char16_t lowered(Unit u) {
    return u >= Unit('A') && u <= Unit('Z') ? char16_t(u + 32) : char16_t(u);
}

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = kOnes * 0x80;
constexpr quint64 kMix = 0x9E3779B97F4A7C15ULL;

// Of eight ASCII bytes, the high bit of each that is a letter or a digit
// (each sum stays within its byte); lower-cased, a letter is at 'a'-'z'.
constexpr quint64 wordBytes(quint64 x) {
    const quint64 digit = (x + kOnes * (0x80 - '0')) & ~(x + kOnes * (0x7f - '9'));
    const quint64 lower = x | (kOnes * 0x20);
    const quint64 letter = (lower + kOnes * (0x80 - 'a')) & ~(lower + kOnes * (0x7f - 'z'));
    return (digit | letter) & kHighs;
}
// Those high bits as eight bits, the first byte's lowest.
constexpr quint64 gathered(quint64 highs) { return ((highs >> 7) * 0x0102040810204080ULL) >> 56; }
static_assert(gathered(wordBytes(0x2061'7A5A'4130'392FULL)) == 0b0111'1110);

Q_ALWAYS_INLINE quint64 load8(const uchar *p) { return qFromLittleEndian<quint64>(p); }

// The eight bytes at `at` of a text of `length`, the first lowest, those past
// its end zero: a line's bytes may end its text block, so none past it is read.
Q_ALWAYS_INLINE quint64 bytesAt(const uchar *text, qsizetype at, qsizetype length) {
    if (at + 8 <= length)
        return load8(text + at);
    if (length >= 8)
        return load8(text + length - 8) >> (8 * (at + 8 - length));
    quint64 v = 0;
    for (qsizetype k = 0; at + k < length; ++k)
        v |= quint64(text[at + k]) << (8 * k);
    return v;
}

// The low `n` bytes (at most 8) of packed ASCII letters and digits, lower-cased:
// a digit already has the bit that makes a letter lower-case.
Q_ALWAYS_INLINE quint64 loweredBytes(quint64 v, qsizetype n) {
    const quint64 mask = n >= 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
    return (v | (kOnes * 0x20)) & mask;
}

// FNV-1a over the lower-cased units, for the words a key cannot hold.
template <typename Unit> quint64 unitHash(const Unit *word, qsizetype size) {
    quint64 h = 0xcbf29ce484222325ULL;
    for (qsizetype i = 0; i < size; ++i)
        h = (h ^ lowered(word[i])) * 0x100000001b3ULL;
    return h;
}

} // namespace

Q_ALWAYS_INLINE size_t TranscriptWords::home(const Key &key, int shift) {
    return size_t(((key.lo ^ std::rotl(key.hi, 23)) * kMix) >> shift);
}

template <typename Unit>
Q_ALWAYS_INLINE TranscriptWords::Id TranscriptWords::intern(const Key &key, const Unit *word, qsizetype size) {
    const size_t mask = m_table.size() - 1;
    for (size_t at = home(key, m_shift);; at = (at + 1) & mask) {
        const Slot &slot = m_table[at];
        // No word's key is all zero, as an empty slot's is.
        if (slot.key == key && (!(key.hi & hashed) || sameText(slot.id, word, size)))
            return slot.id;
        if (slot.id == noId)
            return insert(at, key, word, size);
    }
}

// Apart from the look-up of a word met before, which then keeps the key in
// registers.
Q_NEVER_INLINE TranscriptWords::Id TranscriptWords::internNew(Key key, const uchar *word, qsizetype size,
                                                              Found &found) {
    const Id id = intern(key, word, size);
    found = Found{m_table.data(), m_table.size() - 1, m_shift}; // it may have grown
    return id;
}

template <typename Unit> bool TranscriptWords::sameText(Id id, const Unit *word, qsizetype size) const {
    const QStringView known = text(id);
    return std::equal(known.begin(), known.end(), word, word + size,
                      [](QChar k, Unit u) { return k.unicode() == lowered(u); });
}

template <typename Unit>
TranscriptWords::Id TranscriptWords::insert(size_t at, const Key &key, const Unit *word, qsizetype size) {
    if (size_t(distinctCount() + 1) * 4 > m_table.size()) {
        grow();
        return intern(key, word, size);
    }
    const Id id = distinctCount();
    m_table[at] = Slot{key, id};
    for (qsizetype i = 0; i < size; ++i)
        m_texts.push_back(lowered(word[i]));
    m_starts.push_back(quint32(m_texts.size()));
    return id;
}

void TranscriptWords::grow() {
    std::vector<Slot> old(m_table.size() * 2);
    old.swap(m_table);
    --m_shift;
    const size_t mask = m_table.size() - 1;
    for (const Slot &s : old) {
        if (s.id == noId)
            continue;
        size_t at = home(s.key, m_shift);
        while (m_table[at].id != noId)
            at = (at + 1) & mask;
        m_table[at] = s;
    }
}

// A word of ASCII letters and digits (or, from a line beyond ASCII, any
// lower-cased word) as UTF-16 units.
template <> TranscriptWords::Id TranscriptWords::add(const char16_t *word, qsizetype size) {
    if (size > 16 || std::any_of(word, word + size, [](char16_t u) { return u >= 0x80; }))
        return intern(Key{unitHash(word, size), hashed | quint64(size)}, word, size);
    Key key;
    for (qsizetype i = 0; i < size; ++i)
        (i < 8 ? key.lo : key.hi) |= quint64(lowered(word[i])) << (8 * (i & 7));
    return intern(key, word, size);
}

// The words of an ASCII line, found in its masks of word units: a word
// starts at a word unit that follows none and ends at one that none follows,
// so a block's starts and ends pair up in order.
template <typename Unit>
Q_ALWAYS_INLINE TranscriptWords::Id TranscriptWords::addWord(const Unit *in, qsizetype start, qsizetype end,
                                                             qsizetype length, Found &found) {
    const qsizetype size = end - start;
    if constexpr (std::is_same_v<Unit, uchar>) {
        Key key{0, hashed | quint64(size)};
        if (size <= 16)
            key = Key{loweredBytes(bytesAt(in, start, length), size),
                      size > 8 ? loweredBytes(bytesAt(in, start + 8, length), size - 8) : 0};
        else
            key.lo = unitHash(in + start, size);
        // A word met before, found in the table as it is now; else interned.
        if (!(key.hi & hashed)) {
            for (size_t at = home(key, found.shift);; at = (at + 1) & found.mask) {
                if (found.table[at].key == key)
                    return found.table[at].id;
                if (found.table[at].id == noId)
                    break;
            }
        }
        return internNew(key, in + start, size, found);
    } else {
        return add(in + start, size);
    }
}

template <typename Unit> void TranscriptWords::addWords(const Unit *in, qsizetype length, qsizetype blocks) {
    // Written through a pointer into room for every word the line can hold
    // (a word and the unit that ends it take two units at least).
    const size_t first = m_ids.size();
    m_ids.resize(first + size_t(length + 1) / 2);
    Id *ids = m_ids.data() + first;
    // The table as locals: a store of an id could otherwise be this object's
    // fields for all the compiler knows, and each word would load them again.
    Found found{m_table.data(), m_table.size() - 1, m_shift};
    const quint64 *masks = m_masks.data();
    qsizetype open = -1; // a word begun in an earlier block
    for (qsizetype b = 0; b < blocks; ++b) {
        const quint64 m = masks[b];
        const quint64 before = b > 0 ? masks[b - 1] >> 63 : 0;
        const quint64 after = b + 1 < blocks ? masks[b + 1] << 63 : 0;
        quint64 starts = m & ~((m << 1) | before);
        quint64 ends = m & ~((m >> 1) | after); // each word's last unit
        const qsizetype base = b * 64;
        if (open >= 0) {
            if (!ends)
                continue; // it runs through the whole block
            *ids++ = addWord(in, open, base + std::countr_zero(ends) + 1, length, found);
            ends &= ends - 1;
            open = -1;
        }
        while (starts) {
            const qsizetype start = base + std::countr_zero(starts);
            starts &= starts - 1;
            if (!ends) {
                open = start;
                break;
            }
            *ids++ = addWord(in, start, base + std::countr_zero(ends) + 1, length, found);
            ends &= ends - 1;
        }
    }
    m_ids.resize(size_t(ids - m_ids.data()));
}

// Most lines are ASCII: their word units are marked, eight bytes at a time,
// and their words read in place. False (and nothing added) for a line beyond
// ASCII.
bool TranscriptWords::cutASCII(const uchar *in, qsizetype length) {
    const qsizetype blocks = (length + 63) / 64;
    if (m_masks.size() < size_t(blocks))
        m_masks.resize(size_t(blocks));
    quint64 any = 0;
    for (qsizetype b = 0; b < blocks; ++b) {
        const qsizetype base = b * 64, n = std::min<qsizetype>(64, length - base);
        quint64 m = 0;
        for (qsizetype j = 0; j < n; j += 8) {
            const quint64 x = j + 8 <= n ? load8(in + base + j) : bytesAt(in, base + j, length);
            any |= x;
            m |= gathered(wordBytes(x)) << j;
        }
        m_masks[size_t(b)] = m;
    }
    if (any & kHighs)
        return false;
    addWords(in, length, blocks);
    return true;
}

bool TranscriptWords::cutASCII(const char16_t *in, qsizetype length) {
    const qsizetype blocks = (length + 63) / 64;
    if (m_masks.size() < size_t(blocks))
        m_masks.resize(size_t(blocks));
    unsigned any = 0;
    for (qsizetype b = 0; b < blocks; ++b) {
        const qsizetype base = b * 64, n = std::min<qsizetype>(64, length - base);
        quint64 m = 0;
        for (qsizetype j = 0; j < n; ++j) {
            const char16_t u = in[base + j];
            any |= u;
            m |= quint64(u < 0x80 && wordUnits[u & 0x7f]) << j;
        }
        m_masks[size_t(b)] = m;
    }
    if (any >= 0x80)
        return false;
    addWords(in, length, blocks);
    return true;
}

// A line beyond ASCII: lower-cased through Qt (whose case mappings may change
// its length), its code points walked with surrogate pairs as one.
void TranscriptWords::cutOther(QAnyStringView text) {
    m_lowered = text.toString().toLower();
    const char16_t *units = reinterpret_cast<const char16_t *>(m_lowered.utf16());
    const qsizetype length = m_lowered.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= length;) {
        char32_t cp = 0;
        qsizetype len = 1;
        if (i < length) {
            cp = units[i];
            if (QChar::isHighSurrogate(cp) && i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
                cp = QChar::surrogateToUcs4(units[i], units[i + 1]);
                len = 2;
            }
        }
        if (i < length && isWordCharacter(cp)) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            m_ids.push_back(add(units + start, i - start));
            start = -1;
        }
        i += len;
    }
}

void TranscriptWords::assign(std::span<const Line> lines) {
    // An unusually long transcript does not keep its room for the next.
    constexpr size_t kKeptWords = size_t(1) << 20;
    if (m_ids.capacity() > kKeptWords)
        m_ids = {};
    m_ids.clear();
    m_lines.clear();
    m_texts.clear();
    m_starts.assign(1, 0);
    if (m_table.size() > 4096 || m_table.empty()) {
        m_table.assign(256, Slot{});
        m_shift = 64 - 8;
    } else {
        std::fill(m_table.begin(), m_table.end(), Slot{});
    }
    m_lines.reserve(lines.size());
    for (const Line &line : lines) {
        m_lines.push_back(Entry{quint32(m_ids.size()), 0, true});
        // Latin-1, which no store holds, is cut as Unicode.
        const bool ascii = line.text.visit([&](auto view) {
            if constexpr (std::is_same_v<decltype(view), QStringView>)
                return cutASCII(reinterpret_cast<const char16_t *>(view.utf16()), view.size());
            else if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
                return cutASCII(reinterpret_cast<const uchar *>(view.data()), view.size());
            else
                return false;
        });
        if (!ascii) {
            m_lines.back().ascii = false;
            cutOther(line.text);
        }
        m_lines.back().count = quint32(m_ids.size()) - m_lines.back().first;
    }
    if (m_seen.size() < distinctCount())
        m_seen.resize(distinctCount(), 0);
}

std::span<const TranscriptWords::Id> TranscriptWords::distinct(size_t line) {
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    m_distinct.clear();
    for (const Id id : words(line))
        if (m_seen[id] != m_stamp) {
            m_seen[id] = m_stamp;
            m_distinct.push_back(id);
        }
    return m_distinct;
}

} // namespace doduvadiv
