#pragma once

#include "model/workspace/Workspace.h"
#include "model/ask/ReplyConversation.h"

#include "base/Clock.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AskChat;
class AskPipeline;
class BackgroundIndex;
class LiveMeeting;
class MemoryNotes;
class ProviderSettings;
class WorkspaceData;

// Questions the user types into the panel's chat during or after a call: the
// in-call conversation lives on the live meeting (`liveChat`); this part
// accepts questions, answers each with one streamed model call, and keeps the
// running flag and the status line. Main thread.
class LiveQuestions : public QObject, public ReplyConversation {
    Q_OBJECT
    Q_PROPERTY(bool liveChatting READ liveChatting NOTIFY liveChattingChanged)

public:
    struct Neighbours {
        Workspace workspace;
        // Holds the in-call conversation and the meeting it is about.
        LiveMeeting *live;
        // Chooses the meetings a question is about and streams the answer.
        AskPipeline *pipeline;
        // Keeps what an answer asks to remember.
        AskChat *chat;
        // The memory notes of a question, and the composer's warm-up.
        MemoryNotes *notes;
        // The prepared briefs of meetings.
        BackgroundIndex *index;
    };

    static inline const QString setUpNotice = QStringLiteral("Connect an AI first (Profile & Settings › AI).");
    static constexpr int briefLimit = 2;

    explicit LiveQuestions(Neighbours neighbours, QObject *parent = nullptr);

    // Accepts a question: blank input and a question while one is answered are
    // dropped; without a configured back end the set-up notice is added.
    void askLive(const QString &question);
    // The text in the chat box changed: warms up like Ask's composer.
    void draftChanged(const QString &text);

    bool liveChatting() const { return m_liveChatting; }
    void setLiveChatting(bool chatting);
    const std::optional<QString> &liveChatStatus() const { return m_liveChatStatus; }
    void setLiveChatStatus(const std::optional<QString> &status);
    // Replaces the text of the in-call line with this id; nothing when it is gone.
    void setLiveText(const QString &text, const QString &id);
    // An answer streamed into the in-call chat.
    void setReplyStatus(std::optional<QString> status) override { setLiveChatStatus(status); }
    void setReplyText(const QString &text, const QString &lineID) override { setLiveText(text, lineID); }
    void endReply() override;

Q_SIGNALS:
    void liveChattingChanged();
    void liveChatStatusChanged();

private:
    // One short streamed answer; the neighbours are used again only while this part lives.
    QCoro::Task<void> answerLive(QString question, std::optional<MeetingRecord> meeting, std::vector<ChatLine> history,
                                 bool live, bool personal);
    void append(ChatLine line);

    Neighbours m_n;
    bool m_liveChatting = false;
    std::optional<QString> m_liveChatStatus;
};

} // namespace doduvadiv
