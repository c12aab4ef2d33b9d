/*
 * Turns one chat question into a streamed answer. ask() checks the input and copies what it needs
 * from the neighbouring models into a shared Snapshot, then starts answer(), which gathers notes,
 * briefs and meetings, adds an empty answer line and passes two callbacks to ReplyStream: one
 * produces the reply, one acts on it. Replies come from a fast memory-only pass or a tool-using
 * agent, both streamed through StreamPump, whose queue brings runner events to the main thread.
 * Since the pipeline may be destroyed during a wait, the coroutines are static or hold a QPointer
 * that they check again after waiting.
 */
#include "model/ask/AskPipeline.h"

#include "model/people/PeopleNotes.h"
#include "model/settings/AppSettings.h"
#include "model/ask/AskChat.h"
#include "model/ask/AttachmentProcessor.h"
#include "model/ask/BriefingContext.h"
#include "model/memory/MemoryNotes.h"
#include "model/ask/ReplyStream.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/MeetingWordIndex.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/workspace/ToldNotes.h"
#include "model/workspace/WorkspaceItems.h"

#include "agent/ChatContext.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "briefing/ContextIndex.h"
#include "learning/AnswerFeedback.h"
#include "llm/ResilientRunner.h"
#include "memory/OrgChart.h"
#include "net/APIError.h"
#include "records/ArchiveItem.h"
#include "records/ConnectTags.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <deque>
#include <mutex>

namespace doduvadiv {

// ---- the one stream helper -----------------------------------------------------

namespace {
// Events from the runner (any thread) to the main thread, in order.
class EventQueue : public std::enable_shared_from_this<EventQueue> {
public:
    explicit EventQueue(StreamPump::Deliver deliver) : m_deliver(std::move(deliver)) {}

    // May be called from the runner's thread. The first event of a burst posts one drain to the
    // main thread; later ones join m_waiting until that drain clears m_scheduled, so a fast stream
    // doesn't flood the event loop.
    void push(StreamEvent event) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_closed)
                return;
            m_waiting.push_back(std::move(event));
            if (m_scheduled)
                return;
            m_scheduled = true;
        }
        // The posted call holds only a weak reference: if the queue is gone by the time the event
        // loop gets to it, nothing is delivered.
        std::weak_ptr<EventQueue> weak = weak_from_this();
        QMetaObject::invokeMethod(
            &m_context,
            [weak] {
                if (auto queue = weak.lock())
                    queue->drain();
            },
            Qt::QueuedConnection);
    }

    // Delivers what waits; of several waiting texts only the newest.
    void drain() {
        // The batch is swapped out under the lock but delivered after it is released, so a slow
        // receiver never blocks the runner's push() and a receiver that leads to another push()
        // cannot deadlock.
        std::deque<StreamEvent> batch;
        {
            const std::lock_guard lock(m_mutex);
            batch.swap(m_waiting);
            m_scheduled = false;
            if (m_closed)
                return;
        }
        // Skipping older texts loses nothing, as a text holds the whole reply so far. With
        // [searching, "He", "Hello"] waiting, lastText is 2, so the searching event and then
        // "Hello" go out and "He" is dropped. Without any text it stays -1.
        qsizetype lastText = -1;
        for (qsizetype i = 0; i < qsizetype(batch.size()); ++i)
            if (batch[size_t(i)].isText())
                lastText = i;
        for (qsizetype i = 0; i < qsizetype(batch.size()); ++i) {
            const StreamEvent &event = batch[size_t(i)];
            if (event.isText() && i != lastText)
                continue;
            m_deliver(event);
        }
    }

    // After this, push() ignores new events and a drain that is still posted finds nothing to
    // deliver.
    void close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_waiting.clear();
    }

