/*
 * Turns a meeting transcript into figures about the user's speaking and a few written tips. Lines
 * are first put in time order, then the user's lines that repeat what a call line said at nearly
 * the same time are dropped as echoes. Word counts and fillers come from the lines that remain,
 * while speaking time is estimated from turns, since a line carries a start time but its length
 * has to be inferred. The tips come last because they read the finished figures. Nothing is kept
 * between calls except the constant filler table and one compiled expression.
 */
#include "learning/SpeakingStats.h"

#include "base/Text.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>

namespace doduvadiv {

namespace {
// Both ends count: for an own line at 100 s, call lines from 85 s to 115 s inclusive are compared.
constexpr double echoWindow = 15;     // seconds between an own line and a call line
constexpr double echoOverlap = 0.6;   // shared share of the smaller word set
constexpr int minOwnLines = 3;
// A turn of 10 words is held to 10 / 1.67 + 3, about 9 seconds, however long the silence after it.
constexpr double capRate = 1.67;      // words a second, plus capSlack, bounds a turn
constexpr double capSlack = 3;
constexpr double floorPerWord = 0.25; // seconds a word at least
constexpr double lastTurnRate = 2.5;  // words a second of a closing turn
// Keeps the per-minute figures finite and moderate when hardly anything was said; it equals 6
// seconds.
constexpr double minDivisor = 0.1;    // minutes
constexpr double minPaceSeconds = 30;

// The text is both the label shown to the user and a cheap test run before the pattern, so it must
// be a literal part of whatever the pattern matches.
struct Filler {
    QString text;
    QRegularExpression pattern;
};

// The expressions are compiled once and shared. The size 12 is repeated in the loop here and in
// the counters in measure, and an index means the same filler in both, so they have to change
// together.
const std::array<Filler, 12> &fillers() {
    static const std::array<Filler, 12> all = [] {
        const QStringList words{"um",     "uh",     "erm",       "hmm",      "you know",  "i mean",
                                "kind of", "sort of", "basically", "actually", "literally", "like"};
        std::array<Filler, 12> out;
        for (int i = 0; i < 12; ++i) {
            const QString &w = words[i];
            const QString pattern = w == QStringLiteral("like")
                                        ? QStringLiteral("(^|,)\\s*like\\s*,")
                                        : QStringLiteral("(?<![\\p{L}])") + w + QStringLiteral("(?![\\p{L}])");
            out[std::size_t(i)] = {w, QRegularExpression(pattern)};
        }
        return out;
    }();
    return all;
}

// Distinct lower-cased words of more than two characters. Not Keywords::words:
// no stop words and code points, not clusters, as the echo rule it mirrors.
QSet<QString> wordSet(const QString &text) {
    QSet<QString> out;
    QString word;
    qsizetype length = 0;
    // Ends the current word. The length is tallied in code points and not taken from the string,
    // where a character outside the basic plane takes two units.
    auto flush = [&] {
        if (length > 2)
            out.insert(word);
        word.clear();
        length = 0;
    };
    const QString lower = text.toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t u = lower.at(i).unicode();
        qsizetype units = 1;
        if (lower.at(i).isHighSurrogate() && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            units = 2;
        }
        // Anything but a letter or digit ends a word, so "don't" gives "don", which is kept, and
        // "t", which is too short.
        if (QChar::isLetterOrNumber(u)) {
            word += QStringView(lower).mid(i, units);
            ++length;
        } else {
            flush();
        }
        i += units - 1;
    }
    // Text that ends in a word has no separator after it to trigger the flush.
    flush();
    return out;
}

// Counts runs of non-space characters, so "don't" is one word here, unlike in wordSet, and a dash
// standing alone also counts as one.
qint64 wordCount(const QString &text) {
    qint64 n = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++n;
        inWord = !space;
    }
    return n;
}

qint64 roundHalfAway(double v) { return qint64(std::round(v)); }

// Points into the meeting's transcript, so it must not outlive it. Keeping the word set here means
// a call line is split once, however many own lines it is compared with.
struct Timed {
    const MeetingRecord::Line *line;
    QSet<QString> words;
};
} // namespace

