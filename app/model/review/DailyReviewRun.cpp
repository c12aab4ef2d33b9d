/*
 * Reviews recent meetings, chat lines and answer ratings with a model and feeds what was learned
 * into memory, profile and stored meetings. A timed check or a direct request picks the pending
 * meetings, reviewDay sorts them and the chat by space, and run takes the groups one after another
 * through reviewGroup. m_reviewingDay lets one run go at a time, and m_retry holds the meetings of
 * failed groups for a later run. The coroutines check after their waits that the object still
 * exists and that m_stop was not cancelled before they write anything.
 */
#include "model/review/DailyReviewRun.h"

#include "model/settings/AppSettings.h"
#include "model/agent/AgentSetup.h"
#include "model/ask/AskChat.h"
#include "model/kit/Observable.h"
#include "model/live/LiveMeeting.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"
#include "model/workspace/WorkspaceItems.h"

#include "base/DateStyle.h"
#include "base/Error.h"
#include "base/FreedMemory.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "learning/DailyReviewer.h"
#include "llm/HintResearcher.h"
#include "records/TermIndex.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <map>

namespace doduvadiv {

DailyReviewRun::DailyReviewRun(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

DailyReviewRun::~DailyReviewRun() { retire(); }

// Cancels the token that a run in progress checks between its steps; also called by the
// destructor.
void DailyReviewRun::retire() { m_stop.cancel(); }

void DailyReviewRun::load() {
    std::vector<DailyReview> stored = DailyReviewStore(m_n.path).load();
    if (stored == m_reviews)
        return;
    m_reviews = std::move(stored);
    Q_EMIT dailyReviewsChanged();
}

// Shows the given reviews in memory only; the file is not written.
void DailyReviewRun::showReviews(std::vector<DailyReview> reviews) {
    if (reviews == m_reviews)
        return;
    m_reviews = std::move(reviews);
    Q_EMIT dailyReviewsChanged();
}

void DailyReviewRun::setReviewingDay(bool on) {
    assignObservable(this, m_reviewingDay, on, &DailyReviewRun::reviewingDayChanged);
}

void DailyReviewRun::setNothingNew(bool on) {
    assignObservable(this, m_nothingNew, on, &DailyReviewRun::reviewNothingNewChanged);
}

// New reviews are appended, so the walk from the back meets the newest one of the space first.
std::optional<DailyReview> DailyReviewRun::latestDailyReview(const std::optional<QString> &space) const {
    for (auto it = m_reviews.rbegin(); it != m_reviews.rend(); ++it)
        if (it->belongs(space))
            return *it;
    return std::nullopt;
}

namespace {
// Every record of the list, none copied.
std::vector<const MeetingRecord *> records(const std::vector<MeetingRecord> &meetings) {
    // The pointers lead into the given list and hold only while it is unchanged, so they are used
    // up before anything waits.
    std::vector<const MeetingRecord *> out;
    out.reserve(meetings.size());
    for (const MeetingRecord &m : meetings)
        out.push_back(&m);
    return out;
}
} // namespace

// Adds meetings of failed groups that the date of the last review would hide. Say Monday's group
// failed while another was stored on Tuesday: a meeting from Wednesday is pending by date,
// Monday's comes in through m_retry, and the result is Monday, Wednesday.
std::vector<const MeetingRecord *> DailyReviewRun::withRetries(std::vector<const MeetingRecord *> pending,
                                                               const std::vector<const MeetingRecord *> &candidates,
                                                               const QDateTime &now) const {
    if (m_retry.isEmpty())
        return pending;
    // A failed meeting can be pending by date as well; it must not be listed twice.
    QSet<QString> have;
    for (const MeetingRecord *m : pending)
        have.insert(m->id);
    std::vector<const MeetingRecord *> waiting;
    for (const MeetingRecord *m : candidates)
        if (m_retry.contains(m->id) && !have.contains(m->id))
            waiting.push_back(m);
    // Every rule but the date of the last review.
    const std::vector<const MeetingRecord *> still = DailyReviewer::pending(std::move(waiting), std::nullopt, now);
    if (still.empty())
        return pending;
    pending.insert(pending.end(), still.begin(), still.end());
    // Restores the order by start, which checkDailyReview needs when it takes the front as the
    // oldest.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt < b->startedAt; });
    return pending;
}

// Copies the records as they are at the time of the call, in the order of the ids. Ids whose
// meeting is gone are skipped, so the result can be shorter or empty.
std::vector<MeetingRecord> DailyReviewRun::current(const QStringList &ids) const {
    QHash<QString, const MeetingRecord *> byId;
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings())
        if (!byId.contains(m.id))
            byId.insert(m.id, &m);
    std::vector<MeetingRecord> out;
    for (const QString &id : ids)
        if (const MeetingRecord *m = byId.value(id))
            out.push_back(*m);
    return out;
}

// The automatic path: it does nothing when daily learning is off, setup is incomplete, no provider
// is configured, a meeting is live or a review runs.
void DailyReviewRun::checkDailyReview(const QDateTime &now) {
    if (!m_n.workspace.settings->learnDaily())
        return;
    if (!m_n.workspace.settings->setupComplete() || !m_n.workspace.providers->isConfigured() || m_n.live->isActive())
        return;
    if (m_reviewingDay)
        return;
    // The time of an attempt counts whether or not it succeeded, so a failing review is not
    // started again at every check. At exactly attemptInterval seconds it still waits.
    if (m_lastAttempt && m_lastAttempt->secsTo(now) <= attemptInterval)
        return;
    // The newest review of any space sets the date here, unlike reviewDayNow, which takes the
    // newest one of the asked space.
    const std::optional<QDateTime> last =
        m_reviews.empty() ? std::nullopt : std::optional<QDateTime>(m_reviews.back().date);
    const std::vector<const MeetingRecord *> meetings = records(m_n.workspace.meetings->meetings());
    const std::vector<const MeetingRecord *> pending =
        withRetries(DailyReviewer::pending(meetings, last, now), meetings, now);
    // Pending is oldest first, and only the oldest can make the review due
    // before its hour.
    const std::vector<MeetingRecord> oldest =
        pending.empty() ? std::vector<MeetingRecord>{} : std::vector<MeetingRecord>{*pending.front()};
    if (DailyReviewer::isDue(oldest, last, now, reviewHour))
        reviewDay(pending, now);
}

// The direct request asks neither for the daily setting nor for the attempt interval. Without a
// space it covers all meetings.
void DailyReviewRun::reviewDayNow(const std::optional<QString> &space) {
    const QDateTime now = m_n.workspace.clock->now();
    std::vector<const MeetingRecord *> candidates;
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings())
        if (!space || m.spaceID == space)
            candidates.push_back(&m);
    const std::optional<DailyReview> latest = latestDailyReview(space);
    std::vector<const MeetingRecord *> pending = withRetries(
        DailyReviewer::pending(candidates, latest ? std::optional<QDateTime>(latest->date) : std::nullopt, now),
        candidates, now);
    // With nothing new since the last review, the meetings since local midnight are taken, so
    // asking twice on one day reviews that day again.
    if (pending.empty())
        pending = DailyReviewer::pending(candidates, now.toLocalTime().date().startOfDay(), now);
    if (!pending.empty()) {
        setNothingNew(false);
        ++m_nothingNewGeneration;
        reviewDay(pending, now);
        return;
    }
    setNothingNew(true);
    // Each notice gets its own number, so an older timer cannot end a newer notice. After two
    // requests with nothing new, the first timer carries 1, finds 2 and leaves the notice up; the
    // second one clears it.
    const quint64 generation = ++m_nothingNewGeneration;
    QPointer<DailyReviewRun> self(this);
    QTimer::singleShot(nothingNewShown, this, [self, generation] {
        if (self && self->m_nothingNewGeneration == generation)
            self->setNothingNew(false);
    });
}

