#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace doduvadiv {

class LiveMeeting;
class MeetingList;
class Recap;

// Two duties on stored meetings: a late recap of meetings an interruption
// left without one, and switching a stored meeting between work and
// personal. Main thread.
class MeetingUpkeep : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        // The live meeting, never recapped by the pass.
        const LiveMeeting *live;
        Recap *recap;
        // How long after start-up the pass runs.
        std::chrono::milliseconds delay;
    };

    explicit MeetingUpkeep(Neighbours neighbours, QObject *parent = nullptr);

    // After the delay, recaps every interrupted meeting without a recap that
    // ended long enough ago (once per model).
    void recapInterruptedMeetings();
    // The stored meeting becomes personal or work; the live one is left alone.
    void setPersonal(bool personal, const QString &meetingID);

private:
    void recapPass();

    Neighbours m_n;
};

} // namespace doduvadiv
