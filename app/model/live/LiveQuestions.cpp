#include "model/live/LiveQuestions.h"

#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/memory/MemoryNotes.h"
#include "model/ask/ReplyStream.h"
#include "model/kit/Observable.h"
#include "model/live/LiveMeeting.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"

#include "agent/ChatContext.h"
#include "base/JSON.h"
#include "briefing/ContextIndex.h"

#include <QPointer>

namespace doduvadiv {

LiveQuestions::LiveQuestions(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

void LiveQuestions::setLiveChatting(bool chatting) {
    assignObservable(this, m_liveChatting, chatting, &LiveQuestions::liveChattingChanged);
}

void LiveQuestions::setLiveChatStatus(const std::optional<QString> &status) {
    assignObservable(this, m_liveChatStatus, status, &LiveQuestions::liveChatStatusChanged);
}

void LiveQuestions::endReply() {
    setLiveChatting(false);
    setLiveChatStatus(std::nullopt);
}

void LiveQuestions::setLiveText(const QString &text, const QString &id) {
    m_n.live->setChatText(id, text);
}

void LiveQuestions::append(ChatLine line) { m_n.live->appendChatLine(std::move(line)); }

QCoro::Task<void> LiveQuestions::answerLive(QString question, std::optional<MeetingRecord> meeting,
                                            std::vector<ChatLine> history, bool live, bool personal) {
    QPointer<LiveQuestions> self(this);
    QString notes;
    QString prepared;
    std::vector<MeetingRecord> meetings;
    std::optional<std::vector<MeetingRecord>> detailed;
    if (personal) {
        if (meeting)
            meetings.push_back(*meeting);
    } else {
        // Matched while the notes are gathered; the prompt searches with this text.
        auto choosing = m_n.pipeline->chooseMeetings(ChatContext::searchText(question, history, false), true);
        auto gathering = m_n.notes->memoryNotes(question);
        notes = co_await std::move(gathering);
        ChatContext::MeetingChoice chosen = co_await std::move(choosing);
        if (!self)
            co_return;
        meetings = std::move(chosen.listed);
        detailed = std::move(chosen.detailed);
        prepared = ContextIndex::relevant(question, meeting ? QStringList{meeting->id} : QStringList(),
                                          m_n.index->briefs(), briefLimit, m_n.workspace.clock->now());
    }
    const LearnedMemory empty;
    ChatContext::PromptInput in;
    in.question = question;
    in.meetings = meetings;
    if (detailed)
        in.detailed = *detailed;
    in.scope = meeting ? &*meeting : nullptr;
    in.history = history;
    in.memory = &empty;
    in.mirnNotes = notes;
    in.profile = m_n.workspace.data->profile();
    in.live = live;
    in.prepared = prepared;
    const QString prompt = ChatContext::prompt(in);

    const QString replyID = JSON::newUUID();
    append(ChatLine(replyID, ChatLine::Role::Assistant, QString(), m_n.workspace.clock->now(), std::nullopt));
    const LLMRunnerPtr runner = m_n.pipeline->resilientRunner(live ? Purpose::Hints : Purpose::Chat);
    const LLMMode mode = live || personal ? LLMMode::Fast : LLMMode::Workspace;
    const ReplyStream::Answering answering = [runner, prompt, mode](AskPipeline::Status status,
                                                                    AskPipeline::Update update) {
        return AskPipeline::streamWith(runner, prompt, {}, mode, std::move(status), std::move(update));
    };
    QPointer<AskChat> chat(m_n.chat);
    auto streaming = ReplyStream::into(self, replyID, answering, [chat](const AnswerRecord &reply) {
        if (chat)
            chat->rememberFromChat(reply.facts, std::nullopt);
    });
    co_await std::move(streaming);
}

void LiveQuestions::askLive(const QString &question) {
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || m_liveChatting)
        return;
    if (!m_n.workspace.providers->isConfigured()) {
        append(ChatLine(JSON::newUUID(), ChatLine::Role::Assistant, setUpNotice, m_n.workspace.clock->now(), std::nullopt));
        return;
    }
    // The history is the conversation before this question.
    std::vector<ChatLine> history = m_n.live->liveChat();
    append(ChatLine(JSON::newUUID(), ChatLine::Role::User, trimmed, m_n.workspace.clock->now(), std::nullopt));
    setLiveChatting(true);
    const std::optional<MeetingRecord> &current = m_n.live->current();
    const std::optional<MeetingRecord> meeting = current ? current : m_n.live->lastEnded();
    const bool live = current.has_value();
    const bool personal = meeting && meeting->personal.value_or(false);
    auto answering = answerLive(trimmed, meeting, std::move(history), live, personal);
    Q_UNUSED(answering);
}

void LiveQuestions::draftChanged(const QString &text) { m_n.notes->draftChanged(text); }

} // namespace doduvadiv
