/*
 * Keeps a workspace's quiz progress, finished rounds and study guide in memory and in JSON files,
 * and asks the language model for prep quizzes, study guides and grades. load() fills the state;
 * recordQuiz and recordRound change it and save at once, and the history in turn feeds the
 * struggles that shape later prompts. Both writing tasks can outlive the object, so they check a
 * QPointer after the await. A failed request leaves the earlier quiz or guide in place, while
 * grading falls back to a local score.
 */
#include "model/prep/PrepPractice.h"

#include "model/workspace/Presenters.h"
#include "model/briefings/Briefings.h"
#include "model/kit/Observable.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/Error.h"
#include "base/Text.h"
#include "learning/Prep.h"
#include "llm/JSONExtract.h"
#include "quiz/QuizStore.h"

#include <QPointer>
#include <QScopeGuard>
#include <algorithm>

namespace doduvadiv {

// m_rounds is a child of this object and follows m_history only through quizHistoryChanged, so a
// history change that skips the signal leaves the list stale.
PrepPractice::PrepPractice(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)),
      m_rounds(new KeyedRows<Quiz::Round>([](const Quiz::Round &r) { return r.id; },
                                          [](const Quiz::Round &r) { return r.title.value_or(QString()); }, this)) {
    // Newest first; an appended round becomes one inserted row at the top.
    connect(this, &PrepPractice::quizHistoryChanged, this,
            [this] { m_rounds->update(std::vector<Quiz::Round>(m_history.rbegin(), m_history.rend())); });
}

QString PrepPractice::quizPath() const { return m_n.workspace.folder + QStringLiteral("/quiz.json"); }
QString PrepPractice::historyPath() const { return m_n.workspace.folder + QStringLiteral("/quiz-history.json"); }
QString PrepPractice::guidePath() const { return m_n.workspace.folder + QStringLiteral("/study-guide.json"); }

void PrepPractice::load() {
    assignObservable(this, m_progress, QuizStore(quizPath()).load(), &PrepPractice::quizProgressChanged);
    assignObservable(this, m_history, QuizHistoryStore(historyPath()).load(), &PrepPractice::quizHistoryChanged);
    assignObservable(this, m_studyGuide, StudyGuide::load(guidePath()), &PrepPractice::studyGuideChanged);
}

// Replaces the rounds in memory without saving, but the next recordRound writes the whole of
// m_history, these included.
void PrepPractice::showHistory(std::vector<Quiz::Round> rounds) {
    assignObservable(this, m_history, std::move(rounds), &PrepPractice::quizHistoryChanged);
}
void PrepPractice::showProgress(Quiz::ProgressMap progress) {
    assignObservable(this, m_progress, std::move(progress), &PrepPractice::quizProgressChanged);
}
void PrepPractice::showStudyGuide(std::optional<StudyGuide> guide) {
    assignObservable(this, m_studyGuide, std::move(guide), &PrepPractice::studyGuideChanged);
}

// Each briefing id has its own flag, so several quizzes can be written side by side; setting a
// flag to its present value emits nothing.
void PrepPractice::setWritingPrepQuiz(const QString &id, bool on) {
    if (m_writingPrepQuiz.contains(id) == on)
        return;
    if (on)
        m_writingPrepQuiz.insert(id);
    else
        m_writingPrepQuiz.remove(id);
    Q_EMIT writingPrepQuizChanged();
}

void PrepPractice::setWritingStudyGuide(bool on) {
    assignObservable(this, m_writingStudyGuide, on, &PrepPractice::writingStudyGuideChanged);
}

// ---- the prep quiz ---------------------------------------------------------------

void PrepPractice::writePrepQuiz(const MeetingBriefing &briefing) {
    if (!m_n.workspace.providers->isConfigured() || m_writingPrepQuiz.contains(briefing.id))
        return;
    // Set before the task starts: a QCoro task runs at once up to its first suspension, and
    // without a runner it finishes inside the call. Setting the flag afterwards would then leave
    // the id marked and block later requests for it.
    setWritingPrepQuiz(briefing.id, true);
    const QString prompt = Prep::quizPrompt(briefing, Prep::struggles(m_history, quizStruggles));
    auto task = prepQuizTask(briefing.id, briefing.title, prompt);
    Q_UNUSED(task);
}

