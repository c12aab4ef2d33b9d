/*
 * Runs practice rounds, either over the term entries or over the quiz of a briefing. startRound()
 * installs the questions, and m_index points at the current one; at or past the end there is none.
 * Each change of question goes through reset(), which clears the answer state and raises
 * m_generation so that late grades can be told apart. Answers reach record() from choose(),
 * checkTask() or giveUp(), and moveTo() hands the results over when a round becomes finished.
 * Explained answers may be graded ahead during a typing pause, and check() then reuses that grade.
 */
#include "model/prep/PracticeRound.h"

#include "model/settings/AppSettings.h"
#include "model/briefings/Briefings.h"
#include "model/live/KnownTerms.h"
#include "model/prep/PrepPractice.h"

#include "base/JSON.h"
#include "base/Text.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <set>

namespace doduvadiv {

PracticeRound::PracticeRound(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {
    // One shot per pause: setAnswer() restarts the timer at each edit, so grading ahead begins
    // only after pregradePauseMs without typing.
    m_pause.setSingleShot(true);
    m_pause.setInterval(pregradePauseMs);
    connect(&m_pause, &QTimer::timeout, this, &PracticeRound::startPregrade);
    connect(m_n.settings, &AppSettings::quizModeChanged, this, &PracticeRound::modeChanged);
    // A request made while the page is up is taken at once.
    connect(m_n.practice, &PrepPractice::pendingPrepChanged, this, [this] {
        if (m_n.practice->pendingPrep())
            takePendingPrep();
    });
}

// A running round keeps its own questions and is not disturbed, but pointers got from entry() are
// no longer valid after this.
void PracticeRound::setEntries(std::vector<TermEntry> entries) {
    m_entries = std::move(entries);
    Q_EMIT changed();
}

std::vector<TermEntry> PracticeRound::learning() const {
    std::vector<TermEntry> out;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(out), [](const TermEntry &e) { return !e.known; });
    return out;
}

qsizetype PracticeRound::learningCount() const {
    return std::count_if(m_entries.begin(), m_entries.end(), [](const TermEntry &e) { return !e.known; });
}

// A stored mode that cannot be read counts as Mixed.
Quiz::Mode PracticeRound::mode() const { return Quiz::modeFrom(m_n.settings->quizMode()).value_or(Quiz::Mode::Mixed); }

// Only the setting is written; modeChanged() follows from the settings' own signal, so a change
// made elsewhere is announced the same way.
void PracticeRound::setMode(Quiz::Mode mode) { m_n.settings->setQuizMode(Quiz::rawValue(mode)); }

void PracticeRound::setShowAllHistory(bool all) {
    if (all == m_showAllHistory)
        return;
    m_showAllHistory = all;
    Q_EMIT showAllHistoryChanged();
}

// Points into m_questions, so it must not be kept across startRound() or done(). Null before a
// round and once the index has passed the last question.
const Quiz::Question *PracticeRound::question() const {
    return m_index >= 0 && m_index < qsizetype(m_questions.size()) ? &m_questions[size_t(m_index)] : nullptr;
}

// ---- rounds ----------------------------------------------------------------------------

void PracticeRound::begin(std::optional<QSet<QString>> only) {
    Quiz::Random random = Quiz::Random::system();
    // Read once, so the round is recorded with the mode its questions were drawn in, even when the
    // setting changes midway.
    const Quiz::Mode chosen = mode();
    startRound(Quiz::session(m_entries, m_n.practice->quizProgress(), chosen, roundSize, only, true, m_n.clock->now(),
                             random),
               chosen, std::nullopt);
}

void PracticeRound::beginPrep(const MeetingBriefing &briefing) {
    // Without questions a round already running is left as it is.
    if (!briefing.quiz || briefing.quiz->empty())
        return;
    // An open briefing sheet would cover the first question.
    if (m_n.briefings->showingBriefing())
        m_n.briefings->setShowingBriefing(std::nullopt);
    std::vector<Quiz::Question> questions = *briefing.quiz;
    // Fresh ids on the round's copy: checkTask() compares ids, and practising the same briefing
    // twice must not give two questions the same one.
    for (Quiz::Question &q : questions)
        q.id = JSON::newUUID();
    startRound(std::move(questions), Quiz::Mode::Mixed, briefing);
}

// The request is used up before the briefing is looked up, so one whose briefing is gone or has no
// quiz is dropped and not tried again.
void PracticeRound::takePendingPrep() {
    const std::optional<QString> id = m_n.practice->takePendingPrep();
    if (!id)
        return;
    if (const std::optional<MeetingBriefing> briefing = m_n.briefings->briefing(*id); briefing && briefing->quiz)
        beginPrep(*briefing);
}

void PracticeRound::startRound(std::vector<Quiz::Question> questions, Quiz::Mode mode,
                               std::optional<MeetingBriefing> prepFor) {
    // A round still running is dropped unrecorded.
    m_questions = std::move(questions);
    // All round fields are set before reset(), whose signals let listeners read them. moveTo() is
    // not used here, as it could record results.
    m_roundMode = mode;
    m_prepFor = std::move(prepFor);
    m_index = 0;
    m_results.clear();
    m_markedKnown.clear();
    reset();
}

// Clears what belongs to one question and leaves m_results and m_markedKnown, which belong to the
// round.
void PracticeRound::reset() {
    ++m_generation;
    m_picked.reset();
    m_grade.reset();
    m_answer.clear();
    m_grading = false;
    m_pause.stop();
    // A grade still in flight lands nowhere: the generation moved on.
    m_pregrade.reset();
    Q_EMIT questionChanged();
    Q_EMIT changed();
    // Only an explained question has a text field to focus; the question is looked up after the
    // signals, as a slot may have changed it.
    if (const Quiz::Question *q = question(); q && q->kind == Quiz::Kind::Explain)
        Q_EMIT focusAnswer();
}

// The states before and after are compared so that a round is recorded once, on the move that
// finishes it, and a further move in a finished round adds nothing. reset() may run first because
// it does not touch the results.
void PracticeRound::moveTo(qsizetype index) {
    const bool wasFinished = finished();
    m_index = index;
    const bool nowFinished = finished();
    reset();
    if (nowFinished && !wasFinished)
        m_n.practice->recordRound(Quiz::Round(m_n.clock->now(), m_roundMode, m_results,
                                              m_prepFor ? std::optional<QString>(m_prepFor->id) : std::nullopt,
                                              m_prepFor ? std::optional<QString>(m_prepFor->title) : std::nullopt));
}

void PracticeRound::next() {
    if (question() && answered())
        moveTo(m_index + 1);
}

// Jumps past the last question, so a round of ten ended after four answers is recorded with those
// four.
void PracticeRound::endPractice() {
    if (question())
        moveTo(qsizetype(m_questions.size()));
}

// With the list empty, index 0 has no question. The old results stay until startRound() clears
// them.
void PracticeRound::done() {
    m_questions.clear();
    m_prepFor.reset();
    moveTo(0);
}

void PracticeRound::readTheBriefing() {
    // Copied first, because done() clears m_prepFor.
    const std::optional<MeetingBriefing> briefing = m_prepFor;
    done();
    if (briefing)
        m_n.briefings->setShowingBriefing(briefing->id);
}

// ---- answering -------------------------------------------------------------------------

void PracticeRound::record(const Quiz::Question &question, bool right, std::optional<qint64> score,
                           std::optional<QString> missing) {
    // Prep answers count in their round only.
    if (!question.isPrep())
        m_n.practice->recordQuiz(question.key, right, missing);
    // Comes after recordQuiz(), since missing is moved from here. The score is absent for a
    // choice, which is only right or wrong.
    m_results.push_back(Quiz::Answer{.key = question.key,
                                     .term = question.term,
                                     .kind = question.kind,
                                     .right = right,
                                     .score = score,
                                     .missing = std::move(missing)});
}

// The first pick stands: m_picked blocks a second one, so a question is recorded once. With four
// options, positions 0 to 3 are taken and others ignored.
void PracticeRound::choose(int position) {
    const Quiz::Question *q = question();
    if (!q || q->kind != Quiz::Kind::Choice || m_picked || position < 0 || position >= q->options.size())
        return;
    m_picked = position;
    const bool right = position == q->correct;
    // A wrong pick records the full meaning as what was missing, as giving up does.
    record(*q, right, std::nullopt, right ? std::nullopt : std::optional<QString>(q->meaning));
    Q_EMIT changed();
}

void PracticeRound::setAnswer(const QString &text) {
    // A graded answer can no longer be edited. While a grade is awaited edits are still taken, and
    // check() works on the text it copied.
    if (m_grade || text == m_answer)
        return;
    m_answer = text;
    // Each edit restarts the pause; a short or finished answer waits for nothing.
    if (!m_grading && wantsPregrade(text))
        m_pause.start();
    else
        m_pause.stop();
    Q_EMIT changed();
}

// Space around the answer does not count towards the minimum.
bool PracticeRound::wantsPregrade(const QString &answer) {
    return Text::characterCount(Text::trimmed(answer)) >= pregradeMinimum;
}

std::optional<QString> PracticeRound::pregradeText() const {
    return m_pregrade ? std::optional<QString>(m_pregrade->text) : std::nullopt;
}

// The conditions are tested again because the timer fires later, when the answer may be under
// check or graded.
void PracticeRound::startPregrade() {
    const Quiz::Question *q = question();
    const QString text = Text::trimmed(m_answer);
    if (!q || q->kind != Quiz::Kind::Explain || m_grade || m_grading || !wantsPregrade(text))
        return;
    if (m_pregrade && m_pregrade->text == text)
        return; // that text is being graded already
    // Replaces a grade begun for an older text; that call runs on, but its result is no longer
    // read.
    m_pregrade = Pregrade{text, grade(*q, text)};
}

QFuture<Quiz::Grade> PracticeRound::grade(const Quiz::Question &question, const QString &text) {
    // The grading call feeds a promise, so "Check" can await the same grade.
    auto promise = std::make_shared<QPromise<Quiz::Grade>>();
    // A promise has to be started before it can take a result, and the future is fetched before
    // the promise is handed on.
    promise->start();
    QFuture<Quiz::Grade> future = promise->future();
    QPointer<PrepPractice> practice(m_n.practice);
    // The lambda captures nothing and takes its values as arguments: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first wait.
    // The copied question also outlives m_questions.
    auto task = [](QPointer<PrepPractice> practice, Quiz::Question question, QString text,
       std::shared_ptr<QPromise<Quiz::Grade>> promise) -> QCoro::Task<void> {
        // The rough score is the result when the practice object is already gone, so the future
        // still gets a value and no one waits on it for ever.
        Quiz::Grade g{.score = Quiz::roughScore(text, question.meaning), .feedback = {}, .missing = std::nullopt};
        if (practice)
            g = co_await practice->gradeAnswer(question, text);
        promise->addResult(g);
        promise->finish();
    }(practice, question, text, promise);
    Q_UNUSED(task);
    return future;
}

// With m_grading set this is false, so pressing twice cannot start two checks.
bool PracticeRound::canCheck() const {
    const Quiz::Question *q = question();
    return q && q->kind == Quiz::Kind::Explain && !m_grade && !m_grading && !Text::isBlank(m_answer);
}

void PracticeRound::check() {
    if (!canCheck())
        return;
    m_grading = true;
    m_pause.stop();
    const QString text = Text::trimmed(m_answer);
    // Only a grade for exactly this trimmed text is reused, finished or still under way; after a
    // further edit the answer is graded anew.
    QFuture<Quiz::Grade> pending =
        m_pregrade && m_pregrade->text == text ? m_pregrade->grade : grade(*question(), text);
    Q_EMIT changed();
    // The generation is passed along so that checkTask() can tell whether the page moved on during
    // the wait.
    auto task = checkTask(pending, *question(), m_generation);
    Q_UNUSED(task);
}

QCoro::Task<void> PracticeRound::checkTask(QFuture<Quiz::Grade> pending, Quiz::Question question, quint64 generation) {
    QPointer<PracticeRound> self(this);
    const Quiz::Grade g = co_await pending;
    // Only onto the question it was asked for, on a page still there.
    if (!self)
        co_return;
    // A dropped grade leaves m_grading alone: after a move reset() has cleared it already, and a
    // check on the newer question may have set it again.
    if (generation != m_generation || !this->question() || this->question()->id != question.id || m_grade) {
        ++m_droppedGrades;
        co_return;
    }
    m_grading = false;
    m_grade = g;
    // A score equal to the pass mark counts as right.
    record(question, g.score >= Quiz::passMark, qint64(g.score), g.missing);
    Q_EMIT changed();
}

// Not while a grade is awaited, as the same question could then be recorded by both ways.
bool PracticeRound::canGiveUp() const {
    const Quiz::Question *q = question();
    return q && q->kind == Quiz::Kind::Explain && !m_grade && !m_grading;
}

void PracticeRound::giveUp() {
    if (!canGiveUp())
        return;
    const Quiz::Question q = *question();
    m_pause.stop();
    // A grade begun ahead is let go; the zero grade set below also blocks check() and further
    // edits.
    m_pregrade.reset();
    m_grade = Quiz::Grade{.score = 0, .feedback = q.isPrep() ? giveUpPrepFeedback : giveUpFeedback, .missing = std::nullopt};
    record(q, false, qint64(0), q.meaning);
    Q_EMIT changed();
}

// ---- known terms -----------------------------------------------------------------------

const TermEntry *PracticeRound::entry(const QString &key) const {
    // The pointer leads into m_entries and holds only until setEntries().
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const TermEntry &e) { return e.key == key; });
    return it == m_entries.end() ? nullptr : &*it;
}