private:
    StreamPump::Deliver m_deliver;
    QObject m_context; // lives on the thread that made the queue (the main thread)
    std::mutex m_mutex;
    std::deque<StreamEvent> m_waiting;
    // True while a drain is posted and has not yet taken its batch; guarded by m_mutex like
    // m_waiting and m_closed.
    bool m_scheduled = false;
    bool m_closed = false;
};
} // namespace

QCoro::Task<QString> StreamPump::run(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images,
                                     Deliver deliver, CancelToken cancel) {
    // Shared with the handler, which the runner may still hold and call after this task has ended;
    // the closed queue then swallows those events.
    auto queue = std::make_shared<EventQueue>(std::move(deliver));
    const StreamHandler handler = [queue](StreamEvent event) { queue->push(std::move(event)); };
    auto running = runner->stream(std::move(prompt), mode, std::move(images), handler, std::move(cancel));
    QString text;
    // The error is held back rather than thrown at once, so that the events which came before it
    // are still delivered.
    std::exception_ptr failure;
    try {
        text = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The runner may finish before the posted drain has run. Draining here hands over the
    // remaining events first, and closing afterwards keeps a late one from overwriting what the
    // caller does with the final text.
    queue->drain();
    queue->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return text;
}

// ---- answering -------------------------------------------------------------------

AskPipeline::AskPipeline(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)), m_meetingWords(new MeetingWordIndex(m_n.workspace.meetings)) {}

AskPipeline::~AskPipeline() { m_stop.cancel(); }

namespace {
// The index is read only before the first suspension.
// The transcripts read on the pool, without the index.
QCoro::Task<ChatContext::MeetingChoice> readAndChoose(MeetingSnapshotPtr list, QString search, bool live) {
    // The lambda holds its own reference to the list, so the meetings stay alive while the pool
    // thread reads them.
    QFuture<ChatContext::MeetingChoice> reading = QtConcurrent::run(&ThreadPools::background(), [list, search, live] {
        return ChatContext::chooseMeetings(search, list->meetings, live);
    });
    ChatContext::MeetingChoice read = co_await reading;
    // Given up only after the pool has finished with it; the choice is already in this frame.
    MeetingList::release(std::move(list));
    co_return read;
}

QCoro::Task<ChatContext::MeetingChoice> chooseFrom(MeetingSnapshotPtr list, MeetingWordIndex *index, QString search,
                                                   bool live) {
    // Just after start-up the index would take longer than reading.
    if (index->missing(*list) > MeetingWordIndex::waitLimit)
        co_return co_await readAndChoose(std::move(list), std::move(search), live);
    // The last use of the index pointer. The index may be destroyed during the wait below, so code
    // after it must work from words and list alone.
    auto gathering = index->wordsFor(list);
    const MeetingWordIndex::Words words = co_await std::move(gathering);
    // Runs parallel to list->stamps, with null where words has no entry: for stamps 7 and 9 with
    // words for 7 only it is [words, null], and the transcripts are read instead. The raw pointers
    // point into what words holds, so words must outlive the choice.
    std::vector<const MeetingSearch::MeetingWords *> aligned;
    aligned.reserve(list->stamps.size());
    for (const quint64 stamp : list->stamps)
        aligned.push_back(words.value(stamp).get());
    // An index gone meanwhile (its model closing) answers no words.
    if (std::find(aligned.begin(), aligned.end(), nullptr) != aligned.end())
        co_return co_await readAndChoose(std::move(list), std::move(search), live);
    ChatContext::MeetingChoice chosen = ChatContext::chooseMeetings(search, list->meetings, aligned, live);
    MeetingList::release(std::move(list));
    co_return chosen;
}
} // namespace

QCoro::Task<ChatContext::MeetingChoice> AskPipeline::chooseMeetings(QString search, bool live) const {
    // Everything is passed as an argument, so the coroutine never touches this object again. QCoro
    // tasks start at once, which means the list and the index are read during this call.
    return chooseFrom(m_n.items->visibleMeetings(), m_meetingWords, std::move(search), live);
}