// Gathers the input without waiting, so the record pointers stay good until the ids are taken from
// them. Both ways of starting a review end here, and a second start during a run is turned away.
void DailyReviewRun::reviewDay(const std::vector<const MeetingRecord *> &pending, const QDateTime &now) {
    if (m_reviewingDay || !m_n.workspace.providers->isConfigured())
        return;
    setReviewingDay(true);
    m_lastAttempt = now;
    // The lower bound of chat lines and ratings.
    const QDateTime since = m_reviews.empty() ? now.addSecs(-firstLookBack) : m_reviews.back().date;
    // Groups by space, the one without a space first, then by the id's text.
    std::map<QString, Group> bySpace;
    for (const MeetingRecord *m : pending) {
        m_retry.remove(m->id); // back in the set only if its group fails again
        Group &g = bySpace[m->spaceID.value_or(QString())];
        g.space = m->spaceID;
        g.ids << m->id;
    }
    std::vector<Group> groups;
    for (auto &[key, group] : bySpace)
        groups.push_back(std::move(group));
    // A chat's scope is a meeting id; this table leads from it to that meeting's space. An unknown
    // id gives no space, and such lines join the first group.
    QHash<QString, std::optional<QString>> spaceOf;
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings())
        if (!spaceOf.contains(m.id))
            spaceOf.insert(m.id, m.spaceID);
    // Saved conversations, then the current one; a line once.
    std::vector<SpacedLine> lines;
    QSet<QString> kept;
    const auto take = [&](const std::vector<ChatLine> &chat, const std::optional<QString> &scope) {
        for (const ChatLine &line : chat) {
            // Strictly later than the last review, so a line dated exactly at it is not taken
            // again. The id check drops a line that is in both a saved chat and the current one.
            if (!(line.date > since) || kept.contains(line.id))
                continue;
            kept.insert(line.id);
            lines.push_back({line, scope ? spaceOf.value(*scope) : std::nullopt});
        }
    };
    for (const SavedChat &saved : m_n.chat->pastChats())
        take(saved.lines, saved.scope);
    take(m_n.chat->chat(), m_n.chat->chatScope());
    std::vector<AnswerFeedback> ratings;
    for (const AnswerFeedback &f : m_n.chat->answerFeedback())
        if (f.date > since)
            ratings.push_back(f);
    m_n.workspace.log->write(QStringLiteral("daily review: ") + QString::number(pending.size()) + QStringLiteral(" meetings in ") +
                   QString::number(groups.size()) + QStringLiteral(" space(s), ") + QString::number(lines.size()) +
                   QStringLiteral(" chat lines, ") + QString::number(ratings.size()) + QStringLiteral(" ratings"));
    // From here on the run owns its input: groups, lines and ratings are moved in, and no pointer
    // into the meeting list goes along.
    auto task = run(std::move(groups), std::move(lines), std::move(ratings), now);
    Q_UNUSED(task);
}

