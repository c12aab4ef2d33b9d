/*
 * Turns a stored meeting's transcript into a summary, tasks and, where missing, a title and space,
 * using a language model and the callbacks in Services. summarize checks the meeting and marks its
 * id, run awaits the model and writes the results back, and finishRecap takes the mark off. While
 * an id is in m_summarizing, another request for it is ignored, so run has to reach finishRecap on
 * each path where the object still exists.
 */
#include "model/live/Recap.h"

#include "base/Error.h"

#include <QPointer>

namespace doduvadiv {

Recap::Recap(Services services, QObject *parent) : QObject(parent), m_s(std::move(services)) {}

void Recap::log(const QString &text) const { m_s.log->write(text); }

void Recap::summarize(const QString &id) {
    const MeetingRecord *found = nullptr;
    for (const MeetingRecord &m : m_s.meetings())
        if (m.id == id) {
            found = &m;
            break;
        }
    if (!found || found->transcript.empty())
        return;
    if (m_summarizing.contains(id))
        return;
    // Nothing is marked without a back end, so the recap can start once one is set up.
    if (!m_s.isConfigured())
        return;
    m_summarizing.insert(id);
    Q_EMIT summarizingChanged();
    MeetingSummarizer summarizer(m_s.summaryRunner());
    // Everything is passed by value: `found` points into the meeting list, which may change while
    // run is suspended.
    auto task = run(id, summarizer, *found, m_s.profile(), m_s.spaces());
    Q_UNUSED(task);
}

void Recap::finishRecap(const QString &id) {
    if (m_summarizing.remove(id))
        Q_EMIT summarizingChanged();
    Q_EMIT recapEnded(id);
}

QCoro::Task<void> Recap::run(QString id, MeetingSummarizer summarizer, MeetingRecord meeting, UserProfile profile,
                             std::vector<Space> spaces) {
    QPointer<Recap> self(this);
    std::optional<MeetingSummarizer::Result> result;
    std::optional<QString> failure;
    try {
        if (!summarizer.llm)
            throw Error(QStringLiteral("No language model is set up"));
        auto summarizing = summarizer.summarize(meeting, profile, spaces);
        result = co_await std::move(summarizing);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    // QPointer turns null when the recap object is destroyed, and m_s would be gone with it, so
    // this check comes before the first use of a member after the wait.
    if (!self)
        co_return;
    if (failure) {
        log(QStringLiteral("error: summary failed: ") + *failure);
        m_s.reportError(QStringLiteral("recap"), *failure);
        finishRecap(id);
        co_return;
    }

    // The stored meeting may have changed (or gone) while the model worked.
    std::optional<MeetingRecord> record;
    for (const MeetingRecord &m : m_s.meetings())
        if (m.id == id) {
            record = m;
            break;
        }
    if (!record) {
        finishRecap(id);
        co_return;
    }
    record->summary = result->summary;
    // A title the meeting already has wins over the model's, and so does a space below.
    if (result->title && record->title.isEmpty())
        record->title = *result->title;
    if (!record->spaceID)
        if (const std::optional<Space> space = Space::match(result->spaceName, m_s.spaces()))
            record->spaceID = space->id;
    m_s.upsert(*record);
    if (m_s.lastEndedID() == record->id)
        m_s.replaceLastEnded(*record);

    const std::vector<WorkItem> items = m_s.workItems();
    // The merged list is compared with the old one, so a recap that changes no task causes no
    // write. This comes before the reminders are scheduled.
    std::vector<WorkItem> merged = WorkItem::merge(result->tasks, *record, items);
    if (merged != items)
        m_s.setWorkItems(std::move(merged));
    m_s.scheduleReminders();
    m_s.learn(*record);
    m_s.sendEvent(QStringLiteral("recap_generated"),
                  QVariantMap{{QStringLiteral("tasks"), qint64(result->tasks.size())},
                              {QStringLiteral("provider"), m_s.providerName()}});
    log(QStringLiteral("summary saved for %1: %2 tasks, space %3")
            .arg(record->displayTitle())
            .arg(result->tasks.size())
            .arg(result->spaceName.value_or(QStringLiteral("-"))));
    // A meeting that already holds a follow-up gets no second draft.
    if (m_s.draftFollowUps() && !record->followUp)
        m_s.draftFollowUp(record->id);
    finishRecap(id);
}

} // namespace doduvadiv
