/*
 * Turns text into stemmed terms and ranks documents against a query by them. The constructor sends
 * each body and title through forEachTerm, numbers the terms with intern, and keeps for each
 * document a sorted list of term numbers and counts. A query goes through the same pipeline in
 * scores, so a query word meets a document word whenever their stems agree. Both sides share one
 * open-addressing hash table: intern adds to it during construction, while the const query methods
 * only read it through find.
 */
#include "records/TextMatch.h"

#include "base/Text.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace doduvadiv {

namespace {

// Below U+0300 every code unit is a user-perceived character of its own
// (CR LF aside, which never sits inside a token), so no cluster walk is needed.
bool isOneUnitPerCharacter(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300)
            return false;
    return true;
}

// Joins a surrogate pair into one code point; an unpaired surrogate comes back as it is, which
// kindOf then classes as a separator. `at` must be a valid index.
char32_t firstCodePoint(QStringView text, qsizetype at) {
    QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

enum class Kind { Separator, Letter, Number, Hyphen };

// The hyphen has a kind of its own because it may join the parts of a token but is cut from a
// token's ends.
Kind kindOf(char32_t c) {
    if (c == U'-')
        return Kind::Hyphen;
    if (QChar::isLetter(c))
        return Kind::Letter;
    if (QChar::isNumber(c))
        return Kind::Number;
    return Kind::Separator;
}

qsizetype characterCount(QStringView text) { return isOneUnitPerCharacter(text) ? text.size() : Text::characterCount(text.toString()); }

// Steps by code unit, so the second half of a surrogate pair is also looked at alone; that half is
// never a number, so the answer does not change.
bool hasNumber(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (QChar::isNumber(firstCodePoint(text, i)))
            return true;
    return false;
}

// A piece of lower-cased text between separators, already cut of its outer
// hyphens, with its length in characters.
struct Token {
    QStringView text;
    qsizetype characters = 0;
    bool hasNumber = false;
};

// Cuts at every character that is neither a letter, a number nor "-", trims
// outer hyphens, and hands on the tokens that are left.
template <typename F> void forEachToken(QStringView text, F &&emit) {
    if (isOneUnitPerCharacter(text)) {
        // One code unit per character: scan without collecting clusters.
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            while (i < n && kindOf(text[i].unicode()) == Kind::Separator)
                ++i;
            qsizetype start = i;
            bool number = false;
            // Takes in letters, numbers and hyphens up to the next separator; `k` is assigned only
            // after `i < n` holds. The text "--gpt-4-" is one run, trimmed below to "gpt-4" with 5
            // characters and the number flag set.
            for (Kind k; i < n && (k = kindOf(text[i].unicode())) != Kind::Separator; ++i)
                number = number || k == Kind::Number;
            qsizetype end = i;
            // A run made of hyphens alone shrinks until start equals end, and then nothing is
            // emitted.
            while (start < end && text[start] == QLatin1Char('-'))
                ++start;
            while (end > start && text[end - 1] == QLatin1Char('-'))
                --end;
            if (start < end)
                emit(Token{text.mid(start, end - start), end - start, number});
        }
        return;
    }
    struct Cluster {
        qsizetype start, end;
        Kind kind;
    };
    // The clusters of the token being collected. Each keeps its code unit range, so the token can
    // be cut from `text` as a view, while the number of clusters gives its length in characters.
    std::vector<Cluster> run;
    auto flush = [&]() {
        qsizetype first = 0, last = qsizetype(run.size());
        while (first < last && run[first].kind == Kind::Hyphen)
            ++first;
        while (last > first && run[last - 1].kind == Kind::Hyphen)
            --last;
        if (first < last) {
            Token t;
            t.text = text.mid(run[first].start, run[last - 1].end - run[first].start);
            t.characters = last - first;
            for (qsizetype i = first; i < last; ++i)
                t.hasNumber = t.hasNumber || run[i].kind == Kind::Number;
            emit(t);
        }
        run.clear();
    };
    // The finder starts at position 0 and returns -1 once no boundary is left, which ends the loop
    // below, also for an empty text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        // The first code point decides for the whole cluster, so "e" followed by a combining
        // accent is one letter and not a letter and a separator.
        Kind k = kindOf(firstCodePoint(text, start));
        if (k == Kind::Separator)
            flush();
        else
            run.push_back({start, next, k});
        start = next;
    }
    // A token that reaches the end of the text has no separator after it to flush it.
    flush();
}

