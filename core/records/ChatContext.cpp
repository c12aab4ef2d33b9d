/*
 * Picks the meetings that best fit a question and renders the parts of a transcript worth showing
 * for it. A question naming a recent time sorts by start date; otherwise meetings are scored by
 * the question words they contain. Scoring has two routes with the same rules: relevant scans
 * whole records, while relevantIndices looks words up in the sorted lists that wordsOf prepared
 * earlier. The scanner and the word collector must cut text alike, or the two routes would rank
 * differently.
 */
#include "records/ChatContext.h"

#include "base/Keywords.h"
#include "base/Text.h"
#include "records/MeetingRecord.h"

#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <numeric>

namespace doduvadiv {

namespace {

constexpr qsizetype kFullTranscriptCharacters = 40000;
constexpr qsizetype kMatchingLinesCharacters = 5000;

// ASCII is settled by range checks, and only other code units pay for the Unicode lookup.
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

// Which of a question's words occur among the words of some texts, cut as
// Keywords::words cuts them, without building the texts' word sets:
// transcripts are long and every meeting is scored on each search.
class WordMatcher {
public:
    // The words must already be lower-case, because scan lowers only the text's side of each
    // comparison. With no words the matcher is complete from the start and every scan returns at
    // once.
    explicit WordMatcher(QStringList words) : m_words(std::move(words)), m_found(size_t(m_words.size()), false) {}

    qsizetype count() const { return m_count; }
    bool complete() const { return m_count == m_words.size(); }

    void scan(QStringView text) {
        if (complete())
            return;
        // Below U+0300 every code point is a user-perceived character of its
        // own (CR LF aside, which holds no letter) and lower-cases to one code
        // unit (U+0130 aside), so cutting by code units gives the same words.
        const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() < 0x300 && c.unicode() != 0x130;
        });
        // Outside the simple range the text goes through Keywords::words itself, which is slower
        // but needs no assumption about how characters map to code units.
        if (!simple) {
            const QSet<QString> words = Keywords::words(text.toString());
            for (qsizetype i = 0; i < m_words.size(); ++i) {
                if (words.contains(m_words.at(i)))
                    mark(i);
            }
            return;
        }
        const char16_t *p = text.utf16();
        const char16_t *end = p + text.size();
        while (p < end) {
            while (p < end && !isLetterOrNumber(*p))
                ++p;
            const char16_t *start = p;
            while (p < end && isLetterOrNumber(*p))
                ++p;
            const qsizetype length = p - start;
            // Runs of fewer than three code units are skipped, so "Q3 budget" offers only "budget"
            // for matching.
            if (length < 3)
                continue;
            for (qsizetype i = 0; i < m_words.size(); ++i) {
                const QString &w = m_words.at(i);
                // The length test must come before the comparison below: std::equal reads as many
                // units from the word as the run has, and a shorter word would be read past its
                // end.
                if (m_found[size_t(i)] || w.size() != length)
                    continue;
                const char16_t *wp = reinterpret_cast<const char16_t *>(w.utf16());
                if (std::equal(start, p, wp, [](char16_t a, char16_t b) { return lower(a) == b; })) {
                    mark(i);
                    if (complete())
                        return;
                }
            }
        }
    }

    // The words of MeetingRecord::transcriptText without joining it: lines
    // are separated by line feeds, so no word spans two of them.
    void scanTranscript(const MeetingRecord &m) {
        for (const MeetingRecord::Line &line : m.transcript) {
            if (complete())
                return;
            if (line.isYou()) {
                scan(u"You");
            } else if (line.guess) {
                scan(*line.guess);
                scan(u"probably");
            }
            scan(line.text);
        }
    }

private:
    // Counts a word only the first time, so the count is of distinct words found, however often or
    // in however many scanned texts they occur.
    void mark(qsizetype i) {
        if (!m_found[size_t(i)]) {
            m_found[size_t(i)] = true;
            ++m_count;
        }
    }

    // Must stay declared before m_found: members are initialised in this order, and m_found takes
    // its size from m_words after the constructor's argument has been moved from.
    QStringList m_words;
    std::vector<bool> m_found;
    qsizetype m_count = 0;
};

