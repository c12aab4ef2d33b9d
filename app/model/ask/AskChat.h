#pragma once

#include "model/workspace/Workspace.h"
#include "model/ask/ReplyConversation.h"
#include "model/workspace/CanvasChat.h"
#include "model/workspace/ToldNotes.h"

#include "agent/SavedChat.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "learning/AnswerFeedback.h"
#include "records/ChatAttachment.h"
#include "records/ChatLine.h"
#include "records/JSONListStore.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class PeopleNotes;
class SpeechEngine;
class WorkspaceData;
class WorkspaceMemory;
struct OrgChart;

// The Ask conversation of one workspace: its lines (kept in "chat.json"),
// scope, task, running flag and progress line, the attachments of the
// message being written, the filed conversations ("chat-history.json"),
// remembered facts and the ratings of answers ("answer-feedback.json").
// Main thread.
class AskChat : public QObject, public ReplyConversation, public ToldNotes::Conversations, public CanvasChat {
    Q_OBJECT

public:
    static inline const QString toldToAsk = QStringLiteral("Told to Ask");
    static inline const QString mirnAnchor = QStringLiteral("chat");
    static inline const QString tryAgain = QStringLiteral("Try again");

    struct Neighbours {
        Workspace workspace;
        // Offered every attachment read, as a possible org chart.
        PeopleNotes *people;
        // Transcribes attached recordings; absent without on-device speech.
        std::shared_ptr<SpeechEngine> speech;
    };

    explicit AskChat(Neighbours neighbours, QObject *parent = nullptr);

    // ---- the conversation ----
    const std::vector<ChatLine> &chat() const override;
    // Stores without notifying when equal; never saves.
    void setChat(std::vector<ChatLine> chat);
    const std::optional<QString> &chatScope() const { return m_scope; }
    void setChatScope(std::optional<QString> scope);
    const std::optional<QString> &chatTaskID() const override { return m_taskID; }
    void setChatTaskID(std::optional<QString> id);
    bool chatting() const { return m_chatting; }
    void setChatting(bool chatting);
    const std::optional<QString> &chatStatus() const { return m_status; }
    void setChatStatus(std::optional<QString> status);
    const std::vector<ChatAttachment> &chatDraft() const { return m_draft; }
    void setChatDraft(std::vector<ChatAttachment> draft);
    bool draftIsProcessing() const;

    // Replaces the text of the first line with this id; nothing when it is gone.
    void setChatText(const QString &text, const QString &id);
    // An answer streamed into the conversation; its end also saves the chat.
    void setReplyStatus(std::optional<QString> status) override { setChatStatus(std::move(status)); }
    void setReplyText(const QString &text, const QString &lineID) override { setChatText(text, lineID); }
    void endReply() override;
    // The conversation, then each filed one (what the first load of the told notes reads).
    std::vector<std::vector<ChatLine>> conversations() const override;
    // Changes the first line with this id in place; false when it is gone.
    bool editLine(const QString &id, const std::function<void(ChatLine &)> &change) override;
    void appendLine(ChatLine line);
    // Writes the conversation to "chat.json" (compact). A file that could
    // not be read is kept aside first; a failed write is logged.
    void saveChat() override;
    // Re-reads "chat.json" (after a sync); the next save checks the file again.
    void reloadChat();

    // ---- attachments of the message being written ----
    // Takes the files it can and starts reading each; the names of those it could not take.
    QStringList addAttachments(const QStringList &paths);
    // Adds the attachment to the draft and reads it in the background.
    void startProcessing(const ChatAttachment &attachment);
    // Puts a read attachment in its place in the draft (when still there) and logs it.
    // `characters`: the text's length before any org-chart note.
    void finishProcessing(ChatAttachment done, qsizetype characters);
    void removeDraftAttachment(const QString &id);
    static QString orgChartNote(int members);

    // ---- filed conversations ----
    const std::vector<SavedChat> &pastChats() const { return m_pastChats; }
    void loadPastChats();
    // Replaces the filed conversations and saves them.
    void setPastChats(std::vector<SavedChat> chats);
    // Files the current conversation (when it has a user line); keeps it current.
    void keepCurrentChat();
    // Files the current conversation and starts an empty one about `scope`.
    void startFreshChat(const std::optional<QString> &scope = std::nullopt);
    // Files the current conversation and makes the saved one current (without a task).
    void openChat(const QString &id);
    // Starts a conversation limited to one meeting and asks for the Ask screen.
    void askAbout(const QString &meetingID);

    // ---- remembered facts ----
    // Adds the facts to the learned memory (and to mirn when in use) and
    // marks the reply line with them. Does not save the chat.
    void rememberFromChat(const QStringList &facts, const std::optional<QString> &lineID);

    // ---- ratings ----
    const std::vector<AnswerFeedback> &answerFeedback() const { return m_feedback; }
    void loadAnswerFeedback();
    void rate(const QString &id, std::optional<AnswerFeedback::Rating> rating,
              std::optional<AnswerFeedback::Reason> reason, const std::optional<QString> &note);
    // Asks the answer's question again with what was wrong with it (through retryWanted).
    void retry(const QString &id, std::optional<AnswerFeedback::Reason> reason, const std::optional<QString> &note);
    // The question a retry asks; absent when the line or its question is missing.
    std::optional<QString> retryQuestion(const QString &id, std::optional<AnswerFeedback::Reason> reason,
                                         const std::optional<QString> &note) const;


Q_SIGNALS:
    void chatChanged();
    // Row by row, after chatChanged: a line added at the end, the line at
    // `row` edited in place, or the whole conversation replaced.
    void chatLineAppended(int row);
    void chatLineChanged(int row);
    void chatReset();
    void chatScopeChanged();
    void chatTaskIDChanged();
    void chattingChanged();
    void chatStatusChanged();
    void chatDraftChanged();
    void pastChatsChanged();
    void answerFeedbackChanged();
    // The Ask screen should be shown.
    void askWanted();
    // A question to ask again in this conversation, shown as "Try again".
    void retryWanted(const QString &question);

private:
    // The nearest user line before the line with this id.
    std::optional<QString> questionBefore(const QString &id, bool needLine) const;
    // Reads a draft attachment in the background, copying it from `copyFrom` first (when set).
    void process(const ChatAttachment &attachment, const QString &copyFrom);

    Neighbours m_n;
    bool m_rowChange = false; // an append or edit is telling its rows itself
    std::optional<QString> m_scope;
    std::optional<QString> m_taskID;
    bool m_chatting = false;
    std::optional<QString> m_status;
    std::vector<ChatAttachment> m_draft;
    std::optional<bool> m_chatFileUnreadable; // checked before the first save
    JSONListStore<SavedChat> m_pastChatStore;
    std::vector<SavedChat> m_pastChats;
    AnswerFeedbackStore m_feedbackStore;
    std::vector<AnswerFeedback> m_feedback;
};

} // namespace doduvadiv
