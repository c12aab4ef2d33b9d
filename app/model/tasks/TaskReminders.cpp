/*
 * Turns the task list into pending notifications in two stages. The pure stage, plan, parses due
 * texts and builds identifiers and texts on the background pool; the rebuild coroutine then
 * withdraws the old set and posts the new one. Rebuilds can overlap, because each one suspends
 * several times, so scheduleReminders numbers them with m_generation and a rebuild that finds a
 * newer number stops. m_running counts the unfinished ones, and rebuilt is emitted when it falls
 * to zero.
 */
#include "model/tasks/TaskReminders.h"

#include "base/ThreadPools.h"
#include "model/settings/AppSettings.h"
#include "model/meetings/WorkspaceData.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent>
#include <QUuid>

namespace doduvadiv {

TaskReminders::TaskReminders(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

QString TaskReminders::identifier(const QString &taskID) {
    // A task id that parses as a UUID is put in one form, upper case without braces, so "{ab…}"
    // and "AB…" name the same notification. Other ids are only upper-cased.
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

TaskReminders::Texts TaskReminders::texts(const Pending &pending, const DueDate::Calendar &calendar) {
    const std::optional<QDateTime> parsed = DueDate::parse(pending.task.due, pending.task.createdAt, calendar);
    // A due text that no longer parses falls back to the reminder's own moment, which then reads
    // "Due today". Both days are taken in the calendar's time zone, since the same instant can
    // fall on different dates elsewhere. A reminder on Thursday for a task due on Friday reads
    // "Due Friday" in an English locale.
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

std::vector<TaskReminders::Planned> TaskReminders::plan(const std::vector<WorkItem> &items, const QDateTime &now,
                                                        const DueDate::Calendar &calendar) {
    std::vector<Planned> planned;
    for (const Pending &reminder : collect(items, now, calendar)) {
        const QString id = identifier(reminder.task.id);
        // The payload carries the normalized id, cut from the identifier, not the task's id as
        // stored.
        planned.push_back(Planned{id, texts(reminder, calendar), QVariantMap{{QStringLiteral("task"), id.mid(prefix.size())}},
                                  reminder.at});
    }
    return planned;
}

void TaskReminders::scheduleReminders() {
    // Before setup is complete nothing is rebuilt, and requests already pending stay.
    if (!m_n.workspace.settings->setupComplete())
        return;
    const DueDate::Calendar calendar = m_n.calendar ? *m_n.calendar : DueDate::Calendar::current();
    // The list as it is now; reading the due texts is left to the pool.
    std::vector<WorkItem> items;
    // With reminders switched off the list stays empty but the rebuild still runs, because that is
    // what withdraws the requests posted earlier.
    if (m_n.workspace.settings->remindTasks())
        items = m_n.workspace.data->workItems();
    auto task = rebuild(std::move(items), m_n.workspace.clock->now(), calendar, ++m_generation);
    // QCoro tasks start at once and run on after their handle is gone, so dropping it does not
    // cancel the rebuild.
    Q_UNUSED(task);
}

QCoro::Task<void> TaskReminders::rebuild(std::vector<WorkItem> items, QDateTime now, DueDate::Calendar calendar,
                                         quint64 generation) {
    QPointer<TaskReminders> self(this);
    // Copies of the shared pointers keep the notifier and the log alive across the awaits, even if
    // this object is destroyed meanwhile.
    const std::shared_ptr<Notifier> notifier = m_n.workspace.notifier;
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    ++m_running;
    // Must run on every way out, or m_running would stay above zero and rebuilt would not be
    // emitted again.
    auto finish = [self] {
        if (self && --self->m_running == 0)
            Q_EMIT self->rebuilt();
    };
    std::vector<Planned> planned;
    if (!items.empty()) {
        QFuture<std::vector<Planned>> planning =
            QtConcurrent::run(&ThreadPools::background(),
                              [items = std::move(items), now, calendar] { return plan(items, now, calendar); });
        planned = co_await planning;
    }
    // Destruction or a newer call may have come during the await, so self is tested before any
    // member is read; the same holds after the awaits below.
    if (!self || generation != self->m_generation) {
        finish();
        co_return;
    }
    const bool available = co_await notifier->available();
    if (!self || !available || generation != self->m_generation) {
        finish();
        co_return;
    }
    // Only identifiers with our prefix are collected, which leaves other pending notifications of
    // the notifier alone.
    QStringList earlier;
    for (const QString &id : notifier->pendingIdentifiers())
        if (id.startsWith(prefix))
            earlier.append(id);
    notifier->withdrawPending(earlier);
    // Authorization is asked for only when there is something to post.
    if (planned.empty()) {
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
        log->write(QStringLiteral("reminders: ") + QString::number(planned.size()) + QStringLiteral(" scheduled"));
    // Nothing suspends between the last generation check and this loop, so the set is posted
    // whole.
    for (Planned &reminder : planned)
        notifier->post(std::move(reminder.id), std::move(reminder.texts.title), std::move(reminder.texts.body),
                       std::move(reminder.info), reminder.at);
    finish();
}

} // namespace doduvadiv