// The stop words by length, for look-ups without building a text.
bool isStopWord(QStringView word) {
    // These bounds fit the words in TextMatch::stop(), from three code units up to the seven of
    // "meeting". A longer stop word needs a higher bound here and a larger array below, since the
    // array is indexed by word length.
    if (word.size() < 3 || word.size() > 7)
        return false;
    static const auto table = [] {
        std::array<std::vector<QString>, 8> t;
        for (const QString &w : TextMatch::stop())
            t[w.size()].push_back(w);
        return t;
    }();
    for (const QString &w : table[word.size()])
        if (w == word)
            return true;
    return false;
}

// How a word stems: keep its first `keep` code units, then append `tail`.
struct Stem {
    qsizetype keep;
    QLatin1StringView tail;
};

bool endsWith(QStringView word, std::string_view ascii) {
    const qsizetype n = qsizetype(ascii.size());
    if (word.size() < n)
        return false;
    const char16_t *tail = word.utf16() + (word.size() - n);
    for (qsizetype i = 0; i < n; ++i)
        if (tail[i] != char16_t(ascii[i]))
            return false;
    return true;
}

// Tries the suffixes in order and takes the first that fits, so longer ones must stand before
// their own endings: "meetings" loses "ings" and becomes "meet", where "s" first would leave
// "meeting". Words of up to four characters and words with a number stay whole.
Stem stemOf(QStringView word, qsizetype characters) {
    const Stem unchanged{word.size(), {}};
    if (characters <= 4 || hasNumber(word))
        return unchanged;
    static constexpr std::string_view suffixes[] = {"ingly", "ings", "ing", "edly", "ed", "ies", "es", "ly", "s"};
    for (std::string_view suffix : suffixes) {
        if (!endsWith(word, suffix))
            continue;
        const QStringView base = word.chopped(qsizetype(suffix.size()));
        // A stem keeps at least three characters, else a shorter suffix gets its turn: "flies"
        // minus "ies" leaves only "fl", so "es" applies next and gives "flie".
        if (characterCount(base) < 3)
            continue;
        // "policies" becomes "polic" plus "y", the same term as "policy".
        if (suffix == "ies")
            return {base.size(), QLatin1StringView("y")};
        // After s, x, ch or sh the whole "es" goes, as in "boxes" to "box". Otherwise the "e"
        // belongs to the word, as in "changes" to "change".
        if (suffix == "es") {
            if (endsWith(base, "s") || endsWith(base, "x") || endsWith(base, "ch") || endsWith(base, "sh"))
                return {base.size(), {}};
            return {base.size(), QLatin1StringView("e")};
        }
        return {base.size(), {}};
    }
    return unchanged;
}

// Hands on every term of a text as a view that lives until `emit` returns.
template <typename F> void forEachTerm(const QString &text, F &&emit) {
    // The emitted views point into this local or into `scratch`, which the next tailed stem
    // overwrites, so a callback must copy whatever it wants to keep.
    const QString lower = text.toLower();
    QString scratch;
    forEachToken(lower, [&](const Token &t) {
        // Short tokens survive only with a number in them: "q3" stays, "ok" goes.
        if (t.characters <= 2 && !t.hasNumber)
            return;
        // The test comes before stemming, so the list works on whole words: "meeting" is dropped,
        // while "meetings" passes and is stemmed to "meet".
        if (isStopWord(t.text))
            return;
        const Stem s = stemOf(t.text, t.characters);
        if (s.tail.isEmpty()) {
            emit(t.text.first(s.keep));
        } else {
            scratch.clear();
            scratch.append(t.text.first(s.keep));
            scratch.append(s.tail);
            emit(QStringView(scratch));
        }
    });
}

} // namespace