// Runs on partial replies while they stream as well as on whole ones. Remember blocks come out
// first, and connect tags are looked for only in what is left.
QString AskPipeline::visible(const QString &reply) { return ConnectTags::split(RememberBlock::split(reply).visible).visible; }

AnswerRecord AskPipeline::record(const QString &reply) {
    const RememberBlock::Split remembered = RememberBlock::split(reply);
    const ConnectTags::Split tags = ConnectTags::split(remembered.visible);
    // The task update is parsed from the raw reply, not from the already stripped text. searched
    // starts as false; callers that used the agent set it afterwards.
    return AnswerRecord{tags.visible, remembered.facts, tags.names, false, TaskUpdate::parse(reply)};
}

LLMRunnerPtr AskPipeline::resilientRunner(Purpose purpose) const {
    const std::optional<AIProvider> provider = m_n.workspace.providers->provider();
    // No configured provider counts as a command-line tool and gets the longer limit. With
    // s_timeScale at 0.1 the limits become 2 and 4.5 seconds.
    const double within = (provider && provider->usesAPI() ? apiFirstWords : toolFirstWords) * s_timeScale;
    // For Hints the fallback would be the same runner again, so there is none.
    LLMRunnerPtr fallback = purpose == Purpose::Hints ? nullptr : m_n.runners->runner(Purpose::Hints);
    return std::make_shared<ResilientRunner>(m_n.runners->runner(purpose), std::move(fallback), within);
}

QCoro::Task<AnswerRecord> AskPipeline::streamWith(LLMRunnerPtr runner, QString prompt, ImageInputs images,
                                                  LLMMode mode, Status status, Update update, CancelToken stop) {
    auto running = StreamPump::run(std::move(runner), std::move(prompt), mode, std::move(images),
                                   [status, update](const StreamEvent &event) {
                                       // A search event changes only the status; the text shown so
                                       // far stays.
                                       if (event.isSearching()) {
                                           status(QStringLiteral("Searching ") + event.value + QStringLiteral("…"));
                                           return;
                                       }
                                       // The first words replace the status. An empty text leaves
                                       // it standing, so "Searching…" doesn't vanish before there
                                       // is something to read.
                                       if (!event.value.isEmpty())
                                           status(std::nullopt);
                                       update(visible(event.value));
                                   },
                                   std::move(stop));
    const QString reply = (co_await std::move(running)).trimmed();
    AnswerRecord answer = record(reply);
    // Streamed texts were cut from the untrimmed reply, so the final text is sent once more to
    // make the line match the record.
    update(answer.text);
    co_return answer;
}

QCoro::Task<AnswerRecord> AskPipeline::streamAnswer(QString prompt, ImageInputs images, Purpose purpose, LLMMode mode,
                                                    Status status, Update update, CancelToken stop) const {
    return streamWith(resilientRunner(purpose), std::move(prompt), std::move(images), mode, std::move(status),
                      std::move(update), std::move(stop));
}

QCoro::Task<AnswerRecord> AskPipeline::answerFastFirst(PromptBuilder prompt, ImageInputs images, Status status,
                                                       Update update, CancelToken stop) const {
    // Runners here is the nested struct of this class, while m_n.runners is the namespace-level
    // class that makes them. Taking them now lets the static fastFirst() run on without the
    // pipeline.
    Runners runners{std::make_shared<ResilientRunner>(m_n.runners->runner(Purpose::Hints), nullptr, apiFirstWords),
                    resilientRunner(Purpose::Chat), m_n.workspace.log};
    return fastFirst(std::move(runners), std::move(prompt), std::move(images), std::move(status), std::move(update),
                     std::move(stop));
}

