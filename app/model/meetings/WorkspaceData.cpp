/*
 * Keeps one workspace's profile, spaces, tasks, corrections, archive, chat and background text in
 * memory and tells the screens when they change. Data comes in through reload(), which reads the
 * files and hands the results on for assignment, or from callers that edit one record by its id.
 * For spaces, tasks and the archive, the row signals go out before the signal for the list as a
 * whole. Of the setters, those for the profile and the background also write their file; the
 * others change memory alone, so saving a list is up to the caller.
 */
#include "model/meetings/WorkspaceData.h"

#include "model/kit/Observable.h"

#include "base/JSON.h"
#include "base/RegularFile.h"

#include <QJsonArray>

namespace doduvadiv {

namespace {
QString in(const QString &folder, const QString &name) { return folder + QLatin1Char('/') + name; }
constexpr qint64 maxTextBytes = 64 * 1024 * 1024;
} // namespace

WorkspaceData::WorkspaceData(const QString &folder, QObject *parent)
    : QObject(parent), m_profiles(in(folder, QStringLiteral("profile.json"))),
      m_spaceStore(JSONListStore<Space>::onFile(in(folder, QStringLiteral("spaces.json")))),
      m_taskStore(JSONListStore<WorkItem>::onFile(in(folder, QStringLiteral("tasks.json")))),
      m_correctionStore(JSONListStore<Correction>::onFile(in(folder, QStringLiteral("corrections.json")))),
      m_archiveStore(JSONListStore<ArchiveItem>::onFile(in(folder, QStringLiteral("archive.json")))),
      m_chatPath(in(folder, QStringLiteral("chat.json"))),
      m_backgroundPath(in(folder, QStringLiteral("background.txt"))) {}

void WorkspaceData::reload(bool includingChat) {
    // Read, not written back: an unreadable file stays as it is.
    assignObservable(this, m_profile, m_profiles.load(), &WorkspaceData::profileChanged);
    // Spaces, tasks and the archive are compared before they are taken, so a list that reads back
    // the same sends no reset.
    setSpaces(m_spaceStore.load());
    setWorkItems(m_taskStore.load());
    setCorrections(m_correctionStore.load());
    setArchive(m_archiveStore.load());
    if (includingChat)
        setChat(readChat());
    // Not setBackground(), which would write the file again: after a failed read the text is
    // empty, and that would replace the content on disk.
    takeBackground(readBackground());
}

std::vector<ChatLine> WorkspaceData::readChat() const {
    const JSON::FileRead read = JSON::readFile(m_chatPath);
    if (read.status != JSON::ReadStatus::Ok || !read.document.isArray())
        return {};
    // A DecodeError gives an empty chat, not the lines decoded before it.
    try {
        return JSON::Reader::decodeArray<ChatLine>(read.document.array(), QStringLiteral("chat"));
    } catch (const DecodeError &) {
        return {};
    }
}

QString WorkspaceData::readBackground() const {
    const RegularFileRead read = readRegularFile(m_backgroundPath, maxTextBytes);
    // Bytes that are not valid UTF-8 become replacement characters here, so they don't make the
    // read fail.
    return read.status == RegularFileRead::Status::Ok ? QString::fromUtf8(read.bytes) : QString();
}

void WorkspaceData::setProfile(const UserProfile &profile) {
    assignObservable(this, m_profile, profile, &WorkspaceData::profileChanged);
    // After the assignment, because it is the member that gets written.
    m_profiles.save(m_profile);
}

namespace {
// Replaces each element with the item's id, telling `changed` once when any did.
template <typename T> bool replaceById(std::vector<T> &list, const T &item) {
    // The walk goes on after a match, so duplicates of an id all end up equal to the item.
    // Elements already equal don't count: false means that nothing changed and no signal is due.
    bool changed = false;
    for (T &old : list)
        if (old.id == item.id && !(old == item)) {
            old = item;
            changed = true;
        }
    return changed;
}
// Removes each element with that id, calling `removed` with the row it had.
template <typename T, typename Removed> bool removeById(std::vector<T> &list, const QString &id, Removed removed) {
    bool any = false;
    // From the back, so that an erase doesn't shift the rows still to be looked at: removing x
    // from x, y, x reports row 2, then row 0. The test comes before the decrement, which lets the
    // unsigned row reach 0 without wrapping round.
    for (std::size_t row = list.size(); row-- > 0;)
        if (list[row].id == id) {
            list.erase(list.begin() + std::ptrdiff_t(row));
            // Called after the erase, so a listener finds the list already without that row.
            removed(int(row));
            any = true;
        }
    return any;
}
} // namespace

void WorkspaceData::setSpaces(std::vector<Space> spaces) {
    if (m_spaces == spaces)
        return;
    m_spaces = std::move(spaces);
    Q_EMIT spacesReset();
    Q_EMIT spacesChanged();
}
void WorkspaceData::replaceSpace(const Space &space) {
    if (!replaceById(m_spaces, space))
        return;
    // Sent once, even when several rows had this id.
    Q_EMIT spaceChanged(space.id);
    Q_EMIT spacesChanged();
}
void WorkspaceData::removeSpace(const QString &id) {
    if (removeById(m_spaces, id, [&](int row) { Q_EMIT spaceRemoved(id, row); }))
        Q_EMIT spacesChanged();
}
void WorkspaceData::setWorkItems(std::vector<WorkItem> items) {
    if (m_workItems == items)
        return;
    m_workItems = std::move(items);
    Q_EMIT workItemsReset();
    Q_EMIT workItemsChanged();
}
void WorkspaceData::replaceWorkItem(const WorkItem &item) {
    // Stops at the first task with the id, unlike replaceById; an equal task ends the call without
    // a signal.
    for (WorkItem &old : m_workItems)
        if (old.id == item.id) {
            if (old == item)
                return;
            old = item;
            Q_EMIT workItemChanged(item.id);
            Q_EMIT workItemsChanged();
            return;
        }
}
void WorkspaceData::removeWorkItem(const QString &id) {
    if (removeById(m_workItems, id, [&](int row) { Q_EMIT workItemRemoved(id, row); }))
        Q_EMIT workItemsChanged();
}
void WorkspaceData::setCorrections(std::vector<Correction> corrections) {
    assignObservable(this, m_corrections, std::move(corrections), &WorkspaceData::correctionsChanged);
}
void WorkspaceData::setArchive(std::vector<ArchiveItem> archive) {
    if (m_archive == archive)
        return;
    m_archive = std::move(archive);
    Q_EMIT archiveReset();
    Q_EMIT archiveChanged();
}
void WorkspaceData::insertArtifact(const ArchiveItem &item) {
    // Everything else moves down one row, which is why the signal carries row 0.
    m_archive.insert(m_archive.begin(), item);
    Q_EMIT artifactInserted(0);
    Q_EMIT archiveChanged();
}
void WorkspaceData::replaceArtifact(const ArchiveItem &item) {
    if (!replaceById(m_archive, item))
        return;
    Q_EMIT artifactChanged(item.id);
    Q_EMIT archiveChanged();
}
void WorkspaceData::removeArtifact(const QString &id) {
    if (removeById(m_archive, id, [&](int row) { Q_EMIT artifactRemoved(id, row); }))
        Q_EMIT archiveChanged();
}
void WorkspaceData::setChat(std::vector<ChatLine> chat) {
    assignObservable(this, m_chat, std::move(chat), &WorkspaceData::chatChanged);
}

void WorkspaceData::setBackground(const QString &text) {
    assignObservable(this, m_background, text, &WorkspaceData::backgroundChanged);
    // A failed write is logged and the new text stays in memory; the next reload() takes whatever
    // the file holds then.
    if (const std::optional<QString> failure = JSON::writeBytes(m_backgroundPath, text.toUtf8()))
        EventLog::writeShared(QStringLiteral("error: couldn't save background.txt: ") + *failure);
}

void WorkspaceData::takeBackground(const QString &text) {
    assignObservable(this, m_background, text, &WorkspaceData::backgroundChanged);
}

} // namespace doduvadiv