// Every word of a text, cut as WordMatcher::scan cuts it, into `out`.
void collectWords(QStringView text, QSet<QString> &out) {
    const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x300 && c.unicode() != 0x130;
    });
    if (!simple) {
        out.unite(Keywords::words(text.toString()));
        return;
    }
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    QString word;
    while (p < end) {
        while (p < end && !isLetterOrNumber(*p))
            ++p;
        const char16_t *start = p;
        while (p < end && isLetterOrNumber(*p))
            ++p;
        if (p - start < 3)
            continue;
        // The buffer is reused between words. The set shares the string inserted last, but resize
        // and the non-const data() detach it first, so words already in the set are not
        // overwritten.
        word.resize(p - start);
        std::transform(start, p, reinterpret_cast<char16_t *>(word.data()), lower);
        out.insert(word);
    }
}

// Sorted with QString's own ordering, which the binary searches in MeetingWords depend on.
QStringList sortedWords(const QSet<QString> &set) {
    QStringList list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

// The spaces between the parts keep the last word of one from running into the first word of the
// next. A meeting without a summary contributes empty text there.
QString description(const MeetingRecord &m) {
    QStringList terms;
    for (const Hint &h : m.hints)
        terms.append(h.term);
    const QString recap = m.summary ? m.summary->summary : QString();
    const QString keyPoints = m.summary ? m.summary->keyPoints.join(QLatin1Char(' ')) : QString();
    return m.displayTitle() + QLatin1Char(' ') + recap + QLatin1Char(' ') + keyPoints + QLatin1Char(' ') +
           terms.join(QLatin1Char(' ')) + QLatin1Char(' ') + m.attendees.join(QLatin1Char(' '));
}

// Fractions of a second are dropped and minutes are not turned into hours: 125.7 gives "[2:05] "
// and 3725 gives "[62:05] ". The text is appended after the arg calls, so a "%1" spoken in it is
// left alone.
QString stamped(const MeetingRecord::Line &line) {
    const qint64 seconds = qint64(line.time);
    return QStringLiteral("[%1:%2] ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')) + line.text;
}

} // namespace

std::vector<MeetingRecord> ChatContext::relevant(const QString &question, std::span<const MeetingRecord> meetings,
                                                 int limit) {
    // A negative limit becomes 0; cast directly to size_t it would turn into a huge count.
    const size_t take = size_t(std::max(limit, 0));
    // Sorting and filtering work on indices, so only the meetings finally chosen are copied.
    std::vector<size_t> order(meetings.size());
    std::iota(order.begin(), order.end(), size_t(0));

    auto collect = [&](size_t count) {
        std::vector<MeetingRecord> out;
        for (size_t i = 0; i < std::min(count, order.size()); ++i)
            out.push_back(meetings[order[i]]);
        return out;
    };

    const QString lower = question.toLower();
    static const char *const recency[] = {"last meeting", "latest", "recent", "today", "yesterday", "this week"};
    // Phrases match anywhere in the question, and a hit skips scoring altogether: "recent budget
    // talks" returns the newest meetings whether or not they mention a budget.
    for (const char *phrase : recency) {
        if (lower.contains(QLatin1String(phrase))) {
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return meetings[a].startedAt > meetings[b].startedAt; });
            return collect(take);
        }
    }

    const QStringList words = Keywords::words(question).values();
    // Without usable words there is nothing to rank by, so the first meetings are returned in the
    // order given.
    if (words.isEmpty())
        return collect(take);

    std::vector<qsizetype> score(meetings.size(), 0);
    std::vector<size_t> all(meetings.size());
    std::iota(all.begin(), all.end(), size_t(0));
    // Meetings are scored independently, each into its own slot.
    QtConcurrent::blockingMap(all, [&](size_t i) {
        const MeetingRecord &m = meetings[i];
        WordMatcher inDescription(words);
        inDescription.scan(description(m));
        WordMatcher inTranscript(words);
        inTranscript.scanTranscript(m);
        // For the words "budget" and "review", a meeting with "budget" in its title and both in
        // its transcript scores 3 * 1 + 2 = 5.
        score[i] = 3 * inDescription.count() + inTranscript.count();
    });
    // Meetings sharing no word are dropped, so the result can be shorter than the limit or empty.
    order.erase(std::remove_if(order.begin(), order.end(), [&](size_t i) { return score[i] == 0; }), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (score[a] != score[b])
            return score[a] > score[b];
        return meetings[a].startedAt > meetings[b].startedAt;
    });
    return collect(take);
}

