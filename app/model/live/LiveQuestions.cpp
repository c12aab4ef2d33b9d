#include "model/live/LiveQuestions.h"

#include "model/AppModel.h"
#include "model/Observable.h"
#include "model/ask/ReplyStream.h"

#include "agent/ChatContext.h"
#include "base/JSON.h"
#include "briefing/ContextIndex.h"

#include <QPointer>

namespace doduvadiv {

LiveQuestions::LiveQuestions(AppModel *model) : QObject(model), m_model(model) {}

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
    m_model->live()->setChatText(id, text);
}

namespace {
void append(AppModel &model, ChatLine line) {
    model.live()->appendChatLine(std::move(line));
}

// One short streamed answer; the model is looked up again after each wait.
QCoro::Task<void> answerLive(QPointer<AppModel> model, QString question, std::optional<MeetingRecord> meeting,
                             std::vector<ChatLine> history, bool live, bool personal) {
    QString notes;
    QString prepared;
    std::vector<MeetingRecord> meetings;
    std::optional<std::vector<MeetingRecord>> detailed;
    if (personal) {
        if (meeting)
            meetings.push_back(*meeting);
    } else {
        // Matched while the notes are gathered; the prompt searches with this text.
        auto choosing = model->askPipeline()->chooseMeetings(ChatContext::searchText(question, history, false), true);
        auto gathering = model->memoryNotes()->memoryNotes(question);
        notes = co_await std::move(gathering);
        ChatContext::MeetingChoice chosen = co_await std::move(choosing);
        if (!model)
            co_return;
        meetings = std::move(chosen.listed);
        detailed = std::move(chosen.detailed);
        prepared = ContextIndex::relevant(question, meeting ? QStringList{meeting->id} : QStringList(),
                                          model->index()->briefs(), LiveQuestions::briefLimit, model->now());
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
    in.profile = model->data()->profile();
    in.live = live;
    in.prepared = prepared;
    const QString prompt = ChatContext::prompt(in);

    const QString replyID = JSON::newUUID();
    append(*model, ChatLine(replyID, ChatLine::Role::Assistant, QString(), model->now(), std::nullopt));
    const LLMRunnerPtr runner = model->askPipeline()->resilientRunner(live ? Purpose::Hints : Purpose::Chat);
    const LLMMode mode = live || personal ? LLMMode::Fast : LLMMode::Workspace;
    const ReplyStream::Answering answering = [runner, prompt, mode](AskPipeline::Status status,
                                                                    AskPipeline::Update update) {
        return AskPipeline::streamWith(runner, prompt, {}, mode, std::move(status), std::move(update));
    };
    auto streaming = ReplyStream::into(QPointer<LiveQuestions>(model->liveQuestions()), replyID, answering,
                                       [model](const AnswerRecord &reply) {
                                           if (model)
                                               model->askChat()->rememberFromChat(reply.facts, std::nullopt);
                                       });
    co_await std::move(streaming);
}
} // namespace

void LiveQuestions::askLive(const QString &question) {
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || m_liveChatting)
        return;
    if (!m_model->providers()->isConfigured()) {
        append(*m_model, ChatLine(JSON::newUUID(), ChatLine::Role::Assistant, setUpNotice, m_model->now(), std::nullopt));
        return;
    }
    // The history is the conversation before this question.
    std::vector<ChatLine> history = m_model->live()->liveChat();
    append(*m_model, ChatLine(JSON::newUUID(), ChatLine::Role::User, trimmed, m_model->now(), std::nullopt));
    setLiveChatting(true);
    const std::optional<MeetingRecord> &current = m_model->live()->current();
    const std::optional<MeetingRecord> meeting = current ? current : m_model->live()->lastEnded();
    const bool live = current.has_value();
    const bool personal = meeting && meeting->personal.value_or(false);
    answerLive(QPointer<AppModel>(m_model), trimmed, meeting, std::move(history), live, personal);
}

void LiveQuestions::draftChanged(const QString &text) { m_model->memoryNotes()->draftChanged(text); }

} // namespace doduvadiv
