#pragma once

#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"

#include <QObject>
#include <memory>
#include <vector>

namespace doduvadiv {

// The list at one moment, never changed afterwards, so other threads may read
// it. Each record has a stamp that is new for every version of it: what was
// worked out from a record can be kept by its stamp.
struct MeetingSnapshot {
    std::vector<MeetingRecord> meetings;
    std::vector<quint64> stamps; // one per meeting
};
using MeetingSnapshotPtr = std::shared_ptr<const MeetingSnapshot>;

// The meetings of one workspace: the store on the model's "meetings" folder
// (fixed when the model was built) and the list every screen shows, newest
// first. Every change of a stored meeting goes through here. Main thread.
class MeetingList : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<MeetingRecord> meetings READ meetings NOTIFY meetingsChanged)

public:
    MeetingList(QString directory, QObject *parent = nullptr);

    const MeetingStore &store() const { return m_store; }
    const std::vector<MeetingRecord> &meetings() const { return m_list->meetings; }
    // The list as it is now, shared rather than copied. A change made while
    // a snapshot is held goes to a copy of the list.
    MeetingSnapshotPtr snapshot() const { return m_list; }
    // The first meeting with that identifier, or nothing.
    const MeetingRecord *find(const QString &id) const;

    // Replaces the list (start-up, reload); notifies only on a real change.
    void setMeetings(std::vector<MeetingRecord> meetings);
    // Every stored meeting, newest start first.
    void load();

    // Saves the record and shows it: replaces the meeting with its identifier
    // in place, or puts it first. Returns whether the file was written (the
    // list changes either way).
    bool upsert(const MeetingRecord &record);
    // Replaces and saves records already in the list; others are skipped.
    void replaceMeetings(const std::vector<MeetingRecord> &records);

Q_SIGNALS:
    void meetingsChanged();

private:
    // The list to change in place: a copy when a snapshot of it is held.
    MeetingSnapshot &editable();
    static quint64 newStamp();

    MeetingStore m_store;
    std::shared_ptr<MeetingSnapshot> m_list = std::make_shared<MeetingSnapshot>();
};

} // namespace doduvadiv