std::vector<MeetingRecord> ChatContext::relevant(const QString &question, const std::vector<MeetingRecord> &meetings,
                                                 int limit) {
    return relevant(question, std::span<const MeetingRecord>(meetings), limit);
}

// Binary search needs the list sorted, as wordsOf leaves it, and the word in lower case.
bool ChatContext::MeetingWords::containsDescription(const QString &word) const {
    return std::binary_search(description.cbegin(), description.cend(), word);
}

bool ChatContext::MeetingWords::containsTranscript(const QString &word) const {
    return std::binary_search(transcript.cbegin(), transcript.cend(), word);
}

// Feeds in the same pieces as WordMatcher::scanTranscript, including "You" and "probably"; a
// change to one must be made in the other for the rankings to agree.
ChatContext::MeetingWords ChatContext::wordsOf(const MeetingRecord &m) {
    QSet<QString> inDescription;
    collectWords(description(m), inDescription);
    QSet<QString> inTranscript;
    for (const MeetingRecord::Line &line : m.transcript) {
        if (line.isYou()) {
            collectWords(u"You", inTranscript);
        } else if (line.guess) {
            collectWords(*line.guess, inTranscript);
            collectWords(u"probably", inTranscript);
        }
        collectWords(line.text, inTranscript);
    }
    return MeetingWords{sortedWords(inDescription), sortedWords(inTranscript)};
}

// The two lists run in parallel: words[i] must belong to meetings[i] and neither may be null when
// it is read. The phrases, weights and tie-break repeat those of relevant and have to change
// together with them.
std::vector<size_t> ChatContext::relevantIndices(const QString &question, const std::vector<const MeetingRecord *> &meetings,
                                                 const std::vector<const MeetingWords *> &words, int limit) {
    const size_t take = size_t(std::max(limit, 0));
    std::vector<size_t> order(meetings.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto newestFirst = [&](size_t a, size_t b) { return meetings[a]->startedAt > meetings[b]->startedAt; };

    const QString lower = question.toLower();
    static const char *const recency[] = {"last meeting", "latest", "recent", "today", "yesterday", "this week"};
    for (const char *phrase : recency) {
        if (lower.contains(QLatin1String(phrase))) {
            std::stable_sort(order.begin(), order.end(), newestFirst);
            order.resize(std::min(take, order.size()));
            return order;
        }
    }
    const QStringList asked = Keywords::words(question).values();
    if (asked.isEmpty()) {
        order.resize(std::min(take, order.size()));
        return order;
    }
    std::vector<qsizetype> score(meetings.size(), 0);
    for (size_t i = 0; i < meetings.size(); ++i) {
        for (const QString &w : asked) {
            // Each list holds a word at most once, so a lookup adds 3 or 1 per question word, the
            // same sum that relevant gets from its counts.
            score[i] += words[i]->containsDescription(w) ? 3 : 0;
            score[i] += words[i]->containsTranscript(w) ? 1 : 0;
        }
    }
    order.erase(std::remove_if(order.begin(), order.end(), [&](size_t i) { return score[i] == 0; }), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (score[a] != score[b])
            return score[a] > score[b];
        return newestFirst(a, b);
    });
    order.resize(std::min(take, order.size()));
    return order;
}

QString ChatContext::transcript(const MeetingRecord &meeting, const QString &question, bool full) {
    const auto &lines = meeting.transcript;
    // The full form ignores the question. The cut is made after joining, so time stamps and line
    // breaks count towards the limit.
    if (full) {
        QStringList all;
        for (const auto &line : lines)
            all.append(stamped(line));
        return Text::prefix(all.join(QLatin1Char('\n')), kFullTranscriptCharacters);
    }
    const QStringList words = Keywords::words(question).values();
    std::vector<bool> selected(lines.size(), false);
    bool any = false;
    if (!words.isEmpty()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            // A fresh matcher per line, since one carried over would still count words found
            // earlier. Only the spoken text is scanned here, so a speaker's name does not select a
            // line.
            WordMatcher matcher(words);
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