void PracticeRound::markKnown(const QString &key) {
    const TermEntry *e = entry(key);
    // m_markedKnown is asked too, because the entry's own flag changes only when new entries are
    // set.
    if (!e || e->known || m_markedKnown.contains(key))
        return;
    m_n.known->markKnown(*e, true);
    m_markedKnown.insert(key);
    Q_EMIT changed();
}

void PracticeRound::markReadyKnown() {
    // Taken once before the loop, since each key marked drops out of what summary() would call
    // ready.
    const Summary s = summary();
    for (const QString &key : s.readyKeys)
        if (const TermEntry *e = entry(key)) {
            m_n.known->markKnown(*e, true);
            m_markedKnown.insert(key);
        }
    Q_EMIT changed();
}

// An offer is made only for the current question, and only once it is answered.
std::optional<PracticeRound::KnownOffer> PracticeRound::knownOffer() const {
    const Quiz::Question *q = question();
    if (!q || !answered())
        return std::nullopt;
    return knownOfferOf(*q, lastRight(), m_n.practice->quizProgress(), m_entries, m_markedKnown);
}

// Needs a right last answer, a streak of at least Quiz::readyStreak, and a term that is still in
// the entries and not known there.
std::optional<PracticeRound::KnownOffer> PracticeRound::knownOfferOf(const Quiz::Question &question, bool lastRight,
                                                                     const Quiz::ProgressMap &progress,
                                                                     const std::vector<TermEntry> &entries,
                                                                     const QSet<QString> &markedKnown) {
    if (!lastRight)
        return std::nullopt;
    const auto p = progress.find(question.key);
    if (p == progress.end() || p->second.streak < Quiz::readyStreak)
        return std::nullopt;
    const auto e =
        std::find_if(entries.begin(), entries.end(), [&](const TermEntry &t) { return t.key == question.key; });
    if (e == entries.end() || e->known)
        return std::nullopt;
    // A term marked in this round keeps its offer with marked set, so the screen can show that it
    // was done.
    return KnownOffer{.marked = markedKnown.contains(question.key), .streak = p->second.streak};
}

