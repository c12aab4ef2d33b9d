/*
 * Keeps the stored meetings and the list in memory in step, and announces each change with
 * meetingsChanged. Changes go through editable(), which copies the list first if a snapshot is
 * held, or through setMeetings(), which swaps in a new one. Meetings and stamps are parallel
 * vectors and must change together.
 */
#include "model/MeetingList.h"

#include <QMetaObject>
#include <atomic>

namespace doduvadiv {

MeetingList::MeetingList(QString directory, QObject *parent) : QObject(parent), m_store(std::move(directory)) {}

// One counter serves all lists in the process, so no two share a stamp. Relaxed order is enough,
// since only uniqueness matters.
quint64 MeetingList::newStamp() {
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

MeetingSnapshot &MeetingList::editable() {
    if (m_list.use_count() > 1) {
        // The copy carries the stamps along, so unchanged meetings keep theirs.
        std::shared_ptr<MeetingSnapshot> old = std::exchange(m_list, std::make_shared<MeetingSnapshot>(*m_list));
        // A caller may still be walking the old list when it changes it: the
        // old one lives at least until the event loop turns.
        QMetaObject::invokeMethod(this, [old] {}, Qt::QueuedConnection);
    }
    return *m_list;
}

const MeetingRecord *MeetingList::find(const QString &id) const {
    for (const MeetingRecord &m : m_list->meetings)
        if (m.id == id)
            return &m;
    return nullptr;
}

void MeetingList::setMeetings(std::vector<MeetingRecord> meetings) {
    // An equal list keeps its stamps, so work stored under them stays valid.
    if (m_list->meetings == meetings)
        return;
    auto list = std::make_shared<MeetingSnapshot>();
    list->stamps.reserve(meetings.size());
    for (std::size_t i = 0; i < meetings.size(); ++i)
        list->stamps.push_back(newStamp());
    list->meetings = std::move(meetings);
    const std::shared_ptr<MeetingSnapshot> old = std::exchange(m_list, std::move(list));
    QMetaObject::invokeMethod(this, [old] {}, Qt::QueuedConnection);
    Q_EMIT meetingsChanged();
}

void MeetingList::load() { setMeetings(m_store.all()); }

bool MeetingList::upsert(const MeetingRecord &record) {
    const bool saved = m_store.save(record);
    MeetingSnapshot &list = editable();
    bool replaced = false;
    for (std::size_t i = 0; i < list.meetings.size() && !replaced; ++i) {
        if (list.meetings[i].id == record.id) {
            list.meetings[i] = record;
            list.stamps[i] = newStamp();
            replaced = true;
        }
    }
    if (!replaced) {
        // Both inserts use the front: meetings A, B with stamps 4, 5 become C, A, B with 6, 4, 5.
        // Pointers from find() do not survive this.
        list.meetings.insert(list.meetings.begin(), record);
        list.stamps.insert(list.stamps.begin(), newStamp());
    }
    Q_EMIT meetingsChanged();
    return saved;
}

void MeetingList::replaceMeetings(const std::vector<MeetingRecord> &records) {
    for (const MeetingRecord &record : records) {
        for (std::size_t i = 0; i < m_list->meetings.size(); ++i) {
            if (m_list->meetings[i].id != record.id)
                continue;
            // Fetched anew for each record, because a handler of the signal may have taken a
            // snapshot since the last one.
            MeetingSnapshot &list = editable();
            list.meetings[i] = record;
            list.stamps[i] = newStamp();
            Q_EMIT meetingsChanged();
            m_store.save(record);
            break;
        }
    }
}

} // namespace doduvadiv
