/*
 * Runs the Ask conversation on top of line storage owned by WorkspaceData. Changes copy the
 * current lines, alter the copy and hand it back through setChat; the data object's chatChanged
 * signal then comes back here and is passed on, followed by either a single-row signal or
 * chatReset. Saving is a separate step, so a streamed reply can change its line many times and
 * reach the file once, in endReply. Attachments go from the draft through a background coroutine
 * and return by id, while filed conversations, ratings and remembered facts have their own stores.
 */
#include "model/ask/AskChat.h"

#include "model/kit/Counted.h"
#include "model/people/PeopleNotes.h"
#include "model/ask/AttachmentProcessor.h"
#include "model/kit/Observable.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "memory/OrgChart.h"

#include <QFileInfo>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace doduvadiv {

namespace {
// Gives the word for the log line in finishProcessing. Failed leaves the switch by break, so the
// return at the end also covers a value outside the enumerators, and the function returns a string
// on every path.
QString statusWord(ChatAttachment::Status status) {
    switch (status) {
    case ChatAttachment::Status::Processing:
        return QStringLiteral("processing");
    case ChatAttachment::Status::Ready:
        return QStringLiteral("ready");
    case ChatAttachment::Status::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// Whether the file is there but holds no list of chat lines we can read.
bool unreadableChatFile(const QString &path) {
    const JSON::FileRead read = JSON::readFile(path);
    // A missing file counts as readable, because a first save has nothing to lose.
    if (read.status == JSON::ReadStatus::Missing)
        return false;
    if (read.status != JSON::ReadStatus::Ok || !read.document.isArray())
        return true;
    // The decoded lines are thrown away; decoding is only a trial. A file that is a valid JSON
    // array but has one entry that ChatLine can't decode raises DecodeError and so counts as
    // unreadable.
    try {
        JSON::Reader::decodeArray<ChatLine>(read.document.array(), QStringLiteral("chat"));
        return false;
    } catch (const DecodeError &) {
        return true;
    }
}
} // namespace

// The two stores take their paths from m_n, not from the moved-from parameter. That works because
// m_n is declared before them in the class, and members are initialised in declaration order.
AskChat::AskChat(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)),
      m_pastChatStore(JSONListStore<SavedChat>::onFile(m_n.workspace.folder + QLatin1Char('/') + SavedChat::fileName)),
      m_feedbackStore(m_n.workspace.folder + QLatin1Char('/') + AnswerFeedbackStore::fileName) {
    connect(m_n.workspace.data, &WorkspaceData::chatChanged, this, [this] {
        Q_EMIT chatChanged();
        // Set only while editLine or appendLine is inside setChat. Those two report their own row
        // afterwards, so a reset here would make a view rebuild the whole list for one line.
        if (!m_rowChange)
            Q_EMIT chatReset();
    });
}

// ---- the conversation ------------------------------------------------------

const std::vector<ChatLine> &AskChat::chat() const { return m_n.workspace.data->chat(); }
std::vector<std::vector<ChatLine>> AskChat::conversations() const {
    // The current conversation comes first even when it is empty, so index 0 is it and a filed one
    // at position i is found at i + 1.
    std::vector<std::vector<ChatLine>> chats{chat()};
    for (const SavedChat &saved : m_pastChats)
        chats.push_back(saved.lines);
    return chats;
}
void AskChat::setChat(std::vector<ChatLine> chat) { m_n.workspace.data->setChat(std::move(chat)); }
void AskChat::setChatScope(std::optional<QString> scope) {
    assignObservable(this, m_scope, std::move(scope), &AskChat::chatScopeChanged);
}
void AskChat::setChatTaskID(std::optional<QString> id) {
    assignObservable(this, m_taskID, std::move(id), &AskChat::chatTaskIDChanged);
}
void AskChat::setChatting(bool chatting) { assignObservable(this, m_chatting, chatting, &AskChat::chattingChanged); }
void AskChat::setChatStatus(std::optional<QString> status) {
    assignObservable(this, m_status, std::move(status), &AskChat::chatStatusChanged);
}
void AskChat::setChatDraft(std::vector<ChatAttachment> draft) {
    assignObservable(this, m_draft, std::move(draft), &AskChat::chatDraftChanged);
}
bool AskChat::draftIsProcessing() const {
    return std::any_of(m_draft.begin(), m_draft.end(),
                       [](const ChatAttachment &a) { return a.status == ChatAttachment::Status::Processing; });
}

bool AskChat::editLine(const QString &id, const std::function<void(ChatLine &)> &change) {
    const std::vector<ChatLine> &lines = chat();
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const ChatLine &l) { return l.id == id; });
    if (at == lines.end())
        return false;
    // The row is worked out before setChat, since `lines` and `at` point into the stored vector,
    // which setChat may replace. The change is made on a copy for the same reason: the stored
    // lines are const here and change only through setChat.
    const int row = int(at - lines.begin());
    std::vector<ChatLine> edited = lines;
    change(edited[size_t(row)]);
    // True means the line was found, not that it changed. An edit that leaves the line equal sends
    // no signal at all.
    if (edited[size_t(row)] == lines[size_t(row)])
        return true;
    m_rowChange = true;
    setChat(std::move(edited));
    m_rowChange = false;
    Q_EMIT chatLineChanged(row);
    return true;
}

