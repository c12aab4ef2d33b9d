#include "model/CrashCopy.h"

#include "base/JSON.h"
#include "base/RegularFile.h"

#include <QFile>

namespace doduvadiv {

CrashCopy::CrashCopy(QString folder, std::shared_ptr<Clock> clock, std::chrono::milliseconds interval,
                     std::shared_ptr<EventLog> log)
    : m_path(folder + QLatin1Char('/') + fileName), m_clock(std::move(clock)), m_interval(interval),
      m_log(std::move(log)) {}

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
    if (last && last->msecsTo(now) <= m_interval.count())
        return;
    // Taken before writing, so a failing write is not retried at once.
    last = now;
    JSON::writeFile(m_path, QJsonDocument(current->toJson()), JSON::Format::Compact);
}

void CrashCopy::removeInProgressCopy() { QFile::remove(m_path); }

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
    if (const MeetingRecord *stored = meetings.find(copy->id);
        stored && stored->transcript.size() >= copy->transcript.size()) {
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
                     .arg(record.displayTitle())
                     .arg(record.transcript.size()));
}

} // namespace doduvadiv