QCoro::Task<AnswerRecord> AskPipeline::fastFirst(Runners runners, PromptBuilder prompt, ImageInputs images,
                                                 Status status, Update update, CancelToken stop) {
    // The fast pass is sent no images, so a question with images goes straight to the agent.
    if (!images.isEmpty()) {
        auto agent = streamWith(runners.agent, prompt(false), images, LLMMode::Workspace, status, update, stop);
        AnswerRecord answer = co_await std::move(agent);
        answer.searched = true;
        co_return answer;
    }
    QString reply;
    try {
        auto fast = StreamPump::run(runners.fast, prompt(true), LLMMode::Fast, {}, [status, update](const StreamEvent &e) {
            // A reply that is or may become the search marker never shows.
            if (e.isSearching() || ChatContext::mayBeSearchMarker(e.value))
                return;
            status(std::nullopt);
            update(visible(e.value));
        }, stop);
        // Trimmed before the marker test below, or a leading line break would make the marker look
        // like an answer.
        reply = (co_await std::move(fast)).trimmed();
    } catch (const std::exception &e) {
        // A cancelled question must not start a second, longer pass. Other failures are logged and
        // turned into the marker, which sends them down the same path as a reply asking for a
        // search. The agent is started after the handler because co_await is not allowed inside
        // one.
        if (stop.isCancelled())
            throw;
        runners.log->write(QStringLiteral("fast answer failed, searching instead: ") + describe(e));
        reply = ChatContext::searchMarker;
    }
    // A prefix test, so a marker followed by more words also leads to the agent.
    if (!reply.startsWith(ChatContext::searchMarker)) {
        AnswerRecord answer = record(reply);
        update(answer.text);
        co_return answer;
    }
    status(searchingTools);
    // Clears what a fast pass may have shown before it failed, so the agent's text starts on an
    // empty line.
    update(QString());
    auto agent = streamWith(runners.agent, prompt(false), {}, LLMMode::Workspace, status, update, stop);
    AnswerRecord answer = co_await std::move(agent);
    answer.searched = true;
    co_return answer;
}

// ---- one question ---------------------------------------------------------------

struct AskPipeline::Snapshot {
    QString question;
    bool task = false;
    bool followUp = false;
    QStringList contextIDs;
    // The lines before this question; the question itself is held separately.
    std::vector<ChatLine> history;
    // Files sent with this message only, whereas allAttachments gathers those of the whole chat.
    std::vector<ChatAttachment> readyFiles;
    // When set, these words replace the question as the memory search text, and told is filled
    // too.
    std::optional<QSet<QString>> focus;
    std::optional<QString> briefing;
    QString told;
    ImageInputs images;
    std::optional<MeetingRecord> scope;
    // Not put into the prompt. It serves after the reply, to filter out facts that are already
    // known.
    LearnedMemory memory;
    UserProfile profile;
    std::optional<OrgChart> org;
    // This and documentKind stay empty when the question was asked as a task.
    std::optional<WorkItem> workItem;
    std::optional<ArchiveItem::Kind> documentKind;
    std::vector<ChatAttachment> allAttachments;
    ChatContext::MeetingChoice meetings;
    // Filled by the task.
    QString notes;
    QString prepared;
    QStringList lessons;
    // Set only together with focus, to the same text that memory is searched with.
    std::optional<QString> lookup;
};

namespace {
QString documentWord(ArchiveItem::Kind kind) { return ArchiveItem::rawValue(kind); }
} // namespace

