/*
 * Changes the workspace's tasks, spaces and artifacts, files meetings in spaces, and makes
 * documents and canvases with a language model. A change goes into WorkspaceData or the meeting
 * list first; then the whole list concerned goes to its store, spaces through save, tasks and
 * artifacts through saveLater. The two generating coroutines wait for a runner, check that this
 * object still lives, and insert the result as an artifact. Space suggestions are cached until the
 * meeting list's revision or the spaces change.
 */
#include "model/workspace/WorkspaceItems.h"

#include "model/settings/AppSettings.h"
#include "model/workspace/Presenters.h"
#include "model/workspace/CanvasChat.h"
#include "model/memory/MemoryNotes.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "agent/Canvas.h"
#include "agent/ChatContext.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "memory/LearnedMemory.h"
#include "records/MeetingSearch.h"

#include <QPointer>
#include <QScopeGuard>

namespace doduvadiv {

WorkspaceItems::WorkspaceItems(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// ---- tasks ------------------------------------------------------------------

void WorkspaceItems::storeTasks() {
    // Written off the main thread: a status change repaints without waiting on the disk.
    m_n.workspace.data->taskStore().saveLater(m_n.workspace.data->workItems());
    // Follows the hand-over to saveLater, not the finished write, so a listener should take the
    // tasks from WorkspaceData: the file may not hold them yet.
    Q_EMIT tasksSaved();
}

std::vector<WorkItem> WorkspaceItems::tasks(const std::optional<QString> &space) const {
    if (!space)
        return WorkItem::ordered(m_n.workspace.data->workItems());
    // Here the argument holds an id, so a task in no space compares unequal and is left out.
    std::vector<WorkItem> inSpace;
    for (const WorkItem &t : m_n.workspace.data->workItems())
        if (t.spaceID == space)
            inSpace.push_back(t);
    return WorkItem::ordered(inSpace);
}

void WorkspaceItems::updateTask(const WorkItem &task) {
    m_n.workspace.data->replaceWorkItem(task);
    storeTasks();
}

void WorkspaceItems::setStatus(WorkItem::Status status, const QString &id) {
    const std::vector<WorkItem> &items = m_n.workspace.data->workItems();
    const auto found = std::find_if(items.begin(), items.end(), [&](const WorkItem &t) { return t.id == id; });
    if (found != items.end()) {
        // The list is read-only from here, so a copy is changed and takes the place of the task
        // with its id.
        WorkItem changed = *found;
        changed.setStatus(status);
        m_n.workspace.data->replaceWorkItem(changed);
    }
    // Runs for an unknown id too: the list is saved as it was and tasksSaved is still emitted.
    storeTasks();
}

void WorkspaceItems::deleteTask(const QString &id) {
    m_n.workspace.data->removeWorkItem(id);
    storeTasks();
}

void WorkspaceItems::addTask(const WorkItem &task) {
    std::vector<WorkItem> items = m_n.workspace.data->workItems();
    items.push_back(task);
    m_n.workspace.data->setWorkItems(std::move(items));
    storeTasks();
}

// ---- spaces -----------------------------------------------------------------

std::optional<Space> WorkspaceItems::space(const std::optional<QString> &id) const {
    if (!id)
        return std::nullopt;
    for (const Space &s : m_n.workspace.data->spaces())
        if (s.id == *id)
            return s;
    return std::nullopt;
}

MeetingSnapshotPtr WorkspaceItems::visibleMeetings() const { return m_n.workspace.meetings->snapshot(); }

std::vector<MeetingRecord> WorkspaceItems::meetings(const std::optional<QString> &space) const {
    if (!space)
        return visibleMeetings()->meetings;
    std::vector<MeetingRecord> out;
    for (const MeetingRecord &m : visibleMeetings()->meetings)
        if (m.spaceID == space)
            out.push_back(m);
    return out;
}

void WorkspaceItems::addSpace(const Space &space) {
    std::vector<Space> spaces = m_n.workspace.data->spaces();
    spaces.push_back(space);
    m_n.workspace.data->setSpaces(std::move(spaces));
    // Reads the list back from WorkspaceData, since the local one was moved away above.
    m_n.workspace.data->spaceStore().save(m_n.workspace.data->spaces());
}

void WorkspaceItems::updateSpace(const Space &space) {
    m_n.workspace.data->replaceSpace(space);
    m_n.workspace.data->spaceStore().save(m_n.workspace.data->spaces());
}

void WorkspaceItems::deleteSpace(const QString &id) {
    m_n.workspace.data->removeSpace(id);
    m_n.workspace.data->spaceStore().save(m_n.workspace.data->spaces());
    // Holding the snapshot keeps the walked records alive while upsert changes the list.
    const MeetingSnapshotPtr meetings = m_n.workspace.meetings->snapshot();
    for (const MeetingRecord &m : meetings->meetings)
        if (m.spaceID == id) {
            MeetingRecord out = m;
            out.spaceID.reset();
            m_n.workspace.meetings->upsert(out);
        }
    // A copy, because replaceWorkItem changes the stored list while this loop runs; the archive
    // below is copied for the same reason.
    const std::vector<WorkItem> items = m_n.workspace.data->workItems();
    for (WorkItem t : items)
        if (t.spaceID == id) {
            t.spaceID.reset();
            m_n.workspace.data->replaceWorkItem(t);
        }
    // One save after the loop covers every task changed in it.
    storeTasks();
    const std::vector<ArchiveItem> archive = m_n.workspace.data->archive();
    for (ArchiveItem a : archive)
        if (a.spaceID == id) {
            a.spaceID.reset();
            m_n.workspace.data->replaceArtifact(a);
        }
    storeArchive();
}

namespace {

// The ids the list holds in a space, found once per list revision rather
// than by a walk of the list for every card. Keyed by the snapshot itself:
// the weak pointer keeps its address from going to another list.
const QSet<QString> &filedIDs(const MeetingList &list) {
    struct Kept {
        std::weak_ptr<const MeetingSnapshot> snapshot;
        quint64 revision = 0;
        QSet<QString> ids;
    };
    // One slot per thread: asking about another list replaces what is kept, and the returned
    // reference shows the new ids after the next refill.
    thread_local Kept kept;
    const MeetingSnapshotPtr now = list.snapshot();
    // A snapshot that is gone locks to null and so cannot equal the current one. The revision is
    // compared as well, so the ids are gathered anew when only that number has moved.
    if (kept.snapshot.lock() != now || kept.revision != list.revision()) {
        kept.snapshot = now;
        kept.revision = list.revision();
        kept.ids.clear();
        for (const MeetingRecord &m : now->meetings)
            if (m.spaceID)
                kept.ids.insert(m.id);
    }
    return kept.ids;
}

} // namespace

// Three answers are tried in order: none for a dismissed meeting, a fresh score for one the list
// holds in a space, and otherwise the cached result. Dismissals are checked on each call and so
// need no part in the cache key.
std::optional<SpaceSuggester::Suggestion> WorkspaceItems::spaceSuggestion(const MeetingRecord &meeting) const {
    if (m_n.workspace.settings->dismissedSpaceSuggestions().contains(meeting.id))
        return std::nullopt;
    // Every card asks on every drawing: what the spaces' meetings share is
    // worked out once per list revision, and each card's answer kept with it.
    SuggestionCache &cache = m_suggestions;
    // The spaces are compared by value, so an edited space list empties the results even at the
    // same revision.
    if (!cache.valid || cache.revision != m_n.workspace.meetings->revision() || cache.spaces != m_n.workspace.data->spaces()) {
        cache.revision = m_n.workspace.meetings->revision();
        cache.spaces = m_n.workspace.data->spaces();
        cache.members = SpaceSuggester::members(cache.spaces, m_n.workspace.meetings->meetings());
        cache.results.clear();
        cache.valid = true;
    }
    // A filed copy of this meeting in the list is no member of its own space.
    if (filedIDs(*m_n.workspace.meetings).contains(meeting.id))
        return SpaceSuggester::suggest(meeting, cache.spaces, m_n.workspace.meetings->meetings());
    const auto kept = cache.results.constFind(meeting.id);
    // A kept result may itself be empty, meaning that no space fitted. Testing for the end of the
    // hash, not for a suggestion, keeps such a meeting from being scored again on each drawing.
    if (kept != cache.results.constEnd())
        return *kept;
    std::optional<SpaceSuggester::Suggestion> suggestion = SpaceSuggester::suggestFrom(meeting, cache.spaces, cache.members);
    cache.results.insert(meeting.id, suggestion);
    return suggestion;
}

void WorkspaceItems::acceptAllSpaceSuggestions(const std::vector<MeetingRecord> &meetings) {
    const QSet<QString> dismissed = m_n.workspace.settings->dismissedSpaceSuggestions();
    for (const MeetingRecord &m : meetings) {
        if (dismissed.contains(m.id))
            continue;
        // Scored against the list as it is now: one filed earlier in this run counts.
        if (const std::optional<SpaceSuggester::Suggestion> s =
                SpaceSuggester::suggest(m, m_n.workspace.data->spaces(), m_n.workspace.meetings->meetings()))
            move(m.id, s->space.id);
    }
}

void WorkspaceItems::move(const QString &meetingID, const std::optional<QString> &space) {
    const MeetingRecord *found = m_n.workspace.meetings->find(meetingID);
    if (!found)
        return;
    // The pointer leads to the list's own record, so a copy is changed and handed back through
    // upsert.
    MeetingRecord changed = *found;
    changed.spaceID = space;
    m_n.workspace.meetings->upsert(changed);
    // Tasks made from the meeting follow it, also out of any space when none is given. Artifacts
    // that name the meeting keep the space they have.
    const std::vector<WorkItem> items = m_n.workspace.data->workItems();
    for (WorkItem t : items)
        if (t.meetingID == meetingID) {
            t.spaceID = space;
            m_n.workspace.data->replaceWorkItem(t);
        }
    storeTasks();
}

// ---- artifacts --------------------------------------------------------------

// Written off the main thread: a canvas posting its page many times a second
// holds megabytes, and the editor must not wait on encoding and the disk.
void WorkspaceItems::storeArchive() { m_n.workspace.data->archiveStore().saveLater(m_n.workspace.data->archive()); }

ArchiveItem WorkspaceItems::saveToArchive(const QString &markdown, ArchiveItem::Kind kind, const QString &request,
                                          const QStringList &meetingIDs, const std::optional<QString> &space) {
    // Used when the text yields no title: the first 60 characters of the request or, without a
    // request, "Untitled " and the kind's raw value.
    const QString fallback = request.isEmpty() ? QStringLiteral("Untitled ") + ArchiveItem::rawValue(kind)
                                               : Text::prefix(request, titleFallbackCharacters);
    // A given space wins. Otherwise only the first meeting counts: for meetings a and b filed in
    // different spaces the artifact goes to a's space, and if a is unfiled or not found it goes to
    // none.
    std::optional<QString> spaceID = space;
    if (!spaceID && !meetingIDs.isEmpty())
        if (const MeetingRecord *meeting = m_n.workspace.meetings->find(meetingIDs.first()))
            spaceID = meeting->spaceID;
    ArchiveItem item;
    item.id = JSON::newUUID();
    item.title = ArchiveItem::titleOf(markdown, fallback);
    item.kind = kind;
    item.markdown = markdown;
    item.request = request;
    item.createdAt = m_n.workspace.clock->now();
    item.spaceID = spaceID;
    item.meetingIDs = meetingIDs;
    m_n.workspace.data->insertArtifact(item);
    storeArchive();
    return item;
}

void WorkspaceItems::setGenerating(bool on) {
    if (m_generating == on)
        return;
    m_generating = on;
    Q_EMIT generatingChanged();
}

// The arguments are taken by value because the coroutine's frame must own them across its waits; a
// reference could outlive the caller's string.
QCoro::Task<std::optional<ArchiveItem>> WorkspaceItems::generateDocument(QString request, ArchiveItem::Kind kind,
                                                                         std::optional<QString> space) {
    // The flag is also the gate that lets one document run at a time. Nothing is awaited between
    // this test and setting it, so two calls on the main thread cannot both pass.
    if (!m_n.workspace.providers->isConfigured() || m_generating)
        co_return std::nullopt;
    setGenerating(true);
    QPointer<WorkspaceItems> self(this);
    // Clears the flag on every way out, including the early returns and the catch. The QPointer
    // turns null when this object is destroyed during a wait, and then nothing is touched.
    const auto done = qScopeGuard([self] {
        if (self)
            self->setGenerating(false);
    });
    // The meetings, profile and runner are taken before the first wait, so the prompt uses the
    // workspace as it was when the document was asked for.
    const std::vector<MeetingRecord> inSpace = meetings(space);
    const UserProfile profile = m_n.workspace.data->profile();
    const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Research);
    QString reply;
    try {
        const QString notes = co_await m_n.notes->memoryNotes(request);
        if (!self)
            co_return std::nullopt;
        // The prompt takes its memory by pointer, so this empty one has to live until the prompt
        // is built; what is remembered comes in through the notes instead.
        const LearnedMemory empty;
        ChatContext::PromptInput in;
        in.question = request;
        in.meetings = inSpace;
        in.memory = &empty;
        in.mirnNotes = notes;
        in.profile = profile;
        in.documentKind = ArchiveItem::rawValue(kind);
        reply = co_await runner->run(ChatContext::prompt(in), LLMMode::Workspace);
    } catch (const std::exception &e) {
        if (self)
            m_n.workspace.log->write(QStringLiteral("error: document failed: ") + describe(e));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    const QString text = Text::trimmed(reply);
    if (text.isEmpty())
        co_return std::nullopt;
    QStringList related;
    for (const MeetingRecord &m : MeetingSearch::relevant(request, inSpace, relatedMeetings))
        related.append(m.id);
    // Without a space, saveToArchive files the document in the space of the first related meeting,
    // if that has one.
    co_return saveToArchive(text, kind, request, related, space);
}

void WorkspaceItems::setMaking(const QString &lineID, bool on) {
    // Returns when the line is already in the wanted state, so the signal means a real change.
    if (on ? m_makingCanvas.contains(lineID) : !m_makingCanvas.contains(lineID))
        return;
    if (on)
        m_makingCanvas.insert(lineID);
    else
        m_makingCanvas.remove(lineID);
    Q_EMIT makingCanvasChanged();
}

void WorkspaceItems::makeCanvas(const QString &lineID) {
    const std::vector<ChatLine> &chat = m_n.chat->chat();
    const auto line = std::find_if(chat.begin(), chat.end(), [&](const ChatLine &l) { return l.id == lineID; });
    if (line == chat.end() || m_makingCanvas.contains(lineID) || !m_n.workspace.providers->isConfigured())
        return;
    QString question;
    // A reverse iterator made from a position points at the element before it: for the line at
    // index 3 the search starts at index 2 and goes back to the nearest user line. With none, the
    // question stays empty.
    for (auto earlier = std::make_reverse_iterator(line); earlier != chat.rend(); ++earlier)
        if (earlier->role == ChatLine::Role::User) {
            question = earlier->text;
            break;
        }
    // The coroutine goes on after its task object is dropped. It runs at once up to its first wait
    // and by then has marked the line, so a second request for that line returns above, while
    // other lines may run alongside.
    auto running = runCanvas(lineID, line->text, question);
    Q_UNUSED(running);
}

QCoro::Task<> WorkspaceItems::runCanvas(QString lineID, QString content, QString question) {
    const QString prompt = Canvas::prompt(content, question, m_n.workspace.data->profile());
    const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Summary);
    setMaking(lineID, true);
    QPointer<WorkspaceItems> self(this);
    const auto done = qScopeGuard([self, lineID] {
        if (!self)
            return;
        // The mark is removed before the signal, so a listener to canvasEnded no longer finds the
        // line in makingCanvas.
        self->setMaking(lineID, false);
        Q_EMIT self->canvasEnded(lineID);
    });
    QString reply;
    try {
        reply = co_await runner->run(prompt, LLMMode::Fast);
    } catch (const std::exception &e) {
        if (self)
            m_n.workspace.log->write(QStringLiteral("error: canvas failed: ") + describe(e));
        co_return;
    }
    if (!self)
        co_return;
    const std::optional<QString> page = Canvas::extractHTML(reply);
    if (!page) {
        m_n.workspace.log->write(QStringLiteral("error: canvas reply had no HTML"));
        co_return;
    }
    // A canvas is related to at most one meeting, the one behind the task this chat is about.
    QStringList related;
    if (const std::optional<QString> &taskID = m_n.chat->chatTaskID())
        for (const WorkItem &t : m_n.workspace.data->workItems())
            if (t.id == *taskID) {
                if (t.meetingID)
                    related.append(*t.meetingID);
                break;
            }
    ArchiveItem item;
    item.id = JSON::newUUID();
    item.title = Canvas::title(*page, Text::prefix(question, titleFallbackCharacters));
    item.kind = ArchiveItem::Kind::Canvas;
    // The chat line's text is kept as the markdown, while the page made from it goes into html.
    item.markdown = content;
    item.request = question;
    item.createdAt = m_n.workspace.clock->now();
    // Read after the wait, so this is the space selected when the reply arrives.
    item.spaceID = m_n.mainWindow->selectedSpace();
    item.meetingIDs = related;
    item.html = *page;
    m_n.workspace.data->insertArtifact(item);
    storeArchive();
    // Linked after the insert, so the chat line does not name a canvas the archive has yet to
    // receive.
    linkCanvas(item.id, lineID);
    setArchiveFocus(item.id);
    m_n.mainWindow->showArchive();
    m_n.workspace.log->write(QStringLiteral("canvas made: ") + item.title);
}

void WorkspaceItems::linkCanvas(const QString &canvasID, const QString &lineID) {
    if (m_n.chat->editLine(lineID, [&](ChatLine &line) { line.canvasID = canvasID; }))
        m_n.chat->saveChat();
}

void WorkspaceItems::saveCanvasState(const QString &id, const QString &html) {
    // Cleaned before the comparison, because the cleaned form is what gets stored; a page that
    // differs only in what strip removes causes no write.
    const QString clean = Canvas::strip(html);
    const std::vector<ArchiveItem> &archive = m_n.workspace.data->archive();
    const auto found = std::find_if(archive.begin(), archive.end(), [&](const ArchiveItem &a) { return a.id == id; });
    // An artifact deleted meanwhile also ends here, so a late post from its view does not bring it
    // back.
    if (found == archive.end() || found->html == clean)
        return;
    ArchiveItem changed = *found;
    changed.html = clean;
    m_n.workspace.data->replaceArtifact(changed);
    storeArchive();
}

void WorkspaceItems::renameArchiveItem(const QString &id, const QString &title) {
    // Copied because replaceArtifact changes the stored archive during the loop.
    const std::vector<ArchiveItem> archive = m_n.workspace.data->archive();
    for (ArchiveItem a : archive)
        if (a.id == id) {
            a.title = title;
            m_n.workspace.data->replaceArtifact(a);
        }
    storeArchive();
}

void WorkspaceItems::deleteArchiveItem(const QString &id) {
    m_n.workspace.data->removeArtifact(id);
    storeArchive();
}

void WorkspaceItems::openArchiveItem(const QString &id) {
    // The focus is set first, so the section comes forward with the artifact already chosen.
    setArchiveFocus(id);
    m_n.mainWindow->showArchive();
}

void WorkspaceItems::setArchiveFocus(std::optional<QString> id) {
    // Opening the focused artifact again emits nothing, though openArchiveItem still brings the
    // section forward.
    if (m_archiveFocus == id)
        return;
    m_archiveFocus = std::move(id);
    Q_EMIT archiveFocusChanged();
}

void WorkspaceItems::saveArchive(std::vector<ArchiveItem> archive) {
    m_n.workspace.data->setArchive(std::move(archive));
    storeArchive();
}

} // namespace doduvadiv