QCoro::Task<void> DailyReviewRun::run(std::vector<Group> groups, std::vector<SpacedLine> lines,
                                      std::vector<AnswerFeedback> ratings, QDateTime now) {
    QPointer<DailyReviewRun> self(this);
    const CancelToken stop = m_stop;
    // Cleared on every way out, also when a step throws. The records the
    // groups' reviews copied are freed by then: their memory goes back.
    const auto done = qScopeGuard([self] {
        if (self)
            self->setReviewingDay(false);
        FreedMemory::giveBackSoon();
    });
    // Measures the whole run, so the time logged for a later group includes the groups before it.
    QElapsedTimer started;
    started.start();
    // One group at a time: the next review reads the memory that the one before has just extended.
    for (int k = 0; k < int(groups.size()); ++k) {
        // Kept aside because the group is moved into the call, and its ids are needed afterwards
        // if it fails.
        const QStringList ids = groups[k].ids;
        auto reviewing = reviewGroup(k, std::move(groups[k]), lines, ratings, now, started);
        const bool stored = co_await std::move(reviewing);
        // A stopped run leaves at once and does not mark the group for a retry.
        if (!self || stop.isCancelled())
            co_return;
        // A failed group's meetings ended before the next stored review: the
        // next run takes them along.
        if (!stored)
            for (const QString &id : ids)
                m_retry.insert(id);
    }
}