// Parameters are taken by value because the caller's briefing may be gone when the reply arrives.
QCoro::Task<void> PrepPractice::prepQuizTask(QString id, QString title, QString prompt) {
    QPointer<PrepPractice> self(this);
    // Clears the flag on every way out, and only after the quiz is stored, since the guard runs
    // when the body's locals are destroyed.
    const auto done = qScopeGuard([self, id] {
        if (self)
            self->setWritingPrepQuiz(id, false);
    });
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Hints);
    QString reply;
    // Tells a reply, even an empty one, from a missing runner or a failed run; only a reply is
    // parsed.
    bool answered = false;
    try {
        if (runner) {
            auto running = runner->run(prompt, LLMMode::Fast);
            reply = co_await std::move(running);
            answered = true;
        }
    } catch (const std::exception &) {
        // "not written" says it
    }
    if (!self)
        co_return;
    Quiz::Random random = Quiz::Random::system();
    const std::optional<std::vector<Quiz::Question>> questions =
        answered ? Prep::parse(reply, id, random) : std::nullopt;
    // Into the briefing with that id as it is now (a refresh meanwhile gets the quiz).
    std::vector<MeetingBriefing> list = m_n.briefings->briefings();
    const auto target = std::find_if(list.begin(), list.end(), [&](const MeetingBriefing &b) { return b.id == id; });
    if (!questions || questions->empty() || target == list.end()) {
        log->write(QStringLiteral("prep quiz for ") + title + QStringLiteral(": not written"));
        co_return;
    }
    target->quiz = *questions;
    m_n.briefings->setBriefings(std::move(list));
    log->write(QStringLiteral("prep quiz written for ") + title + QStringLiteral(": ") +
               QString::number(questions->size()) + QStringLiteral(" questions"));
}

// ---- answers and rounds ----------------------------------------------------------

void PrepPractice::recordQuiz(const QString &key, bool right, const std::optional<QString> &missing) {
    // A right answer clears the note on what was missing. A wrong one replaces it only when a new
    // note came, so without one the earlier note stays. A key seen for the first time gets a fresh
    // entry through map[key].
    modifyObservable(
        this, m_progress,
        [&](Quiz::ProgressMap &map) {
            Quiz::Progress &p = map[key];
            p.record(right, m_n.workspace.clock->now());
            if (right)
                p.missing.reset();
            else if (missing)
                p.missing = missing;
        },
        &PrepPractice::quizProgressChanged);
    QuizStore(quizPath()).save(m_progress);
}

void PrepPractice::recordRound(const Quiz::Round &round) {
    if (round.answers.empty())
        return;
    modifyObservable(this, m_history, [&](std::vector<Quiz::Round> &h) { h.push_back(round); },
                     &PrepPractice::quizHistoryChanged);
    QuizHistoryStore(historyPath()).save(m_history);
}

std::optional<Quiz::Round> PrepPractice::lastPrep(const QString &eventID) const {
    // Rounds are appended, so walking backwards finds the newest for the event; rounds without an
    // event id are passed over.
    for (auto it = m_history.rbegin(); it != m_history.rend(); ++it)
        if (it->eventID && *it->eventID == eventID)
            return *it;
    return std::nullopt;
}

void PrepPractice::checkReady(const QString &eventID) {
    // Stored before the page is shown, so the request is already there when the page comes to take
    // it.
    assignObservable(this, m_pendingPrep, std::optional<QString>(eventID), &PrepPractice::pendingPrepChanged);
    m_n.mainWindow->showPrep();
}

std::optional<QString> PrepPractice::takePendingPrep() {
    // Copied before clearing, so a request is handed out once; a further call gets nullopt until
    // checkReady stores another.
    std::optional<QString> taken = m_pendingPrep;
    assignObservable(this, m_pendingPrep, std::optional<QString>(), &PrepPractice::pendingPrepChanged);
    return taken;
}

// ---- the study guide ---------------------------------------------------------------

