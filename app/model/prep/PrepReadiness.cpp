/*
 * Turns meetings, briefings and quiz rounds into what a card shows, keeping no state of its own:
 * the caller passes in the time, the model's State and a lookup for rounds. upcoming() picks the
 * meetings. For one of them lastRound() finds the round that readiness(), tone() and controls()
 * take as `last`, so the same round has to go to all three for the text, the colour and the button
 * to agree.
 */
#include "model/prep/PrepReadiness.h"

#include "base/DateStyle.h"

#include <QCoreApplication>
#include <algorithm>

namespace doduvadiv::PrepReadiness {

namespace {
// Free functions have no class to name the translation context, so it is given here. Translations
// are looked up under this string, and changing it would lose them.
QString tr(const char *text) { return QCoreApplication::translate("PrepReadiness", text); }
} // namespace

std::vector<UpcomingMeeting> upcoming(const std::vector<UpcomingMeeting> &meetings, const QDateTime &now) {
    const QDateTime until = now.addSecs(windowSeconds);
    std::vector<UpcomingMeeting> out;
    // With now at 12:00 UTC on the 1st, a meeting from 11:30 to 12:30 is kept as still running,
    // while one starting at exactly 12:00 on the 3rd is left out.
    for (const UpcomingMeeting &m : meetings)
        if (m.end > now && m.start < until)
            out.push_back(m);
    std::stable_sort(out.begin(), out.end(),
                     [](const UpcomingMeeting &a, const UpcomingMeeting &b) { return a.start < b.start; });
    // Cutting after the sort keeps the earliest meetings; before it, the input order would decide
    // which ones stay.
    if (out.size() > std::size_t(maxCards))
        out.resize(maxCards);
    return out;
}

std::optional<Quiz::Round> lastRound(const std::function<std::optional<Quiz::Round>(const QString &)> &lastPrep,
                                     const UpcomingMeeting &event, const std::optional<MeetingBriefing> &briefing) {
    if (std::optional<Quiz::Round> round = lastPrep(event.id))
        return round;
    // When both ids are equal the lookup above has already come back empty, so it isn't repeated.
    if (briefing && briefing->id != event.id)
        return lastPrep(briefing->id);
    return std::nullopt;
}

QString readiness(const std::optional<MeetingBriefing> &briefing, const std::optional<Quiz::Round> &last,
                  const UpcomingMeeting &event, const State &state, bool presenting) {
    // The two sets hold different kinds of id, so each is asked with its own; without a briefing
    // the event's id stands in for the first.
    const QString id = briefing ? briefing->id : event.id;
    if (state.refiningBriefing.contains(id) || state.writingBriefing.contains(event.id))
        return tr("Gathering talking points from your memory and sources…");
    // A recorded round outranks all the rules below, even when the briefing is missing.
    if (last) {
        const qint64 right = last->right();
        const qint64 count = qint64(last->answers.size());
        // A score equal to the pass mark counts as ready. tone() makes the same comparison, so the
        // two have to change together.
        if (last->percent() < Quiz::passMark)
            return tr("Not ready yet: %1 of %2 right. Reread the briefing and check again.").arg(right).arg(count);
        return tr("Ready: %1 of %2 right").arg(right).arg(count);
    }
    if (!briefing)
        return state.briefMeBefore ? tr("Talking points and prep questions are written on their own 30 minutes before.")
                                   : tr("Get a briefing, then check you're ready.");
    if (!briefing->talkingPoints)
        return tr("Read the briefing, then check you're ready.");
    if (presenting)
        return briefing->deckID ? tr("You're presenting: talking points and slides are ready.")
                                : tr("You're presenting: talking points are ready, slides on the way.");
    return tr("Read the talking points, then check you're ready.");
}

Tone tone(const std::optional<Quiz::Round> &last) {
    if (!last)
        return Tone::Secondary;
    return last->percent() < Quiz::passMark ? Tone::Orange : Tone::Green;
}

QString byline(const UpcomingMeeting &event, const QDateTime &now, const QTimeZone &zone) {
    return DateStyle::relativeNamed(event.start, now, zone) + QStringLiteral(" \u00B7 ") +
           DateStyle::shortTime(event.start.toTimeZone(zone));
}

Controls controls(const std::optional<MeetingBriefing> &briefing, const std::optional<Quiz::Round> &last,
                  const UpcomingMeeting &event, const State &state) {
    Controls c;
    // The other fields keep their defaults here: quiz still reads Write, with an empty label, so a
    // card has to look at lead first.
    if (!briefing) {
        c.lead = state.writingBriefing.contains(event.id) ? Controls::Lead::WritingBriefing : Controls::Lead::BriefMe;
        return c;
    }
    c.lead = Controls::Lead::Briefing;
    // A deck no longer in the archive offers nothing to open.
    if (briefing->deckID && state.archive.contains(*briefing->deckID))
        c.slides = Controls::Slides::Open;
    else if (state.writingSlides.contains(briefing->id))
        c.slides = Controls::Slides::Writing;
    c.briefingLabel = briefing->talkingPoints ? tr("Talking points") : tr("Briefing");
    // An existing quiz comes before one being written, so it can still be begun meanwhile.
    if (briefing->quiz) {
        c.quiz = Controls::Quiz::Begin;
        c.quizLabel = last ? tr("Check again") : tr("Am I ready?");
    } else if (state.writingPrepQuiz.contains(briefing->id)) {
        c.quiz = Controls::Quiz::Writing;
    } else {
        c.quiz = Controls::Quiz::Write;
        c.quizLabel = tr("Write prep quiz");
        // Writing a new quiz depends on the configured flag; the other two cases leave the default
        // of true.
        c.quizEnabled = state.configured;
    }
    return c;
}

} // namespace doduvadiv::PrepReadiness
