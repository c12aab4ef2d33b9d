#pragma once

#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"

#include <QObject>
#include <vector>

namespace doduvadiv {

// The meetings of one workspace: the store on the model's "meetings" folder
// (fixed when the model was built) and the list every screen shows, newest
// first. Every change of a stored meeting goes through here. Main thread.
class MeetingList : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<MeetingRecord> meetings READ meetings NOTIFY meetingsChanged)

public:
    MeetingList(QString directory, QObject *parent = nullptr);

    const MeetingStore &store() const { return m_store; }
    const std::vector<MeetingRecord> &meetings() const { return m_meetings; }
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
    MeetingStore m_store;
    std::vector<MeetingRecord> m_meetings;
};

} // namespace doduvadiv