// Reviews one group and stores the outcome; true means that its meetings need no retry. The lines
// and ratings come as copies, because each group picks its own part from the full set.
QCoro::Task<bool> DailyReviewRun::reviewGroup(int k, Group group, std::vector<SpacedLine> lines,
                                              std::vector<AnswerFeedback> ratings, QDateTime now,
                                              QElapsedTimer started) {
    QPointer<DailyReviewRun> self(this);
    const CancelToken stop = m_stop;
    // The group's lines, and for the first group those without a space.
    std::vector<ChatLine> chat;
    for (const SpacedLine &l : lines)
        if (l.space == group.space || (k == 0 && !l.space))
            chat.push_back(l.line);
    std::stable_sort(chat.begin(), chat.end(), [](const ChatLine &a, const ChatLine &b) { return a.date < b.date; });
    // Ratings carry no space here, so the first group alone gets them and they are not learned
    // from more than once.
    if (k != 0)
        ratings.clear();
    QStringList glossary;
    {
        // The snapshot must live as long as the pointers taken from it; the block lets go of both
        // before the model call. A group without a space builds its glossary from all visible
        // meetings.
        const MeetingSnapshotPtr visible = m_n.items->visibleMeetings();
        std::vector<const MeetingRecord *> inSpace;
        for (const MeetingRecord &m : visible->meetings)
            if (!group.space || m.spaceID == group.space)
                inSpace.push_back(&m);
        for (const TermEntry &e : TermIndex::buildFrom(std::move(inSpace), m_n.workspace.data->profile()))
            glossary << e.term;
    }
    // Read now and not when the run began, since earlier groups may have taken a while and
    // meetings may have changed or gone.
    std::vector<MeetingRecord> meetings = current(group.ids);
    if (meetings.empty())
        co_return true; // all gone since the run began: nothing to review
    const DailyReviewer reviewer(m_n.workspace.runners->runner(Purpose::Summary));
    std::optional<DailyReviewer::Result> result;
    try {
        auto reviewing = reviewer.review(std::move(meetings), std::move(chat), std::move(ratings), m_n.workspace.memory->learned(),
                                         m_n.workspace.data->profile(), glossary, now, stop);
        result = co_await std::move(reviewing);
    } catch (const CancelledError &) {
        // A cancelled review is not an error and is not logged as one.
        co_return false;
    } catch (const std::exception &e) {
        // The log is reached through a member, so it can be written only while this object exists.
        if (self)
            m_n.workspace.log->write(QStringLiteral("error: daily review failed: ") + describe(e));
        co_return false;
    }
    if (!self)
        co_return false;
    DailyReview review = std::move(result->review);
    review.scoped = true;
    review.space = group.space;
    // Before applying: the researched meanings go into memory with the rest.
    auto researching = researchUnclear(result->research, current(group.ids));
    review.researched = co_await std::move(researching);
    // Nothing has been stored up to here; a stop during the research drops the whole review of
    // this group.
    if (!self || stop.isCancelled())
        co_return false;
    // Memory and profile as they are now.
    LearnedMemory memory = m_n.workspace.memory->learned();
    // Memory and profile are read, changed and written back without a wait in between, so edits
    // made during the model call are kept.
    UserProfile profile = m_n.workspace.data->profile();
    DailyReviewer::apply(review, result->outdated, memory, profile);
    m_n.workspace.memory->keep(std::move(memory));
    m_n.workspace.data->setProfile(profile);
    // The review joins the list before the file is saved from it. Its date then limits what the
    // next check treats as new.
    modifyObservable(this, m_reviews, [&](std::vector<DailyReview> &list) { list.push_back(review); },
                     &DailyReviewRun::dailyReviewsChanged);
    DailyReviewStore(m_n.path).save(m_reviews); // the file keeps the newest
    // Comes after memory was kept, because the merges take the meanings of terms from there.
    applyMerges(review.merges.value_or(std::vector<DailyReview::Merge>{}));
    m_n.workspace.log->write(QStringLiteral("daily review: ") + QString::number(review.facts.size()) + QStringLiteral(" facts, ") +
                   QString::number(review.removed.size()) + QStringLiteral(" outdated, ") +
                   QString::number(review.terms.size()) + QStringLiteral(" terms fixed, ") +
                   QString::number(review.researched.size()) + QStringLiteral(" looked up, ") +
                   QString::number(review.known.size()) + QStringLiteral(" known, ") +
                   QString::number(review.lessons.size()) + QStringLiteral(" lessons in ") +
                   QString::number(started.elapsed() / 1000) + QStringLiteral(" s"));
    saveToMirn(review);
    co_return true;
}

