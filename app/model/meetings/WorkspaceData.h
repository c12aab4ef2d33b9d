#pragma once

#include "audio/Correction.h"
#include "records/ArchiveItem.h"
#include "records/ChatLine.h"
#include "records/JSONListStore.h"
#include "records/ProfileStore.h"
#include "records/Space.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QObject>
#include <vector>

namespace doduvadiv {

// The records of one workspace that the screens list, each with the store
// it lives in, all on the model's folder (fixed when the model was built).
// Loaded at start-up and re-read after a sync. Main thread.
class WorkspaceData : public QObject {
    Q_OBJECT
    Q_PROPERTY(UserProfile profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(QString background READ background WRITE setBackground NOTIFY backgroundChanged)

public:
    explicit WorkspaceData(const QString &folder, QObject *parent = nullptr);

    // Everything, from the files.
    void load() { reload(true); }
    // Re-reads after a sync; the chat only when no Ask answer is being written.
    void reload(bool includingChat);
    // The Ask chat ("chat.json"): a JSON array of chat lines, empty on any error.
    std::vector<ChatLine> readChat() const;
    // "background.txt" as UTF-8 text, empty when unreadable.
    QString readBackground() const;

    const UserProfile &profile() const { return m_profile; }
    // Every assignment saves the profile.
    void setProfile(const UserProfile &profile);
    const std::vector<Space> &spaces() const { return m_spaces; }
    void setSpaces(std::vector<Space> spaces);
    // Replaces every space with the same id in place; an unknown id changes nothing.
    void replaceSpace(const Space &space);
    // Removes every space with that id.
    void removeSpace(const QString &id);
    const std::vector<WorkItem> &workItems() const { return m_workItems; }
    void setWorkItems(std::vector<WorkItem> items);
    // Replaces the task with the same id in place; an unknown id changes nothing.
    void replaceWorkItem(const WorkItem &item);
    // Removes every task with that id.
    void removeWorkItem(const QString &id);
    const std::vector<Correction> &corrections() const { return m_corrections; }
    void setCorrections(std::vector<Correction> corrections);
    const std::vector<ArchiveItem> &archive() const { return m_archive; }
    void setArchive(std::vector<ArchiveItem> archive);
    // Puts an artifact first.
    void insertArtifact(const ArchiveItem &item);
    // Replaces every artifact with the same id in place; an unknown id changes nothing.
    void replaceArtifact(const ArchiveItem &item);
    // Removes every artifact with that id.
    void removeArtifact(const QString &id);
    const std::vector<ChatLine> &chat() const { return m_chat; }
    void setChat(std::vector<ChatLine> chat);
    const QString &background() const { return m_background; }
    // Writes the text to "background.txt".
    void setBackground(const QString &text);
    // Assigned without writing (a read from the file).
    void takeBackground(const QString &text);

    const ProfileStore &profiles() const { return m_profiles; }
    const JSONListStore<Space> &spaceStore() const { return m_spaceStore; }
    const JSONListStore<WorkItem> &taskStore() const { return m_taskStore; }
    const JSONListStore<Correction> &correctionStore() const { return m_correctionStore; }
    const JSONListStore<ArchiveItem> &archiveStore() const { return m_archiveStore; }
    const QString &chatPath() const { return m_chatPath; }
    const QString &backgroundPath() const { return m_backgroundPath; }

Q_SIGNALS:
    void profileChanged();
    // Row by row, before spacesChanged: the space with that id changed, the
    // one that was at `row` removed, or the whole list replaced.
    void spaceChanged(const QString &id);
    void spaceRemoved(const QString &id, int row);
    void spacesReset();
    void spacesChanged();
    // Row by row, before workItemsChanged: the task with that id changed, the
    // one that was at `row` removed, or the whole list replaced.
    void workItemChanged(const QString &id);
    void workItemRemoved(const QString &id, int row);
    void workItemsReset();
    void workItemsChanged();
    void correctionsChanged();
    // Row by row, before archiveChanged: an artifact put at `row`, the one
    // with that id changed, the one that was at `row` removed, or the whole
    // list replaced.
    void artifactInserted(int row);
    void artifactChanged(const QString &id);
    void artifactRemoved(const QString &id, int row);
    void archiveReset();
    void archiveChanged();
    void chatChanged();
    void backgroundChanged();

private:
    ProfileStore m_profiles;
    JSONListStore<Space> m_spaceStore;
    JSONListStore<WorkItem> m_taskStore;
    JSONListStore<Correction> m_correctionStore;
    JSONListStore<ArchiveItem> m_archiveStore;
    QString m_chatPath;
    QString m_backgroundPath;

    UserProfile m_profile;
    std::vector<Space> m_spaces;
    std::vector<WorkItem> m_workItems;
    std::vector<Correction> m_corrections;
    std::vector<ArchiveItem> m_archive;
    std::vector<ChatLine> m_chat;
    QString m_background;
};

} // namespace doduvadiv