// ---- summary and verdict ---------------------------------------------------------------

PracticeRound::Summary PracticeRound::summary() const {
    return summaryOf(m_results, m_n.practice->quizProgress(), m_markedKnown, m_entries);
}

PracticeRound::Summary PracticeRound::summaryOf(const std::vector<Quiz::Answer> &results,
                                                const Quiz::ProgressMap &progress, const QSet<QString> &markedKnown,
                                                const std::vector<TermEntry> &entries) {
    Summary s;
    QSet<QString> answeredKeys;
    // Sorts the terms and keeps each once: a term missed twice is listed once, and one also
    // answered right elsewhere is still listed.
    std::set<QString> missed; // QString's < is plain code-unit order
    for (const Quiz::Answer &a : results) {
        answeredKeys.insert(a.key);
        if (a.right)
            ++s.right;
        else
            missed.insert(a.term);
    }
    s.answered = qint64(results.size());
    // Whole percent, rounded down: 2 right of 3 gives 66. The empty case avoids a division by
    // zero.
    s.percent = results.empty() ? 0 : s.right * 100 / s.answered;
    for (const TermEntry &e : entries) {
        // Only terms answered in this round are offered, in the order of the entries; the last
        // test keeps a key that occurs twice from being listed twice.
        if (e.known || !answeredKeys.contains(e.key) || markedKnown.contains(e.key) || s.readyKeys.contains(e.key))
            continue;
        const auto p = progress.find(e.key);
        if (p != progress.end() && p->second.streak >= Quiz::readyStreak) {
            s.readyKeys << e.key;
            s.readyTerms << e.term;
        }
    }
    s.missedTerms = QStringList(missed.begin(), missed.end());
    return s;
}