void AskChat::setChatText(const QString &text, const QString &id) {
    editLine(id, [&](ChatLine &l) { l.text = text; });
}

// Adds one line at the end and tells views its row. With two lines present, the new one gets row
// 2, and listeners see chatChanged and then chatLineAppended(2), without a chatReset between them.
void AskChat::appendLine(ChatLine line) {
    std::vector<ChatLine> lines = chat();
    lines.push_back(std::move(line));
    // Taken before the vector is moved away, after which its size could no longer be relied on.
    const int row = int(lines.size()) - 1;
    m_rowChange = true;
    setChat(std::move(lines));
    m_rowChange = false;
    Q_EMIT chatLineAppended(row);
}

void AskChat::endReply() {
    setChatting(false);
    setChatStatus(std::nullopt);
    saveChat();
}

void AskChat::saveChat() {
    const QString path = m_n.workspace.data->chatPath();
    // This asks whether the check has been made, not what it found: the field is an optional bool.
    // The file is therefore read and decoded once before the first save, and again only after
    // reloadChat has cleared the field.
    if (!m_chatFileUnreadable)
        m_chatFileUnreadable = unreadableChatFile(path);
    // When this step returns false nothing is written, and the field keeps its value, so the next
    // save comes through here again.
    if (!JSON::beforeSave(path, *m_chatFileUnreadable))
        return;
    // From here on the file holds what this object writes, so later saves skip the trial read.
    m_chatFileUnreadable = false;
    QJsonArray lines;
    for (const ChatLine &line : chat())
        lines.append(line.toJson());
    if (const std::optional<QString> failure = JSON::writeFile(path, QJsonDocument(lines), JSON::Format::Compact))
        m_n.workspace.log->write(QStringLiteral("error: couldn't save chat.json: ") + *failure);
}

void AskChat::reloadChat() {
    m_chatFileUnreadable.reset();
    setChat(m_n.workspace.data->readChat());
}

// ---- attachments -------------------------------------------------------------

