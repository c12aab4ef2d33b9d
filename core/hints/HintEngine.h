#pragma once

#include "hints/HintEvent.h"
#include "hints/HintEventStream.h"
#include "hints/HintPolicy.h"
#include "records/ProfileStore.h"
#include "hints/StreamingDraft.h"
#include "base/TaskHandle.h"
#include "llm/LLMRunner.h"
#include "records/ContextPack.h"
#include "records/Hint.h"
#include "records/SuggestedAnswer.h"
#include "records/TermCandidate.h"
#include "records/TranscriptSegment.h"
#include "records/UserProfile.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace doduvadiv {

// The in-call brain of one meeting: turns the running transcript into term
// hints, instant hints from the context pack, look-ups in the user's sources
// and suggested answers to questions put to the user. A serialized object:
// use it from one thread; its work interleaves only at co_await. Every
// result leaves through events().
class HintEngine : public QObject {
    Q_OBJECT
public:
    using ContextLookup = std::function<QCoro::Task<QString>(QString question)>;
    struct Investigation {
        QString text;
        QStringList trail;
    };
    using ProgressCallback = std::function<void(AgentProgress)>;
    using TextCallback = std::function<void(QString)>;
    using Investigate =
        std::function<QCoro::Task<Investigation>(QString prompt, ProgressCallback onProgress, TextCallback onText)>;

    struct Config {
        int spotAfterWords = 25;
        double spotAfterSeconds = 10;
        double contextSeconds = 90;
        HintPolicy policy{60, 8, 45};
        bool workspaceLookups = false;
        bool answerMode = false;
        QString background;
        double answerCooldown = 6;
        ContextLookup contextLookup;
        Investigate investigate;
        bool answerSearch = true;
        int maxInvestigations = 2;
        double investigationDedupe = 180;
        // Longest wait for one model call, so a runner that never answers
        // cannot hold up spotting or questions for the rest of the meeting.
        double fastCallLimit = 120;
        double workspaceCallLimit = 600;

        Config() = default;
        Config(int spotAfterWords, double spotAfterSeconds, double contextSeconds, HintPolicy policy,
               bool workspaceLookups, bool answerMode, QString background, double answerCooldown)
            : spotAfterWords(spotAfterWords), spotAfterSeconds(spotAfterSeconds), contextSeconds(contextSeconds),
              policy(policy), workspaceLookups(workspaceLookups), answerMode(answerMode),
              background(std::move(background)), answerCooldown(answerCooldown) {}
    };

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

    // The reply of a term look-up; only `explanation` is required.
    struct LookupResult {
        std::optional<QString> term;
        QString explanation;
        std::optional<QString> source;
        std::optional<bool> userKnows;
        std::optional<bool> found;
        std::optional<bool> mishearing;
        static LookupResult fromJson(const QJsonObject &o);
        static QString typeName() { return QStringLiteral("LookupResult"); }
    };

    // Fixed texts of the question side.
    static const QString updateTurnQuestion;

    HintEngine(LLMRunnerPtr llm, ProfileStore profileStore, ContextPack pack, Config config,
               QObject *parent = nullptr);
    ~HintEngine() override;

    // The event stream; one consumer applies the events in order.
    HintEventStream *events() const { return m_events.get(); }

    void setContextPack(ContextPack pack);
    void ingest(TranscriptSegment segment);
    void setPersonal(bool personal, bool workspaceLookups, bool answerMode, ContextLookup contextLookup,
                     ContextLookup ownContext);
    void userSpoke(double time, int words);
    void setAnswerMode(bool on, QString background);
    // Waits until everything given so far is processed (developer replays).
    QCoro::Task<void> flush();
    // Cancels running work and ends the event stream.
    void finish();
    void markKnown(QString term);
    QList<TranscriptSegment> transcript() const { return m_segments; }

    const Config &config() const { return m_config; }
    const UserProfile &profile() const { return m_profile; }
    const ContextPack &pack() const { return *m_pack; }

    // ---- term spotting ----
    int newWordCount() const;
    bool shouldSpot(double now) const;
    void startSpot(double now);

    // ---- repeat control (no engine state) ----
    static QSet<QString> keywords(const QString &text);
    static QSet<QString> letterWords(const QString &text);
    static SuggestedAnswer dropRepeats(SuggestedAnswer card, const QStringList &shown);
    static bool asksForATermShown(const QString &question, const QStringList &hints);
    bool startInvestigation(const QString &question, double now);
    void noteShown(const SuggestedAnswer &card);
    bool alreadyAnswered(const QString &question) const;
    bool userSpokeRecently(double now) const;
    int runningInvestigations() const { return m_runningInvestigations; }
    // A question is being checked or answered.
    bool answering() const { return m_answering; }

