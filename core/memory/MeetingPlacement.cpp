/*
 * Decides whether a meeting fits another workspace clearly better than its current one. Each
 * workspace is reduced to term and first-name signals, the meeting to normalised text and a set of
 * its words, and a score counts the signals found. Terms and meeting text pass through the same
 * normalising, so punctuation does not keep a phrase from matching. The meeting is prepared once
 * and scored against each workspace; the final step applies the margins and returns nothing when
 * the lead is too small.
 */
#include "memory/MeetingPlacement.h"

#include "base/Text.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace doduvadiv::MeetingPlacement {

namespace {
// Words split at every character that is neither a letter nor a digit, joined
// by single spaces: a phrase to search in, so order and case stay. Ill-formed
// UTF-16 counts as a separator. Runs over whole transcripts and every term of
// every workspace, so each word is copied at once, not a character at a time.
QString normalized(const QString &text) {
    QString out;
    out.reserve(text.size());
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype wordStart = -1;
    // The loop takes one step past the end, where inWord is false, so a word that reaches the end
    // is written by the same branch as the others. "Q3-plan, v2" becomes "Q3 plan v2".
    for (qsizetype i = 0; i <= size;) {
        char32_t c = U' ';
        qsizetype units = 1;
        if (i < size) {
            c = data[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < size && data[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(data[i], data[i + 1]);
                // A pair is one character in two units; stepping by 1 would read its second half
                // as a separator and split the word.
                units = 2;
            } else if (QChar::isSurrogate(c)) {
                c = QChar::ReplacementCharacter;
            }
        }
        const bool inWord = i < size && (QChar::isLetter(c) || QChar::isDigit(c));
        if (inWord && wordStart < 0) {
            wordStart = i;
        } else if (!inWord && wordStart >= 0) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out.append(data + wordStart, i - wordStart);
            wordStart = -1;
        }
        i += units;
    }
    return out;
}

bool startsUpper(const QString &word) {
    const QList<uint> scalars = word.toUcs4();
    return !scalars.isEmpty() && QChar::isUpper(char32_t(scalars.first()));
}
} // namespace

Signals::Signals(const QString &workspace, const LearnedMemory &memory, const QString &userName) : id(workspace) {
    const QStringList nameParts = userName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString me = nameParts.isEmpty() ? QString() : nameParts.first().toLower();
    for (auto it = memory.terms.keyBegin(); it != memory.terms.keyEnd(); ++it)
        if (Text::characterCount(*it) >= 3)
            terms.insert(*it);
    static const QRegularExpression separators(QStringLiteral("[ @.]"));
    for (auto it = memory.people.keyBegin(); it != memory.people.keyEnd(); ++it) {
        const QStringList beforeParen = it->split(QLatin1Char('('), Qt::SkipEmptyParts);
        if (beforeParen.isEmpty())
            continue;
        const QString s = Text::trimmedBlanks(it->startsWith(QLatin1Char('(')) ? beforeParen.first()
                                                                                       : it->section(QLatin1Char('('), 0, 0));
        const QStringList pieces = s.split(separators, Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        const QString f = pieces.first();
        if (Text::characterCount(f) < 3)
            continue;
        if (s.contains(QLatin1Char('@')) || startsUpper(f))
            people.insert(f.toLower());
    }
    // The user's own first name would score for any workspace that lists them. It is lower-cased
    // like the entries; for a blank user name this removes an empty string, which the set never
    // holds.
    people.remove(me);
}

bool Searchable::has(const QString &form) const {
    // The spaces around a phrase force whole-word matches: "plan b" is not found in "plan budget".
    // A single word needs only the set lookup.
    return form.contains(QLatin1Char(' ')) ? text.contains(QLatin1Char(' ') + form + QLatin1Char(' ')) : words.contains(form);
}

Searchable searchable(const MeetingRecord &record) {
    QStringList parts;
    for (const auto &line : record.transcript)
        parts << line.text;
    for (const auto &hint : record.hints)
        parts << hint.term;
    if (record.summary) {
        parts << record.summary->summary;
        parts << record.summary->keyPoints;
    }
    const QString joined = normalized(parts.join(QLatin1Char(' ')).toLower());
    // The outer spaces let a phrase match at the very start or end of the text as well.
    Searchable out{QLatin1Char(' ') + joined + QLatin1Char(' '), {}};
    for (const QString &word : joined.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.words.insert(word);
    return out;
}

int score(const Searchable &meeting, const Signals &signals) {
    int hits = 0;
    for (const QString &term : signals.terms) {
        const QString form = normalized(term.toLower());
        if (!form.isEmpty() && meeting.has(form))
            ++hits;
    }
    for (const QString &person : signals.people)
        if (meeting.has(person))
            ++hits;
    return hits;
}

int score(const MeetingRecord &record, const Signals &signals) { return score(searchable(record), signals); }

std::optional<QString> better(const MeetingRecord &record, const Signals &current, const std::vector<Signals> &others) {
    const Searchable meeting = searchable(record);
    std::vector<std::pair<QString, int>> candidates;
    for (const Signals &s : others)
        if (s.id != current.id)
            candidates.emplace_back(s.id, score(meeting, s));
    return better(score(meeting, current), std::move(candidates));
}

std::optional<QString> better(int c, std::vector<std::pair<QString, int>> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (candidates.empty())
        return std::nullopt;
    const int b = candidates.front().second;
    // The best candidate needs at least 4 hits and at least twice the current score plus 2. With c
    // = 3, 8 hits pass and 7 do not; the floor of 4 decides only when c is 0.
    if (b < 4 || b < 2 * c + 2)
        return std::nullopt;
    if (candidates.size() == 1)
        return candidates.front().first;
    const int r = candidates[1].second;
    // The runner-up must stay below two thirds of the best, tested in whole numbers to avoid
    // rounding. With b = 9, r = 5 passes (15 < 18) and r = 6 fails (18 < 18 is false), so a tie
    // for first place never yields a winner.
    if (3 * r < 2 * b)
        return candidates.front().first;
    return std::nullopt;
}

} // namespace doduvadiv::MeetingPlacement
