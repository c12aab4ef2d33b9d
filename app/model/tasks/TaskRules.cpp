/*
 * Derives the tasks page's texts and choices from plain values, with no state beyond one constant
 * list. The filter drives most of it: keeps decides which tasks show, and the title and
 * empty-state functions word the same choice. sectionOf and sectionTitle work as a pair, one
 * sorting a task into a section and the other naming it. dueChip reads a task's due words as a
 * date and leaves the wording to dueLabel, which compares calendar days.
 */
#include "model/tasks/TaskRules.h"

#include "base/JSON.h"

#include <QCoreApplication>

namespace doduvadiv::TaskRules {

namespace {
QString tr(const char *text) { return QCoreApplication::translate("TaskRules", text); }
} // namespace

const QList<Filter> &filters() {
    static const QList<Filter> all{Filter::Open, Filter::InProgress, Filter::InReview, Filter::Done};
    return all;
}

// Fixed English text that does not follow the interface language, unlike label, which translates
// the same words.
QString rawValue(Filter filter) {
    switch (filter) {
    case Filter::Open: return QStringLiteral("Open");
    case Filter::InProgress: return QStringLiteral("In progress");
    case Filter::InReview: return QStringLiteral("In review");
    // Done leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case Filter::Done: break;
    }
    return QStringLiteral("Completed");
}

QString label(Filter filter) {
    switch (filter) {
    case Filter::Open: return tr("Open");
    case Filter::InProgress: return tr("In progress");
    case Filter::InReview: return tr("In review");
    case Filter::Done: break;
    }
    return tr("Completed");
}

// The done flag wins over the stage: a task in review that is marked done shows only under Done.
// The in-progress and in-review filters therefore keep subsets of what Open keeps.
bool keeps(Filter filter, const WorkItem &task) {
    switch (filter) {
    case Filter::Open: return !task.done;
    case Filter::InProgress: return !task.done && task.stage == WorkItem::Status::InProgress;
    case Filter::InReview: return !task.done && task.stage == WorkItem::Status::InReview;
    case Filter::Done: break;
    }
    return task.done;
}

QString emptyTitle(Filter filter) {
    switch (filter) {
    case Filter::Open: return tr("No open tasks");
    case Filter::InProgress: return tr("Nothing in progress");
    case Filter::InReview: return tr("Nothing in review");
    case Filter::Done: break;
    }
    return tr("No completed tasks yet");
}

QString emptySymbol(Filter filter) {
    return filter == Filter::Done ? QStringLiteral("archivebox") : QStringLiteral("checklist");
}

QString emptyDescription(Filter filter) {
    if (filter == Filter::Done)
        return tr("Finished tasks are kept here. Reopen one to rework it.");
    return tr("Tasks for you are pulled from each meeting: things you said you'd do, things asked of you, and "
              "follow-ups on questions you were asked.");
}

bool showsChecklist(Filter filter, const std::optional<QString> &space, bool hidden,
                    const GettingStarted::Progress &progress) {
    return filter == Filter::Open && !space && !hidden && !progress.isComplete();
}

QString pageTitle(const std::optional<Space> &space) {
    return space ? tr("Tasks \u00B7 %1").arg(space->name) : tr("Tasks");
}

Section sectionOf(const WorkItem &task) {
    // A done task goes to Rest whatever its priority, so the Done filter's list has a single
    // section.
    return !task.done && task.priority == WorkItem::Priority::High ? Section::High : Section::Rest;
}

QString sectionTitle(Section section, Filter filter, bool hasHighSection) {
    if (section == Section::High)
        return tr("High priority");
    if (filter == Filter::Done)
        return tr("Completed");
    return hasHighSection ? tr("Everything else") : tr("Tasks");
}

QString trimBlanks(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // For a text of blanks only, start runs up to end, the second loop stops at once and the
    // result is empty.
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A lone line break passes here, but newTask trims line breaks too and returns none for it, so its
// result still has to be checked.
bool canAdd(const QString &text) { return !trimBlanks(text).isEmpty(); }

std::optional<WorkItem> newTask(const QString &text, bool highPriority, const std::optional<QString> &space,
                                const QDateTime &now) {
    const QString title = text.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return WorkItem(JSON::newUUID(), title, QString(), std::nullopt,
                    highPriority ? WorkItem::Priority::High : WorkItem::Priority::Normal, std::nullopt, std::nullopt,
                    space, now, false, std::nullopt);
}

QString dueLabel(const QDateTime &date, const QDateTime &now, const DueDate::Calendar &calendar) {
    // Days are counted by date in the calendar's time zone, not by elapsed hours: from 23:30 to
    // 00:30 the next day is one day, so "Due tomorrow".
    const auto dayOf = [&](const QDateTime &moment) { return moment.toTimeZone(calendar.timeZone).date(); };
    const qint64 days = dayOf(now).daysTo(dayOf(date));
    if (days == 0)
        return tr("Due today");
    if (days == 1)
        return tr("Due tomorrow");
    const QString day = calendar.locale.toString(dayOf(date), QStringLiteral("ddd, MMM d"));
    // The year is not shown. Yesterday gives -1 and so the "Overdue" form; two days ahead gives
    // the bare date.
    return days < 0 ? tr("Overdue \u00B7 %1").arg(day) : day;
}

std::optional<DueChip> dueChip(const WorkItem &task, const QDateTime &now, const DueDate::Calendar &calendar) {
    if (task.done || !task.due)
        return std::nullopt;
    DueChip chip;
    // The flag comes from the task's own check and is worked out apart from the label, which goes
    // by calendar days.
    chip.overdue = task.isOverdue(now, calendar);
    if (const auto date = DueDate::parse(task.due, task.createdAt, calendar)) {
        chip.label = dueLabel(*date, now, calendar);
        const QString day = calendar.locale.toString(date->toTimeZone(calendar.timeZone).date(), QLocale::LongFormat);
        // Passing both values to one arg call fills the places in a single pass, so a "%1" within
        // the user's words is left as it is.
        chip.help = tr("Due %1 (said \u201C%2\u201D)").arg(day, *task.due);
    } else {
        // Words that can't be read as a date are shown as they were said, so the chip doesn't
        // vanish.
        chip.label = *task.due;
        chip.help = tr("Said \u201C%1\u201D").arg(*task.due);
    }
    return chip;
}

} // namespace doduvadiv::TaskRules