    static constexpr double investigatedOverlap = 0.6;
    static constexpr double answeredOverlap = 0.7;
    static constexpr int answeredCompared = 5;
    static constexpr int shownKept = 40;
    static constexpr int repeatMinWords = 3;
    static constexpr int streamedOpenerMin = 13;
    static constexpr int skippedKept = 5;
    static constexpr int userSpeechKept = 50;
    static constexpr int recentAnswersKept = 10;
    static constexpr double userActiveWindow = 300;
    static constexpr double forYouWindow = 20;
    static constexpr double skippedWindow = 30;
    static constexpr double recentWindow = 60;
    static constexpr double answerContextWindow = 120;

private:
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
    struct Investigated {
        QSet<QString> words;
        double time = 0;
    };
    // Copies a question task works with, taken when it started.
    struct QuestionJob {
        Config config;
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

    void yield(HintEvent e) { m_events->yield(std::move(e)); }
    using EventsPtr = std::shared_ptr<HintEventStream>;
    static QCoro::Task<void> nothing() { co_return; }
    template <typename T> static T decodeReply(const QString &reply);
    static std::vector<TermCandidate> decodeCandidates(const QString &reply);
    // Segments from the newest back to the first older than `from`.
    qsizetype firstSegmentAtOrAfter(double from, qsizetype end) const;
    // Texts of the segments before `end` whose time is at least `from`, in order.
    QStringList segmentTexts(double from, qsizetype end) const;
    void rebuildGlossaryPatterns();

    // spotting, hints and look-ups
    void spotDone(double now);
    QCoro::Task<void> spotTask(QString prompt, QString newText, double now, CancelToken token);
    void handle(const std::vector<TermCandidate> &candidates, const QString &context, double now);
    void instantHint(const QString &text, double now);
    void startLookup(Hint hint, QString context, bool companySpecific);
    QCoro::Task<void> lookupTask(Hint hint, QString prompt, bool companySpecific, CancelToken token);
    void finishLookup(const Hint &hint);

    // questions
    void considerQuestion(QString text, double now, bool theirs);
    void noteSkipped(QString question, double time);
    QCoro::Task<void> questionTask(QuestionJob job, CancelToken token);
    void endQuestion();
    QStringList shownHintTerms() const;
    QCoro::Task<void> investigationTask(SuggestedAnswer card, Config config, QStringList shown, QString prompt);

    EventsPtr m_events;
    LLMRunnerPtr m_llm;
    Config m_config;
    ProfileStore m_profileStore;
    UserProfile m_profile;
    // Shared with the question tasks' copies; replaced, never changed in place.
    std::shared_ptr<const ContextPack> m_pack;
    HintPolicy::GlossaryIndex m_glossaryIndex;
    QList<TranscriptSegment> m_segments;
    // Running word count of the segments from m_unspentFrom on, so the
    // trigger never rescans the transcript.
    int m_unspentWords = 0;
    int m_unspentFrom = 0;
    double m_lastSpotTime = 0;
    bool m_spotting = false;
    QHash<QString, Hint> m_hinted;
    // Lower-cased glossary terms of the pack, matched as whole words.
    struct GlossaryPattern {
        QString lowered;
        QString key;
        QRegularExpression regex;
    };
    std::vector<std::optional<GlossaryPattern>> m_glossaryPatterns;
    // Whether segment times never went backwards, so windows can be found from the end.
    bool m_timesInOrder = true;
    std::optional<double> m_lastHintTime;
    QList<TaskHandle> m_lookups;
    std::optional<TaskHandle> m_spotTask;
    QList<TaskHandle> m_answerTasks;
    bool m_answering = false;
    std::optional<double> m_lastAnswerTime;
    QStringList m_answeredQuestions;
    QStringList m_shownNotes;
    std::optional<Pending> m_pendingQuestion;
    int m_runningInvestigations = 0;
    QList<Investigated> m_investigated;
    QList<Skipped> m_skippedQuestions;
    QList<double> m_userSpeech;
    QList<RecentAnswer> m_recentAnswers;
    bool m_finished = false;
};

} // namespace doduvadiv
