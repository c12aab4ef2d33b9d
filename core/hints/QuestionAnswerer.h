#pragma once

#include "hints/HintEngineShared.h"
#include "base/TaskHandle.h"
#include "records/SuggestedAnswer.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace doduvadiv {

class HintEngineTestSeam;
class RepeatControl;
class TermSpotter;

// The question side of the hint engine: cheap tests on each segment, the
// model's check whether a question was put to the user, the answer draft
// streamed into its card, investigations of answers, and the user's own
// speech as a sign of who was asked. Part of the engine; lives on its
// thread, its tasks run there between their awaits.
class QuestionAnswerer : public QObject {
    Q_OBJECT
public:
    QuestionAnswerer(const HintEngineShared &shared, RepeatControl &repeats, const TermSpotter &terms,
                     QObject *parent = nullptr);
    ~QuestionAnswerer() override;

    // The reply of the question check; every key optional.
    struct Detection {
        std::optional<bool> directedAtUser;
        std::optional<QString> askedTo;
        std::optional<QString> askedName;
        std::optional<QString> question;
        std::optional<bool> needsWorkspace;
        std::optional<bool> smallTalk;
        std::optional<bool> handover;
        static Detection fromJson(const QJsonObject &o); // throws DecodeError on a wrong type
        static QString typeName() { return QStringLiteral("Detection"); }
    };

    // The reply of the answer prompt; every key optional.
    struct Draft {
        std::optional<QString> opener;
        std::optional<QStringList> points;
        std::optional<QStringList> sources;
        std::optional<bool> complete;
        static Draft fromJson(const QJsonObject &o);
        static QString typeName() { return QStringLiteral("Draft"); }
    };

    // The question asked for when the user is called on for an update.
    static const QString updateTurnQuestion;

    // A segment someone else said (already in the shared list).
    void consider(QString text, double now) { considerQuestion(std::move(text), now, false); }
    // The user's own speech: time stamp and word count.
    void userSpoke(double time, int words);
    // Waits until no question task is left and none is being handled.
    QCoro::Task<void> flush();
    // Cancels every question task (investigations run on to their end).
    void cancel();

    // A question is being checked or answered.
    bool answering() const { return m_answering; }

private:
    friend class HintEngineTestSeam;

    // How long, in seconds, the user's speech, a recent answer and a skipped
    // question count, and how far back the transcript goes into the prompts.
    static constexpr double userActiveWindow = 300;
    static constexpr double forYouWindow = 20;
    static constexpr double skippedWindow = 30;
    static constexpr double recentWindow = 60;
    static constexpr double answerContextWindow = 120;
    static constexpr int skippedKept = 5;
    static constexpr int userSpeechKept = 50;
    static constexpr int recentAnswersKept = 10;
    // Speech this long marks recent answers as the user's; this long brings a skipped question back.
    static constexpr int forYouWords = 4;
    static constexpr int recheckWords = 6;
    // A streamed opener of an investigation shows once it is this long.
    static constexpr int streamedOpenerMin = 13;

    struct RecentAnswer {
        QString id;
        double time = 0;
        SuggestedAnswer::Addressee to;
    };
    struct Pending {
        QString text;
        double time = 0;
    };
    struct Skipped {
        QString question;
        double time = 0;
    };
    // Copies a question task works with, taken when it started.
    struct QuestionJob {
        HintEngineConfig config;
        std::shared_ptr<const ContextPack> pack;
        UserProfile profile;
        QStringList shownNotes;
        QString detectionPrompt;
        bool updateTurn = false;
        bool theirs = false;
        double now = 0;
        QString question;
        QString text;
        QString context;
    };

    void considerQuestion(QString text, double now, bool theirs);
    void noteSkipped(QString question, double time);
    bool userSpokeRecently(double now) const;
    QCoro::Task<void> questionTask(QuestionJob job, CancelToken token);
    void endQuestion();
    QCoro::Task<void> investigationTask(SuggestedAnswer card, HintEngineConfig config, QStringList shown,
                                        QString prompt);

    const HintEngineShared &m_shared;
    RepeatControl &m_repeats;
    const TermSpotter &m_terms;
    QList<TaskHandle> m_answerTasks;
    bool m_answering = false;
    std::optional<double> m_lastAnswerTime;
    std::optional<Pending> m_pendingQuestion;
    QList<Skipped> m_skippedQuestions;
    QList<double> m_userSpeech;
    QList<RecentAnswer> m_recentAnswers;
};

} // namespace doduvadiv
