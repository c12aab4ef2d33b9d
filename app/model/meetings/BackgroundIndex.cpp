/*
 * Keeps a saved list of short context briefs about tasks, meetings and topics, and refreshes it
 * with a language model in the background. A timer or a forced call enters runIndex, which drops
 * outdated briefs, asks ContextIndex for jobs and starts a task that runs them one after another.
 * Each answer replaces the brief with the same id in m_briefs and is saved at once. m_indexing is
 * set before the task starts and cleared at its end, which keeps runs from overlapping.
 */
#include "model/meetings/BackgroundIndex.h"

#include "model/settings/AppSettings.h"
#include "model/kit/Observable.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/TaskHandle.h"
#include "base/Text.h"
#include "briefing/ContextIndex.h"

namespace doduvadiv {

BackgroundIndex::BackgroundIndex(const QString &folder, Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)),
      m_briefStore(JSONListStore<ContextBrief>::onFile(folder + QStringLiteral("/context-index.json"))) {}

void BackgroundIndex::setBriefs(std::vector<ContextBrief> briefs) {
    assignObservable(this, m_briefs, std::move(briefs), &BackgroundIndex::briefsChanged);
}

void BackgroundIndex::setIndexing(bool on) {
    assignObservable(this, m_indexing, on, &BackgroundIndex::indexingChanged);
}

void BackgroundIndex::setIndexProgress(const QString &text) {
    assignObservable(this, m_indexProgress, text, &BackgroundIndex::indexProgressChanged);
}

std::optional<ContextBrief> BackgroundIndex::brief(const std::optional<QString> &id) const {
    if (!id)
        return std::nullopt;
    for (const ContextBrief &b : m_briefs)
        if (b.id == *id)
            return b;
    return std::nullopt;
}

// The old timer is removed first, so calling this again changes the schedule instead of adding a
// second timer. The single shot gives an early run without waiting a full interval.
void BackgroundIndex::scheduleIndex() {
    stopSchedule();
    m_indexTimer = new QTimer(this);
    m_indexTimer->setInterval(m_n.timing.indexTimer);
    connect(m_indexTimer, &QTimer::timeout, this, [this] { runIndex(false); });
    m_indexTimer->start();
    QTimer::singleShot(m_n.timing.indexFirstRun, this, [this] { runIndex(false); });
}

void BackgroundIndex::stopSchedule() {
    // Deleting a QTimer also stops it and drops its connection, so it starts no further run.
    if (m_indexTimer)
        delete m_indexTimer.data();
}

void BackgroundIndex::runIndex(bool force) {
    AppSettings *settings = m_n.settings;
    // `force` overrides only the setting for background preparation. A provider, a finished setup,
    // no live meeting and no run in progress are required either way.
    if (!(settings->prepareInBackground() || force) || !m_n.providers->isConfigured() || m_n.meetingIsLive() ||
        m_indexing || !settings->setupComplete())
        return;

    const QDateTime now = m_n.clock->now();
    const UserProfile profile = m_n.data->profile();
    const LearnedMemory memory = m_n.learned();

    // Briefs whose subject is gone are dropped.
    QSet<QString> live;
    for (const WorkItem &t : m_n.data->workItems())
        live.insert(t.id);
    for (const MeetingRecord &m : m_n.meetings->meetings())
        live.insert(m.id);
    for (const ContextIndex::Topic &topic : ContextIndex::topics(memory, profile, now))
        live.insert(ContextIndex::topicID(topic.name));
    std::vector<ContextBrief> kept;
    for (const ContextBrief &b : m_briefs)
        if (live.contains(b.id))
            kept.push_back(b);
    // kept is a subset of m_briefs in the same order, so equal sizes mean nothing was dropped and
    // neither the notification nor the save is needed.
    if (kept.size() != m_briefs.size()) {
        setBriefs(kept);
        m_briefStore.save(m_briefs);
    }

    // Jobs are worked out after the pruning, from the briefs that remain, and jobLimit is passed
    // to bound one run.
    const std::vector<ContextIndex::Job> jobs = ContextIndex::jobs(
        m_n.data->workItems(), m_n.meetings->meetings(), m_briefs, profile, memory, now, jobLimit);
    // The time is noted before any job runs, so a run with nothing to do, or one whose jobs fail,
    // is recorded too.
    settings->setLastIndexRun(now);

    QPointer<BackgroundIndex> self(this);
    // Set here and not inside the task, so a second call made before the task ends returns at the
    // check above.
    setIndexing(true);
    if (jobs.empty()) {
        m_n.log->write(QStringLiteral("background context: everything is fresh"));
        // Even with no jobs the people look-up runs, and indexing stays on until it ends.
        TaskHandle::start([self](CancelToken) -> QCoro::Task<void> {
            if (!self)
                co_return;
            auto people = self->m_n.lookUpPeopleAhead();
            co_await std::move(people);
            if (!self)
                co_return;
            self->setIndexing(false);
            Q_EMIT self->runFinished();
        });
        return;
    }

    LLMRunnerPtr runner = m_n.runners->backgroundRunner();
    TaskHandle::start([self, jobs, runner](CancelToken) -> QCoro::Task<void> {
        int gathered = 0;
        const int total = int(jobs.size());
        for (int i = 0; i < total; ++i) {
            if (!self)
                co_return;
            const ContextIndex::Job &job = jobs[std::size_t(i)];
            // Checked before each job, so a call that starts during a job lets that job finish and
            // then stops the loop. The closing steps after the loop still run, and briefs gathered
            // so far are kept.
            if (self->m_n.meetingIsLive()) {
                self->m_n.log->write(QStringLiteral("background context: paused for a call"));
                break;
            }
            // Progress counts from one: the second of five jobs shows "2 of 5: " and its title.
            self->setIndexProgress(QStringLiteral("%1 of %2: %3").arg(i + 1).arg(total).arg(job.title));
            QString reply;
            std::optional<QString> failure;
            try {
                auto run = runner->run(job.prompt, LLMMode::Workspace);
                reply = co_await std::move(run);
            } catch (const std::exception &e) {
                failure = describe(e);
            }
            // The object may have been destroyed during the model call, so this check comes before
            // the log or the briefs are used.
            if (!self)
                co_return;
            if (failure) {
                self->m_n.log->write(QStringLiteral("background context: ") + job.title + QStringLiteral(" failed: ") +
                                     *failure);
                // A failed job leaves the earlier brief for that subject in place, and so does an
                // empty reply below.
                continue;
            }
            const QString text = reply.trimmed();
            if (text.isEmpty())
                continue;
            // Copies the list as it is after the wait, then removes the old brief before adding
            // the new one, so an id appears once. A refreshed brief moves to the end.
            std::vector<ContextBrief> briefs = self->m_briefs;
            std::erase_if(briefs, [&](const ContextBrief &b) { return b.id == job.id; });
            briefs.push_back(ContextBrief{job.id, job.kind, job.title, Text::prefix(text, briefCharacters),
                                          self->m_n.clock->now(), job.about});
            self->setBriefs(std::move(briefs));
            // Saving after each brief means that a run cut short keeps the ones already gathered.
            self->m_briefStore.save(self->m_briefs);
            ++gathered;
        }
        self->m_n.log->write(QStringLiteral("background context: %1 of %2 gathered").arg(gathered).arg(total));
        auto people = self->m_n.lookUpPeopleAhead();
        co_await std::move(people);
        if (!self)
            co_return;
        // Cleared before runFinished is emitted, so a listener may start another run from the
        // signal.
        self->setIndexing(false);
        self->setIndexProgress(QString());
        Q_EMIT self->runFinished();
    });
}

} // namespace doduvadiv
