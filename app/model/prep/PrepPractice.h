#pragma once

#include "model/workspace/Workspace.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "briefing/MeetingBriefing.h"
#include "learning/StudyGuide.h"
#include "model/kit/KeyedRows.h"
#include "quiz/Quiz.h"
#include "records/TermEntry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class Briefings;
class MainWindowPresenter;
class ProviderSettings;
class Runners;

// Practice: the readiness quiz of an upcoming meeting written from its
// briefing (kept as the briefing's `quiz`), the answers and rounds of the
// quiz screens ("quiz.json", "quiz-history.json"), the personal study guide
// ("study-guide.json"), and the grading of an answer in the user's own
// words. Main thread; model calls are awaited and their results installed
// into what is current when they return.
class PrepPractice : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype quizStruggles = 8;
    static constexpr qsizetype guideStruggles = 12;
    static constexpr qsizetype reportWeakTerms = 5;
    static constexpr qsizetype guideFocus = 8;

    static inline const QString emptyAnswerFeedback = QStringLiteral("Write what you think it means, then check.");
    static inline const QString roughMissFeedback = QStringLiteral("Compare it with the meaning below.");
    static inline const QString roughPassFeedback = QStringLiteral("Close to the meaning in your glossary.");

    struct Neighbours {
        Workspace workspace;
        // The briefings a prep quiz is written into (saved when set).
        Briefings *briefings;
        // Shows the prep section for a readiness check.
        MainWindowPresenter *mainWindow; // the workspace's data folder
    };

    explicit PrepPractice(Neighbours neighbours, QObject *parent = nullptr);

    // Reads "quiz.json", "quiz-history.json" and "study-guide.json" (start-up and reload).
    void load();

    // Starts writing the briefing's prep quiz; returns at once.
    void writePrepQuiz(const MeetingBriefing &briefing);
    // One answer to the question with that key.
    void recordQuiz(const QString &key, bool right, const std::optional<QString> &missing);
    // A finished round (one without answers is ignored).
    void recordRound(const Quiz::Round &round);
    // The newest prep round of that calendar event.
    std::optional<Quiz::Round> lastPrep(const QString &eventID) const;
    // Opens the prep section for that meeting's readiness check.
    void checkReady(const QString &eventID);
    // Starts writing the study guide from the glossary; returns at once.
    void writeStudyGuide(const std::vector<TermEntry> &terms);
    // Grades an own-words answer; by the model when one is set up, else locally. Never fails.
    QCoro::Task<Quiz::Grade> gradeAnswer(Quiz::Question question, QString answer) const;

    // Replace the history, the progress and the guide in memory only (their files keep what they hold).
    void showHistory(std::vector<Quiz::Round> rounds);
    void showProgress(Quiz::ProgressMap progress);
    void showStudyGuide(std::optional<StudyGuide> guide);

    const Quiz::ProgressMap &quizProgress() const { return m_progress; }
    const std::vector<Quiz::Round> &quizHistory() const { return m_history; }
    const std::optional<StudyGuide> &studyGuide() const { return m_studyGuide; }
    bool writingStudyGuide() const { return m_writingStudyGuide; }
    const QSet<QString> &writingPrepQuiz() const { return m_writingPrepQuiz; }
    const std::optional<QString> &pendingPrep() const { return m_pendingPrep; }
    // Hands the pending readiness request over once: it is none afterwards.
    std::optional<QString> takePendingPrep();
    // The rounds of the history, newest first, as the history list reads them.
    KeyedRows<Quiz::Round> *rounds() const { return m_rounds; }

    QString quizPath() const;
    QString historyPath() const;
    QString guidePath() const;

Q_SIGNALS:
    void quizProgressChanged();
    void quizHistoryChanged();
    void studyGuideChanged();
    void writingStudyGuideChanged();
    void writingPrepQuizChanged();
    void pendingPrepChanged();

private:
    QCoro::Task<void> prepQuizTask(QString id, QString title, QString prompt);
    QCoro::Task<void> studyGuideTask(QString prompt, QStringList focus);
    void setWritingPrepQuiz(const QString &id, bool on);
    void setWritingStudyGuide(bool on);

    Neighbours m_n;
    Quiz::ProgressMap m_progress;
    std::vector<Quiz::Round> m_history;
    std::optional<StudyGuide> m_studyGuide;
    bool m_writingStudyGuide = false;
    QSet<QString> m_writingPrepQuiz;
    std::optional<QString> m_pendingPrep;
    KeyedRows<Quiz::Round> *m_rounds;
};

} // namespace doduvadiv
