#include "model/meetings/TranscriptCleanup.h"

#include "model/meetings/MeetingList.h"
#include "model/settings/AppSettings.h"

#include "audio/EchoFilter.h"
#include "audio/SpeakerGuess.h"
#include "base/Async.h"
#include "base/FreedMemory.h"
#include "base/Settings.h"
#include "base/ThreadPools.h"
#include "memory/PeopleIndex.h"
#include "records/MeetingFolder.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include <cerrno>
#include <iterator>
#include <sys/resource.h>
#include <utility>

namespace doduvadiv {

namespace {
constexpr int backgroundNice = 10;
constexpr int snapshotWaits = 10;

// What the clean-up does to one transcript, judged on its lines in place:
// the lines it keeps and the guess each of them ends with.
struct Plan {
    std::vector<quint32> kept;
    std::vector<std::optional<QString>> guesses; // one per kept line
    qsizetype removed = 0;
    bool changes = false;
};

// A compact transcript's lines are judged on their UTF-8 texts in place.
Plan planOf(const MeetingRecord &record, const QStringList &knownNames) {
    const MeetingRecord::Transcript &transcript = record.transcript;
    std::vector<EchoFilter::LineView> views;
    std::vector<const QString *> oldGuesses;
    views.reserve(transcript.size());
    oldGuesses.reserve(transcript.size());
    if (!transcript.forEachParts([&](const MeetingRecord::Transcript::Parts &p) {
            views.push_back(
                EchoFilter::LineView{p.time, QUtf8StringView(p.text.data(), qsizetype(p.text.size())), p.isYou()});
            oldGuesses.push_back(p.guess);
        })) {
        for (const MeetingRecord::Line &line : transcript.lines()) {
            views.push_back(EchoFilter::LineView{line.time, line.text, line.isYou()});
            oldGuesses.push_back(line.guess ? &*line.guess : nullptr);
        }
    }
    // Each line is cut into words once, for the echo test and the hand-off
    // test; per thread, so the buffers are reused.
    thread_local TranscriptWords words;
    words.assign(views);
    Plan plan;
    plan.kept = EchoFilter::keptLines(views, words);
    plan.removed = qsizetype(views.size()) - qsizetype(plan.kept.size());
    // Only "You" lines go, and the guesses pass over them: guessed on every
    // line, they are those of the kept lines.
    std::vector<std::optional<QString>> guessed =
        SpeakerGuess::guesses(views, words, TranscriptCleanup::attendeeNames(record) + knownNames);
    plan.guesses.resize(plan.kept.size());
    plan.changes = plan.removed > 0;
    for (std::size_t k = 0; k < plan.kept.size(); ++k) {
        const quint32 i = plan.kept[k];
        const QString *old = oldGuesses[i];
        if (views[i].you) {
            if (old)
                plan.guesses[k] = *old;
            continue;
        }
        plan.changes = plan.changes || bool(old) != guessed[i].has_value() || (old && *old != *guessed[i]);
        plan.guesses[k] = std::move(guessed[i]);
    }
    return plan;
}

// Saves wait on the disk more than on the processor.
QThreadPool &savePool() {
    static QThreadPool &pool = ThreadPools::create(std::max(4, QThread::idealThreadCount()));
    return pool;
}

// The pass is a one-time chore behind the window: its threads give way to
// the main thread (and to a meeting being transcribed) on a busy machine.
void yieldToForeground() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && nice < backgroundNice)
        setpriority(PRIO_PROCESS, 0, backgroundNice);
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
    const Plan plan = planOf(record, knownNames);
    Cleaned out{record, plan.removed};
    if (plan.changes)
        out.record.transcript = record.transcript.subset(plan.kept, plan.guesses);
    return out;
}

std::optional<QString> TranscriptCleanup::removedLine(qsizetype removed, const QString &title) {
    if (removed < 1)
        return std::nullopt;
    return QStringLiteral("transcript: ") + QString::number(removed) + QStringLiteral(" echoed mic lines removed from ") +
           title;
}

void TranscriptCleanup::logRemoved(qsizetype removed, const QString &title) const {
    if (std::optional<QString> line = removedLine(removed, title))
        m_n.log->write(*line);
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
        // The record the list held, until the pool has written it, and its stamp.
        MeetingRecord listed;
        quint64 stamp = 0;
        // The transcript the list held, and the clean-up's: of a compact
        // one, its lines taken out of the same text block, not a copy.
        MeetingRecord::Transcript before, cleaned;
        qsizetype removed = 0;
        std::optional<MeetingRecord> written;
    };
    MeetingSnapshotPtr list;
    std::vector<Item> items;
    QStringList names;
    MeetingStore store;
    quint64 revision = 0;
};

bool TranscriptCleanup::due() {
    return !AppSettings::flagOf(Settings::value(doneKey)).value_or(false);
}

