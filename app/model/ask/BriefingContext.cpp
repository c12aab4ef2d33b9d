/*
 * Works out which calendar meeting a question or the live meeting's cards are about, and gathers
 * the told notes and the written briefing that fit it. Told notes are picked by keywords:
 * prepFocus builds the set from the event or the question, and toldAbout takes such a set and lets
 * ToldContext choose within a budget. Nothing is stored between calls, so each answer reflects the
 * neighbours as they are at that moment. setBriefings has to run before briefingForAsk is given an
 * event.
 */
#include "model/ask/BriefingContext.h"

#include "model/briefings/Briefings.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/workspace/ToldNotes.h"

#include "base/DateStyle.h"
#include "base/Text.h"
#include "briefing/ToldContext.h"
#include "records/SampleMeeting.h"

namespace doduvadiv {

BriefingContext::BriefingContext(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

std::optional<QString> BriefingContext::toldForCards() const {
    const std::optional<MeetingRecord> &current = m_n.live->current();
    if (!current || SampleMeeting::isSample(*current))
        return std::nullopt;
    // The record's own attendees win; the calendar meeting under way is asked only when the record
    // lists none.
    QStringList attendees = current->attendees;
    if (attendees.isEmpty())
        if (const std::optional<UpcomingMeeting> now = m_n.live->meetingInProgress(m_n.workspace.clock->now()))
            attendees = now->attendees;
    const QSet<QString> keywords = ToldContext::keywords(current->title, attendees);
    return ToldContext::forCards(ToldContext::relevant(keywords, m_n.told->notes(), cardsBudget), current->title);
}

std::optional<QSet<QString>> BriefingContext::prepFocus(const QString &question,
                                                        const std::optional<UpcomingMeeting> &event,
                                                        const std::vector<ChatLine> &) const {
    QSet<QString> focus;
    if (event) {
        // A given event settles the focus alone: the question's words are neither added nor
        // checked for being a preparation request.
        focus = ToldContext::keywords(event->title, event->attendees);
    } else {
        if (!ToldContext::isPrepRequest(question))
            return std::nullopt;
        focus = ToldContext::keywords(question, {});
        // Only the first meeting that shares a word counts, even if a later one shares more.
        for (const UpcomingMeeting &m : m_n.calendar->upcoming())
            if (ToldContext::keywords(m.title, {}).intersects(focus)) {
                // The match was made on title words only; attendees join afterwards. Leaving the
                // loop here matters, since the grown set would otherwise match later meetings by
                // words the question never held.
                focus.unite(ToldContext::keywords(m.title, m.attendees));
                break;
            }
    }
    if (focus.isEmpty())
        return std::nullopt;
    return focus;
}

std::optional<UpcomingMeeting> BriefingContext::meetingAsked(const QString &question,
                                                             const std::optional<UpcomingMeeting> &event,
                                                             const std::vector<ChatLine> &history) const {
    if (event)
        return event;
    // The question comes first, then at most one line of history: the earliest one written by the
    // user.
    QStringList texts{question};
    for (const ChatLine &line : history)
        if (line.role == ChatLine::Role::User) {
            texts.append(line.text);
            break;
        }
    return ToldContext::meeting(texts, m_n.calendar->upcoming());
}

QString BriefingContext::briefingForAsk(const std::optional<UpcomingMeeting> &event) const {
    if (!event)
        return QString();
    const std::optional<MeetingBriefing> briefing = m_briefings->briefing(event->id);
    if (!briefing)
        return QString();
    QStringList parts{QStringLiteral("BRIEFING ALREADY WRITTEN FOR \"") + event->title + QStringLiteral("\" (") +
                      DateStyle::abbreviatedWithTime(event->start) +
                      QStringLiteral("); it is the most complete prep: build on all of it, keep its facts, citations "
                                     "and links, and add only what's new:")};
    if (briefing->talkingPoints && !briefing->talkingPoints->isEmpty())
        parts.append(QStringLiteral("Talking points:\n") + Text::prefix(*briefing->talkingPoints, talkingPointsCharacters));
    if (!briefing->text.isEmpty())
        parts.append(QStringLiteral("Briefing:\n") + Text::prefix(briefing->text, briefingCharacters));
    // Only the heading is there, as the briefing had neither talking points nor text, so the
    // prompt gets nothing rather than a heading over an empty section.
    if (parts.size() == 1)
        return QString();
    return parts.join(QStringLiteral("\n\n"));
}

QString BriefingContext::toldAbout(const QSet<QString> &focus, const QString &conversationID, int budget) const {
    std::vector<ToldNote> others;
    for (const ToldNote &note : m_n.told->notes())
        if (note.conversation != conversationID)
            others.push_back(note);
    return ToldContext::relevant(focus, others, budget);
}

} // namespace doduvadiv