QStringList AskChat::addAttachments(const QStringList &paths) {
    // Sorts the paths into three outcomes. Take one good file, one too large and one refused for
    // another reason: the draft grows by two, one file is processed, and only the third name is
    // returned, since the large one is already visible as a failed attachment.
    QStringList notTaken;
    std::vector<ChatAttachment> draft = m_draft;
    std::vector<std::pair<ChatAttachment, QString>> taken; // with the file each is copied from
    bool refused = false;
    for (const QString &path : paths) {
        AttachmentProcessor::Plan plan = AttachmentProcessor::plan(path, m_n.workspace.folder);
        if (plan.attachment) {
            // The draft gets a copy first, because the next line moves the attachment out of the
            // plan.
            draft.push_back(*plan.attachment);
            taken.emplace_back(std::move(*plan.attachment), path);
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        m_n.workspace.log->write(QStringLiteral("chat attachment not taken: ") + name + QStringLiteral(" (") + plan.refusal +
                       QLatin1Char(')'));
        if (!plan.tooLarge) {
            notTaken.append(name);
            continue;
        }
        // Shown as a failed attachment, so its chip can say why; nothing is copied or read.
        ChatAttachment large;
        large.id = JSON::newUUID();
        large.name = name;
        large.kind = AttachmentProcessor::kind(path).value_or(ChatAttachment::Kind::Document);
        large.status = ChatAttachment::Status::Failed;
        large.error = AttachmentProcessor::tooLarge(name);
        draft.push_back(std::move(large));
        refused = true;
    }
    // With nothing to show, the draft is left alone and no change is signalled.
    if (taken.empty() && !refused)
        return notTaken;
    // One change of the draft for them all; the copies are made on the pool with the reading.
    setChatDraft(std::move(draft));
    for (auto &[attachment, source] : taken)
        process(attachment, source);
    return notTaken;
}

QString AskChat::orgChartNote(int members) {
    return QStringLiteral("[Doduvadiv saved this org chart for People: %1 with titles and managers.]\n")
        .arg(counted(members, u"person", u"people"));
}

namespace {
// Reads one draft attachment, offers it to the org-chart importer, and puts
// the result in its place, found by id.
QCoro::Task<void> processAttachment(QPointer<AskChat> self, ChatAttachment attachment, QString copyFrom,
                                    ProcessRunner runner, std::shared_ptr<SpeechEngine> speech,
                                    QPointer<PeopleNotes> people, std::shared_ptr<EventLog> log) {
    // An empty source means the attachment's file is already in place, as with startProcessing.
    // The copy runs on the pool with its own captured values, so it touches nothing of the chat
    // object.
    if (!copyFrom.isEmpty()) {
        QFuture<std::optional<QString>> copying = QtConcurrent::run(&ThreadPools::background(), [copyFrom, attachment] {
            return AttachmentProcessor::copyIn(copyFrom, attachment);
        });
        if (const std::optional<QString> failed = co_await copying) {
            // The chat may be destroyed during any wait, so `self` is tested again after each
            // co_await before it is used.
            if (!self)
                co_return;
            ChatAttachment done = attachment;
            done.status = ChatAttachment::Status::Failed;
            done.error = *failed;
            self->finishProcessing(std::move(done), 0);
            co_return;
        }
    }
    auto processing = AttachmentProcessor::process(attachment, std::move(runner), std::move(speech), std::move(log));
    ChatAttachment done = co_await std::move(processing);
    if (!self)
        co_return;
    // Counting a long document's characters takes longer than a frame.
    QFuture<qsizetype> counting =
        QtConcurrent::run(&ThreadPools::background(), [text = done.text] { return Text::characterCount(text); });
    const qsizetype characters = co_await counting;
    if (!self)
        co_return;
    // Only an attachment that was read successfully is offered as an org chart. The character
    // count was taken before this, so the note put in front of the text below doesn't change the
    // logged length.
    if (done.status == ChatAttachment::Status::Ready && people) {
        auto importing = people->importOrgChart(done.path, done.name);
        const std::optional<OrgChart> chart = co_await std::move(importing);
        if (!self)
            co_return;
        if (chart)
            done.text = AskChat::orgChartNote(int(chart->members.size())) + done.text;
    }
    self->finishProcessing(std::move(done), characters);
}
} // namespace

// Matches by id and not by position, because the draft may have been reordered, cleared or sent
// while the file was being read. If the attachment is gone its result is dropped, but the log line
// is still written.
void AskChat::finishProcessing(ChatAttachment done, qsizetype characters) {
    std::vector<ChatAttachment> draft = m_draft;
    for (ChatAttachment &a : draft)
        if (a.id == done.id) {
            a = done;
            // The loop must stop right after this, since the vector it walks over has been moved
            // away.
            setChatDraft(std::move(draft));
            break;
        }
    m_n.workspace.log->write(QStringLiteral("chat attachment %1 %2: %3 (%4 chars)")
                             .arg(ChatAttachment::rawValue(done.kind), statusWord(done.status), done.name,
                                  QString::number(characters)));
}

void AskChat::startProcessing(const ChatAttachment &attachment) {
    std::vector<ChatAttachment> draft = m_draft;
    draft.push_back(attachment);
    setChatDraft(std::move(draft));
    process(attachment, QString());
}

void AskChat::process(const ChatAttachment &attachment, const QString &copyFrom) {
    // Started on the next turn, so a file read at once still shows as processing first.
    QTimer::singleShot(0, this, [self = QPointer<AskChat>(this), attachment, copyFrom, runner = ProcessRunner(m_n.workspace.folder),
                                 speech = m_n.speech, people = QPointer<PeopleNotes>(m_n.people), log = m_n.workspace.log] {
        // The returned task isn't kept. A QCoro coroutine starts at once and runs on to its end
        // without it, and its parameters are taken by value, so they outlive this lambda.
        processAttachment(self, attachment, copyFrom, runner, speech, people, log);
    });
}

// Reading already under way isn't cancelled; finishProcessing later finds no such id and leaves
// the draft as it is.
void AskChat::removeDraftAttachment(const QString &id) {
    std::vector<ChatAttachment> draft = m_draft;
    std::erase_if(draft, [&](const ChatAttachment &a) { return a.id == id; });
    setChatDraft(std::move(draft));
}


// ---- filed conversations -----------------------------------------------------

void AskChat::setPastChats(std::vector<SavedChat> chats) {
    assignObservable(this, m_pastChats, std::move(chats), &AskChat::pastChatsChanged);
    m_pastChatStore.save(m_pastChats);
}

void AskChat::loadPastChats() {
    assignObservable(this, m_pastChats, m_pastChatStore.load(), &AskChat::pastChatsChanged);
}

// Files the lines together with the current scope, so callers must run it before they replace
// either one. When SavedChat::of gives nothing to file, the list and its file stay untouched.
void AskChat::keepCurrentChat() {
    std::optional<SavedChat> saved = SavedChat::of(chat(), m_scope);
    if (!saved)
        return;
    assignObservable(this, m_pastChats, SavedChat::filed(m_pastChats, std::move(*saved)), &AskChat::pastChatsChanged);
    m_pastChatStore.save(m_pastChats);
}

void AskChat::openChat(const QString &id) {
    const auto found =
        std::find_if(m_pastChats.begin(), m_pastChats.end(), [&](const SavedChat &c) { return c.id == id; });
    if (found == m_pastChats.end())
        return;
    // Copied because keepCurrentChat may replace m_pastChats, which would leave `found` pointing
    // into a vector that is gone.
    const SavedChat opened = *found;
    keepCurrentChat();
    // Read after the filing above, so the conversation just filed stays in the list and only the
    // opened one is taken out.
    std::vector<SavedChat> rest = m_pastChats;
    std::erase_if(rest, [&](const SavedChat &c) { return c.id == id; });
    assignObservable(this, m_pastChats, std::move(rest), &AskChat::pastChatsChanged);
    m_pastChatStore.save(m_pastChats);
    setChat(opened.lines);
    setChatDraft({});
    setChatScope(opened.scope);
    // A filed conversation carries no task: a reply here must not rename one.
    setChatTaskID(std::nullopt);
    saveChat();
}

void AskChat::startFreshChat(const std::optional<QString> &scope) {
    keepCurrentChat();
    setChat({});
    setChatDraft({});
    setChatScope(scope);
    setChatTaskID(std::nullopt);
    saveChat();
}

void AskChat::askAbout(const QString &meetingID) {
    // An absent scope never equals a meeting id, so a general conversation is filed and a new one
    // started. When the scope is already this meeting, the conversation carries on.
    if (m_scope != meetingID)
        startFreshChat(meetingID);
    Q_EMIT askWanted();
}

// ---- remembered facts --------------------------------------------------------

void AskChat::rememberFromChat(const QStringList &facts, const std::optional<QString> &lineID) {
    if (facts.isEmpty())
        return;
    LearnedMemory memory = m_n.workspace.memory->learned();
    memory.remember(facts, toldToAsk, m_n.workspace.clock->now());
    m_n.workspace.memory->keep(std::move(memory));
    if (lineID)
        editLine(*lineID, [&](ChatLine &l) { l.remembered = facts; });
    if (m_n.workspace.memory->memorySource() != MemorySource::Mirn)
        return;
    const MirnBridge bridge = *m_n.workspace.memory->mirn();
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    // The lambda captures nothing and takes everything as parameters, which are copied into the
    // coroutine. With captures it would read from a closure that is destroyed when this method
    // returns, while the coroutine may still be waiting.
    auto store = [](MirnBridge bridge, QStringList facts, std::shared_ptr<EventLog> log) -> QCoro::Task<void> {
        auto ensuring = bridge.ensureWorkspace();
        co_await std::move(ensuring);
        for (const QString &fact : facts) {
            auto remembering = bridge.remember(fact, mirnAnchor);
            // Facts are stored one after another, and one that fails is logged without stopping
            // the rest.
            const bool kept = co_await std::move(remembering);
            log->write(kept ? QStringLiteral("saved chat fact to mirn")
                            : QStringLiteral("error: couldn't save a chat fact to mirn"));
        }
    };
    QCoro::connect(store(bridge, facts, log), this, [] {});
}

// ---- ratings -------------------------------------------------------------------

void AskChat::loadAnswerFeedback() {
    assignObservable(this, m_feedback, m_feedbackStore.load(), &AskChat::answerFeedbackChanged);
}

// Walks back from the line to the nearest user line. For the rows user, reply, user, reply, the id
// of row 3 gives the text of row 2. A missing id always gives nothing; `needLine` decides only
// what happens when the line exists but no user line comes before it: nothing when true, an empty
// string when false.
std::optional<QString> AskChat::questionBefore(const QString &id, bool needLine) const {
    const std::vector<ChatLine> &lines = chat();
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const ChatLine &l) { return l.id == id; });
    if (at == lines.end())
        return std::nullopt;
    // A reverse iterator made from `at` refers to the element before it, so the line itself is
    // never taken as its own question.
    for (auto it = std::make_reverse_iterator(at); it != lines.rend(); ++it)
        if (it->role == ChatLine::Role::User)
            return it->text;
    return needLine ? std::nullopt : std::optional<QString>(QString());
}