// Builds one line of text, leaving out empty parts. Facts A and B with a term X meaning Y end it
// with " Learned: A; B. Terms: X = Y."; corrected terms come before researched ones.
QString DailyReviewRun::mirnText(const DailyReview &review) {
    QString text = DateStyle::abbreviated(review.date) + QStringLiteral(" daily review: ") + review.summary;
    if (!review.facts.isEmpty())
        text += QStringLiteral(" Learned: ") + review.facts.join(QStringLiteral("; ")) + QLatin1Char('.');
    QStringList fixes;
    for (const auto *list : {&review.terms, &review.researched})
        for (const DailyReview::TermFix &fix : *list)
            fixes << fix.term + QStringLiteral(" = ") + fix.meaning;
    if (!fixes.isEmpty())
        text += QStringLiteral(" Terms: ") + fixes.join(QStringLiteral("; ")) + QLatin1Char('.');
    return text;
}

// Sends the review only when there is a bridge, both settings allow it and something was learned.
// The bridge and the text are parameters of a lambda without captures, so the task does not depend
// on this object once started.
void DailyReviewRun::saveToMirn(const DailyReview &review) {
    const std::optional<MirnBridge> &bridge = m_n.workspace.memory->mirn();
    if (!bridge || !m_n.workspace.settings->useMirn() || !m_n.workspace.settings->saveRecapsToMirn() || !review.learnedAnything())
        return;
    // Its own task, not awaited: a slow tool never holds the run.
    auto task = [](MirnBridge tool, QString text) -> QCoro::Task<void> {
        // The workspace has to be there before the text is remembered in it, so the two calls wait
        // for each other.
        auto ensuring = tool.ensureWorkspace();
        co_await std::move(ensuring);
        auto remembering = tool.remember(text, mirnAnchor);
        co_await std::move(remembering);
    }(*bridge, mirnText(review));
    Q_UNUSED(task);
}

// ---- unclear terms and merges -----------------------------------------------

