#pragma once

#include "briefing/MeetingBriefing.h"
#include "briefing/ToldNote.h"
#include "calendar/UpcomingMeeting.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// Which calendar meeting an Ask question is about, and what the user told
// earlier and the briefing already written for it, as the Ask prompt and the
// live meeting's answer cards carry them. Reads only; main thread.
class BriefingContext : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::function<std::vector<ToldNote>()> toldNotes;
        // The briefing kept for a calendar event, by its identifier.
        std::function<std::optional<MeetingBriefing>(const QString &eventID)> briefing;
        std::function<std::vector<UpcomingMeeting>()> upcoming;
        // The meeting under way, and the calendar meeting happening now.
        std::function<std::optional<MeetingRecord>()> current;
        std::function<std::optional<UpcomingMeeting>()> meetingInProgress;
    };

    static constexpr int cardsBudget = 10'000;
    static constexpr int talkingPointsCharacters = 12'000;
    static constexpr int briefingCharacters = 6'000;

    explicit BriefingContext(Services services, QObject *parent = nullptr);

    // The told notes for the live meeting's answer cards; none without a
    // live meeting (or for the sample) or when nothing told matches it.
    std::optional<QString> toldForCards() const;
    // Keywords of the meeting a question prepares for: the given event's, or
    // a preparation request's own words plus the first upcoming meeting they
    // name. None when the question prepares for nothing.
    std::optional<QSet<QString>> prepFocus(const QString &question, const std::optional<UpcomingMeeting> &event,
                                           const std::vector<ChatLine> &history) const;
    // The calendar meeting a question is about: the event when given, else
    // the one the question or the conversation's first message names.
    std::optional<UpcomingMeeting> meetingAsked(const QString &question, const std::optional<UpcomingMeeting> &event,
                                                const std::vector<ChatLine> &history) const;
    // The briefing written for that meeting, framed for the Ask prompt, or empty.
    QString briefingForAsk(const std::optional<UpcomingMeeting> &event) const;
    // What other conversations told about the focus, within the budget.
    QString toldAbout(const QSet<QString> &focus, const QString &conversationID, int budget) const;

private:
    std::vector<ToldNote> notes() const;

    Services m_s;
};

} // namespace doduvadiv