bool TranscriptCleanup::claimRun() {
    if (!due())
        return false;
    // Set before any work: an interrupted run is not resumed.
    Settings::setValue(doneKey, true);
    return true;
}

void TranscriptCleanup::cleanSavedTranscripts() {
    if (!claimRun())
        return;
    // The list is shared with the pool, not copied.
    auto pass = std::make_shared<Pass>(
        Pass{m_n.meetings->snapshot(), {}, m_n.names->knownNames(), m_n.meetings->store(), m_n.meetings->revision()});
    auto task = cleanAll(std::move(pass));
    Q_UNUSED(task);
}

QCoro::Task<void> TranscriptCleanup::cleanAll(std::shared_ptr<Pass> pass) {
    QPointer<TranscriptCleanup> self(this);
    m_running = true;
    QFuture<void> future = QtConcurrent::run(&savePool(), [pass] {
        yieldToForeground();
        // Which meetings change, judged on the records the list holds: most
        // need nothing, and they are neither read nor written.
        const std::vector<MeetingRecord> &meetings = pass->list->meetings;
        std::vector<std::optional<Pass::Item>> judged(meetings.size());
        ThreadPools::forEach(savePool(), meetings.size(), [&](size_t i) {
            yieldToForeground();
            const MeetingRecord &m = meetings[i];
            if (m.transcript.empty())
                return;
            const Plan plan = planOf(m, pass->names);
            if (plan.changes)
                judged[i] = Pass::Item{m.id,
                                       m,
                                       pass->list->stamps[i],
                                       m.transcript,
                                       m.transcript.subset(plan.kept, plan.guesses),
                                       plan.removed,
                                       std::nullopt};
        });
        QSet<QString> seen;
        for (std::optional<Pass::Item> &item : judged)
            if (item && !seen.contains(item->id)) {
                seen.insert(item->id);
                pass->items.push_back(std::move(*item));
            }
        judged = {};
        // Held no longer than needed: while it is, a change to the list copies it.
        MeetingList::release(std::exchange(pass->list, nullptr));
        ThreadPools::forEach(savePool(), pass->items.size(), [&pass = *pass](size_t i) {
            yieldToForeground();
            Pass::Item &item = pass.items[i];
            // The file as it is now: a recap stored meanwhile is kept, and a
            // meeting deleted is not written again.
            const auto clean = [&](MeetingRecord stored) -> std::optional<MeetingRecord> {
                if (!(stored.transcript == item.before)) {
                    // Its transcript changed since the list read it: judged again.
                    const Plan plan = planOf(stored, pass.names);
                    if (!plan.changes)
                        return std::nullopt;
                    item.removed = plan.removed;
                    item.cleaned = stored.transcript.subset(plan.kept, plan.guesses);
                    item.before = std::move(stored.transcript);
                    stored.transcript = std::move(item.cleaned);
                    return stored;
                }
                // A file as the list has it gets the list's record: the list
                // then keeps its own fields instead of the pool's new copy of
                // each, scattered among what the pass freed. A file saved
                // meanwhile keeps what it holds.
                stored.transcript = item.listed.transcript;
                MeetingRecord &kept = stored == item.listed ? item.listed : stored;
                kept.transcript = std::move(item.cleaned);
                return std::move(kept);
            };
            // A file as the list read it is not read again.
            item.written = pass.store.update(item.id, item.listed, item.stamp, clean);
            item.listed = {};
            item.cleaned = {};
        });
    });
    co_await future;
    // The list takes the result a slice per turn of the event loop: one
    // change of every meeting at once is a stall the user feels while typing.
    // The user may change the list between slices, so each slice is judged
    // against the list as it is then.
    int saved = 0;
    std::vector<MeetingRecord> replaced;
    std::size_t next = 0;
    do {
        if (next > 0)
            co_await sleepFor(std::chrono::milliseconds(0));
        // A change while a search holds a snapshot of the list copies every
        // meeting: the slice waits a little for it to be let go.
        for (int wait = 0; wait < snapshotWaits && self && self->m_n.meetings->snapshotHeld(); ++wait)
            co_await sleepFor(std::chrono::milliseconds(2));
        if (!self)
            co_return;
        MeetingList &list = *self->m_n.meetings;
        std::vector<MeetingRecord> shown;
        QStringList lines;
        const std::size_t end = std::min(pass->items.size(), next + applySlice);
        for (; next < end; ++next) {
            Pass::Item &item = pass->items[next];
            if (!item.written)
                continue;
            // A meeting not changed since the pass began is still in the
            // list: every removal changes it (a reload changes them all).
            if (list.changedSince(item.id, pass->revision)) {
                const MeetingRecord *now = list.find(item.id);
                if (!now)
                    continue; // deleted meanwhile
                // Changed by the user meanwhile: a new transcript is theirs;
                // otherwise their record gets the cleaned lines, written
                // again when their save may have come after ours.
                if (!(now->transcript == item.before))
                    continue;
                MeetingRecord merged = *now;
                merged.transcript = item.written->transcript;
                if (merged != *item.written && !pass->store.save(merged))
                    continue;
                item.written = std::move(merged);
            }
            if (std::optional<QString> line = removedLine(item.removed, item.written->displayTitle()))
                lines.append(std::move(*line));
            shown.push_back(std::move(*item.written));
        }
        if (!lines.isEmpty())
            self->m_n.log->write(lines);
        saved += int(shown.size());
        const bool last = next >= pass->items.size();
        std::vector<MeetingRecord> gone =
            list.showSaved(std::move(shown), last ? MeetingList::Notice::Now : MeetingList::Notice::Held);
        std::move(gone.begin(), gone.end(), std::back_inserter(replaced));
    } while (next < pass->items.size());
    // Freeing a million lines takes long enough to be felt: the pool does it,
    // then the allocator is asked to hand back what the pass held at its peak.
    ThreadPools::background().start([pass = std::move(pass), replaced = std::move(replaced)]() mutable {
        pass.reset();
        replaced = {};
        FreedMemory::giveBackSoon();
    });
    if (!self)
        co_return;
    self->m_running = false;
    Q_EMIT self->savedTranscriptsCleaned(saved);
}