QCoro::Task<std::vector<DailyReview::TermFix>> DailyReviewRun::researchUnclear(QStringList terms,
                                                                               std::vector<MeetingRecord> in) {
    // Holds an entry for each term whose research gave a non-empty summary, in the order of the
    // terms; the others are left out silently or with a log line.
    std::vector<DailyReview::TermFix> fixes;
    // Nothing to search with: a hosted model without the user's sources.
    if (terms.isEmpty() || (!m_n.agent->hasWorkSources() && m_n.agent->agentBackend()))
        co_return fixes;
    // The agent's own model comes first; the runner for research is the fallback when there is
    // none.
    LLMRunnerPtr runner = m_n.agent->agentLLM();
    if (!runner)
        runner = m_n.workspace.runners->runner(Purpose::Research);
    const HintResearcher researcher(runner, m_n.workspace.data->profile(), false);
    // Log and token are taken before the first wait, and the loop works on these locals and the
    // parameters, so it does not reach back into the object after a wait.
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    const CancelToken stop = m_stop;
    for (const QString &term : terms) {
        if (stop.isCancelled())
            break;
        // 1–4.2. The newest meeting hinting the term, else the newest saying it.
        const QString key = UserProfile::normalize(term);
        const auto hinted = [&](const MeetingRecord &m) {
            return std::any_of(m.hints.begin(), m.hints.end(),
                               [&](const Hint &h) { return UserProfile::normalize(h.term) == key; });
        };
        const auto said = [&](const MeetingRecord::Line &line) { return line.text.toLower().contains(key); };
        const auto saying = [&](const MeetingRecord &m) {
            return std::any_of(m.transcript.begin(), m.transcript.end(), said);
        };
        const MeetingRecord *meeting = nullptr;
        // The list is oldest first, so both loops run backwards. The second one does nothing once
        // the first has found a meeting: an older meeting with a hint wins over a newer one that
        // merely says the term.
        for (auto it = in.rbegin(); it != in.rend() && !meeting; ++it)
            if (hinted(*it))
                meeting = &*it;
        for (auto it = in.rbegin(); it != in.rend() && !meeting; ++it)
            if (saying(*it))
                meeting = &*it;
        // Its hint, or one made for the research only.
        std::optional<Hint> hint;
        if (meeting)
            for (const Hint &h : meeting->hints)
                if (UserProfile::normalize(h.term) == key) {
                    hint = h;
                    break;
                }
        if (!hint) {
            Hint made;
            made.id = JSON::newUUID();
            made.term = term;
            made.unfamiliarity = 80;
            made.reason = QStringLiteral("Daily review");
            made.status = Hint::Status::Ready;
            made.time = 0;
            if (meeting) {
                // The first line that says the term gives the hint its time, which goes along when
                // the surrounding context is asked for below.
                const auto line = std::find_if(meeting->transcript.begin(), meeting->transcript.end(), said);
                if (line != meeting->transcript.end())
                    made.time = line->time;
            }
            hint = made;
        }
        // A term found in no meeting is still looked up, with empty context and title.
        const QString context = meeting ? meeting->context(*hint, contextSeconds) : QString();
        const QString title = meeting ? meeting->displayTitle() : QString();
        // 5–4.7.
        try {
            auto researching = researcher.research(*hint, context, title, stop);
            const HintResearch result = co_await std::move(researching);
            const QString summary = Text::trimmed(result.summary);
            // The fix carries the hint's spelling of the term, which can differ from the asked
            // one, and at most meaningLimit of the summary.
            if (!summary.isEmpty())
                fixes.push_back({hint->term, Text::prefix(summary, meaningLimit)});
        } catch (const CancelledError &) {
            // Cancelling ends the loop; the fixes found so far are returned, and reviewGroup then
            // drops them when it sees the stop.
            break;
        } catch (const std::exception &e) {
            // One failed lookup costs just that term; the loop goes on with the next.
            log->write(QStringLiteral("daily review: couldn't look up ") + term + QStringLiteral(": ") + describe(e));
        }
    }
    co_return fixes;
}

// Rewrites the stored meetings for the merged terms. Meetings for which DailyReviewer::applyMerges
// returns nothing are neither saved nor announced.
void DailyReviewRun::applyMerges(const std::vector<DailyReview::Merge> &merges) {
    if (merges.empty())
        return;
    QHash<QString, QString> meanings;
    for (const LearnedMemory::Term &t : m_n.workspace.memory->learned().terms) {
        const QString key = UserProfile::termKey(t.term);
        // When several learned terms share a key, the first one's meaning is used.
        if (!meanings.contains(key))
            meanings.insert(key, t.meaning);
    }
    // Changes are collected first, so the list is not altered while it is being walked.
    std::vector<MeetingRecord> changed;
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings())
        if (std::optional<MeetingRecord> merged = DailyReviewer::applyMerges(merges, m, meanings))
            changed.push_back(std::move(*merged));
    // Each saved to its own file, then shown with one notification for all:
    // the screens and the word index take the changes once.
    for (const MeetingRecord &m : changed)
        m_n.workspace.meetings->store().save(m);
    // Counted before the vector is moved away; the log line below still needs the number.
    const std::size_t count = changed.size();
    m_n.workspace.meetings->showSaved(std::move(changed));
    QStringList named;
    for (const DailyReview::Merge &m : merges)
        named << m.term + QStringLiteral(" \u2192 ") + m.into;
    m_n.workspace.log->write(QStringLiteral("daily review: merged ") + named.join(QStringLiteral(", ")) + QStringLiteral(" in ") +
                   QString::number(count) + QStringLiteral(" meetings"));
}

} // namespace doduvadiv
