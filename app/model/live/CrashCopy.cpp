#include "model/live/CrashCopy.h"

#include "base/JSON.h"
#include "base/RegularFile.h"
#include "base/ThreadPools.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <utility>

namespace doduvadiv {

// The state shared with the pool's write: the snapshot waiting to be
// written and whether a write task runs. `generation` counts removals: a
// write encoded before a removal is not written after it.
struct CrashCopy::Writer {
    QString path;
    QMutex mutex;
    QWaitCondition idle;
    std::optional<MeetingRecord> pending;
    bool running = false;
    quint64 generation = 0;
    // Held while the file is written or removed, so the two never cross.
    QMutex fileMutex;
    // Main thread only: the newest meeting that arrived inside the interval,
    // written when the interval ends. Without it a line heard just before a
    // long silence would be missing from the copy for good.
    std::optional<MeetingRecord> putOff;
    std::unique_ptr<QTimer> putOffTimer;
};

CrashCopy::CrashCopy(QString folder, std::shared_ptr<Clock> clock, std::chrono::milliseconds interval,
                     std::shared_ptr<EventLog> log)
    : m_path(folder + QLatin1Char('/') + fileName), m_writer(std::make_shared<Writer>()), m_clock(std::move(clock)),
      m_interval(interval), m_log(std::move(log)) {
    m_writer->path = m_path;
    m_writer->putOffTimer = std::make_unique<QTimer>();
    m_writer->putOffTimer->setSingleShot(true);
    QObject::connect(m_writer->putOffTimer.get(), &QTimer::timeout, m_writer->putOffTimer.get(), [this] {
        if (!m_writer->putOff)
            return;
        const MeetingRecord record = *std::exchange(m_writer->putOff, std::nullopt);
        lastInProgressWrite().reset(); // the interval is over
        keepInProgressCopy(&record, true, true);
    });
}

// A write under way finishes on its own (it holds the writer); nothing waits
// for it here. A put-off write is dropped with its timer, on this thread.
CrashCopy::~CrashCopy() {
    m_writer->putOffTimer.reset();
    m_writer->putOff.reset();
}

void CrashCopy::drain(std::shared_ptr<Writer> writer) {
    for (;;) {
        MeetingRecord record;
        quint64 generation = 0;
        {
            QMutexLocker lock(&writer->mutex);
            if (!writer->pending) {
                writer->running = false;
                writer->idle.wakeAll();
                return;
            }
            record = std::move(*writer->pending);
            writer->pending.reset();
            generation = writer->generation;
        }
        const QJsonDocument document(record.toJson());
        QMutexLocker file(&writer->fileMutex);
        {
            QMutexLocker lock(&writer->mutex);
            if (writer->generation != generation)
                continue; // removed since it was taken
        }
        // Failures are silent: the next snapshot tries again.
        JSON::writeFile(writer->path, document, JSON::Format::Compact);
    }
}

void CrashCopy::waitForWrites() const {
    QMutexLocker lock(&m_writer->mutex);
    while (m_writer->running)
        m_writer->idle.wait(&m_writer->mutex);
}

std::optional<QDateTime> &CrashCopy::lastInProgressWrite() {
    static std::optional<QDateTime> last;
    return last;
}

void CrashCopy::keepInProgressCopy(const MeetingRecord *current, bool isLive, bool saveSession) {
    if (!isLive && !saveSession)
        return;
    if (!current)
        return;
    const QDateTime now = m_clock->now();
    std::optional<QDateTime> &last = lastInProgressWrite();
    if (last && last->msecsTo(now) <= m_interval.count()) {
        m_writer->putOff = *current;
        if (!m_writer->putOffTimer->isActive())
            m_writer->putOffTimer->start(std::chrono::milliseconds(m_interval.count() - last->msecsTo(now) + 1));
        return;
    }
    // Taken before writing, so a failing write is not retried at once.
    last = now;
    m_writer->putOffTimer->stop();
    m_writer->putOff.reset();
    // Only the copy of the record happens here; encoding and writing go to the pool.
    MeetingRecord snapshot = *current;
    QMutexLocker lock(&m_writer->mutex);
    m_writer->pending = std::move(snapshot);
    if (m_writer->running)
        return; // the running task takes the newest snapshot next
    m_writer->running = true;
    ThreadPools::background().start([writer = m_writer] { drain(writer); });
}

void CrashCopy::removeInProgressCopy() {
    m_writer->putOffTimer->stop();
    m_writer->putOff.reset();
    {
        QMutexLocker lock(&m_writer->mutex);
        m_writer->pending.reset();
        ++m_writer->generation;
    }
    // Waits for a write under way, so it cannot land after the removal.
    QMutexLocker file(&m_writer->fileMutex);
    QFile::remove(m_path);
}

void CrashCopy::recoverInProgressMeeting(MeetingList &meetings) {
    const RegularFileRead read = readRegularFile(m_path, MeetingStore::maxFileBytes);
    if (read.status == RegularFileRead::Status::Missing)
        return;
    const std::optional<MeetingRecord> copy =
        read.status == RegularFileRead::Status::Ok ? MeetingStore::decode(read.bytes) : std::nullopt;
    if (!copy) {
        // Kept aside, so the next copy cannot overwrite what may be the only trace of a meeting.
        JSON::keepAside(m_path);
        return;
    }
    if (copy->transcript.empty()) {
        removeInProgressCopy(); // nothing was heard
        return;
    }
    // Stale only when the stored meeting already holds at least as many lines.
    std::size_t storedLines = 0;
    if (const MeetingRecord *listed = meetings.find(copy->id))
        storedLines = listed->transcript.size();
    else
        meetings.store().update(copy->id, [&](MeetingRecord stored) -> std::optional<MeetingRecord> {
            storedLines = stored.transcript.size();
            return std::nullopt; // read only
        });
    if (storedLines > 0 && storedLines >= copy->transcript.size()) {
        removeInProgressCopy();
        return;
    }
    MeetingRecord record = *copy;
    record.endedAt = record.startedAt.addMSecs(qint64(record.transcript.back().time * 1000.0));
    record.endReason = recoveredReason;
    record.interrupted = true;
    if (!meetings.upsert(record))
        return; // not stored: the copy stays for the next start
    removeInProgressCopy();
    m_log->write(QStringLiteral("recovered meeting: %1 (%2 lines)")
                     .arg(record.displayTitle(), QString::number(record.transcript.size())));
}

} // namespace doduvadiv