// Static, with a QPointer instead of this: self must be tested after each co_await before it is
// used again. The Snapshot is shared because the prompt builder and the reply callback need it as
// well.
QCoro::Task<void> AskPipeline::answer(QPointer<AskPipeline> self, std::shared_ptr<Snapshot> s) {
    AskChat *chat = self->m_n.chat;
    // A failure while gathering is the reply's failure: the line says so and
    // the reply ends (not chatting, the chat saved) as after any other one.
    std::exception_ptr failed;
    try {
        // A. What to search memory with.
        QString searchText;
        if (s->focus) {
            QStringList words(s->focus->begin(), s->focus->end());
            // A QSet has no fixed order. Sorting gives the same search text for the same focus:
            // {"beta", "alpha"} becomes "alpha beta".
            words.sort();
            searchText = words.join(QLatin1Char(' '));
            s->lookup = searchText;
        } else {
            searchText = ChatContext::searchText(s->question, s->history, s->followUp);
        }
        // B. The meetings are matched on the pool while the notes are gathered.
        auto choosing = self->chooseMeetings(searchText, false);
        auto gathering = self->m_n.notes->memoryNotes(searchText);
        s->notes = co_await std::move(gathering);
        if (!self)
            co_return;
        // C–F.
        QStringList ids = s->contextIDs;
        // The meeting the chat is scoped to counts as context even if the caller didn't name it.
        if (s->scope)
            ids.append(s->scope->id);
        const QString briefs =
            ContextIndex::relevant(searchText, ids, self->m_n.index->briefs(), briefLimit, self->m_n.workspace.clock->now());
        QStringList prepared;
        // The briefing goes before the background briefs; empty parts are left out so that no
        // stray blank lines reach the prompt.
        for (const QString &part : {s->briefing.value_or(QString()), briefs})
            if (!part.isEmpty())
                prepared.append(part);
        s->prepared = prepared.join(QStringLiteral("\n\n"));
        s->lessons = s->profile.lessons.value_or(QStringList()) +
                     AnswerFeedback::lessons(chat->answerFeedback(), AskPipeline::lessonLimit);
        s->meetings = co_await std::move(choosing);
        if (!self)
            co_return;
    } catch (const std::exception &) {
        // Kept for the answering callback, which rethrows it once the answer line exists to carry
        // the message.
        failed = std::current_exception();
    }
    if (!self)
        co_return;
    chat = self->m_n.chat;
    // G. The answer line; until now only the question shows.
    const QString answerID = JSON::newUUID();
    chat->appendLine(ChatLine(answerID, ChatLine::Role::Assistant, QString(), self->m_n.workspace.clock->now(), std::nullopt));

    // H. One prompt per pass.
    const AskPipeline::PromptBuilder builder = [s](bool contextOnly) {
        const bool hasFiles = !s->readyFiles.empty();
        // The prompt gets an empty memory on purpose: what memory knows arrives as text in
        // mirnNotes. The input only points to this local, which lives until the prompt is built.
        const LearnedMemory empty;
        ChatContext::PromptInput in;
        in.question = s->question;
        in.meetings = s->meetings.listed;
        in.detailed = s->meetings.detailed;
        in.scope = s->scope ? &*s->scope : nullptr;
        in.history = s->history;
        in.memory = &empty;
        in.mirnNotes = s->notes;
        in.profile = s->profile;
        in.attachments = s->allAttachments;
        in.documentKind = s->documentKind ? std::optional<QString>(documentWord(*s->documentKind)) : std::nullopt;
        in.live = false;
        // Facts are asked for only outside tasks, and only if the question or its files may hold
        // some.
        in.remember = !s->task && RememberBlock::mayContainFacts(s->question, hasFiles);
        in.prepared = s->prepared;
        in.contextOnly = contextOnly;
        in.lessons = s->lessons;
        in.org = s->org ? &*s->org : nullptr;
        in.task = s->workItem ? &*s->workItem : nullptr;
        in.followUp = s->followUp;
        in.told = s->told;
        in.lookup = s->lookup;
        in.focused = s->focus.has_value();
        return ChatContext::prompt(in);
    };
    // I.
    const std::optional<ArchiveItem::Kind> documentKind = s->documentKind;
    const ImageInputs images = s->images;
    const QPointer<AskPipeline> pipeline = self;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine's frame, so the
    // closure must outlive the task it returns.
    const ReplyStream::Answering answering = [pipeline, builder, documentKind, images,
                                              failed](AskPipeline::Status status,
                                                      AskPipeline::Update update) -> QCoro::Task<AnswerRecord> {
        if (failed)
            std::rethrow_exception(failed);
        if (!pipeline)
            throw APIError::empty();
        // Ordinary questions try the fast pass first; a document request goes to the agent at once
        // with the full prompt. Both get m_stop, which the destructor cancels.
        if (!documentKind) {
            auto answering =
                pipeline->answerFastFirst(builder, images, std::move(status), std::move(update), pipeline->m_stop);
            co_return co_await std::move(answering);
        }
        auto answering = pipeline->streamAnswer(builder(false), images, Purpose::Chat, LLMMode::Workspace,
                                                std::move(status), std::move(update), pipeline->m_stop);
        AnswerRecord reply = co_await std::move(answering);
        reply.searched = true;
        co_return reply;
    };
    const ReplyStream::Use use = [pipeline, s, answerID](const AnswerRecord &reply) {
        if (!pipeline)
            return;
        const Neighbours &n = pipeline->m_n;
        AskChat *chat = n.chat;
        // J. Only facts that memory does not hold yet.
        const QString known = s->notes + QLatin1Char('\n') + s->memory.digest(s->question, AskPipeline::digestLimit);
        chat->rememberFromChat(RememberBlock::newFacts(reply.facts, known), answerID);
        // K.
        if (!reply.connect.isEmpty())
            chat->editLine(answerID, [&](ChatLine &l) { l.connect = reply.connect; });
        // L.
        if (s->workItem && reply.task) {
            const WorkItem updated = reply.task->applied(*s->workItem);
            // A reply may carry a task block that changes nothing; then neither the item nor the
            // line is touched.
            if (!(updated == *s->workItem)) {
                n.items->updateTask(updated);
                chat->editLine(answerID, [&](ChatLine &l) { l.taskUpdated = updated.title; });
                n.workspace.log->write(QStringLiteral("task reworded from chat: ") + s->workItem->title +
                                   QStringLiteral(" → ") + updated.title);
            }
        }
        // M.
        if (s->documentKind && !reply.text.isEmpty()) {
            // The title falls back to the question; the space is the scope meeting's.
            const ArchiveItem item = n.items->saveToArchive(
                reply.text, *s->documentKind, s->question, s->scope ? QStringList{s->scope->id} : QStringList(),
                std::nullopt);
            chat->appendLine(ChatLine(JSON::newUUID(), ChatLine::Role::Assistant,
                                      QStringLiteral("Saved to Artifacts as “") + item.title + QStringLiteral("”."),
                                      n.workspace.clock->now(), std::nullopt));
        }
    };
    // N. The reply ends: not chatting, no status, the chat saved.
    auto streaming = ReplyStream::into(QPointer<AskChat>(chat), answerID, answering, use);
    co_await std::move(streaming);
}

