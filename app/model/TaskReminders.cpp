/*
 * Turns open tasks with a due date into timed notifications, replacing the whole set on each run.
 * scheduleReminders gathers the tasks and their times at once, then hands copies to the rebuild
 * coroutine, which waits on the notifier, withdraws the earlier reminders and posts the new ones.
 * Runs may overlap, so each carries a number from m_generation and gives up after a wait if a
 * newer one has started.
 */
#include "model/TaskReminders.h"

#include <QPointer>
#include <QUuid>

namespace doduvadiv {

TaskReminders::TaskReminders(Services services, QObject *parent) : QObject(parent), m_s(std::move(services)) {
    if (!m_s.clock)
        m_s.clock = Clock::shared();
}

// Spellings of one UUID that differ in case or braces give the same identifier. An ID that isn't a
// UUID is kept as text, in upper case.
QString TaskReminders::identifier(const QString &taskID) {
    const QUuid uuid(taskID);
    return prefix + (uuid.isNull() ? taskID.toUpper() : uuid.toString(QUuid::WithoutBraces).toUpper());
}

std::vector<TaskReminders::Pending> TaskReminders::collect(const std::vector<WorkItem> &items, const QDateTime &now,
                                                           const DueDate::Calendar &calendar) {
    std::vector<Pending> pending;
    for (const WorkItem &item : items) {
        if (item.done)
            continue;
        const std::optional<QDateTime> due = DueDate::parse(item.due, item.createdAt, calendar);
        if (!due)
            continue;
        const std::optional<QDateTime> at = DueDate::reminder(*due, now, calendar);
        if (!at)
            continue;
        pending.push_back(Pending{item, *at});
    }
    return pending;
}

// "Due today" is judged from the day the reminder fires, not the day it is scheduled: one that
// fires on Thursday for a Friday task reads "Due Friday". Both instants are moved to the
// calendar's time zone before their dates are taken, as a date read in another zone could be a day
// off near midnight.
TaskReminders::Texts TaskReminders::texts(const Pending &pending, const DueDate::Calendar &calendar) {
    const std::optional<QDateTime> parsed = DueDate::parse(pending.task.due, pending.task.createdAt, calendar);
    const QDate due = parsed.value_or(pending.at).toTimeZone(calendar.timeZone).date();
    const QDate at = pending.at.toTimeZone(calendar.timeZone).date();
    const QString when = due == at ? QStringLiteral("Due today")
                                   : QStringLiteral("Due ") + calendar.locale.dayName(due.dayOfWeek());
    const std::optional<QString> &meeting = pending.task.meetingTitle;
    return Texts{
        .title = when + QStringLiteral(": ") + pending.task.title,
        .body = meeting && !meeting->isEmpty() ? QStringLiteral("You said you'd do this in ") + *meeting +
                                                     QLatin1Char('.')
                                               : QStringLiteral("From your tasks."),
    };
}

void TaskReminders::scheduleReminders() {
    if (!m_s.notifier || !m_s.setupComplete || !m_s.setupComplete())
        return;
    const DueDate::Calendar calendar = m_s.calendar ? m_s.calendar() : DueDate::Calendar::current();
    std::vector<Pending> pending;
    // With task reminders switched off the list stays empty, yet rebuild still runs, so that
    // reminders posted earlier are withdrawn.
    if (m_s.remindTasks && m_s.remindTasks() && m_s.workItems)
        pending = collect(m_s.workItems(), m_s.clock->now(), calendar);
    // QCoro starts the coroutine at once and lets it run on after its handle is dropped.
    auto task = rebuild(std::move(pending), calendar, ++m_generation);
    Q_UNUSED(task);
}

QCoro::Task<void> TaskReminders::rebuild(std::vector<Pending> pending, DueDate::Calendar calendar,
                                         quint64 generation) {
    // This object may be destroyed during a wait: the pointer tells, and the local shared pointers
    // keep the notifier and log usable.
    QPointer<TaskReminders> self(this);
    const std::shared_ptr<Notifier> notifier = m_s.notifier;
    const std::shared_ptr<EventLog> log = m_s.log;
    ++m_running;
    // Each way out has to call this once, or m_running stays above zero and rebuilt is not
    // emitted. With overlapping runs the last to end emits it.
    auto finish = [self] {
        if (self && --self->m_running == 0)
            Q_EMIT self->rebuilt();
    };
    const bool available = co_await notifier->available();
    if (!self || !available || generation != self->m_generation) {
        finish();
        co_return;
    }
    QStringList earlier;
    for (const QString &id : notifier->pendingIdentifiers())
        if (id.startsWith(prefix))
            earlier.append(id);
    // Done before the empty check and the permission request, so that neither an empty list nor a
    // refusal leaves old reminders behind. With nothing to post, permission isn't asked for.
    notifier->withdrawPending(earlier);
    if (pending.empty()) {
        finish();
        co_return;
    }
    const bool granted = co_await notifier->authorize();
    // A newer rebuild owns the set now: this one would bring back reminders
    // of tasks done or deleted meanwhile.
    if (!self || generation != self->m_generation) {
        finish();
        co_return;
    }
    if (!granted) {
        if (log)
            log->write(QStringLiteral("reminders: notifications not allowed (") +
                       notifier->lastError().value_or(QStringLiteral("declined")) + QLatin1Char(')'));
        finish();
        co_return;
    }
    if (log)
        log->write(QStringLiteral("reminders: ") + QString::number(pending.size()) + QStringLiteral(" scheduled"));
    // The loop has no wait in it, so the generation checked above still holds for each post.
    for (const Pending &reminder : pending) {
        const Texts t = texts(reminder, calendar);
        const QString id = identifier(reminder.task.id);
        // The payload carries the normalised ID, in upper case, which may differ from the spelling
        // stored with the task.
        notifier->post(id, t.title, t.body, QVariantMap{{QStringLiteral("task"), id.mid(prefix.size())}}, reminder.at);
    }
    finish();
}

} // namespace doduvadiv
