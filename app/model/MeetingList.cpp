#include "model/MeetingList.h"

#include "model/Observable.h"

#include <QHash>

#include <utility>

namespace doduvadiv {

MeetingList::MeetingList(QString directory, QObject *parent) : QObject(parent), m_store(std::move(directory)) {}

const MeetingRecord *MeetingList::find(const QString &id) const {
    for (const MeetingRecord &m : m_meetings)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool MeetingList::changedSince(const QString &id, quint64 revision) const {
    return m_resetAt > revision || m_changedAt.value(id, 0) > revision;
}

void MeetingList::setMeetings(std::vector<MeetingRecord> meetings) {
    if (m_meetings == meetings)
        return;
    m_resetAt = ++m_revision;
    m_changedAt.clear();
    modifyObservable(
        this, m_meetings, [&](std::vector<MeetingRecord> &list) { list = std::move(meetings); },
        &MeetingList::meetingsChanged);
}

void MeetingList::load() { setMeetings(m_store.all()); }

bool MeetingList::upsert(const MeetingRecord &record) {
    const bool saved = m_store.save(record);
    touch(record.id);
    modifyObservable(
        this, m_meetings,
        [&](std::vector<MeetingRecord> &list) {
            for (MeetingRecord &m : list) {
                if (m.id == record.id) {
                    m = record;
                    return;
                }
            }
            list.insert(list.begin(), record);
        },
        &MeetingList::meetingsChanged);
    return saved;
}

void MeetingList::replaceMeetings(const std::vector<MeetingRecord> &records) {
    for (const MeetingRecord &record : records) {
        for (std::size_t i = 0; i < m_meetings.size(); ++i) {
            if (m_meetings[i].id != record.id)
                continue;
            touch(record.id);
            modifyObservable(
                this, m_meetings, [&](std::vector<MeetingRecord> &list) { list[i] = record; },
                &MeetingList::meetingsChanged);
            m_store.save(record);
            break;
        }
    }
}

std::vector<MeetingRecord> MeetingList::showSaved(std::vector<MeetingRecord> records) {
    QHash<QString, std::size_t> at;
    for (std::size_t i = 0; i < m_meetings.size(); ++i)
        if (!at.contains(m_meetings[i].id))
            at.insert(m_meetings[i].id, i);
    std::vector<MeetingRecord> replaced;
    for (MeetingRecord &record : records) {
        const auto found = at.constFind(record.id);
        if (found == at.cend())
            continue;
        touch(record.id);
        replaced.push_back(std::exchange(m_meetings[*found], std::move(record)));
    }
    if (!replaced.empty())
        Q_EMIT meetingsChanged();
    return replaced;
}

} // namespace doduvadiv
