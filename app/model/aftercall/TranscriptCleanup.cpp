#include "model/aftercall/TranscriptCleanup.h"

#include "model/AppSettings.h"
#include "model/meetings/MeetingList.h"

#include "audio/EchoFilter.h"
#include "audio/SpeakerGuess.h"
#include "base/Settings.h"
#include "base/ThreadPools.h"
#include "memory/PeopleIndex.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include <numeric>
#include <utility>

namespace doduvadiv {

namespace {
struct CleanLines {
    std::vector<MeetingRecord::Line> lines;
    qsizetype removed = 0;
};

CleanLines cleanLines(const MeetingRecord &record, const std::vector<MeetingRecord::Line> &lines,
                      const QStringList &knownNames) {
    std::vector<MeetingRecord::Line> kept = EchoFilter::withoutEchoes(lines);
    const qsizetype removed = qsizetype(lines.size()) - qsizetype(kept.size());
    return CleanLines{SpeakerGuess::apply(kept, TranscriptCleanup::attendeeNames(record) + knownNames), removed};
}

CleanLines cleanLines(const MeetingRecord &record, const QStringList &knownNames) {
    return cleanLines(record, record.transcript, knownNames);
}

// The lines of a compact transcript for this pass alone: reading them in place
// would keep Line objects beside the compact block for as long as it lives.
std::vector<MeetingRecord::Line> passingLines(const MeetingRecord::Transcript &transcript) {
    std::vector<MeetingRecord::Line> lines;
    lines.reserve(transcript.size());
    transcript.forEachLine([&](const MeetingRecord::Line &line) { lines.push_back(line); });
    return lines;
}

// What tells one transcript from another, without keeping a copy of it: a
// hash of every line's parts.
quint64 fingerprint(const std::vector<MeetingRecord::Line> &lines) {
    size_t h = ::qHash(quint64(lines.size()));
    for (const MeetingRecord::Line &line : lines)
        h = ::qHashMulti(h, line.time, line.text, line.speaker.value_or(QString()), line.speaker.has_value(),
                       line.guess.value_or(QString()), line.guess.has_value());
    return quint64(h);
}
quint64 fingerprint(const MeetingRecord::Transcript &transcript) { return fingerprint(passingLines(transcript)); }

// Saves wait on the disk more than on the processor.
QThreadPool &savePool() {
    static QThreadPool &pool = ThreadPools::create(std::max(4, QThread::idealThreadCount()));
    return pool;
}
} // namespace

TranscriptCleanup::TranscriptCleanup(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

QStringList TranscriptCleanup::attendeeNames(const MeetingRecord &record) {
    QStringList names;
    for (const QString &attendee : record.attendees) {
        const QString name = PeopleIndex::parse(attendee).name;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

TranscriptCleanup::Cleaned TranscriptCleanup::clean(const MeetingRecord &record, const QStringList &knownNames) {
    if (record.transcript.empty())
        return Cleaned{record, 0};
    CleanLines cleaned = cleanLines(record, knownNames);
    Cleaned out{record, cleaned.removed};
    out.record.transcript = std::move(cleaned.lines);
    return out;
}

void TranscriptCleanup::logRemoved(qsizetype removed, const QString &title) const {
    if (removed >= 1)
        m_n.log->write(QStringLiteral("transcript: ") + QString::number(removed) +
                       QStringLiteral(" echoed mic lines removed from ") + title);
}

MeetingRecord TranscriptCleanup::cleanedTranscript(const MeetingRecord &record) const {
    const Cleaned cleaned = clean(record, m_n.names->knownNames());
    logRemoved(cleaned.removed, cleaned.record.displayTitle());
    return cleaned.record;
}

// The one-time pass: the list as it was when it started, and for each
// meeting whose transcript the clean-up changes, what the pool wrote.
struct TranscriptCleanup::Pass {
    struct Item {
        QString id;
        // Its transcript held compact: every changed meeting is held at once.
        std::optional<MeetingRecord> written;
        quint64 before = 0; // the fingerprint of the transcript it replaced
        qsizetype removed = 0;
    };
    MeetingSnapshotPtr list;
    std::vector<Item> items;
    QStringList names;
    MeetingStore store;
    quint64 revision = 0;
};

void TranscriptCleanup::cleanSavedTranscripts() {
    if (AppSettings::flagOf(Settings::value(doneKey)).value_or(false))
        return;
    // Set before any work: an interrupted run is not resumed.
    Settings::setValue(doneKey, true);
    // The list is shared with the pool, not copied.
    auto pass = std::make_shared<Pass>(Pass{m_n.meetings->snapshot(), {}, m_n.names->knownNames(),
                                            m_n.meetings->store(), m_n.meetings->revision()});
    auto task = cleanAll(std::move(pass));
    Q_UNUSED(task);
}

QCoro::Task<void> TranscriptCleanup::cleanAll(std::shared_ptr<Pass> pass) {
    QPointer<TranscriptCleanup> self(this);
    m_running = true;
    QFuture<void> future = QtConcurrent::run([pass] {
        // Which meetings change, judged on the records the list holds: most
        // need nothing, and they are neither read nor written.
        const std::vector<MeetingRecord> &meetings = pass->list->meetings;
        std::vector<char> changes(meetings.size(), 0);
        std::vector<size_t> all(meetings.size());
        std::iota(all.begin(), all.end(), size_t(0));
        QtConcurrent::blockingMap(&savePool(), all, [&](size_t i) {
            const MeetingRecord &m = meetings[i];
            if (m.transcript.empty())
                return;
            const std::vector<MeetingRecord::Line> lines = passingLines(m.transcript);
            changes[i] = cleanLines(m, lines, pass->names).lines != lines;
        });
        QSet<QString> seen;
        for (size_t i = 0; i < meetings.size(); ++i)
            if (changes[i] && !seen.contains(meetings[i].id)) {
                seen.insert(meetings[i].id);
                pass->items.push_back(Pass::Item{meetings[i].id, std::nullopt, 0, 0});
            }
        // Held no longer than needed: while it is, a change to the list copies it.
        MeetingList::release(std::exchange(pass->list, nullptr));
        QtConcurrent::blockingMap(&savePool(), pass->items, [&pass = *pass](Pass::Item &item) {
            // The file as it is now: a recap stored meanwhile is kept, and a
            // meeting deleted is not written again.
            item.written = pass.store.update(item.id, [&](MeetingRecord stored) -> std::optional<MeetingRecord> {
                const std::vector<MeetingRecord::Line> lines = passingLines(stored.transcript);
                CleanLines cleaned = cleanLines(stored, lines, pass.names);
                if (cleaned.lines == lines)
                    return std::nullopt;
                item.removed = cleaned.removed;
                item.before = fingerprint(lines);
                stored.transcript = std::move(cleaned.lines);
                return stored;
            });
            if (item.written)
                item.written->transcript.compact();
        });
    });
    co_await future;
    if (!self)
        co_return;
    MeetingList &list = *self->m_n.meetings;
    QHash<QString, const MeetingRecord *> current;
    for (const MeetingRecord &m : list.meetings())
        if (!current.contains(m.id))
            current.insert(m.id, &m);
    std::vector<MeetingRecord> shown;
    for (Pass::Item &item : pass->items) {
        if (!item.written)
            continue;
        const MeetingRecord *now = current.value(item.id);
        if (!now)
            continue; // deleted meanwhile
        if (list.changedSince(item.id, pass->revision)) {
            // Changed by the user while the pool worked: a new transcript is
            // theirs; otherwise their record gets the cleaned lines, written
            // again when their save may have come after ours.
            if (fingerprint(now->transcript) != item.before)
                continue;
            MeetingRecord merged = *now;
            merged.transcript = item.written->transcript;
            if (merged != *item.written && !pass->store.save(merged))
                continue;
            item.written = std::move(merged);
        }
        self->logRemoved(item.removed, item.written->displayTitle());
        shown.push_back(std::move(*item.written));
    }
    const int saved = int(shown.size());
    std::vector<MeetingRecord> replaced = list.showSaved(std::move(shown));
    // Freeing a million lines takes long enough to be felt: the pool does it.
    QThreadPool::globalInstance()->start([pass = std::move(pass), replaced = std::move(replaced)] {});
    if (!self)
        co_return;
    self->m_running = false;
    Q_EMIT self->savedTranscriptsCleaned(saved);
}

} // namespace doduvadiv