void AskChat::rate(const QString &id, std::optional<AnswerFeedback::Rating> rating,
                   std::optional<AnswerFeedback::Reason> reason, const std::optional<QString> &note) {
    // A rating for a line that is gone stops here, before anything is saved or recorded.
    if (!editLine(id, [&](ChatLine &l) { l.rating = rating; }))
        return;
    saveChat();
    // Clearing a rating changes the saved line but adds no feedback entry, and entries made
    // earlier stay.
    if (!rating)
        return;
    std::vector<AnswerFeedback> feedback = m_feedback;
    feedback.emplace_back(*rating, reason, note, m_n.workspace.clock->now(), questionBefore(id, false).value_or(QString()));
    assignObservable(this, m_feedback, std::move(feedback), &AskChat::answerFeedbackChanged);
    m_feedbackStore.save(m_feedback);
    QString line = QStringLiteral("answer rated ") + ChatLine::rawValue(*rating);
    if (reason)
        line += QStringLiteral(" (") + AnswerFeedback::rawValue(*reason) + QLatin1Char(')');
    m_n.workspace.log->write(line);
}

// Builds the text without changing anything. For the question "Who leads sales?" and the note "Too
// long" without a reason, the result is "Try again: Who leads sales?", a blank line, then "What
// was wrong with the last answer: Too long". With a reason as well, its lesson comes first, then a
// space and the note.
std::optional<QString> AskChat::retryQuestion(const QString &id, std::optional<AnswerFeedback::Reason> reason,
                                              const std::optional<QString> &note) const {
    const std::optional<QString> question = questionBefore(id, true);
    if (!question)
        return std::nullopt;
    QString wrong = reason ? AnswerFeedback::lesson(*reason) : QString();
    // The trimmed text serves only to tell whether the note says something; a note of blanks is
    // ignored, and any other goes in as it was typed.
    const QString extra = Text::trimmedBlanks(note.value_or(QString()));
    if (!extra.isEmpty())
        wrong = wrong.isEmpty() ? note.value_or(QString()) : wrong + QLatin1Char(' ') + *note;
    QString asked = QStringLiteral("Try again: ") + *question;
    if (!wrong.isEmpty())
        asked += QStringLiteral("\n\nWhat was wrong with the last answer: ") + wrong;
    return asked;
}

void AskChat::retry(const QString &id, std::optional<AnswerFeedback::Reason> reason,
                    const std::optional<QString> &note) {
    if (const std::optional<QString> question = retryQuestion(id, reason, note))
        Q_EMIT retryWanted(*question);
}

} // namespace doduvadiv
