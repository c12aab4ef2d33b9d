/*
 * Recaps meetings that an interrupted call left without one and changes the personal flag of
 * stored meetings. The pass runs after a delay, lets CatchUp choose the meetings and hands each to
 * Recap.
 */
#include "model/recap/MeetingUpkeep.h"

#include "model/live/LiveMeeting.h"
#include "model/recap/Recap.h"
#include "model/meetings/CatchUp.h"
#include "model/meetings/MeetingList.h"

#include <QTimer>

namespace doduvadiv {

MeetingUpkeep::MeetingUpkeep(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// With this object as the timer's context, the pass is dropped if the object is destroyed first.
void MeetingUpkeep::recapInterruptedMeetings() { QTimer::singleShot(m_n.delay, this, [this] { recapPass(); }); }

void MeetingUpkeep::recapPass() {
    const std::optional<MeetingRecord> &live = m_n.live->current();
    // Passed on so that the meeting still under way isn't taken for an interrupted one.
    const std::optional<QString> liveID = live ? std::optional<QString>(live->id) : std::nullopt;
    for (const MeetingRecord &m : CatchUp::interrupted(m_n.workspace.meetings->meetings(), m_n.workspace.clock->now(), liveID)) {
        m_n.workspace.log->write(QStringLiteral("recap after an interrupted call: ") + m.displayTitle());
        // Returns without waiting for the model, so several recaps can be under way together.
        m_n.recap->summarize(m.id);
    }
}

void MeetingUpkeep::setPersonal(bool personal, const QString &meetingID) {
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID);
    // An unknown id changes nothing and logs nothing.
    if (!found)
        return;
    MeetingRecord changed = *found;
    changed.personal = personal;
    m_n.workspace.meetings->replaceMeetings({changed});
    m_n.workspace.log->write(QStringLiteral("meeting ") + changed.displayTitle() + QStringLiteral(" is now ") +
                   (personal ? QStringLiteral("personal") : QStringLiteral("work")));
}

} // namespace doduvadiv
