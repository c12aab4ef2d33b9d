#pragma once

#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"

#include <QFuture>
#include <QHash>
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
    // Whether a snapshot of the list is held: a change now copies the list.
    bool snapshotHeld() const { return m_list.use_count() > 1; }
    // Lets go of a snapshot on the thread pool: the last holder of a list
    // replaced meanwhile frees every record in it.
    static void release(MeetingSnapshotPtr snapshot);
    // The stamp of the meeting at `index` (see MeetingSnapshot).
    quint64 stamp(std::size_t index) const { return m_list->stamps[index]; }
    // The first meeting with that identifier, or nothing.
    const MeetingRecord *find(const QString &id) const;

    // Replaces the list (start-up, reload); notifies only on a real change.
    // After the list was read or many records replaced, the free memory goes
    // back to the system once things are quiet (FreedMemory::giveBackSoon):
    // reading and cleaning every meeting on the pool leaves far more free
    // memory in its threads' arenas than the list holds.
    void setMeetings(std::vector<MeetingRecord> meetings);
    // Every stored meeting, newest start first.
    void load();
    // The same records read on a thread of their own, for a start-up that
    // does not wait for them; the list is left as it is. The read shares what
    // it decoded with this list's store, so a later load() decodes again only
    // files changed since.
    QFuture<std::vector<MeetingRecord>> readInBackground() const;

    // Saves the record and shows it: replaces the meeting with its identifier
    // in place, or puts it first. Returns whether the file was written (the
    // list changes either way).
    bool upsert(const MeetingRecord &record);
    // Replaces and saves records already in the list; others are skipped.
    void replaceMeetings(const std::vector<MeetingRecord> &records);
    // Whether a change is announced with meetingsChanged now, or held for a
    // later call: a caller showing many records a slice at a time has the
    // screens rebuild once, after the last slice.
    enum class Notice { Now, Held };
    // Shows records already saved elsewhere (a background pass): each replaces
    // the meeting with its identifier, one notification for all; records no
    // longer in the list are not brought back. Returns the records replaced,
    // for a caller with many to free them off the main thread.
    std::vector<MeetingRecord> showSaved(std::vector<MeetingRecord> records, Notice notice = Notice::Now);
    // Up to this many records, showSaved finds each by walking the list.
    static constexpr std::size_t fewRecords = 16;

    // Counts the changes of the list, so work that started at one revision can
    // tell whether a meeting was replaced, added or reloaded after it.
    quint64 revision() const { return m_revision; }
    bool changedSince(const QString &id, quint64 revision) const;

Q_SIGNALS:
    // Row by row, before meetingsChanged: a meeting put at `row`, the meeting
    // at `row` replaced, or the whole list replaced.
    void meetingInserted(int row);
    void meetingReplaced(int row);
    void meetingsReset();
    void meetingsChanged();

private:
    void touch(const QString &id) { m_changedAt.insert(id, ++m_revision); }
    // The store lets go of its copies of the records the list now holds as
    // their files hold them (the list's stamps are their versions), and
    // takes them back from the list at the next load.
    void lendToStore(std::size_t from = 0, std::size_t count = std::size_t(-1));
    // The list to change in place: a copy when a snapshot of it is held.
    MeetingSnapshot &editable();
    // Keeps a list just replaced alive until the event loop turns: a caller
    // may still be walking it.
    void keepUntilIdle(std::shared_ptr<MeetingSnapshot> old);
    static quint64 newStamp();

    MeetingStore m_store;
    std::shared_ptr<MeetingSnapshot> m_list = std::make_shared<MeetingSnapshot>();
    quint64 m_revision = 0;
    quint64 m_resetAt = 0;
    bool m_noticeHeld = false;
    QHash<QString, quint64> m_changedAt;
};

} // namespace doduvadiv
