#pragma once

#include "model/meetings/MeetingList.h"

#include "base/Clock.h"
#include "base/EventLog.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace doduvadiv {

// The crash copy of the meeting being recorded: "in-progress.json" in the
// model's folder, the whole record as compact JSON, rewritten at most once per
// interval while transcript arrives. The next start finds a copy that a crash
// left behind and saves it as an interrupted meeting. Called on the main
// thread; the encoding and the write run on the thread pool, one at a time,
// the newest snapshot replacing one not yet written.
class CrashCopy {
public:
    static inline const QString fileName = QStringLiteral("in-progress.json");
    static inline const QString recoveredReason = QStringLiteral("Recovered after Doduvadiv closed");

    CrashCopy(QString folder, std::shared_ptr<Clock> clock, std::chrono::milliseconds interval,
              std::shared_ptr<EventLog> log);
    ~CrashCopy();
    CrashCopy(const CrashCopy &) = delete;
    CrashCopy &operator=(const CrashCopy &) = delete;

    QString path() const { return m_path; }

    // After each transcript update: writes the current meeting unless a copy
    // was written within the interval (one value for the whole process, so
    // the first call of a process always writes). Failures are silent.
    void keepInProgressCopy(const MeetingRecord *current, bool isLive, bool saveSession);

    // Once at start-up, before the stored meetings are listed (the stored
    // meeting it may repeat is read from its file): a copy left behind is
    // closed, saved through `meetings` and logged. The copy is removed only once its meeting is safely stored
    // (or when it holds nothing to keep); one that cannot be decoded is kept
    // aside, never replaced.
    void recoverInProgressMeeting(MeetingList &meetings);

    // The meeting was saved: the copy is no longer needed. A write still
    // under way finishes first, and none that was asked for earlier lands after.
    void removeInProgressCopy();

    // Blocks until no write is pending or under way (tests, quitting).
    void waitForWrites() const;

    // The time of the last write of this process (tests reset it).
    static std::optional<QDateTime> &lastInProgressWrite();

private:
    struct Writer;
    static void drain(std::shared_ptr<Writer> writer);

    QString m_path;
    std::shared_ptr<Writer> m_writer;
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_interval;
    std::shared_ptr<EventLog> m_log;
};

} // namespace doduvadiv
