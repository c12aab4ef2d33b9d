/*
 * Keeps the user's ratings of replies as JSON records and boils the down-votes into short
 * instructions for a later prompt. A record is built from a live rating or read back from the
 * file; lessons() then picks lines from the newest down-votes, and promptBlock() wraps these lines
 * under a heading. The stored list runs oldest first, which is why saving trims at the front while
 * lessons() sorts for itself.
 */
#include "learning/AnswerFeedback.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "records/RecordJSON.h"

#include <QSet>
#include <algorithm>

namespace doduvadiv {

namespace {
// Indexed by the enumerator's value, so the order must match Reason exactly and a new reason needs
// an entry here. These strings are also what the JSON holds: after a rename, reasonFrom() would no
// longer know the old ones.
const std::array<const char *, 5> kReasons{"wrongFacts", "missedPoint", "tooLong", "notDetailed", "other"};
} // namespace

// The cut of the question happens only here; fromJson() fills a default-made value field by field
// and so keeps a stored question at full length.
AnswerFeedback::AnswerFeedback(Rating rating, std::optional<Reason> reason, std::optional<QString> note,
                               QDateTime date, const QString &question)
    : rating(rating), reason(reason), note(std::move(note)), date(std::move(date)),
      question(Text::prefix(question, questionLimit)) {}

QString AnswerFeedback::rawValue(Reason reason) { return QString::fromLatin1(kReasons[size_t(reason)]); }

std::optional<AnswerFeedback::Reason> AnswerFeedback::reasonFrom(const QString &raw) {
    for (size_t i = 0; i < kReasons.size(); ++i)
        if (raw == QLatin1String(kReasons[i]))
            return Reason(i);
    // The match is exact, including case; an unknown string gives no reason rather than falling
    // back to Other.
    return std::nullopt;
}

QString AnswerFeedback::lesson(Reason reason) {
    switch (reason) {
    case Reason::WrongFacts:
        return QStringLiteral(
            "Answers had wrong facts: say what you're unsure of instead of guessing, and name sources.");
    case Reason::MissedPoint:
        return QStringLiteral("Answers missed what was asked: answer exactly that first, then add context.");
    case Reason::TooLong:
        return QStringLiteral("Answers were too long: keep them short and lead with the answer.");
    case Reason::NotDetailed:
        return QStringLiteral("Answers were too thin: include the specifics (names, dates, numbers, links).");
    case Reason::Other:
        break;
    }
    // Other ends here: its empty sentence makes lessons() add no fixed line, so such a vote
    // teaches only through its note.
    return QString();
}

QStringList AnswerFeedback::lessons(const std::vector<AnswerFeedback> &feedback, int limit) {
    std::vector<const AnswerFeedback *> newestFirst;
    newestFirst.reserve(feedback.size());
    for (const AnswerFeedback &f : feedback)
        newestFirst.push_back(&f);
    // Pointers are sorted so that no record is copied and the caller's list keeps its order. The
    // sort is stable: ratings with equal dates stay in the order they were given.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const AnswerFeedback *a, const AnswerFeedback *b) { return a->date > b->date; });

    QStringList result;
    QSet<QString> taken;
    for (const AnswerFeedback *f : newestFirst) {
        if (f->rating != Rating::Down)
            continue;
        QStringList candidates;
        if (f->reason) {
            const QString sentence = lesson(*f->reason);
            if (!sentence.isEmpty())
                candidates << sentence;
        }
        // A vote with both a reason and a note can yield two lines, the fixed sentence first. A
        // note of blanks only yields none.
        if (f->note) {
            const QString note = Text::trimmed(*f->note);
            if (!note.isEmpty())
                candidates << QStringLiteral("On \"") + Text::prefix(f->question, 80) + QStringLiteral("\" they said: ") +
                                  Text::prefix(note, 240);
        }
        // Duplicates are found by the whole line, so three TooLong votes give their sentence once
        // and use up one place of the limit.
        for (const QString &line : std::as_const(candidates)) {
            if (taken.contains(line))
                continue;
            taken.insert(line);
            result << line;
            if (result.size() >= limit)
                return result;
        }
    }
    return result;
}

QString AnswerFeedback::promptBlock(const QStringList &lessons) {
    if (lessons.isEmpty())
        return QString();
    QString block = QStringLiteral("WHAT THIS USER HAS ASKED FOR IN EARLIER ANSWERS (follow it):\n");
    for (const QString &line : lessons)
        block += QStringLiteral("- ") + line + QLatin1Char('\n');
    return block;
}

AnswerFeedback AnswerFeedback::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("AnswerFeedback"));
    AnswerFeedback f;
    f.rating = RecordJSON::enumeration<ChatLine::Rating>(r, QStringLiteral("rating"), &ChatLine::ratingFrom,
                                                         QStringLiteral("rating"));
    f.reason = RecordJSON::optionalEnumeration<Reason>(r, QStringLiteral("reason"), &AnswerFeedback::reasonFrom,
                                                       QStringLiteral("reason"));
    f.note = r.optionalString(QStringLiteral("note"));
    f.date = r.date(QStringLiteral("date"));
    f.question = r.string(QStringLiteral("question"));
    return f;
}

QJsonObject AnswerFeedback::toJson() const {
    QJsonObject o{{QStringLiteral("rating"), ChatLine::rawValue(rating)},
                  {QStringLiteral("date"), JSON::formatDate(date)},
                  {QStringLiteral("question"), question}};
    if (reason)
        o.insert(QStringLiteral("reason"), rawValue(*reason));
    if (note)
        o.insert(QStringLiteral("note"), *note);
    return o;
}

bool AnswerFeedbackStore::save(const std::vector<AnswerFeedback> &items) const {
    if (items.size() <= size_t(keep))
        return m_store.save(items);
    // The list is oldest first, so the tail is what stays: of 203 ratings the first 3 are dropped.
    return m_store.save(std::vector<AnswerFeedback>(items.end() - keep, items.end()));
}

} // namespace doduvadiv
