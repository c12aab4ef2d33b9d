/*
 * Works out what the briefing sheet shows from plain values, without widgets or stored state. Each
 * function gets all it needs as arguments, so they can be called in any order and on each refresh.
 */
#include "screens/briefings/BriefingRules.h"

#include "memory/PeopleIndex.h"
#include "records/UserProfile.h"

#include <QCoreApplication>
#include <QLocale>

namespace doduvadiv::app::BriefingRules {

namespace {
// Uses the sheet's class name as context, so these texts share its translations.
QString tr(const char *text) { return QCoreApplication::translate("BriefingSheet", text); }
} // namespace

QStringList chipAttendees(const QStringList &attendees, const UserProfile &profile) {
    QStringList out;
    for (const QString &a : attendees) {
        if (out.size() >= chipLimit)
            break;
        // Parsed only for the test; the stored text goes out. Skipped entries take no place: with
        // 3 groups among 15 attendees, the other 12 can all appear.
        const PeopleIndex::Attendee parsed = PeopleIndex::parse(a);
        if (PeopleIndex::isGroup(parsed.name, parsed.email) || PeopleIndex::isMe(parsed.name, parsed.email, profile))
            continue;
        out << a;
    }
    return out;
}

// The order is the priority: while slides are being written, an existing deck is not offered.
Slides slidesControl(bool writingSlides, bool deckInArchive, bool hasTalkingPoints, bool presenting) {
    if (writingSlides)
        return Slides::Writing;
    if (deckInArchive)
        return Slides::Open;
    if (hasTalkingPoints && presenting)
        return Slides::Make;
    return Slides::None;
}

std::optional<ReadyCheck> readyCheck(const std::optional<std::vector<Quiz::Question>> &questions, bool writing,
                                     const std::optional<Quiz::Round> &last) {
    if (!questions && !writing)
        return std::nullopt;
    ReadyCheck check;
    check.title = last ? tr("Last check: %1 of %2 right")
                             .arg(QString::number(last->right()), QString::number(last->answers.size()))
                       : tr("Ready for it?");
    // Before the questions exist the subtitle promises 5; afterwards it gives their real number.
    const qsizetype count = questions ? qsizetype(questions->size()) : questionsWhileWriting;
    check.subtitle = tr("%1 quick questions from this briefing.").arg(QString::number(count));
    if (questions)
        check.button = last ? tr("Check again") : tr("Check I'm ready");
    return check;
}

// An empty list reads the same as none.
QString provenance(const QString &when, const std::optional<QStringList> &sources) {
    if (sources && !sources->isEmpty())
        return tr("Written %1 from %2.").arg(when, QLocale().createSeparatedList(sources->mid(0, sourceLimit)));
    return tr("Written %1 from your meetings, tasks and sources.").arg(when);
}

QString refining(bool hasTalkingPoints) {
    return hasTalkingPoints ? tr("Updating your talking points: the meeting or its context changed\u2026")
                            : tr("Writing your talking points from your memory and sources\u2026");
}

} // namespace doduvadiv::app::BriefingRules
