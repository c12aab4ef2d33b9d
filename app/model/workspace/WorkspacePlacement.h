#pragma once

#include "model/workspace/Workspace.h"
#include "model/workspace/LocalWorkspaces.h"

#include "base/EventLog.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace doduvadiv {

class MeetingList;
class WorkspaceData;
class WorkspaceMemory;

// Which local workspace a stored meeting belongs to, and moving it there with
// what was learned from it and its tasks. A move writes into the other
// workspace's folder first and checks every write; the meeting leaves this
// workspace only once all of them succeeded. Main thread; the other
// workspaces' memory files are read on the thread pool.
class WorkspacePlacement : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        Workspace workspace;
        QString workspaceID; // the active local workspace's id, empty for the first
    };

    explicit WorkspacePlacement(Neighbours neighbours, QObject *parent = nullptr);

    // After a recap: writes into the meeting the id of another workspace that
    // clearly fits it better, when there is one.
    QCoro::Task<> suggestPlacement(QString meetingID);
    // Moves the meeting, its learned memory and its tasks to the target.
    // Absent when it moved (or there was nothing to do); else the text for
    // the user, also written to the event log, and the meeting stays here.
    std::optional<QString> move(const QString &meetingID, const LocalWorkspace &target);
    // Drops the meeting's suggestion.
    void keepHere(const QString &meetingID);
    // Removes the meeting's file and the meeting from the list; nothing else.
    void deleteMeeting(const QString &meetingID);
    // The workspace's data folder (the data root for the first one); absent
    // for an id that is not a workspace's.
    static std::optional<QString> folder(const LocalWorkspace &workspace);

Q_SIGNALS:
    // A suggestion pass ended (with or without a suggestion).
    void placementChecked(const QString &meetingID);

private:
    std::optional<QString> failed(const MeetingRecord &meeting, const QString &reason) const;

    Neighbours m_n;
};

} // namespace doduvadiv