void AskPipeline::askInFreshChat(const QString &question, const std::optional<UpcomingMeeting> &event) {
    AskChat *chat = m_n.chat;
    // The fresh chat must come first: ask() reads history, draft and scope from the current chat,
    // and would otherwise mix in the old conversation.
    chat->startFreshChat();
    Q_EMIT chat->askWanted();
    ask(question, std::nullopt, false, {}, false, event);
}

void AskPipeline::ask(const QString &rawQuestion, const std::optional<QString> &display, bool task,
                      const QStringList &contextIDs, bool followUp, const std::optional<UpcomingMeeting> &event) {
    AskChat *chat = m_n.chat;
    QString question = rawQuestion.trimmed();
    std::vector<ChatAttachment> ready;
    for (const ChatAttachment &a : chat->chatDraft())
        if (a.status == ChatAttachment::Status::Ready)
            ready.push_back(a);
    // Files alone are enough to ask. Blank input with one ready file becomes the standard summary
    // question; blank input without one ends at the next check.
    if (question.isEmpty() && !ready.empty())
        question = attachmentsOnlyQuestion;
    if (question.isEmpty() || chat->chatting() || chat->draftIsProcessing())
        return;
    m_n.workspace.settings->markFirstRun(QStringLiteral("ask"));
    if (!m_n.workspace.providers->isConfigured()) {
        // Returns before the draft is cleared, so attached files are still there once a provider
        // has been set up.
        chat->appendLine(ChatLine(JSON::newUUID(), ChatLine::Role::Assistant, setUpNotice, m_n.workspace.clock->now(), std::nullopt));
        return;
    }
    auto s = std::make_shared<Snapshot>();
    s->question = question;
    s->task = task;
    s->followUp = followUp;
    s->contextIDs = contextIDs;
    // History is what came before this message.
    s->history = chat->chat();
    // The chat shows display when given, while the prompt uses the full question.
    const ChatLine userLine(JSON::newUUID(), ChatLine::Role::User, display.value_or(question), m_n.workspace.clock->now(),
                            ready.empty() ? std::nullopt : std::optional<std::vector<ChatAttachment>>(ready));
    chat->appendLine(userLine);
    chat->setChatDraft({});
    s->readyFiles = ready;
    // The id of the first user line identifies the conversation. In a new chat that is the line
    // just appended, so this must follow appendLine(); with user lines U1 and U3 it is U1.
    QString conversationID;
    for (const ChatLine &l : chat->chat())
        if (l.role == ChatLine::Role::User) {
            conversationID = l.id;
            break;
        }
    s->focus = m_n.briefing->prepFocus(question, event, s->history);
    const QString briefing = m_n.briefing->briefingForAsk(m_n.briefing->meetingAsked(question, event, s->history));
    if (!briefing.isEmpty())
        s->briefing = briefing;
    if (s->focus)
        s->told = m_n.briefing->toldAbout(*s->focus, conversationID, toldBudget);
    // Only plain questions are kept as something the user told: not those with a separate display
    // text, a task or an event.
    if (!display && !task && !event)
        m_n.told->keep(userLine, conversationID);
    // The media type comes from the bytes, not the name.
    for (const ChatAttachment &a : ready) {
        if (a.kind != ChatAttachment::Kind::Image)
            continue;
        QFile file(a.path);
        // An image that can't be opened is left out of images, but its attachment is still listed
        // for the prompt.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        s->images.append(ImageInput{bytes, AttachmentProcessor::imageMediaType(bytes), QUrl::fromLocalFile(a.path)});
    }
    // From here a further ask() returns early, until the end of the reply resets it.
    chat->setChatting(true);
    if (const std::optional<QString> &scope = chat->chatScope())
        if (const MeetingRecord *meeting = m_n.workspace.meetings->find(*scope))
            s->scope = *meeting;
    // Copied now, so later changes to memory, profile or org chart don't alter an answer under
    // way.
    s->memory = m_n.workspace.memory->learned();
    s->profile = m_n.workspace.data->profile();
    s->org = m_n.people->orgChart();
    if (!task) {
        if (const std::optional<QString> &taskID = chat->chatTaskID())
            for (const WorkItem &item : m_n.workspace.data->workItems())
                if (item.id == *taskID && !item.done) {
                    // A finished item is passed over, so chatting about it can't reword it.
                    s->workItem = item;
                    break;
                }
        s->documentKind = ArchiveItem::looksLikeDocumentRequest(question);
    }
    // Includes the files just sent, as their line is already in the chat.
    for (const ChatLine &l : chat->chat())
        if (l.attachments)
            s->allAttachments.insert(s->allAttachments.end(), l.attachments->begin(), l.attachments->end());
    // The returned task is dropped, but a QCoro coroutine runs on to its end without it. It starts
    // at once, so the part before its first wait still runs inside this call.
    answer(QPointer<AskPipeline>(this), std::move(s));
}

} // namespace doduvadiv
