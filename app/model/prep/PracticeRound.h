#pragma once

#include "base/Clock.h"
#include "briefing/MeetingBriefing.h"
#include "quiz/Quiz.h"
#include "records/TermEntry.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

class AppSettings;
class Briefings;
class KnownTerms;
class PrepPractice;

// The Prep page's state and everything its buttons do: the start page, a
// running round of glossary or meeting-prep questions, and the finished
// round's summary. The page only draws this. A question's own-words answer
// is graded in the background after a pause in typing, and "Check" on the
// same text awaits that grade instead of asking again; a grade lands only on
// the question it was asked for. Main thread; lives as long as the page.
class PracticeRound : public QObject {
    Q_OBJECT

public:
    struct Neighbours {
        PrepPractice *practice;
        Briefings *briefings;
        KnownTerms *known;
        AppSettings *settings; // "quizMode"
        std::shared_ptr<Clock> clock;
    };

    static constexpr qsizetype roundSize = 10;
    static constexpr int pregradePauseMs = 700;
    static constexpr qsizetype pregradeMinimum = 12; // characters of the trimmed answer
    static constexpr int missingUpTo = 89;           // the "Missing:" line shows up to this score

    static inline const QString giveUpFeedback = QStringLiteral("Here's what it means. It'll come back in a later round.");
    static inline const QString giveUpPrepFeedback = QStringLiteral("Here's the answer from your briefing.");

    // How one option of a choice question is filled.
    enum class Fill { Untouched, Right, PickedWrong, Other };

    // The summary's figures of a finished round.
    struct Summary {
        qint64 right = 0;
        qint64 answered = 0;
        qint64 percent = 0;
        QStringList readyKeys;   // in glossary order
        QStringList readyTerms;  // their terms, same order
        QStringList missedTerms; // distinct, sorted case-sensitively
        bool operator==(const Summary &) const = default;
    };

    // The readiness verdict of a prep round.
    struct Verdict {
        bool ready = false;
        QString title;      // "You're ready for …" / "Not quite ready for …"
        QStringList missed; // "• term: missing", in answer order
        bool operator==(const Verdict &) const = default;
    };

    // The offer next to an answer whose term can be marked known.
    struct KnownOffer {
        bool marked = false; // already marked during this round
        qint64 streak = 0;
        bool operator==(const KnownOffer &) const = default;
    };

    explicit PracticeRound(Neighbours neighbours, QObject *parent = nullptr);

    // The glossary the page works on (handed again whenever it is rebuilt).
    const std::vector<TermEntry> &entries() const { return m_entries; }
    void setEntries(std::vector<TermEntry> entries);
    std::vector<TermEntry> learning() const;
    qsizetype learningCount() const;

    Quiz::Mode mode() const;
    void setMode(Quiz::Mode mode);

    const std::vector<Quiz::Question> &questions() const { return m_questions; }
    qsizetype index() const { return m_index; }
    std::optional<int> picked() const { return m_picked; }
    const QString &answer() const { return m_answer; }
    const std::optional<Quiz::Grade> &grade() const { return m_grade; }
    bool grading() const { return m_grading; }
    const std::vector<Quiz::Answer> &results() const { return m_results; }
    Quiz::Mode roundMode() const { return m_roundMode; }
    const std::optional<MeetingBriefing> &prepFor() const { return m_prepFor; }
    const QSet<QString> &markedKnown() const { return m_markedKnown; }
    bool showAllHistory() const { return m_showAllHistory; }
    void setShowAllHistory(bool all);

    const Quiz::Question *question() const;
    bool answered() const { return m_picked.has_value() || m_grade.has_value(); }
    bool finished() const { return !m_questions.empty() && m_index >= qsizetype(m_questions.size()); }
    // The last answer of the round was right (never without answers).
    bool lastRight() const { return !m_results.empty() && m_results.back().right; }

