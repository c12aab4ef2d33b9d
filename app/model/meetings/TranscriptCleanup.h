#pragma once

#include "base/EventLog.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// A finished transcript without the microphone lines that only repeat the
// call (no headphones), and with speakers guessed from hand-offs ("go
// ahead, Dana"). Every stopped meeting is cleaned; stored meetings once, at
// the first start that finds the clean-up not done. Main thread, with the
// once-over-everything work on the thread pool.
class MeetingList;

class TranscriptCleanup : public QObject {
    Q_OBJECT

public:
    // Names the system knows beyond a meeting's attendees (the people the
    // user meets, then org-chart members). Main thread.
    class KnownNames {
    public:
        virtual ~KnownNames() = default;
        virtual QStringList knownNames() const = 0;
    };
    struct Neighbours {
        std::shared_ptr<EventLog> log;
        // The stored meetings; the one-time pass writes their store from the
        // pool and shows the result in slices.
        MeetingList *meetings;
        const KnownNames *names;
    };

    struct Cleaned {
        MeetingRecord record;
        qsizetype removed = 0;
    };

    static inline const QString doneKey = QStringLiteral("transcriptCleanupV1");

    explicit TranscriptCleanup(Neighbours neighbours, QObject *parent = nullptr);

    // Pure, any thread: the attendees' names (parsed), then `knownNames`.
    static Cleaned clean(const MeetingRecord &record, const QStringList &knownNames);
    static QStringList attendeeNames(const MeetingRecord &record);
    static bool sameTranscript(const MeetingRecord &a, const MeetingRecord &b) { return a.transcript == b.transcript; }

    // The record with its cleaned transcript (every other field as it was),
    // with a log line when echoes went.
    MeetingRecord cleanedTranscript(const MeetingRecord &record) const;
    // Once per user: sets the flag first, cleans and saves on the pool the
    // meetings whose transcript changed, then shows them a slice at a time
    // (one meetingsChanged after the last). A meeting edited meanwhile keeps
    // the edit; one deleted stays deleted. Returns at once.
    void cleanSavedTranscripts();
    // Whether that pass is still to run for this user.
    static bool due();
    // The same pass on the meeting files, for a start-up whose list does not
    // hold the lines yet (it reads them once this is done): when still due,
    // sets the flag first, then reads every file through the list's store
    // and cleans and writes on the pool the ones that change; the list's
    // read takes those records rather than decoding the files again. The
    // names are the list's as it is now. A file saved meanwhile is judged as
    // it is then; one deleted is not written again.
    QCoro::Task<void> cleanStoredFiles();
    bool running() const { return m_running; }
    // How many cleaned meetings the list takes per turn of the event loop.
    static constexpr std::size_t applySlice = 64;

Q_SIGNALS:
    // The once-over-everything run has saved what changed.
    void savedTranscriptsCleaned(int changed);

private:
    struct Pass;
    QCoro::Task<void> cleanAll(std::shared_ptr<Pass> pass);
    // Takes the one run this user gets, if it is still due.
    static bool claimRun();
    static std::optional<QString> removedLine(qsizetype removed, const QString &title);
    void logRemoved(qsizetype removed, const QString &title) const;

    Neighbours m_n;
    bool m_running = false;
};

} // namespace doduvadiv