void PrepPractice::writeStudyGuide(const std::vector<TermEntry> &terms) {
    if (!m_n.workspace.providers->isConfigured() || m_writingStudyGuide)
        return;
    const QStringList struggles = Prep::struggles(m_history, guideStruggles);
    if (struggles.isEmpty())
        return;
    setWritingStudyGuide(true);
    const std::optional<Quiz::Report> report = Quiz::report(m_history, m_progress, terms, reportWeakTerms);
    const QString prompt = Prep::guidePrompt(report, struggles, terms);
    // What the guide is about: the weak terms, then the glossary's keys of the struggled-with terms.
    QSet<QString> names;
    for (const QString &line : struggles) {
        // A line such as "Churn (missed twice)" is cut at 5 and gives "churn"; a line without " ("
        // is used whole. Glossary terms are lowercased too, so case doesn't matter in the match.
        const qsizetype cut = line.indexOf(QStringLiteral(" ("));
        names.insert((cut < 0 ? line : line.left(cut)).toLower());
    }
    QStringList focus;
    if (report)
        for (const Quiz::WeakTerm &w : report->weak)
            focus << w.key;
    for (const TermEntry &e : terms)
        if (names.contains(e.term.toLower()))
            focus << e.key;
    // A weak term that was also struggled with is listed twice. The first place is kept, so the
    // report's weak terms stay ahead when the list is cut to guideFocus keys.
    focus.removeDuplicates();
    auto task = studyGuideTask(prompt, focus.mid(0, guideFocus));
    Q_UNUSED(task);
}

QCoro::Task<void> PrepPractice::studyGuideTask(QString prompt, QStringList focus) {
    QPointer<PrepPractice> self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->setWritingStudyGuide(false);
    });
    const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Research);
    QString text;
    try {
        if (!runner)
            co_return;
        auto running = runner->run(prompt, LLMMode::Fast);
        text = Text::trimmed(co_await std::move(running));
    } catch (const std::exception &) {
        co_return; // the earlier guide stays
    }
    // The self check must come before m_n and m_studyGuide are used; a blank reply counts as no
    // guide and overwrites nothing.
    if (!self || text.isEmpty())
        co_return;
    StudyGuide guide{.text = text, .createdAt = m_n.workspace.clock->now(), .focus = focus};
    // Saved before the move below, which hands the guide's content to m_studyGuide.
    guide.save(guidePath());
    assignObservable(this, m_studyGuide, std::optional<StudyGuide>(std::move(guide)), &PrepPractice::studyGuideChanged);
}

// ---- grading -------------------------------------------------------------------------

QCoro::Task<Quiz::Grade> PrepPractice::gradeAnswer(Quiz::Question question, QString answer) const {
    // Blank answers score 0 here without a model request. The coroutine owns copies of question
    // and answer, and reads m_n only before its await.
    const QString trimmed = Text::trimmed(answer);
    if (trimmed.isEmpty())
        co_return Quiz::Grade{.score = 0, .feedback = emptyAnswerFeedback, .missing = std::nullopt};
    if (m_n.workspace.providers->isConfigured()) {
        try {
            const LLMRunnerPtr runner = m_n.workspace.runners->runner(Purpose::Quick);
            if (!runner)
                throw Error(QStringLiteral("No AI provider is set up."));
            auto running = runner->run(Quiz::gradePrompt(question, trimmed), LLMMode::Fast);
            const QString reply = co_await std::move(running);
            Quiz::Grade grade = JSONExtract::decode<Quiz::Grade>(reply, QStringLiteral("Grade"), [](const QJsonValue &v) {
                return Quiz::Grade::fromJson(v.toObject());
            });
            // The model may answer outside the range: 130 becomes 100 and -5 becomes 0.
            grade.score = std::clamp(grade.score, 0, 100);
            co_return grade;
        } catch (const std::exception &) {
            // graded locally below
        }
    }
    // Reached without a configured provider or after a failure above. A score equal to passMark
    // already gets the pass feedback.
    const int score = Quiz::roughScore(trimmed, question.meaning);
    co_return Quiz::Grade{.score = score,
                          .feedback = score < Quiz::passMark ? roughMissFeedback : roughPassFeedback,
                          .missing = std::nullopt};
}

} // namespace doduvadiv
