#pragma once

#include "model/meetings/MeetingList.h"

#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/WorkItem.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace doduvadiv {

class AppModel;

// Operations on the workspace's tasks ("tasks.json") and artifacts
// ("archive.json") that Ask and the screens share. Each change saves the
// whole list. Main thread.
class WorkspaceItems : public QObject {
    Q_OBJECT

public:
    static constexpr int titleFallbackCharacters = 60;

    // `reschedule` runs after every task change (the task reminders).
    WorkspaceItems(AppModel *model, std::function<void()> reschedule);

    // Replaces the task with the same id in place; an unknown id adds nothing.
    void updateTask(const WorkItem &task);
    void setStatus(WorkItem::Status status, const QString &id);

    // Stores a generated text as a new artifact, first in the archive.
    ArchiveItem saveToArchive(const QString &markdown, ArchiveItem::Kind kind, const QString &request,
                              const QStringList &meetingIDs, const std::optional<QString> &space);
    void deleteArchiveItem(const QString &id);
    // Replaces the whole archive and writes it.
    void saveArchive(std::vector<ArchiveItem> archive);

    // The space with that id, or none.
    std::optional<Space> space(const std::optional<QString> &id) const;
    // The meetings the screens and Ask work from: every stored one, in order.
    MeetingSnapshotPtr visibleMeetings() const;
    // The meetings of a space, or all of them without one.
    std::vector<MeetingRecord> meetings(const std::optional<QString> &space) const;

private:
    // Writes the tasks as they are and reschedules their reminders.
    void storeTasks();

    AppModel *m_model;
    std::function<void()> m_reschedule;
};

} // namespace doduvadiv
