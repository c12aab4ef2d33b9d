#pragma once

#include "base/EventLog.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace doduvadiv {

// A finished transcript without the microphone lines that only repeat the
// call (no headphones), and with speakers guessed from hand-offs ("go
// ahead, Dana"). Every stopped meeting is cleaned; stored meetings once, at
// the first start that finds the clean-up not done. Main thread, with the
// once-over-everything work on the thread pool.
class TranscriptCleanup : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<EventLog> log;
        std::function<const std::vector<MeetingRecord> &()> meetings;
        // Names the system knows beyond a meeting's attendees: people, then
        // org-chart members.
        std::function<QStringList()> knownNames;
        std::function<bool(const MeetingRecord &)> upsert;
    };

    struct Cleaned {
        MeetingRecord record;
        qsizetype removed = 0;
    };

    static inline const QString doneKey = QStringLiteral("transcriptCleanupV1");

    explicit TranscriptCleanup(Services services, QObject *parent = nullptr);

    // Pure, any thread: the attendees' names (parsed), then `knownNames`.
    static Cleaned clean(const MeetingRecord &record, const QStringList &knownNames);
    static QStringList attendeeNames(const MeetingRecord &record);
    static bool sameTranscript(const MeetingRecord &a, const MeetingRecord &b) { return a.transcript == b.transcript; }

    // The record with its cleaned transcript (every other field as it was),
    // with a log line when echoes went.
    MeetingRecord cleanedTranscript(const MeetingRecord &record) const;
    // Once per user: sets the flag first, cleans on the pool and saves the
    // meetings whose transcript changed. Returns at once.
    void cleanSavedTranscripts();
    bool running() const { return m_running; }

Q_SIGNALS:
    // The once-over-everything run has saved what changed.
    void savedTranscriptsCleaned(int changed);

private:
    QCoro::Task<void> cleanAll(std::vector<MeetingRecord> meetings, QStringList names);
    void logRemoved(const Cleaned &cleaned) const;

    static constexpr qint64 yieldAfterMs = 15;

    Services m_s;
    bool m_running = false;
};

} // namespace doduvadiv