std::optional<SpeakingStats> SpeakingStats::measure(const MeetingRecord &meeting) {
    std::vector<const MeetingRecord::Line *> sorted;
    sorted.reserve(meeting.transcript.size());
    for (const MeetingRecord::Line &l : meeting.transcript)
        if (std::isfinite(l.time)) // a damaged time cannot be placed in the timeline
            sorted.push_back(&l);
    // Lines with equal times keep their transcript order. The finite-time filter above matters
    // here too, since a NaN would break the ordering that the sort depends on.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MeetingRecord::Line *a, const MeetingRecord::Line *b) { return a->time < b->time; });

    std::vector<Timed> calls;
    for (const MeetingRecord::Line *l : sorted)
        if (!l->isYou())
            calls.push_back({l, wordSet(l->text)});

    // Own lines in time order against the call lines within the echo window;
    // both run forward, so the window only slides.
    std::vector<const MeetingRecord::Line *> kept;
    QSet<double> keptTimes;
    std::size_t windowStart = 0;
    for (const MeetingRecord::Line *l : sorted) {
        if (!l->isYou())
            continue;
        const QSet<QString> words = wordSet(l->text);
        bool keep;
        // With fewer than two words to compare, as in "Yes" or "ok", a match would prove nothing,
        // so the line stays unless it is blank.
        if (words.size() < 2) {
            keep = !Text::trimmedHorizontal(l->text).isEmpty();
        } else {
            while (windowStart < calls.size() && calls[windowStart].line->time < l->time - echoWindow)
                ++windowStart;
            bool echo = false;
            for (std::size_t i = windowStart; i < calls.size() && calls[i].line->time <= l->time + echoWindow; ++i) {
                const QSet<QString> &other = calls[i].words;
                const QSet<QString> &small = words.size() <= other.size() ? words : other;
                const QSet<QString> &large = words.size() <= other.size() ? other : words;
                qsizetype shared = 0;
                for (const QString &w : small)
                    shared += large.contains(w);
                // Measuring against the smaller set lets a short fragment match a longer line that
                // contains it. The lower bound of 1 covers a call line without usable words: 0 / 1
                // is no echo.
                if (double(shared) / double(std::max<qsizetype>(1, small.size())) >= echoOverlap) {
                    echo = true;
                    break;
                }
            }
            keep = !echo;
        }
        if (keep) {
            kept.push_back(l);
            keptTimes.insert(l->time);
        }
    }
    if (kept.size() < std::size_t(minOwnLines))
        return std::nullopt;

    SpeakingStats s;
    qint64 ownWords = 0, callWords = 0;
    for (const MeetingRecord::Line *l : kept)
        ownWords += wordCount(l->text);
    for (const Timed &c : calls)
        callWords += wordCount(c.line->text);
    // The lower bound of 1 avoids dividing by zero. With 30 own and 70 call words the share is
    // 0.3.
    s.talkShare = double(ownWords) / double(std::max<qint64>(1, ownWords + callWords));

    struct Turn {
        bool you;
        double start;
        qint64 words;
    };
    std::vector<Turn> turns;
    for (const MeetingRecord::Line *l : sorted) {
        const bool you = l->isYou();
        if (you && !keptTimes.contains(l->time))
            continue;
        const qint64 words = wordCount(l->text);
        // Neighbouring lines from the same side merge into one turn that keeps the first start
        // time. Everyone but the user counts as one side, so a change of speaker among the others
        // starts no new turn.
        if (!turns.empty() && turns.back().you == you)
            turns.back().words += words;
        else
            turns.push_back({you, l->time, words});
    }
    double speaking = 0;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (!turns[i].you)
            continue;
        const double words = double(turns[i].words);
        const double gap = i + 1 < turns.size() ? turns[i + 1].start - turns[i].start : words / lastTurnRate;
        // The time to the next turn includes silence, so it is bounded both ways. For 50 words, a
        // gap of 60 s is cut to about 32.9 s and a gap of 5 s is raised to 12.5 s; as a closing
        // turn they are taken as 20 s.
        const double length = std::min(words / capRate + capSlack, std::max(gap, words * floorPerWord));
        speaking += length;
        s.longestStretch = std::max(s.longestStretch, length);
    }
    s.yourMinutes = speaking / 60;
    const double divisor = s.yourMinutes <= minDivisor ? minDivisor : s.yourMinutes;
    const double pace = double(ownWords) / divisor;
    // At 30 seconds or more the divisor is the real speaking time, not the minimum. A pace outside
    // 90 to 240 suggests a poor time estimate, so none is reported.
    if (speaking >= minPaceSeconds && pace >= 90 && pace <= 240)
        s.wordsPerMinute = roundHalfAway(pace);

    // Commas survive because the pattern for "like" needs them. Other punctuation becomes a space,
    // so "you-know" is found as "you know".
    static const QRegularExpression stray(QStringLiteral("[^\\p{L}\\p{N}' ,]"));
    std::array<qint64, 12> counts{};
    for (const MeetingRecord::Line *l : kept) {
        const QString prepared = QLatin1Char(' ') + l->text.toLower().replace(stray, QStringLiteral(" ")) + QLatin1Char(' ');
        for (std::size_t f = 0; f < fillers().size(); ++f) {
            if (!prepared.contains(fillers()[f].text))
                continue; // no match is possible; skips the expression on most lines
            for (auto it = fillers()[f].pattern.globalMatch(prepared); it.hasNext(); it.next())
                ++counts[f];
        }
        // Counts lines that end in a question mark, so one line adds at most one question.
        if (Text::trimmedHorizontal(l->text).endsWith(QLatin1Char('?')))
            ++s.questionsAsked;
    }
    std::vector<std::size_t> found;
    for (std::size_t f = 0; f < counts.size(); ++f)
        if (counts[f] > 0) {
            s.fillerCount += counts[f];
            found.push_back(f);
        }
    s.fillersPerMinute = double(s.fillerCount) / divisor;
    // Ties are broken alphabetically to keep the result the same from run to run: with three each,
    // "like" comes before "um".
    std::sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) {
        return counts[a] != counts[b] ? counts[a] > counts[b] : fillers()[a].text < fillers()[b].text;
    });
    for (std::size_t i = 0; i < found.size() && i < 3; ++i)
        s.topFillers << fillers()[found[i]].text;

    s.tips = tipsFor(s, meeting.attendees.size());
    return s;
}