const QSet<QString> &TextMatch::stop() {
    // A function-local static is initialised once, thread-safely.
    static const QSet<QString> words = {
        QStringLiteral("the"),    QStringLiteral("and"),     QStringLiteral("for"),   QStringLiteral("with"),
        QStringLiteral("that"),   QStringLiteral("this"),    QStringLiteral("from"),  QStringLiteral("what"),
        QStringLiteral("when"),   QStringLiteral("were"),    QStringLiteral("have"),  QStringLiteral("about"),
        QStringLiteral("into"),   QStringLiteral("your"),    QStringLiteral("their"), QStringLiteral("there"),
        QStringLiteral("they"),   QStringLiteral("will"),    QStringLiteral("would"), QStringLiteral("could"),
        QStringLiteral("should"), QStringLiteral("been"),    QStringLiteral("meeting"), QStringLiteral("which"),
        QStringLiteral("who"),    QStringLiteral("how"),     QStringLiteral("are"),   QStringLiteral("was"),
        QStringLiteral("did"),    QStringLiteral("does"),    QStringLiteral("any"),   QStringLiteral("our"),
        QStringLiteral("you"),    QStringLiteral("can"),     QStringLiteral("its"),   QStringLiteral("it's"),
        QStringLiteral("what's"), QStringLiteral("has"),     QStringLiteral("had"),   QStringLiteral("not"),
        QStringLiteral("but"),    QStringLiteral("all"),
    };
    return words;
}

QString TextMatch::stem(const QString &word) {
    const Stem s = stemOf(word, characterCount(word));
    return word.first(s.keep) + s.tail;
}

QStringList TextMatch::terms(const QString &text) {
    QStringList out;
    forEachTerm(text, [&](QStringView term) { out.append(term.toString()); });
    return out;
}

TextMatch::TextMatch() = default;

namespace {
quint32 hashOf(QStringView text) {
    quint32 h = 2166136261u; // FNV-1a over code units
    for (QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}
} // namespace

// Linear probing from the hash's home slot. The loop has no bound of its own: it ends at a match
// or an empty slot, and intern guarantees an empty one by filling at most half the table. The mask
// replaces a modulo only because the size is a power of two.
int TextMatch::find(QStringView term, quint32 hash) const {
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &s = m_slots[i];
        if (s.id < 0)
            return -1;
        // Comparing the stored hash first avoids most text comparisons; the text still decides, as
        // two terms may share a hash.
        if (s.hash == hash) {
            const QString &known = m_terms[s.id];
            if (known.size() == term.size() && std::memcmp(known.utf16(), term.utf16(), size_t(term.size()) * 2) == 0)
                return s.id;
        }
    }
}

// Returns the term's number, adding the term if it is new. Numbers run from 0 without gaps and
// index both m_terms and m_documentFrequency, so the two must grow together.
int TextMatch::intern(QStringView term) {
    const quint32 hash = hashOf(term);
    int id = find(term, hash);
    if (id >= 0)
        return id;
    // Counts the term about to be added. The first term creates 64 slots, and the 33rd doubles
    // them, since 33 * 2 exceeds 64. Growth has to come before the new slot is chosen because it
    // moves the entries.
    if ((m_terms.size() + 1) * 2 > m_slots.size()) {
        // Keep the table at most half full.
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        const size_t mask = m_slots.size() - 1;
        for (const Slot &s : old) {
            if (s.id < 0)
                continue;
            // The old entries are all different terms, so each needs just the next free slot,
            // found from its stored hash without reading the text again.
            size_t i = s.hash & mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }
    id = int(m_terms.size());
    m_terms.push_back(term.toString());
    m_documentFrequency.push_back(0);
    // Taken afresh, since the table may have grown after find ran.
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].id >= 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, id};
    return id;
}