namespace {
// A meeting the pass over the files wrote.
struct Written {
    QDateTime startedAt;
    QString title;
    qsizetype removed = 0;
};

// Pool thread. On the readers' pool and at their priority: the list's read
// of the lines waits for this pass. Every file is read and decoded by the
// list's own store: the list's read then takes those records instead of
// decoding the files again, and reads again only the files written here
// and any changed since.
std::vector<Written> cleanFiles(const MeetingStore &store, const QStringList &names) {
    // Its files are all read before any is judged: the records lie together
    // as at any later start, and what judging frees is above them.
    const std::vector<MeetingRecord> records = store.all(MeetingStore::Lender(), MeetingStore::Skips::Unlogged);
    std::vector<std::optional<Written>> written(records.size());
    ThreadPools::forEach(MeetingFiles::pool(), records.size(), [&](std::size_t i) {
        const MeetingRecord &record = records[i];
        if (record.transcript.empty())
            return;
        Plan plan = planOf(record, names);
        if (!plan.changes)
            return;
        // The file as it is now: unchanged since the read, it gets this
        // verdict; changed meanwhile, it is judged as it is then.
        const auto clean = [&](MeetingRecord stored) -> std::optional<MeetingRecord> {
            // Only the record its file is named after.
            if (store.path(stored.id) != store.path(record.id))
                return std::nullopt;
            // The guesses look at the attendees too.
            if (!(stored.transcript == record.transcript) || stored.attendees != record.attendees) {
                if (stored.transcript.empty())
                    return std::nullopt;
                plan = planOf(stored, names);
                if (!plan.changes)
                    return std::nullopt;
            }
            stored.transcript = stored.transcript.subset(plan.kept, plan.guesses);
            return stored;
        };
        if (const std::optional<MeetingRecord> saved = store.update(record.id, record, 0, clean)) {
            written[i] = Written{saved->startedAt, saved->displayTitle(), plan.removed};
            // The list's read decodes it again, into what its old record
            // leaves free: kept, a cleaned transcript holds its lines out
            // of the old one's block with an index of where each starts.
            store.forget(record.id);
        }
    });
    std::vector<Written> out = ThreadPools::filled(std::move(written));
    // In the list's order, newest first.
    std::stable_sort(out.begin(), out.end(),
                     [](const Written &a, const Written &b) { return a.startedAt > b.startedAt; });
    return out;
}
} // namespace

QCoro::Task<void> TranscriptCleanup::cleanStoredFiles() {
    QPointer<TranscriptCleanup> self(this);
    if (!claimRun())
        co_return;
    m_running = true;
    QFuture<std::vector<Written>> future = QtConcurrent::run(
        &MeetingFiles::pool(), [store = m_n.meetings->store(), names = m_n.names->knownNames()] {
            std::vector<Written> written = cleanFiles(store, names);
            // What the pass freed goes back before the lines are read, not
            // on top of them.
            FreedMemory::giveBack();
            return written;
        });
    const std::vector<Written> written = co_await future;
    if (!self)
        co_return;
    QStringList lines;
    for (const Written &w : written)
        if (std::optional<QString> line = removedLine(w.removed, w.title))
            lines.append(std::move(*line));
    if (!lines.isEmpty())
        self->m_n.log->write(lines);
    self->m_running = false;
    Q_EMIT self->savedTranscriptsCleaned(int(written.size()));
}

} // namespace doduvadiv
