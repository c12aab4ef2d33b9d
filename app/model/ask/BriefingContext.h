#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "calendar/UpcomingMeeting.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppModelCalendar;
class Briefings;
class ToldNotes;

// Which calendar meeting an Ask question is about, and what the user told
// earlier and the briefing already written for it, as the Ask prompt and the
// live meeting's answer cards carry them. Reads only; main thread.
class BriefingContext : public QObject {
    Q_OBJECT

public:
    // The meeting under way, and the calendar meeting happening now; the live
    // meeting answers it.
    class Live {
    public:
        virtual ~Live() = default;
        virtual const std::optional<MeetingRecord> &current() const = 0;
        virtual std::optional<UpcomingMeeting> meetingInProgress(const QDateTime &now) const = 0;
    };

    struct Neighbours {
        Workspace workspace;
        const ToldNotes *told;
        const AppModelCalendar *calendar;
        const Live *live;
    };

    static constexpr int cardsBudget = 10'000;
    static constexpr int talkingPointsCharacters = 12'000;
    static constexpr int briefingCharacters = 6'000;

    explicit BriefingContext(Neighbours neighbours, QObject *parent = nullptr);
    // The briefings are built after the meeting context, which reads told notes here:
    // AppModel sets them right after building them.
    void setBriefings(const Briefings *briefings) { m_briefings = briefings; }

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
    Neighbours m_n;
    const Briefings *m_briefings = nullptr;
};

} // namespace doduvadiv