// Gives at most four tips, in a fixed order: share, longest stretch, fillers, pace. The limits are
// tested on unrounded figures, so a share of 0.554 passes 0.55 and is shown as 55%.
QStringList SpeakingStats::tipsFor(const SpeakingStats &stats, qsizetype people) {
    QStringList out;
    const QString n = QString::number(roundHalfAway(stats.talkShare * 100));
    // With one or two attendees the user may take up to 70% of the words; any other count, zero
    // included, lowers that to 55%.
    const double limit = people == 1 || people == 2 ? 0.7 : 0.55;
    if (stats.talkShare > limit)
        out << QStringLiteral("You did ") + n + QStringLiteral("% of the talking. Ask a question and leave room for others.");
    else if (stats.talkShare < 0.08 && stats.yourMinutes < 1.5)
        out << QStringLiteral("You said little this time (") + n +
                   QStringLiteral("% of the talking). Share one view or question early.");
    if (stats.longestStretch > 120) {
        // The bound keeps the conversion within the integer's range. Fractions are cut off, so
        // 125.9 seconds reads 2:05.
        const qint64 seconds = qint64(std::min(stats.longestStretch, 1e12));
        out << QStringLiteral("Your longest stretch ran %1:%2. Pause for questions after a minute or so.")
                   .arg(seconds / 60)
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    if (stats.fillersPerMinute >= 4 && !stats.topFillers.isEmpty())
        out << QStringLiteral("About ") + QString::number(roundHalfAway(stats.fillersPerMinute)) +
                   QStringLiteral(" filler words a minute, mostly \u201C") + stats.topFillers.first() +
                   QStringLiteral("\u201D. A short pause works better.");
    // A pace from 110 to 185 gives no tip, nor does an absent one.
    if (stats.wordsPerMinute) {
        const qint64 w = *stats.wordsPerMinute;
        if (w >= 186)
            out << QStringLiteral("You spoke fast (about ") + QString::number(w) +
                       QStringLiteral(" words a minute). Slow down on key points.");
        else if (w <= 109)
            out << QStringLiteral("Your pace was slow (about ") + QString::number(w) +
                       QStringLiteral(" words a minute). Lead with the point.");
    }
    return out;
}

} // namespace doduvadiv
