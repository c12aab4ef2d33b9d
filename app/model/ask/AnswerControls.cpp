#include "model/ask/AnswerControls.h"

#include "model/live/LiveMeeting.h"

#include <algorithm>

namespace doduvadiv {

namespace {
bool holds(const std::optional<MeetingRecord> &meeting, const QString &id) {
    return meeting && meeting->answers &&
           std::any_of(meeting->answers->begin(), meeting->answers->end(),
                       [&](const SuggestedAnswer &a) { return a.id == id; });
}
void removeFrom(MeetingRecord &meeting, const QString &id) {
    std::erase_if(*meeting.answers, [&](const SuggestedAnswer &a) { return a.id == id; });
}
} // namespace

AnswerControls::AnswerControls(LiveMeeting &live, QObject *parent) : QObject(parent), m_live(live) {}

void AnswerControls::dismissAnswer(const QString &id) {
    LiveMeeting *live = &m_live;
    // Only a real removal notifies: the panel rebuilds nothing for an unknown id.
    if (holds(live->current(), id))
        live->editCurrent([&](MeetingRecord &m) { removeFrom(m, id); });
    if (holds(live->lastEnded(), id)) {
        MeetingRecord ended = *live->lastEnded();
        removeFrom(ended, id);
        live->replaceLastEnded(ended);
    }
}

} // namespace doduvadiv
