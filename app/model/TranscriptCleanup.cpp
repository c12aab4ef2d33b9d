/*
 * Drops echoed microphone lines from transcripts and guesses their speakers, for one record handed
 * in or once over the stored meetings. Both ways go through the static clean, which touches no
 * member and so can run on the thread pool. The stored run copies its input on the calling thread,
 * compares old and new lines on the pool, then returns to save the differences one by one through
 * upsert.
 */
#include "model/TranscriptCleanup.h"

#include "model/AppSettings.h"

#include "audio/EchoFilter.h"
#include "audio/SpeakerGuess.h"
#include "base/Async.h"
#include "base/Settings.h"
#include "memory/PeopleIndex.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QPointer>
#include <QtConcurrent>

namespace doduvadiv {

TranscriptCleanup::TranscriptCleanup(Services services, QObject *parent) : QObject(parent), m_s(std::move(services)) {}

QStringList TranscriptCleanup::attendeeNames(const MeetingRecord &record) {
    QStringList names;
    for (const QString &attendee : record.attendees) {
        const QString name = PeopleIndex::parse(attendee).name;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// Echoes go first, so speakers are guessed from the lines that remain. The count is the difference
// in size: 120 lines in and 113 out give 7. Lines that were merely altered don't count, which is
// why cleanAll decides by sameTranscript and not by this number.
TranscriptCleanup::Cleaned TranscriptCleanup::clean(const MeetingRecord &record, const QStringList &knownNames) {
    if (record.transcript.empty())
        return Cleaned{record, 0};
    Cleaned cleaned{EchoFilter::removingEchoes(record), 0};
    cleaned.record.transcript = SpeakerGuess::apply(cleaned.record.transcript, attendeeNames(record) + knownNames);
    cleaned.removed = qsizetype(record.transcript.size()) - qsizetype(cleaned.record.transcript.size());
    return cleaned;
}

void TranscriptCleanup::logRemoved(const Cleaned &cleaned) const {
    if (cleaned.removed >= 1 && m_s.log)
        m_s.log->write(QStringLiteral("transcript: ") + QString::number(cleaned.removed) +
                       QStringLiteral(" echoed mic lines removed from ") + cleaned.record.displayTitle());
}

MeetingRecord TranscriptCleanup::cleanedTranscript(const MeetingRecord &record) const {
    const Cleaned cleaned = clean(record, m_s.knownNames ? m_s.knownNames() : QStringList());
    logRemoved(cleaned);
    return cleaned.record;
}

void TranscriptCleanup::cleanSavedTranscripts() {
    // Without a source of meetings this returns before the flag is set, so a later call can still
    // do the work.
    if (AppSettings::flagOf(Settings::value(doneKey)).value_or(false) || !m_s.meetings)
        return;
    // Set before any work: an interrupted run is not resumed.
    Settings::setValue(doneKey, true);
    // Copies, since the meetings may change while the pool works. The names are fetched here too,
    // to keep the callbacks off the pool.
    std::vector<MeetingRecord> withLines;
    for (const MeetingRecord &m : m_s.meetings())
        if (!m.transcript.empty())
            withLines.push_back(m);
    auto task = cleanAll(std::move(withLines), m_s.knownNames ? m_s.knownNames() : QStringList());
    Q_UNUSED(task);
}

QCoro::Task<void> TranscriptCleanup::cleanAll(std::vector<MeetingRecord> meetings, QStringList names) {
    QPointer<TranscriptCleanup> self(this);
    m_running = true;
    struct Change {
        Cleaned cleaned;
        // The lines the cleaning started from, to tell later whether the meeting's transcript has
        // changed since.
        std::vector<MeetingRecord::Line> before;
    };
    QFuture<std::vector<Change>> future =
        QtConcurrent::run([meetings = std::move(meetings), names = std::move(names)] {
            std::vector<Change> changed;
            for (const MeetingRecord &m : meetings) {
                Cleaned cleaned = clean(m, names);
                if (!sameTranscript(cleaned.record, m))
                    changed.push_back(Change{std::move(cleaned), m.transcript});
            }
            return changed;
        });
    const std::vector<Change> changed = co_await future;
    if (!self)
        co_return;
    int saved = 0;
    QElapsedTimer slice;
    slice.start();
    for (const Change &change : changed) {
        if (!self)
            co_return;
        // The meeting as it is now: a recap may have been stored meanwhile,
        // and a transcript that changed since is not ours to replace.
        const MeetingRecord *current = nullptr;
        // Looked up afresh for each change, because a save or a pause may have altered the list
        // and left an earlier pointer dangling. A meeting that has since been deleted isn't found
        // and is skipped.
        for (const MeetingRecord &m : self->m_s.meetings())
            if (m.id == change.cleaned.record.id) {
                current = &m;
                break;
            }
        if (!current || current->transcript != change.before)
            continue;
        // A copy of the current record with just its lines replaced, so a recap stored during the
        // run survives.
        MeetingRecord updated = *current;
        updated.transcript = change.cleaned.record.transcript;
        self->logRemoved(change.cleaned);
        if (self->m_s.upsert && self->m_s.upsert(updated))
            ++saved;
        // Each save writes a file: let the window breathe between batches.
        if (slice.elapsed() >= yieldAfterMs) {
            co_await sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
    }
    // A pause after the last change ends the loop without reaching the check at its top.
    if (!self)
        co_return;
    // Cleared before the signal, so a listener that asks running() gets false. The signal comes
    // with 0 when nothing was saved.
    self->m_running = false;
    Q_EMIT self->savedTranscriptsCleaned(saved);
}

} // namespace doduvadiv
