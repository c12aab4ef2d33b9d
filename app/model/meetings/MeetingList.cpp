#include "model/meetings/MeetingList.h"

#include "base/FreedMemory.h"
#include "base/ThreadPools.h"

#include <QHash>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>
#include <utility>

namespace doduvadiv {

MeetingList::MeetingList(QString directory, QObject *parent) : QObject(parent), m_store(std::move(directory)) {}

quint64 MeetingList::newStamp() {
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void MeetingList::release(MeetingSnapshotPtr snapshot) {
    if (snapshot.use_count() > 1)
        return; // another holder lets go of it later
    ThreadPools::background().start([snapshot = std::move(snapshot)]() mutable { snapshot.reset(); });
}

void MeetingList::keepUntilIdle(std::shared_ptr<MeetingSnapshot> old) {
    QMetaObject::invokeMethod(this, [old = MeetingSnapshotPtr(std::move(old))]() mutable { release(std::move(old)); },
                              Qt::QueuedConnection);
}

MeetingSnapshot &MeetingList::editable() {
    if (m_list.use_count() > 1)
        keepUntilIdle(std::exchange(m_list, std::make_shared<MeetingSnapshot>(*m_list)));
    return *m_list;
}

const MeetingRecord *MeetingList::find(const QString &id) const {
    for (const MeetingRecord &m : m_list->meetings)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool MeetingList::changedSince(const QString &id, quint64 revision) const {
    return m_resetAt > revision || m_changedAt.value(id, 0) > revision;
}

void MeetingList::lendToStore(std::size_t from, std::size_t count) {
    const std::size_t size = m_list->meetings.size();
    from = std::min(from, size);
    count = std::min(count, size - from);
    const std::span stamps = std::span(m_list->stamps).subspan(from, count);
    // The store's copy may take a record's place only where no snapshot
    // reader sees the list.
    if (m_list.use_count() == 1)
        m_store.lendInPlace(std::span(m_list->meetings).subspan(from, count), stamps);
    else
        m_store.lend(std::span<const MeetingRecord>(m_list->meetings).subspan(from, count), stamps);
}

void MeetingList::setMeetings(std::vector<MeetingRecord> meetings) {
    if (m_list->meetings == meetings) {
        lendToStore(); // what the store read again is the list's already
        return;
    }
    m_resetAt = ++m_revision;
    m_changedAt.clear();
    auto list = std::make_shared<MeetingSnapshot>();
    list->stamps.reserve(meetings.size());
    for (std::size_t i = 0; i < meetings.size(); ++i)
        list->stamps.push_back(newStamp());
    list->meetings = std::move(meetings);
    keepUntilIdle(std::exchange(m_list, std::move(list)));
    lendToStore();
    FreedMemory::giveBackSoon();
    Q_EMIT meetingsReset();
    Q_EMIT meetingsChanged();
}

void MeetingList::load() {
    // The records lent to this list come back from it, found by their stamps.
    QHash<quint64, std::size_t> at;
    const auto lender = [this, &at](const QString &id, quint64 stamp) -> const MeetingRecord * {
        if (at.isEmpty())
            for (std::size_t i = 0; i < m_list->stamps.size(); ++i)
                at.insert(m_list->stamps[i], i);
        const auto found = at.constFind(stamp);
        if (found == at.cend() || m_list->meetings[*found].id.compare(id, Qt::CaseInsensitive) != 0)
            return nullptr;
        return &m_list->meetings[*found];
    };
    setMeetings(m_store.all(lender));
}

QFuture<std::vector<MeetingRecord>> MeetingList::readInBackground() const {
    // A thread apart from Qt's pool: work queued there never delays the list.
    static QThreadPool &reader = ThreadPools::create(1);
    return QtConcurrent::run(&reader, [store = m_store] { return store.all(); });
}

bool MeetingList::upsert(const MeetingRecord &given) {
    // Held compact, sharing its lines with the store's copy.
    MeetingRecord record = given;
    record.transcript.compact();
    const bool saved = m_store.save(record);
    touch(record.id);
    MeetingSnapshot &list = editable();
    std::optional<std::size_t> replaced;
    for (std::size_t i = 0; i < list.meetings.size() && !replaced; ++i) {
        if (list.meetings[i].id == record.id) {
            list.meetings[i] = record;
            list.stamps[i] = newStamp();
            replaced = i;
        }
    }
    if (!replaced) {
        list.meetings.insert(list.meetings.begin(), record);
        list.stamps.insert(list.stamps.begin(), newStamp());
    }
    // A record whose save failed stays the store's to read again from its file.
    if (saved)
        lendToStore(replaced.value_or(0), 1);
    if (replaced)
        Q_EMIT meetingReplaced(int(*replaced));
    else
        Q_EMIT meetingInserted(0);
    Q_EMIT meetingsChanged();
    return saved;
}

void MeetingList::replaceMeetings(const std::vector<MeetingRecord> &records) {
    for (const MeetingRecord &record : records) {
        for (std::size_t i = 0; i < m_list->meetings.size(); ++i) {
            if (m_list->meetings[i].id != record.id)
                continue;
            touch(record.id);
            MeetingRecord held = record;
            held.transcript.compact();
            MeetingSnapshot &list = editable();
            list.meetings[i] = held;
            list.stamps[i] = newStamp();
            const quint64 stamp = list.stamps[i];
            Q_EMIT meetingReplaced(int(i));
            Q_EMIT meetingsChanged();
            // Lent only as saved, and while a listener left it in place.
            if (m_store.save(held) && i < m_list->stamps.size() && m_list->stamps[i] == stamp)
                lendToStore(i, 1);
            break;
        }
    }
}

std::vector<MeetingRecord> MeetingList::showSaved(std::vector<MeetingRecord> records, Notice notice) {
    // Records are found by walking on from where the last one was: a caller's
    // records in the list's order (a slice of a background pass) cost one
    // walk of the list, cheaper than a table of every id. Records in another
    // order switch to such a table once the walks grow long.
    QHash<QString, std::size_t> at;
    std::size_t from = 0, walked = 0;
    const auto position = [&](const QString &id) -> std::optional<std::size_t> {
        const std::vector<MeetingRecord> &meetings = m_list->meetings;
        const std::size_t size = meetings.size();
        if (at.isEmpty() && records.size() > fewRecords && walked > 2 * size)
            for (std::size_t i = 0; i < size; ++i)
                if (!at.contains(meetings[i].id))
                    at.insert(meetings[i].id, i);
        if (!at.isEmpty()) {
            const auto found = at.constFind(id);
            return found == at.cend() ? std::nullopt : std::optional<std::size_t>(*found);
        }
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t i = (from + k) % size;
            if (meetings[i].id == id) {
                walked += k;
                from = i + 1;
                return i;
            }
        }
        walked += size;
        return std::nullopt;
    };
    std::vector<MeetingRecord> replaced;
    std::vector<std::size_t> positions;
    for (MeetingRecord &record : records) {
        const std::optional<std::size_t> found = position(record.id);
        if (!found)
            continue;
        record.transcript.compact(); // a no-op for records the store wrote

        touch(record.id);
        MeetingSnapshot &list = editable();
        list.stamps[*found] = newStamp();
        replaced.push_back(std::exchange(list.meetings[*found], std::move(record)));
        positions.push_back(*found);
        Q_EMIT meetingReplaced(int(*found));
    }
    if (!replaced.empty()) {
        // Only the new records go to the store (the others stay lent under
        // their stamps), a run of neighbouring rows at a time: lending looks
        // at every record the store keeps.
        std::sort(positions.begin(), positions.end());
        for (std::size_t run = 0; run < positions.size();) {
            std::size_t end = run + 1;
            while (end < positions.size() && positions[end] <= positions[end - 1] + 1)
                ++end;
            lendToStore(positions[run], positions[end - 1] - positions[run] + 1);
            run = end;
        }
        FreedMemory::giveBackSoon();
        m_noticeHeld = true;
    }
    if (notice == Notice::Now && std::exchange(m_noticeHeld, false))
        Q_EMIT meetingsChanged();
    return replaced;
}

} // namespace doduvadiv
