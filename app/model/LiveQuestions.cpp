/*
 * Decides whether a question for the live chat may go ahead, and holds two observable values, the
 * chatting flag and the status. Without a configured provider, a question is met with a notice in
 * the chat.
 */
#include "model/LiveQuestions.h"

#include "model/AppModel.h"
#include "model/Observable.h"

#include "base/JSON.h"

namespace doduvadiv {

LiveQuestions::LiveQuestions(AppModel *model) : QObject(model), m_model(model) {}

void LiveQuestions::setLiveChatting(bool chatting) {
    assignObservable(this, m_liveChatting, chatting, &LiveQuestions::liveChattingChanged);
}

void LiveQuestions::setLiveChatStatus(const std::optional<QString> &status) {
    assignObservable(this, m_liveChatStatus, status, &LiveQuestions::liveChatStatusChanged);
}

void LiveQuestions::askLive(const QString &question) {
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || m_liveChatting)
        return;
    if (!m_model->providers()->isConfigured()) {
        // The chat is copied, extended and handed back whole through its setter; the notice is
        // added, but not the question.
        std::vector<ChatLine> chat = m_model->live()->liveChat();
        chat.emplace_back(JSON::newUUID(), ChatLine::Role::Assistant, setUpNotice, m_model->now(), std::nullopt);
        m_model->live()->setLiveChat(std::move(chat));
        return;
    }
    // Answering the question (its prompt, the streamed reply) joins with the Ask pipeline.
}

void LiveQuestions::draftChanged(const QString &text) { Q_UNUSED(text); }

} // namespace doduvadiv
