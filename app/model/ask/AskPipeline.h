#pragma once

#include "model/meetings/MeetingList.h"
#include "model/settings/Purpose.h"

#include "agent/ChatContext.h"
#include "agent/ReplyBlocks.h"
#include "base/EventLog.h"
#include "calendar/UpcomingMeeting.h"
#include "llm/ImageInput.h"
#include "llm/LLMMode.h"
#include "llm/LLMRunner.h"
#include "llm/StreamEvent.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

namespace doduvadiv {

class AppModel;
class MeetingWordIndex;

// What an answering procedure returns.
struct AnswerRecord {
    QString text;        // the visible answer
    QStringList facts;   // of the reply's remember blocks
    QStringList connect; // source names of its connect tags
    bool searched = false; // answered by the agent pass
    std::optional<TaskUpdate> task;
    bool operator==(const AnswerRecord &) const = default;
};

// Runs a runner's stream as its own task and hands its events to the main
// thread in order through an unbounded queue: the runner never waits for
// the interface. When several texts wait, only the newest is delivered
// (each holds the whole reply so far). Every event is delivered before
// the task's value (or error) comes back.
namespace StreamPump {
using Deliver = std::function<void(const StreamEvent &)>;
QCoro::Task<QString> run(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images, Deliver deliver);
} // namespace StreamPump

// The road of one Ask question: checks, the chat lines, the snapshot the
// answer needs, the fast memory-only pass or the tool-using agent, and what
// is done with the reply (facts, a task rewording, an artifact). Main thread.
class AskPipeline : public QObject {
    Q_OBJECT

public:
    using PromptBuilder = std::function<QString(bool contextOnly)>;
    using Status = std::function<void(std::optional<QString>)>;
    using Update = std::function<void(QString)>;

    static inline const QString attachmentsOnlyQuestion =
        QStringLiteral("Summarize what I attached and how it relates to my meetings.");
    static inline const QString setUpNotice = QStringLiteral("Connect an AI first (Profile & Settings › AI).");
    static inline const QString searchingTools = QStringLiteral("Searching your tools…");
    static inline const QString failedPrefix = QStringLiteral("Sorry, that didn't work: ");

    static constexpr double apiFirstWords = 20;     // seconds, hosted interfaces
    static constexpr double toolFirstWords = 45;    // seconds, command-line assistants or none
    static constexpr int toldBudget = 14'000;
    static constexpr int briefLimit = 4;
    static constexpr int lessonLimit = 6;
    static constexpr int digestLimit = 40;

    // Parts of the answer's context that other features provide; all are
    // set before the first question.
    struct Context {
        // Focus keywords of a question that prepares for a meeting.
        std::function<std::optional<QSet<QString>>(const QString &question, const std::optional<UpcomingMeeting> &,
                                                   const std::vector<ChatLine> &history)>
            prepFocus;
        // The briefing block of the meeting the question is about.
        std::function<std::optional<QString>(const QString &question, const std::optional<UpcomingMeeting> &,
                                             const std::vector<ChatLine> &history)>
            briefing;
        // The told notes relevant to the focus, from conversations other than this one.
        std::function<QString(const QSet<QString> &focus, const QString &conversationID, int budget)> told;
        // May keep what the user said as a told note.
        std::function<void(const ChatLine &userLine, const QString &conversationID)> keepTold;
        // The meetings the answer may see.
        std::function<MeetingSnapshotPtr()> visibleMeetings;
    };

    explicit AskPipeline(AppModel *model);
    Context &context() { return m_context; }
    // The meetings' words that questions are matched against.
    MeetingWordIndex *meetingWords() const { return m_meetingWords; }
    // The meetings a question's prompt shows: the visible list matched with
    // the index, without reading a transcript on the main thread.
    static QCoro::Task<ChatContext::MeetingChoice> chooseMeetings(QPointer<AppModel> model, QString search, bool live);

    // Decides at once; starts one answer task, or changes nothing.
    void ask(const QString &question, const std::optional<QString> &display = std::nullopt, bool task = false,
             const QStringList &contextIDs = {}, bool followUp = false,
             const std::optional<UpcomingMeeting> &event = std::nullopt);

    // Files the current chat, shows Ask and asks there (prep and person questions, a meeting's preparation).
    void askInFreshChat(const QString &question, const std::optional<UpcomingMeeting> &event = std::nullopt);

    // The guarded runner of answers: primary runner(purpose), the hints tier
    // as fallback (none for hints), first words within 20 s or 45 s.
    LLMRunnerPtr resilientRunner(Purpose purpose) const;
    // One prompt through resilientRunner(purpose), streamed into `update`.
    QCoro::Task<AnswerRecord> streamAnswer(QString prompt, ImageInputs images, Purpose purpose, LLMMode mode,
                                           Status status, Update update) const;
    // The fast memory-only pass first; the agent when it can't answer,
    // fails or images are attached. Throws only what the agent pass throws.
    QCoro::Task<AnswerRecord> answerFastFirst(PromptBuilder prompt, ImageInputs images, Status status,
                                              Update update) const;

    // The runners both passes use, taken before any waiting.
    struct Runners {
        LLMRunnerPtr fast;  // no fallback, so no watchdog
        LLMRunnerPtr agent; // resilientRunner(chat)
        std::shared_ptr<EventLog> log;
    };
    static QCoro::Task<AnswerRecord> fastFirst(Runners runners, PromptBuilder prompt, ImageInputs images,
                                               Status status, Update update);
    static QCoro::Task<AnswerRecord> streamWith(LLMRunnerPtr runner, QString prompt, ImageInputs images,
                                                LLMMode mode, Status status, Update update);
    // The visible text of a reply so far: no remember or task blocks, no connect tags.
    static QString visible(const QString &reply);
    // The record of a whole trimmed reply.
    static AnswerRecord record(const QString &reply);

private:
    friend class AskPipelineTestSeam;
    // Tests shorten the first-words limits by this factor.
    static inline double s_timeScale = 1;

    AppModel *m_model;
    Context m_context;
    MeetingWordIndex *m_meetingWords;
};

} // namespace doduvadiv
