#pragma once

#include "model/workspace/Workspace.h"
#include "model/meetings/MeetingList.h"
#include "model/settings/Purpose.h"

#include "agent/ChatContext.h"
#include "agent/ReplyBlocks.h"
#include "base/Clock.h"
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
#include <memory>
#include <optional>

namespace doduvadiv {

class AppSettings;
class AskChat;
class BackgroundIndex;
class BriefingContext;
class MeetingWordIndex;
class MemoryNotes;
class PeopleNotes;
class ProviderSettings;
class Runners;
class ToldNotes;
class WorkspaceData;
class WorkspaceItems;
class WorkspaceMemory;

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
QCoro::Task<QString> run(LLMRunnerPtr runner, QString prompt, LLMMode mode, ImageInputs images, Deliver deliver,
                         CancelToken cancel = CancelToken());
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

    struct Neighbours {
        Workspace workspace;
        // The conversation the question and its answer go into.
        AskChat *chat;
        MemoryNotes *notes;
        // The background briefs shown beside the answer.
        BackgroundIndex *index;
        // The meeting a question is about, its briefing and what the user told about it.
        BriefingContext *briefing;
        ToldNotes *told;
        // The meetings the answer may see, a task reworded and an artifact saved.
        WorkspaceItems *items;
        const ::doduvadiv::Runners *runners;
        // The org chart the answer may name people from.
        PeopleNotes *people;
    };

    explicit AskPipeline(Neighbours neighbours, QObject *parent = nullptr);
    // Stops the answer under way: it would reach no chat, and holds its stream.
    ~AskPipeline() override;
    // The meetings' words that questions are matched against.
    MeetingWordIndex *meetingWords() const { return m_meetingWords; }
    // The meetings a question's prompt shows: the visible list matched with
    // the index, without reading a transcript on the main thread. Takes the
    // list and the index now; may finish after this object is gone.
    QCoro::Task<ChatContext::MeetingChoice> chooseMeetings(QString search, bool live) const;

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
                                           Status status, Update update, CancelToken stop = CancelToken()) const;
    // The fast memory-only pass first; the agent when it can't answer,
    // fails or images are attached. Throws only what the agent pass throws.
    QCoro::Task<AnswerRecord> answerFastFirst(PromptBuilder prompt, ImageInputs images, Status status,
                                              Update update, CancelToken stop = CancelToken()) const;

    // The runners both passes use, taken before any waiting.
    struct Runners {
        LLMRunnerPtr fast;  // no fallback, so no watchdog
        LLMRunnerPtr agent; // resilientRunner(chat)
        std::shared_ptr<EventLog> log;
    };
    static QCoro::Task<AnswerRecord> fastFirst(Runners runners, PromptBuilder prompt, ImageInputs images,
                                               Status status, Update update, CancelToken stop = CancelToken());
    static QCoro::Task<AnswerRecord> streamWith(LLMRunnerPtr runner, QString prompt, ImageInputs images,
                                                LLMMode mode, Status status, Update update,
                                                CancelToken stop = CancelToken());
    // The visible text of a reply so far: no remember or task blocks, no connect tags.
    static QString visible(const QString &reply);
    // The record of a whole trimmed reply.
    static AnswerRecord record(const QString &reply);

private:
    friend class AskPipelineTestSeam;
    // Tests shorten the first-words limits by this factor.
    static inline double s_timeScale = 1;

    // Everything the answer task works on, taken when the question is asked.
    struct Snapshot;
    static QCoro::Task<void> answer(QPointer<AskPipeline> self, std::shared_ptr<Snapshot> s);

    Neighbours m_n;
    MeetingWordIndex *m_meetingWords;
    CancelToken m_stop; // the chat answers' token
};

} // namespace doduvadiv