// A round without a briefing gets an empty verdict.
PracticeRound::Verdict PracticeRound::verdict() const {
    return m_prepFor ? prepVerdict(*m_prepFor, m_results, summary().right) : Verdict{};
}

PracticeRound::Verdict PracticeRound::prepVerdict(const MeetingBriefing &briefing,
                                                  const std::vector<Quiz::Answer> &results, qint64 right) {
    Verdict v;
    const auto n = qint64(results.size());
    // Counts the answers given, not the questions asked. 7 of 10 gives 70 and is ready; 9 of 13 is
    // cut down to 69 and is not.
    v.ready = n > 0 && right * 100 / n > 69;
    v.title = (v.ready ? tr("You're ready for %1") : tr("Not quite ready for %1")).arg(briefing.title);
    // One line per wrong answer in the order given, without merging repeats as the summary does.
    for (const Quiz::Answer &a : results)
        if (!a.right)
            v.missed << QStringLiteral("• ") + a.term + QStringLiteral(": ") + a.missing.value_or(QString());
    return v;
}

// ---- texts and looks -------------------------------------------------------------------

PracticeRound::Fill PracticeRound::fill(int position, std::optional<int> picked, qint64 correct) {
    // Nothing is revealed before a pick. With option 2 correct and 0 picked, 2 is Right, 0 is
    // PickedWrong and the others are Other.
    if (!picked)
        return Fill::Untouched;
    if (position == correct)
        return Fill::Right;
    return position == *picked ? Fill::PickedWrong : Fill::Other;
}

QString PracticeRound::header(const Quiz::Question &question, const std::optional<MeetingBriefing> &prepFor) {
    // A prep question gets its heading from the briefing, whatever its kind.
    if (question.isPrep())
        return prepFor ? tr("Getting ready for %1").arg(prepFor->title) : tr("Getting ready");
    return question.kind == Quiz::Kind::Choice ? tr("What does it mean?") : tr("Explain it in your own words");
}

// Uses the same mark as checkTask(), so the line agrees with what was recorded.
QString PracticeRound::gradeLine(int score) {
    return score >= Quiz::passMark ? tr("%1% match · Passed").arg(score) : tr("%1% match · Not yet").arg(score);
}

bool PracticeRound::showsMissing(const Quiz::Grade &grade) {
    // Above missingUpTo the missing part is held back, even when the grade names one.
    return grade.missing && !grade.missing->isEmpty() && grade.score <= missingUpTo;
}

} // namespace doduvadiv
