/*
 * Fills in the deadlines of recent meetings whose recap lacks them, one meeting after another, and
 * saves them through the meeting list. readMissingDeadlines picks the ids and starts the coroutine
 * `read`, which carries on from the event loop. `m_reading` spans the whole run and keeps a second
 * one from starting meanwhile.
 */
#include "model/meetings/Deadlines.h"

#include "model/settings/AppSettings.h"
#include "model/meetings/MeetingList.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "memory/DeadlineReader.h"
#include "records/SampleMeeting.h"

#include <QPointer>
#include <QScopeGuard>

namespace doduvadiv {

Deadlines::Deadlines(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

void Deadlines::hideDeadline(const Deadline::Item &item) { m_n.settings->hideDeadline(item.id()); }

void Deadlines::setReading(bool on) {
    if (m_reading == on)
        return;
    m_reading = on;
    Q_EMIT readingDeadlinesChanged();
}

void Deadlines::readMissingDeadlines() {
    if (!m_n.providers->isConfigured() || m_reading || m_n.demo)
        return;
    const QDateTime cutoff = m_n.clock->now().addSecs(-lookBackSeconds);
    QStringList ids;
    for (const MeetingRecord &m : m_n.meetings->meetings()) {
        if (ids.size() == meetingsPerRun)
            break;
        // A stored empty list counts as read, so a meeting in which no deadline was found is not
        // asked about again.
        if (m.summary && !m.summary->deadlines && !SampleMeeting::isSample(m) && !m.transcript.empty() &&
            m.startedAt > cutoff)
            ids.append(m.id);
    }
    if (ids.isEmpty())
        return;
    // Dropping the task does not stop the coroutine; QCoro lets it run on to its end.
    auto reading = read(ids);
    Q_UNUSED(reading);
}

QCoro::Task<> Deadlines::read(QStringList ids) {
    setReading(true);
    QPointer<Deadlines> self(this);
    // Runs on every way out, exceptions included, so the flag cannot stay set; the QPointer covers
    // this object being deleted during a wait.
    const auto done = qScopeGuard([self] {
        if (self)
            self->setReading(false);
    });
    const DeadlineReader reader(m_n.runners->runner(Purpose::Summary));
    qsizetype found = 0;
    for (const QString &id : ids) {
        const MeetingRecord *meeting = m_n.meetings->find(id);
        if (!meeting)
            continue;
        std::optional<std::vector<Deadline>> deadlines;
        try {
            deadlines = co_await reader.read(*meeting);
        } catch (const std::exception &) {
            // Left unread: a later run tries it again.
        }
        // After the wait `this` may be gone, so no member may be touched before this check.
        if (!self)
            co_return;
        if (!deadlines)
            continue;
        // Looked up again because the list may have changed during the wait: the deadlines go into
        // the current record, not over newer edits. A meeting no longer listed is skipped, since
        // upsert would put it back.
        const MeetingRecord *stored = m_n.meetings->find(id);
        if (!stored || !stored->summary)
            continue;
        MeetingRecord changed = *stored;
        changed.summary->deadlines = *deadlines;
        m_n.meetings->upsert(changed);
        found += qsizetype(deadlines->size());
    }
    m_n.log->write(QStringLiteral("deadlines read from %1 earlier meetings: %2 found")
                       .arg(QString::number(ids.size()), QString::number(found)));
}

} // namespace doduvadiv
