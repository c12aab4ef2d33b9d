#pragma once

#include "records/MeetingRecord.h"

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppModel;

// The start-up's road to the stored meetings, once the model's features are
// built: every meeting read off the main thread (the list while the window is
// built, the whole records once it has drawn the list), then the work that
// needs them (catch-up, clean-up, sync, detection, launch arguments) after
// the window step and the keyring's answer. Part of the model; main thread.
class StartUp : public QObject {
    Q_OBJECT

public:
    explicit StartUp(AppModel &model);

    // Starts the read; the meetings a crash left behind are stored before it.
    void readStoredMeetings();
    // The first window (main or setup) after the constructor has returned.
    void showWindowNext();
    // Runs `then` once that window has drawn its first frame (at once from
    // then on): start-up work the first window does not show.
    void afterFirstFrame(std::function<void()> then);

private:
    // The list read ahead of its transcripts, until the whole records come.
    void showListedMeetings(std::vector<MeetingRecord> listed);
    // The whole records are read once the window has drawn that list.
    void readWholeWhenDrawn();
    void takeStoredMeetingsWhenReady();
    void takeStoredMeetings();
    // The rest of those steps, once the window has drawn the list.
    void finishStartUp();
    void backfillTasks();
    void firstFrameDrawn();

    AppModel &m_model;
    bool m_windowStepDone = false;
    std::optional<std::vector<MeetingRecord>> m_storedMeetings;
    quint64 m_readFrom = 0; // the list's revision when the read began
    bool m_listingDone = false;
    bool m_listShown = false;          // the list read ahead is the one the model holds
    std::function<void()> m_readWhole; // until it has started
    bool m_meetingsTaken = false;
    bool m_firstFrameDrawn = false;
    std::vector<std::function<void()>> m_afterFirstFrame;
};

} // namespace doduvadiv