TextMatch::TextMatch(const std::vector<Document> &documents) : TextMatch() {
    m_docs.reserve(documents.size());
    m_lengths.reserve(documents.size());
    std::vector<int> counts;  // by term number, for the document at hand
    std::vector<int> touched; // term numbers counted in it
    auto add = [&](QStringView term, int weight) {
        const int id = intern(term);
        // `counts` follows the vocabulary, which grows while documents are read.
        if (size_t(id) >= counts.size())
            counts.resize(id + 1, 0);
        // A zero count marks the term's first occurrence in this document, which keeps `touched`
        // free of duplicates.
        if (counts[id] == 0)
            touched.push_back(id);
        counts[id] += weight;
    };
    double total = 0;
    for (const Document &d : documents) {
        forEachTerm(d.body, [&](QStringView term) { add(term, 1); });
        forEachTerm(d.title, [&](QStringView term) { add(term, titleWeight); });
        // scores finds terms in these lists by binary search, so they must be in order of term
        // number.
        std::sort(touched.begin(), touched.end());
        std::vector<std::pair<int, int>> doc;
        doc.reserve(touched.size());
        int length = 0;
        // Only the touched counts are reset, so the work depends on the document and not on the
        // whole vocabulary. Title "Budget review" with body "budget" gives budget 1 + 2 = 3,
        // review 2 and length 5.
        for (int id : touched) {
            doc.emplace_back(id, counts[id]);
            length += counts[id];
            m_documentFrequency[id] += 1;
            counts[id] = 0;
        }
        touched.clear();
        m_docs.push_back(std::move(doc));
        m_lengths.push_back(length);
        total += length;
    }
    // At least 1, because scores divides by it even when no document yielded a term.
    m_averageLength = documents.empty() ? 1.0 : std::max(1.0, total / double(documents.size()));
}

// An index out of range throws std::out_of_range through `at`.
QHash<QString, int> TextMatch::counts(size_t i) const {
    QHash<QString, int> out;
    for (auto [id, count] : m_docs.at(i))
        out.insert(m_terms[id], count);
    return out;
}

// Looks the term up exactly as given, so it must already have the form that `terms` returns.
int TextMatch::documentFrequency(const QString &term) const {
    const int id = find(term, hashOf(term));
    return id < 0 ? 0 : m_documentFrequency[id];
}

std::vector<double> TextMatch::scores(const QString &query) const {
    std::vector<double> out(m_docs.size(), 0.0);
    if (m_docs.empty())
        return out;
    std::vector<int> queryTerms; // distinct, known to the index
    // A term repeated in the query counts once, and one that no document holds adds nothing.
    forEachTerm(query, [&](QStringView term) {
        const int id = find(term, hashOf(term));
        if (id >= 0 && std::find(queryTerms.begin(), queryTerms.end(), id) == queryTerms.end())
            queryTerms.push_back(id);
    });
    const double n = double(m_docs.size());
    for (int t : queryTerms) {
        const double df = m_documentFrequency[t];
        // Rare terms weigh more: with 4 documents, a term in 2 of them gets ln 2, about 0.69. A
        // term in all 4 would get about 0.11 and is raised to the floor of 0.25, so common words
        // still count a little.
        const double idf = std::max(idfFloor, std::log((n - df + 0.5) / (df + 0.5) + 1.0));
        for (size_t i = 0; i < m_docs.size(); ++i) {
            const auto &doc = m_docs[i];
            auto it = std::lower_bound(doc.begin(), doc.end(), t, [](const std::pair<int, int> &e, int id) { return e.first < id; });
            if (it == doc.end() || it->first != t)
                continue;
            const double tf = it->second;
            // Repeats add less and less: at average length a count of 1 gives a factor of 1, a
            // count of 3 about 1.57, and the limit is 2.2. A document of twice the average length
            // gets only about 0.71 for a count of 1.
            out[i] += idf * tf * (k1 + 1) / (tf + k1 * (1 - b + b * m_lengths[i] / m_averageLength));
        }
    }
    return out;
}

} // namespace doduvadiv