    // A practice round of up to ten glossary questions in the current mode;
    // `only` narrows it to those keys while one of them can be asked.
    void begin(std::optional<QSet<QString>> only = std::nullopt);
    // A meeting-prep round from the briefing's questions; nothing without any.
    void beginPrep(const MeetingBriefing &briefing);
    // Takes a readiness request made elsewhere and starts its prep round.
    void takePendingPrep();

    // One pick per choice question.
    void choose(int position);
    // The typed answer; a pause restarts the background grade.
    void setAnswer(const QString &text);
    bool canCheck() const;
    void check();
    // Not while a check runs: its late grade would add a second answer.
    bool canGiveUp() const;
    void giveUp();
    // "Next" / "See results".
    void next();
    // Finishes the round with the answers given so far.
    void endPractice();
    // Back to the start page.
    void done();
    // Back to the start page with the prep round's briefing open.
    void readTheBriefing();
    // "Mark as known" on the current question's term.
    void markKnown(const QString &key);
    // "Mark them as known" on the summary.
    void markReadyKnown();

    std::optional<KnownOffer> knownOffer() const;
    Summary summary() const;
    Verdict verdict() const;

    // Pure rules, table-tested.
    static Fill fill(int position, std::optional<int> picked, qint64 correct);
    static bool wantsPregrade(const QString &answer);
    static QString header(const Quiz::Question &question, const std::optional<MeetingBriefing> &prepFor);
    static QString gradeLine(int score);
    static bool showsMissing(const Quiz::Grade &grade);
    static Summary summaryOf(const std::vector<Quiz::Answer> &results, const Quiz::ProgressMap &progress,
                             const QSet<QString> &markedKnown, const std::vector<TermEntry> &entries);
    static Verdict prepVerdict(const MeetingBriefing &briefing, const std::vector<Quiz::Answer> &results, qint64 right);
    static std::optional<KnownOffer> knownOfferOf(const Quiz::Question &question, bool lastRight,
                                                  const Quiz::ProgressMap &progress,
                                                  const std::vector<TermEntry> &entries, const QSet<QString> &markedKnown);

    // Test seams: the pause timer and the text of the grade in flight.
    QTimer *pregradeTimer() { return &m_pause; }
    std::optional<QString> pregradeText() const;
    // Grades that came back for a question no longer up.
    int droppedGrades() const { return m_droppedGrades; }

Q_SIGNALS:
    // Anything of the round changed.
    void changed();
    // A new question is up (or the round ended or started over).
    void questionChanged();
    // An own-words question is up: its field wants the keyboard.
    void focusAnswer();
    void modeChanged();
    void showAllHistoryChanged();

private:
    struct Pregrade {
        QString text;
        QFuture<Quiz::Grade> grade;
    };

    void reset();
    void startRound(std::vector<Quiz::Question> questions, Quiz::Mode mode, std::optional<MeetingBriefing> prepFor);
    void moveTo(qsizetype index);
    void startPregrade();
    QFuture<Quiz::Grade> grade(const Quiz::Question &question, const QString &text);
    QCoro::Task<void> checkTask(QFuture<Quiz::Grade> grade, Quiz::Question question, quint64 generation);
    void record(const Quiz::Question &question, bool right, std::optional<qint64> score,
                std::optional<QString> missing);
    const TermEntry *entry(const QString &key) const;

    Neighbours m_n;
    std::vector<TermEntry> m_entries;
    std::vector<Quiz::Question> m_questions;
    qsizetype m_index = 0;
    std::optional<int> m_picked;
    QString m_answer;
    std::optional<Quiz::Grade> m_grade;
    bool m_grading = false;
    std::optional<Pregrade> m_pregrade;
    std::vector<Quiz::Answer> m_results;
    Quiz::Mode m_roundMode = Quiz::Mode::Mixed;
    std::optional<MeetingBriefing> m_prepFor;
    bool m_showAllHistory = false;
    QSet<QString> m_markedKnown;
    // Counts every question shown; a grade for an older one is dropped.
    quint64 m_generation = 0;
    int m_droppedGrades = 0;
    QTimer m_pause;
};

} // namespace doduvadiv
