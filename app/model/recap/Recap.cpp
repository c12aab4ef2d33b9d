/*
 * Has the model summarise a meeting and spreads the result: summary, title and space go to the
 * stored record, tasks to the work items, and signals ask others to learn from it or draft a
 * follow-up. summarize() checks and marks the meeting, then run() awaits the model. While this
 * object lives, success, failure and a vanished meeting all end in finishRecap(), which removes
 * the mark.
 */
#include "model/recap/Recap.h"

#include "model/settings/AppSettings.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/Error.h"

#include <QPointer>

namespace doduvadiv {

Recap::Recap(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

void Recap::log(const QString &text) const { m_n.workspace.log->write(text); }

void Recap::summarize(const QString &id) {
    const MeetingRecord *found = m_n.workspace.meetings->find(id);
    if (!found || found->transcript.empty())
        return;
    // A repeated request is dropped while a recap runs; once it has ended, the meeting can be
    // recapped again.
    if (m_summarizing.contains(id))
        return;
    // Nothing is marked without a back end, so the recap can start once one is set up.
    if (!m_n.workspace.providers->isConfigured())
        return;
    m_summarizing.insert(id);
    Q_EMIT summarizingChanged();
    MeetingSummarizer summarizer(m_n.workspace.runners->runner(Purpose::Summary));
    // run() takes its arguments by value, so it works on a snapshot that later changes to the list
    // don't touch.
    auto task = run(id, summarizer, *found, m_n.workspace.data->profile(), m_n.workspace.data->spaces());
    Q_UNUSED(task);
}

void Recap::finishRecap(const QString &id) {
    // summarizingChanged goes out if the id was marked, recapEnded in either case, so a listener
    // waiting for the end hears of failures too.
    if (m_summarizing.remove(id))
        Q_EMIT summarizingChanged();
    Q_EMIT recapEnded(id);
}

QCoro::Task<void> Recap::run(QString id, MeetingSummarizer summarizer, MeetingRecord meeting, UserProfile profile,
                             std::vector<Space> spaces) {
    QPointer<Recap> self(this);
    std::optional<MeetingSummarizer::Result> result;
    std::optional<QString> failure;
    std::optional<ErrorKind> kind;
    try {
        // Thrown here so that a missing model is logged, reported and unmarked like a failed call.
        if (!summarizer.llm)
            throw Error(QStringLiteral("No language model is set up"));
        auto summarizing = summarizer.summarize(meeting, profile, spaces);
        result = co_await std::move(summarizing);
    } catch (const std::exception &e) {
        failure = describe(e);
        kind = ErrorKind::of(e);
    }
    if (!self)
        co_return;
    if (failure) {
        log(QStringLiteral("error: summary failed: ") + *failure);
        // Telemetry gets the kind of error; the message itself goes to the log.
        m_n.workspace.telemetry->error(QStringLiteral("recap"), kind);
        finishRecap(id);
        co_return;
    }

    // The stored meeting may have changed (or gone) while the model worked.
    const MeetingRecord *stored = m_n.workspace.meetings->find(id);
    if (!stored) {
        finishRecap(id);
        co_return;
    }
    // The result goes into a copy of the record as stored now. Writing back the snapshot given to
    // the model would undo changes made during the wait.
    std::optional<MeetingRecord> record = *stored;
    record->summary = result->summary;
    // A title already there wins: "Budget" stays, an empty one takes the model's suggestion.
    if (result->title && record->title.isEmpty())
        record->title = *result->title;
    // A space already chosen is kept too; otherwise the suggested name is matched against the
    // spaces as they are now.
    if (!record->spaceID)
        if (const std::optional<Space> space = Space::match(result->spaceName, m_n.workspace.data->spaces()))
            record->spaceID = space->id;
    m_n.workspace.meetings->upsert(*record);
    Q_EMIT recapSaved(*record);

    const std::vector<WorkItem> items = m_n.workspace.data->workItems();
    // Merging comes after the record is updated, so it sees the new title and space.
    std::vector<WorkItem> merged = WorkItem::merge(result->tasks, *record, items);
    if (merged != items) {
        m_n.workspace.data->setWorkItems(std::move(merged));
        // Saves what the workspace data now holds, as merged has been moved from.
        m_n.workspace.data->taskStore().save(m_n.workspace.data->workItems());
    }
    Q_EMIT tasksMerged();
    Q_EMIT learnWanted(*record);
    const std::optional<AIProvider> provider = m_n.workspace.providers->provider();
    m_n.workspace.telemetry->event(QStringLiteral("recap_generated"),
                         QVariantMap{{QStringLiteral("tasks"), qint64(result->tasks.size())},
                                     {QStringLiteral("provider"), provider ? provider->rawValue() : QStringLiteral("none")}});
    log(QStringLiteral("summary saved for %1: %2 tasks, space %3")
            .arg(record->displayTitle(), QString::number(result->tasks.size()),
                 result->spaceName.value_or(QStringLiteral("-"))));
    // An existing follow-up is kept when a meeting is recapped again.
    if (m_n.workspace.settings->draftFollowUps() && !record->followUp)
        Q_EMIT followUpWanted(record->id);
    // Comes last, so summarize() refuses this meeting while the signals above are being handled.
    finishRecap(id);
}

} // namespace doduvadiv
