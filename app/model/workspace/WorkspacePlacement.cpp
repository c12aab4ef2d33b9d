#include "model/workspace/WorkspacePlacement.h"

#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "base/ThreadPools.h"
#include "memory/MeetingPlacement.h"
#include "memory/MemoryStore.h"
#include "records/MeetingStore.h"
#include "records/SampleMeeting.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace doduvadiv {

namespace {

const QString memoryName = QStringLiteral("memory.json");
const QString tasksName = QStringLiteral("tasks.json");

// Its own threads: a suggestion after a recap does not queue behind other
// work on the global pool, and its reads run side by side.
QThreadPool &placementPool() {
    static QThreadPool &pool = ThreadPools::create(std::max(2, QThread::idealThreadCount()));
    return pool;
}

// A list file of another workspace: empty when missing, absent when it is
// there but cannot be read as tasks (it must then not be replaced).
std::optional<std::vector<WorkItem>> readTasks(const QString &path) {
    const JSON::FileRead read = JSON::readFile(path);
    if (read.status == JSON::ReadStatus::Missing)
        return std::vector<WorkItem>{};
    if (read.status != JSON::ReadStatus::Ok || !read.document.isArray())
        return std::nullopt;
    try {
        return JSON::Reader::decodeArray<WorkItem>(read.document.array(), QStringLiteral("list"));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The same for the learned memory.
std::optional<LearnedMemory> readMemory(const QString &path) {
    if (JSON::readFile(path).status == JSON::ReadStatus::Missing)
        return LearnedMemory();
    return MemoryStore(path).read();
}

// The meeting as the target's file now holds it, for the check after writing.
bool readsBack(const MeetingStore &store, const MeetingRecord &written) {
    QFile file(store.path(written.id));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<MeetingRecord> back = MeetingStore::decode(file.readAll());
    return back && back->id == written.id;
}

} // namespace

WorkspacePlacement::WorkspacePlacement(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

std::optional<QString> WorkspacePlacement::folder(const LocalWorkspace &workspace) {
    if (workspace.id.isEmpty())
        return AppPaths::rootDirectory();
    return AppPaths::workspaceDirectory(workspace.id);
}

QCoro::Task<> WorkspacePlacement::suggestPlacement(QString meetingID) {
    QPointer<WorkspacePlacement> self(this);
    const auto checked = qScopeGuard([self, meetingID] {
        if (self)
            Q_EMIT self->placementChecked(meetingID);
    });
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID);
    if (!found || SampleMeeting::isSample(*found) || found->personal.value_or(false))
        co_return;
    QList<LocalWorkspace> others;
    for (const LocalWorkspace &w : LocalWorkspaces::all())
        if (w.id != m_n.workspaceID)
            others.append(w);
    if (others.isEmpty())
        co_return;
    const QString userName = m_n.workspace.data->profile().name;
    // This workspace first, with the memory it holds; then the others' files.
    QList<QPair<QString, std::optional<QString>>> folders{{m_n.workspaceID, std::nullopt}};
    for (const LocalWorkspace &w : others)
        folders.append({w.id, folder(w)});
    // Each memory file is read anew and scored on the thread that read it, off
    // the main thread: there may be many and large ones, read side by side.
    QFuture<std::optional<QString>> judging =
        QtConcurrent::run(&placementPool(), [folders, userName, meeting = *found, here = m_n.workspace.memory->learned()] {
            // The meeting's words are made once, beside the first reads.
            std::once_flag once;
            MeetingPlacement::Searchable words;
            const auto meetingWords = [&]() -> const MeetingPlacement::Searchable & {
                std::call_once(once, [&] { words = MeetingPlacement::searchable(meeting); });
                return words;
            };
            std::vector<int> scores(std::size_t(folders.size()));
            ThreadPools::forEach(placementPool(), scores.size() + 1, [&](std::size_t i) {
                if (i == 0) {
                    meetingWords();
                    return;
                }
                const auto &[id, path] = folders[qsizetype(i - 1)];
                const LearnedMemory memory =
                    i == 1 ? here : path ? MemoryStore(*path + QLatin1Char('/') + memoryName).load() : LearnedMemory();
                scores[i - 1] = MeetingPlacement::score(meetingWords(), MeetingPlacement::Signals(id, memory, userName));
            });
            std::vector<std::pair<QString, int>> candidates;
            for (qsizetype i = 1; i < folders.size(); ++i)
                candidates.emplace_back(folders[i].first, scores[std::size_t(i)]);
            return MeetingPlacement::better(scores.front(), std::move(candidates));
        });
    const std::optional<QString> best = co_await judging;
    if (!self || !best)
        co_return;
    const auto target = std::find_if(others.begin(), others.end(), [&](const LocalWorkspace &w) { return w.id == *best; });
    const MeetingRecord *stored = m_n.workspace.meetings->find(meetingID);
    if (target == others.end() || !stored)
        co_return;
    const QString title = stored->displayTitle(), targetID = target->id, targetName = target->name;
    // A meeting's file is large and its write waits for the disk: written on
    // the pool as the file holds it now (a meeting deleted meanwhile is not
    // brought back), then shown.
    const quint64 revision = m_n.workspace.meetings->revision();
    QFuture<std::optional<MeetingRecord>> writing =
        QtConcurrent::run(&placementPool(), [store = m_n.workspace.meetings->store(), meetingID, targetID] {
            return store.update(meetingID, [&](MeetingRecord record) -> std::optional<MeetingRecord> {
                record.suggestedWorkspace = targetID;
                return record;
            });
        });
    std::optional<MeetingRecord> written = co_await writing;
    if (!self)
        co_return;
    const MeetingRecord *now = m_n.workspace.meetings->find(meetingID);
    if (!now)
        co_return;
    if (written && !m_n.workspace.meetings->changedSince(meetingID, revision)) {
        // The record it replaces is freed on the pool: a long transcript takes a while.
        ThreadPools::background().start([old = m_n.workspace.meetings->showSaved({std::move(*written)})] {});
    } else {
        // Changed here meanwhile, or its file could not be updated: the record
        // as the list holds it gets the suggestion and is saved again.
        MeetingRecord changed = *now;
        changed.suggestedWorkspace = targetID;
        m_n.workspace.meetings->upsert(changed);
    }
    m_n.workspace.log->write(QStringLiteral("workspace: ") + title + QStringLiteral(" sounds like ") + targetName +
                   QStringLiteral(", offered to move it"));
}

std::optional<QString> WorkspacePlacement::failed(const MeetingRecord &meeting, const QString &reason) const {
    const QString text = QStringLiteral("Couldn't move “%1”: %2").arg(meeting.displayTitle(), reason);
    m_n.workspace.log->write(QStringLiteral("error: ") + text);
    return text;
}

std::optional<QString> WorkspacePlacement::move(const QString &meetingID, const LocalWorkspace &target) {
    if (target.id == m_n.workspaceID)
        return std::nullopt;
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID);
    if (!found)
        return std::nullopt;
    const MeetingRecord meeting = *found;
    const std::optional<QString> there = folder(target);
    if (!there)
        return failed(meeting, QStringLiteral("that workspace's folder name is not valid."));

    // Read what is there first: a file that cannot be read is never replaced.
    const QString memoryPath = *there + QLatin1Char('/') + memoryName;
    const QString tasksPath = *there + QLatin1Char('/') + tasksName;
    const bool hadMemory = JSON::readFile(memoryPath).status != JSON::ReadStatus::Missing;
    const std::optional<LearnedMemory> targetMemory = readMemory(memoryPath);
    if (!targetMemory)
        return failed(meeting, QStringLiteral("the memory file of “%1” can't be read.").arg(target.name));
    std::vector<WorkItem> moving;
    std::vector<WorkItem> staying;
    for (const WorkItem &t : m_n.workspace.data->workItems())
        (t.meetingID == meeting.id ? moving : staying).push_back(t);
    std::optional<std::vector<WorkItem>> targetTasks;
    if (!moving.empty()) {
        targetTasks = readTasks(tasksPath);
        if (!targetTasks)
            return failed(meeting, QStringLiteral("the task list of “%1” can't be read.").arg(target.name));
    }

    MeetingRecord copy = meeting;
    copy.suggestedWorkspace.reset();
    copy.spaceID.reset();
    AppPaths::makeOwnerOnlyDirectory(*there);
    const MeetingStore store(*there + QStringLiteral("/meetings"));
    const bool existedThere = QFile::exists(store.path(copy.id));
    // Takes back what this move wrote there, in reverse.
    auto undoMeeting = [&] {
        if (!existedThere)
            store.remove(copy.id);
    };
    if (!store.save(copy) || !readsBack(store, copy)) {
        undoMeeting();
        return failed(meeting, QStringLiteral("its file couldn't be written to “%1”.").arg(target.name));
    }
    LearnedMemory learned = *targetMemory;
    learned.learn(copy);
    if (!MemoryStore(memoryPath).save(learned)) {
        undoMeeting();
        return failed(meeting, QStringLiteral("the memory of “%1” couldn't be saved.").arg(target.name));
    }
    if (targetTasks) {
        std::vector<WorkItem> appended = *targetTasks;
        for (WorkItem t : moving) {
            t.spaceID.reset();
            appended.push_back(std::move(t));
        }
        const auto tasksThere = JSONListStore<WorkItem>::onFile(tasksPath);
        if (!tasksThere.save(appended)) {
            if (hadMemory)
                MemoryStore(memoryPath).save(*targetMemory);
            else
                QFile::remove(memoryPath);
            undoMeeting();
            return failed(meeting, QStringLiteral("the task list of “%1” couldn't be saved.").arg(target.name));
        }
    }

    // Everything is there: now it leaves here.
    if (!moving.empty()) {
        m_n.workspace.data->setWorkItems(std::move(staying));
        m_n.workspace.data->taskStore().save(m_n.workspace.data->workItems());
    }
    LearnedMemory here = m_n.workspace.memory->learned();
    here.forget(meeting);
    m_n.workspace.memory->keep(std::move(here));
    deleteMeeting(meeting.id);
    m_n.workspace.log->write(QStringLiteral("workspace: moved ") + meeting.displayTitle() + QStringLiteral(" to ") + target.name);
    return std::nullopt;
}

void WorkspacePlacement::keepHere(const QString &meetingID) {
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID);
    if (!found || !found->suggestedWorkspace)
        return;
    MeetingRecord changed = *found;
    changed.suggestedWorkspace.reset();
    m_n.workspace.meetings->upsert(changed);
}

void WorkspacePlacement::deleteMeeting(const QString &meetingID) {
    m_n.workspace.meetings->store().remove(meetingID);
    std::vector<MeetingRecord> left = m_n.workspace.meetings->meetings();
    std::erase_if(left, [&](const MeetingRecord &m) { return m.id == meetingID; });
    m_n.workspace.meetings->setMeetings(std::move(left));
}

} // namespace doduvadiv
