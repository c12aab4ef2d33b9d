/*
 * Turns a heard question into an answer card and keeps the card updated through events.
 * considerQuestion copies what it needs into a job and starts questionTask, which streams a draft
 * while it settles whose question it is, then fills or drops the card and may pass it to
 * investigationTask. endQuestion clears m_answering and takes up the question that waited
 * meanwhile. userSpoke feeds in the user's own speech, which can re-address recent cards or bring
 * back a skipped question. The tasks can outlive this object, so they check a QPointer after
 * waiting, before they touch members.
 */
#include "hints/QuestionAnswerer.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "hints/ModelReplies.h"
#include "hints/PartialDraft.h"
#include "hints/RepeatControl.h"
#include "hints/StreamingDraft.h"
#include "hints/TermSpotter.h"
#include "llm/Prompts.h"
#include "records/QuestionDetector.h"

#include <QPointer>

#include <chrono>

namespace doduvadiv {

using ModelReplies::limit;
using ModelReplies::nothing;

namespace {
// The outcome of the draft stream, shared with the task that streams it.
struct DraftOutcome {
    // Stays empty when the stream failed or timed out; failure then holds the reason. It is read
    // only after the draft task has been waited for.
    std::optional<QString> reply;
    QString failure;
};
} // namespace

const QString QuestionAnswerer::updateTurnQuestion =
    QStringLiteral("It's your turn for your update: what you did, what's next and any blockers.");

QuestionAnswerer::QuestionAnswerer(const HintEngineShared &shared, RepeatControl &repeats, const TermSpotter &terms,
                                   QObject *parent)
    : QObject(parent), m_shared(shared), m_repeats(repeats), m_terms(terms) {}

QuestionAnswerer::~QuestionAnswerer() { cancel(); }

void QuestionAnswerer::cancel() {
    // Reaches the question tasks still in the list. Investigations are not put there, so this does
    // not cancel them.
    for (const TaskHandle &t : std::as_const(m_answerTasks))
        t.cancel();
}

// Tasks are built in their own statement throughout: GCC 12 mishandles
// temporaries that live across a co_await.
QCoro::Task<void> QuestionAnswerer::flush() {
    QPointer<QuestionAnswerer> self(this);
    for (;;) {
        // The list is read afresh after every wait, because a question that ends may start the
        // pending one and so append a new task. Each task leaves the list before it is awaited.
        // The pause below covers a question still under way with no listed task left to wait for.
        // Investigations are not waited for.
        if (!m_answerTasks.isEmpty()) {
            const TaskHandle task = m_answerTasks.takeFirst();
            auto waiting = task.wait();
            co_await std::move(waiting);
            if (!self)
                co_return;
            continue;
        }
        if (!m_answering)
            break;
        auto pause = sleepFor(std::chrono::milliseconds(50));
        co_await std::move(pause);
        if (!self)
            co_return;
    }
}

// ---- reply records -----------------------------------------------------

QuestionAnswerer::Detection QuestionAnswerer::Detection::fromJson(const QJsonObject &o) {
    const JSON::Reader r(o, typeName());
    Detection d;
    // Each field is read as optional, so the code that uses it picks the default, as in
    // smallTalk.value_or(false).
    d.directedAtUser = r.optionalBoolean(QStringLiteral("directedAtUser"));
    d.askedTo = r.optionalString(QStringLiteral("askedTo"));
    d.askedName = r.optionalString(QStringLiteral("askedName"));
    d.question = r.optionalString(QStringLiteral("question"));
    d.needsWorkspace = r.optionalBoolean(QStringLiteral("needsWorkspace"));
    d.smallTalk = r.optionalBoolean(QStringLiteral("smallTalk"));
    d.handover = r.optionalBoolean(QStringLiteral("handover"));
    return d;
}

QuestionAnswerer::Draft QuestionAnswerer::Draft::fromJson(const QJsonObject &o) {
    const JSON::Reader r(o, typeName());
    Draft d;
    d.opener = r.optionalString(QStringLiteral("opener"));
    d.points = r.optionalStringList(QStringLiteral("points"));
    d.sources = r.optionalStringList(QStringLiteral("sources"));
    d.complete = r.optionalBoolean(QStringLiteral("complete"));
    return d;
}

// ---- considering a segment ---------------------------------------------

void QuestionAnswerer::considerQuestion(QString text, double now, bool theirs) {
    bool updateTurn = false;
    QString question;
    // The user has already answered this question aloud, so it skips the question test, the
    // waiting slot and the cooldown here, and the model's check in questionTask.
    if (theirs) {
        m_answering = true;
        question = text;
    } else {
        const QString &userName = m_shared.profile.name;
        if (!QuestionDetector::mightBeQuestion(text, userName))
            return;
        const bool named = QuestionDetector::namesUser(text, userName);
        // One question can wait, and a newer one replaces it. A text that names the user does not
        // wait, so two question tasks may run at the same time.
        if (m_answering && !named) {
            m_pendingQuestion = Pending{text, now};
            return;
        }
        // Measured from the time of the last accepted question, not from when its draft was ready.
        // With a cooldown of 20 and an accepted question at 100, one at 110 is dropped unless it
        // names the user.
        if (!m_answering && !named && m_lastAnswerTime && now - *m_lastAnswerTime < m_shared.config.answerCooldown)
            return;
        m_answering = true;
        // The fixed question replaces the heard words only in question; job.text keeps what was
        // said, for the name test and the notes.
        if (QuestionDetector::callsUserForUpdate(text, userName)) {
            question = updateTurnQuestion;
            updateTurn = true;
        } else {
            question = text;
        }
    }

    const SegmentList &segments = m_shared.segments;
    // The detection prompt receives text separately, so the copy at the end of this list is taken
    // off. The answer context built further down keeps it.
    QStringList recentTexts = segments.texts(now - recentWindow, segments.size());
    if (!recentTexts.isEmpty())
        recentTexts.removeLast(); // normally the segment being considered

    // A copy of the state at this moment. The task reads it after long waits, during which the
    // settings, the profile or the shown notes may have moved on.
    QuestionJob job;
    job.config = m_shared.config;
    job.pack = m_shared.pack;
    job.profile = m_shared.profile;
    job.shownNotes = m_repeats.shownNotes();
    job.detectionPrompt = Prompts::detectQuestion(recentTexts.join(QLatin1Char(' ')), text, m_shared.profile);
    job.updateTurn = updateTurn;
    job.theirs = theirs;
    job.now = now;
    job.question = question;
    job.text = text;
    job.context = segments.texts(now - answerContextWindow, segments.size()).join(QLatin1Char(' '));

    QPointer<QuestionAnswerer> self(this);
    m_answerTasks.append(TaskHandle::start([self, job](CancelToken token) {
        return self ? self->questionTask(job, token) : nothing();
    }));
}

// ---- the question task -------------------------------------------------

QCoro::Task<void> QuestionAnswerer::questionTask(QuestionJob job, CancelToken token) {
    QPointer<QuestionAnswerer> self(this);
    // Held as shared pointers of the task's own, so the stream and the callbacks can go on using
    // them after this object is gone.
    const LLMRunnerPtr llm = m_shared.llm;
    const std::shared_ptr<HintEventStream> events = m_shared.events;
    auto draft = std::make_shared<StreamingDraft>();

    QString prepared;
    // Runs before the draft because its text goes into the answer prompt, so a slow lookup delays
    // the card by up to fastCallLimit. On a timeout the token tells the lookup to stop.
    if (job.config.contextLookup) {
        CancelToken stop;
        try {
            auto lookup = job.config.contextLookup(job.question, stop);
            auto bounded = withTimeout(std::move(lookup), limit(job.config.fastCallLimit));
            prepared = co_await std::move(bounded);
        } catch (const TimeoutError &) {
            stop.cancel();
            prepared.clear();
        } catch (...) {
            prepared.clear(); // prepared context is a bonus; going without it is fine
        }
        // The order matters: m_answering is a member and may be touched only once self is known to
        // be alive. A cancelled question clears the flag so that later ones are not held up, but
        // skips endQuestion, so no waiting question is started by a cancel.
        if (!self)
            co_return;
        if (token.isCancelled()) {
            m_answering = false;
            co_return;
        }
    }

    const QString answerPrompt = Prompts::answer(job.question, job.context, job.config.background, *job.pack,
                                                 job.profile, false, prepared, job.shownNotes);

    // The draft streams while the question is checked; it touches no engine state.
    auto outcome = std::make_shared<DraftOutcome>();
    const double fastLimit = job.config.fastCallLimit;
    const TaskHandle draftTask = TaskHandle::start([llm, answerPrompt, draft, outcome, fastLimit](CancelToken t) {
        // The values are passed as parameters because a coroutine copies its parameters into its
        // own frame. Captures would live in this temporary lambda, which is gone after the first
        // suspension.
        return [](LLMRunnerPtr llm, QString prompt, std::shared_ptr<StreamingDraft> draft,
                  std::shared_ptr<DraftOutcome> outcome, double fastLimit, CancelToken t) -> QCoro::Task<void> {
            try {
                StreamHandler onEvent = [draft](StreamEvent e) {
                    if (e.isText())
                        draft->store(e.value);
                };
                auto call = llm->stream(prompt, LLMMode::Fast, {}, onEvent);
                auto bounded = withTimeout(std::move(call), limit(fastLimit));
                outcome->reply = co_await std::move(bounded);
            } catch (const std::exception &e) {
                outcome->failure = describe(e);
            } catch (...) {
                outcome->failure = QStringLiteral("Unknown error");
            }
            Q_UNUSED(t);
        }(llm, answerPrompt, draft, outcome, fastLimit, t);
    });

    // ---- decide whether the question is the user's ----
    Detection detection;
    bool named = false;
    bool active = false;
    // Already known to be for the user, so the detection is filled in by hand without a model
    // call. needsWorkspace is set, which lets an investigation follow the draft.
    if (job.updateTurn || job.theirs) {
        detection.askedTo = QStringLiteral("you");
        detection.question = job.question;
        detection.needsWorkspace = true;
        named = job.updateTurn ? QuestionDetector::namesUser(job.text, job.profile.name) : true;
        active = userSpokeRecently(job.now);
    } else {
        // The handlers below only record what happened. Whether to report it is decided after the
        // checks on self and the token, since yielding an event needs a live object.
        std::optional<Detection> decoded;
        QString failure;
        try {
            auto call = llm->run(job.detectionPrompt, LLMMode::Fast);
            auto bounded = withTimeout(std::move(call), limit(job.config.fastCallLimit));
            const QString reply = co_await std::move(bounded);
            if (self && !token.isCancelled())
                decoded = ModelReplies::decode<Detection>(reply);
        } catch (const CancelledError &) {
        } catch (const std::exception &e) {
            failure = describe(e);
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        if (!self)
            co_return;
        if (token.isCancelled()) {
            draftTask.cancel();
            m_answering = false;
            co_return;
        }
        // The draft has not been attached yet, so nothing of it was shown and it can be dropped
        // without a card to take back.
        if (!decoded) {
            draftTask.cancel();
            m_shared.yield(HintEvent::makeError(QStringLiteral("Question check failed: ") + failure));
            endQuestion();
            co_return;
        }
        detection = *decoded;
        active = userSpokeRecently(job.now);
        named = QuestionDetector::namesUser(job.text, job.profile.name);
        // Being named outweighs both the small talk and the hand-over flags, here and in the
        // rejection test below. Only hand-overs are remembered by noteSkipped, so only they can
        // come back through userSpoke.
        const bool hasQuestion = detection.question.has_value();
        if (hasQuestion && detection.smallTalk.value_or(false) && !named)
            m_shared.yield(HintEvent::makeNote(QStringLiteral("question skipped (small talk): ") + job.text));
        if (hasQuestion && detection.handover.value_or(false) && !named) {
            m_shared.yield(HintEvent::makeNote(QStringLiteral("question skipped (hand-over to someone else): ") + job.text));
            noteSkipped(*detection.question, job.now);
        }
        if (!hasQuestion && named)
            m_shared.yield(HintEvent::makeNote(QStringLiteral("named you, but no question found: ") + job.text));
    }

    const std::optional<SuggestedAnswer::Addressee> addressee =
        QuestionDetector::addressee(detection.askedTo, detection.askedName, detection.directedAtUser, job.text,
                                    job.profile.name, active);
    const QString decided = detection.question.value_or(QString());
    // The order protects the last clause, which reads *addressee and is reached only when there is
    // one. That clause turns down questions about a term already shown, but not when they are put
    // to the user directly. A small talk question is refused when the text does not name the user
    // and passes that clause when it does.
    const bool rejected = !detection.question || !addressee || decided.isEmpty() || m_repeats.alreadyAnswered(decided) ||
                          (detection.smallTalk.value_or(false) && !named) ||
                          (detection.handover.value_or(false) && !named) ||
                          (*addressee != SuggestedAnswer::Addressee::You && RepeatControl::asksForATermShown(decided, m_terms.shownTerms()));
    if (rejected) {
        draftTask.cancel();
        endQuestion();
        co_return;
    }

    // ---- accepted: show the card and let the draft fill it ----
    m_lastAnswerTime = job.now;
    // Recorded before the wait for the draft, so the same question heard again meanwhile is
    // checked against this one.
    m_repeats.noteAnswered(decided);
    SuggestedAnswer card;
    card.id = JSON::newUUID();
    card.question = decided;
    card.status = SuggestedAnswer::Status::Drafting;
    card.time = job.now;
    card.askedTo = addressee;
    if (*addressee == SuggestedAnswer::Addressee::Other)
        card.askedName = detection.askedName;
    // Makes room first, so the list never grows past recentAnswersKept.
    if (m_recentAnswers.size() >= recentAnswersKept)
        m_recentAnswers.removeFirst();
    m_recentAnswers.append(RecentAnswer{card.id, job.now, *addressee});
    m_shared.yield(HintEvent::makeAnswer(card));
    const SuggestedAnswer created = card;
    // Attached after the card's first event, so receivers know the card before any update to it.
    // The callback holds copies and no pointer to this object. Each update starts again from the
    // card as created, and nothing goes out until the opener has some text.
    draft->attach([events, created](const QString &text) {
        SuggestedAnswer copy = created;
        PartialDraft::apply(text, copy);
        if (!copy.opener.isEmpty())
            events->yield(HintEvent::makeAnswerUpdated(copy));
    });

    auto drafted = draftTask.wait();
    co_await std::move(drafted);
    if (!self) {
        draft->detach();
        co_return;
    }
    if (token.isCancelled()) {
        draft->detach();
        m_answering = false;
        co_return;
    }

    bool decodedDraft = false;
    bool settled = false;
    // A failed draft still ends in an update, with the reason in the opener, so the card does not
    // stay in the drafting state.
    if (!outcome->reply) {
        card.status = SuggestedAnswer::Status::Failed;
        card.opener = QStringLiteral("Couldn't draft an answer: ") + outcome->failure;
    } else {
        try {
            const Draft d = ModelReplies::decode<Draft>(*outcome->reply);
            card.opener = d.opener.value_or(QString());
            card.points = d.points.value_or(QStringList());
            card.sources = d.sources.value_or(QStringList());
            card.status = SuggestedAnswer::Status::Ready;
            // The model's word that the answer is complete counts only if prepared context was in
            // the prompt. Without it, complete = true still leaves the way open for an
            // investigation.
            settled = d.complete.value_or(false) && !prepared.isEmpty();
            decodedDraft = true;
        } catch (const std::exception &e) {
            card.status = SuggestedAnswer::Status::Failed;
            card.opener = QStringLiteral("Couldn't draft an answer: ") + describe(e);
        }
    }
    // Detached before the finished card goes out, so that no partial text follows and overwrites
    // it.
    draft->detach();
    m_shared.yield(HintEvent::makeAnswerUpdated(card));
    // The full card is sent first and a trimmed one follows only if something was dropped. What is
    // noted as shown is the trimmed card; a failed draft is not noted.
    if (decodedDraft) {
        const SuggestedAnswer trimmed = RepeatControl::dropRepeats(card, job.shownNotes);
        if (!(trimmed == card)) {
            card = trimmed;
            m_shared.yield(HintEvent::makeAnswerUpdated(card));
        }
        m_repeats.noteShown(card);
    }

    // startInvestigation stands last because it pairs with investigationEnded: it must be reached
    // only when every other condition holds and a task will follow.
    if (card.status == SuggestedAnswer::Status::Ready && detection.needsWorkspace.value_or(false) &&
        job.config.workspaceLookups && job.config.answerSearch && !settled && m_repeats.startInvestigation(decided, job.now)) {
        const QString prompt = Prompts::answer(decided, job.context, job.config.background, *job.pack, job.profile,
                                               true, prepared, job.shownNotes);
        TaskHandle::start([self, card, config = job.config, shown = job.shownNotes, prompt](CancelToken) {
            return self ? self->investigationTask(card, config, shown, prompt) : nothing();
        });
    }
    // The investigation runs on by itself, so the next question need not wait for it.
    endQuestion();
}

void QuestionAnswerer::endQuestion() {
    // Cleared before the pending question is considered, or considerQuestion would put it straight
    // back to wait. The question keeps the time it was heard, so it may still fall within the
    // cooldown of the answer just given.
    m_answering = false;
    if (m_pendingQuestion) {
        const Pending pending = *m_pendingQuestion;
        m_pendingQuestion.reset();
        considerQuestion(pending.text, pending.time, false);
    }
}

// ---- investigations ---------------------------------------------------

QCoro::Task<void> QuestionAnswerer::investigationTask(SuggestedAnswer card, HintEngineConfig config, QStringList shown,
                                                      QString prompt) {
    QPointer<QuestionAnswerer> self(this);
    const std::shared_ptr<HintEventStream> events = m_shared.events;
    const LLMRunnerPtr llm = m_shared.llm;
    // Kept to tell at the end whether the investigation changed the opener.
    const QString givenOpener = card.opener;

    if (config.investigate) {
        SuggestedAnswer starting = card;
        starting.progress = AgentProgress{1, 4, {}};
        m_shared.yield(HintEvent::makeAnswerUpdated(starting));

        // Both callbacks build on this copy of the first draft, without progress, so an update
        // does not carry over anything from the one before.
        SuggestedAnswer base = card;
        base.progress.reset();
        // Given to the investigation and cancelled when it is given up, which
        // also silences callbacks that come after.
        CancelToken stop;
        HintEngineConfig::ProgressCallback onProgress = [events, base, stop](AgentProgress progress) {
            if (stop.isCancelled())
                return;
            SuggestedAnswer copy = base;
            copy.progress = progress;
            events->yield(HintEvent::makeAnswerUpdated(copy));
        };
        HintEngineConfig::TextCallback onText = [events, base, stop](QString text) {
            if (stop.isCancelled())
                return;
            SuggestedAnswer copy = base;
            copy.progress.reset();
            PartialDraft::apply(text, copy);
            // Holds back the first few characters, so a complete opener is not replaced by a
            // fragment. Once updates flow, the points too are only those already finished in the
            // new text.
            if (copy.opener != base.opener && Text::characterCount(copy.opener) >= streamedOpenerMin)
                events->yield(HintEvent::makeAnswerUpdated(copy));
        };

        std::optional<HintEngineConfig::Investigation> result;
        QString failure;
        try {
            auto investigation = config.investigate(prompt, onProgress, onText, stop);
            auto bounded = withTimeout(std::move(investigation), limit(config.workspaceCallLimit));
            result = co_await std::move(bounded);
        } catch (const std::exception &e) {
            failure = describe(e);
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        // Uses only locals and comes before the check on self, so the callbacks fall silent even
        // when this object is gone.
        if (!result)
            stop.cancel();
        if (!self)
            co_return;
        if (result) {
            try {
                const Draft d = ModelReplies::decode<Draft>(result->text);
                // A reply without an opener changes none of the draft's text. With one, missing
                // points fall back to the draft's, but missing sources become an empty list, so
                // old sources do not stand beside a new opener.
                if (d.opener && !d.opener->isEmpty()) {
                    card.opener = *d.opener;
                    card.points = d.points.value_or(card.points);
                    card.sources = d.sources.value_or(QStringList());
                }
            } catch (const std::exception &) {
                // the card keeps its first draft
            }
            if (!result->trail.isEmpty())
                card.trail = result->trail;
            else
                card.trail.reset();
        } else {
            m_shared.yield(HintEvent::makeError(QStringLiteral("Investigation failed: ") + failure));
        }
        // This update goes out after a failure as well: earlier ones carried progress, and this
        // one takes it off the card.
        card.progress.reset();
        // Compared with the notes from before this card existed. m_repeats has since been given
        // the card's first draft, so its current notes would set the card against itself.
        card = RepeatControl::dropRepeats(card, shown);
        m_shared.yield(HintEvent::makeAnswerUpdated(card));
        // An unchanged opener was already noted with the first draft.
        if (card.opener != givenOpener)
            m_repeats.noteShown(card);
    } else {
        // Without an investigate callback, one plain model call does the work, with no progress or
        // partial text; the card is updated only if the reply brings an opener.
        try {
            auto call = llm->run(prompt, LLMMode::Workspace);
            auto bounded = withTimeout(std::move(call), limit(config.workspaceCallLimit));
            const QString reply = co_await std::move(bounded);
            if (self) {
                const Draft d = ModelReplies::decode<Draft>(reply);
                if (d.opener && !d.opener->isEmpty()) {
                    card.opener = *d.opener;
                    card.points = d.points.value_or(card.points);
                    card.sources = d.sources.value_or(QStringList());
                    m_shared.yield(HintEvent::makeAnswerUpdated(card));
                }
            }
        } catch (...) {
            // a failed search leaves the card as first drafted, unreported
        }
        if (!self)
            co_return;
    }
    // Reached after success and failure alike while the object lives, to match the
    // startInvestigation that let this task start.
    m_repeats.investigationEnded();
}

// ---- the user's own speech ---------------------------------------------

void QuestionAnswerer::userSpoke(double time, int words) {
    // Even a one-word remark counts towards userSpokeRecently. The word limits below only decide
    // whether the speech is long enough to count as an answer.
    m_userSpeech.append(time);
    while (m_userSpeech.size() > userSpeechKept)
        m_userSpeech.removeFirst();
    if (words < forYouWords)
        return;

    // Speech soon after a card suggests the question was the user's. With a window of 15 and a
    // card at 100, speech at 108 claims it, while speech at 100 or 115 does not. Changing the
    // addressee also keeps the card from being reported twice.
    for (RecentAnswer &entry : m_recentAnswers) {
        const double ago = time - entry.time;
        if ((entry.to == SuggestedAnswer::Addressee::Unclear || entry.to == SuggestedAnswer::Addressee::Everyone) &&
            ago > 0 && ago < forYouWindow) {
            entry.to = SuggestedAnswer::Addressee::You;
            m_shared.yield(HintEvent::makeAnswerForYou(entry.id));
        }
    }
    if (words < recheckWords || !m_shared.config.answerMode)
        return;

    // The last match wins, which is the one most recently skipped. With a window of 20 and
    // questions skipped at 100 and 110, speech at 115 picks the second.
    std::optional<Skipped> candidate;
    for (const Skipped &s : std::as_const(m_skippedQuestions)) {
        const double ago = time - s.time;
        if (ago > 0 && ago < skippedWindow)
            candidate = s;
    }
    // Drops every question older than this speech, chosen or not, so each gets one chance to come
    // back.
    m_skippedQuestions.removeIf([time](const Skipped &s) { return s.time < time; });
    if (candidate) {
        m_shared.yield(HintEvent::makeNote(QStringLiteral("question was yours after all (you answered it): ") +
                                  candidate->question));
        considerQuestion(candidate->question, time, true);
    }
}

void QuestionAnswerer::noteSkipped(QString question, double time) {
    if (m_skippedQuestions.size() >= skippedKept)
        m_skippedQuestions.removeFirst();
    m_skippedQuestions.append(Skipped{std::move(question), time});
}

// Needs two utterances within the window. With a window of 60 and now at 100, speech at 50 and 80
// is enough, but 10 and 80 is not. Speech later than now counts too, which can happen because
// questionTask asks with the question's own time after waiting for the model.
bool QuestionAnswerer::userSpokeRecently(double now) const {
    int count = 0;
    for (double t : m_userSpeech) {
        if (now - t < userActiveWindow && ++count >= 2)
            return true;
    }
    return false;
}

} // namespace doduvadiv
