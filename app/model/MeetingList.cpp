#include "model/MeetingList.h"

#include "model/Observable.h"

namespace doduvadiv {

MeetingList::MeetingList(QString directory, QObject *parent) : QObject(parent), m_store(std::move(directory)) {}

const MeetingRecord *MeetingList::find(const QString &id) const {
    for (const MeetingRecord &m : m_meetings)
        if (m.id == id)
            return &m;
    return nullptr;
}

void MeetingList::setMeetings(std::vector<MeetingRecord> meetings) {
    assignObservable(this, m_meetings, std::move(meetings), &MeetingList::meetingsChanged);
}

void MeetingList::load() { setMeetings(m_store.all()); }

bool MeetingList::upsert(const MeetingRecord &record) {
    const bool saved = m_store.save(record);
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
            modifyObservable(
                this, m_meetings, [&](std::vector<MeetingRecord> &list) { list[i] = record; },
                &MeetingList::meetingsChanged);
            m_store.save(record);
            break;
        }
    }
}

} // namespace doduvadiv
