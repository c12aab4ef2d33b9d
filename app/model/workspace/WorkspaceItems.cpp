#include "model/workspace/WorkspaceItems.h"

#include "model/AppModel.h"

#include "base/JSON.h"
#include "base/Text.h"

namespace doduvadiv {

WorkspaceItems::WorkspaceItems(AppModel *model, std::function<void()> reschedule)
    : QObject(model), m_model(model), m_reschedule(std::move(reschedule)) {}

void WorkspaceItems::storeTasks() {
    const WorkspaceData *data = m_model->data();
    data->taskStore().save(data->workItems());
    if (m_reschedule)
        m_reschedule();
}

void WorkspaceItems::updateTask(const WorkItem &task) {
    m_model->data()->replaceWorkItem(task);
    storeTasks();
}

void WorkspaceItems::setStatus(WorkItem::Status status, const QString &id) {
    for (WorkItem item : m_model->data()->workItems())
        if (item.id == id) {
            item.setStatus(status);
            m_model->data()->replaceWorkItem(item);
            break;
        }
    storeTasks();
}

ArchiveItem WorkspaceItems::saveToArchive(const QString &markdown, ArchiveItem::Kind kind, const QString &request,
                                          const QStringList &meetingIDs, const std::optional<QString> &space) {
    const QString fallback = request.isEmpty() ? QStringLiteral("Untitled ") + ArchiveItem::rawValue(kind)
                                               : Text::prefix(request, titleFallbackCharacters);
    std::optional<QString> spaceID = space;
    if (!spaceID && !meetingIDs.isEmpty())
        if (const MeetingRecord *meeting = m_model->meetings()->find(meetingIDs.first()))
            spaceID = meeting->spaceID;
    ArchiveItem item;
    item.id = JSON::newUUID();
    item.title = ArchiveItem::titleOf(markdown, fallback);
    item.kind = kind;
    item.markdown = markdown;
    item.request = request;
    item.createdAt = m_model->now();
    item.spaceID = spaceID;
    item.meetingIDs = meetingIDs;
    std::vector<ArchiveItem> archive = m_model->data()->archive();
    archive.insert(archive.begin(), item);
    saveArchive(std::move(archive));
    return item;
}

void WorkspaceItems::deleteArchiveItem(const QString &id) {
    std::vector<ArchiveItem> archive = m_model->data()->archive();
    std::erase_if(archive, [&](const ArchiveItem &a) { return a.id == id; });
    saveArchive(std::move(archive));
}

void WorkspaceItems::saveArchive(std::vector<ArchiveItem> archive) {
    WorkspaceData *data = m_model->data();
    data->setArchive(std::move(archive));
    data->archiveStore().save(data->archive());
}

std::optional<Space> WorkspaceItems::space(const std::optional<QString> &id) const {
    if (!id)
        return std::nullopt;
    for (const Space &s : m_model->data()->spaces())
        if (s.id == *id)
            return s;
    return std::nullopt;
}

MeetingSnapshotPtr WorkspaceItems::visibleMeetings() const { return m_model->meetings()->snapshot(); }

std::vector<MeetingRecord> WorkspaceItems::meetings(const std::optional<QString> &space) const {
    if (!space)
        return visibleMeetings()->meetings;
    std::vector<MeetingRecord> out;
    for (const MeetingRecord &m : visibleMeetings()->meetings)
        if (m.spaceID == space)
            out.push_back(m);
    return out;
}

} // namespace doduvadiv
