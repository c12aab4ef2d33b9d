#pragma once

#include "learning/GettingStarted.h"
#include "records/DueDate.h"
#include "records/Space.h"
#include "records/WorkItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace doduvadiv {

// What the tasks page and a task's row derive from the model: the status
// filter, the two sections, when the getting-started card shows, the page's
// texts, a new task from the add field and a row's due chip. Pure functions:
// the caller passes "now" and the calendar. Any thread.
namespace TaskRules {

enum class Filter { Open, InProgress, InReview, Done };
// In segment order.
const QList<Filter> &filters();
// "Open", "In progress", "In review", "Completed".
QString rawValue(Filter filter);
QString label(Filter filter);
bool keeps(Filter filter, const WorkItem &task);
// "No open tasks", "Nothing in progress", "Nothing in review", "No completed tasks yet".
QString emptyTitle(Filter filter);
QString emptySymbol(Filter filter);
QString emptyDescription(Filter filter);

// Open filter, all spaces, the card not hidden and the checklist not complete.
bool showsChecklist(Filter filter, const std::optional<QString> &space, bool hidden,
                    const GettingStarted::Progress &progress);

// "Tasks · <name>" for a space that exists, else "Tasks".
QString pageTitle(const std::optional<Space> &space);

// High-priority open tasks first; normal and done tasks after.
enum class Section { High, Rest };
Section sectionOf(const WorkItem &task);
// "High priority"; for the rest "Completed" under the done filter, else
// "Everything else" beside a high-priority section, else "Tasks".
QString sectionTitle(Section section, Filter filter, bool hasHighSection);

// The add button: something left after trimming spaces and tabs.
bool canAdd(const QString &text);
// The task the add field makes, or none for a text blank after trimming
// whitespace and line breaks.
std::optional<WorkItem> newTask(const QString &text, bool highPriority, const std::optional<QString> &space,
                                const QDateTime &now);

// Spaces and tabs off both ends (not line breaks).
QString trimBlanks(const QString &text);

// "Due today", "Due tomorrow", else "Tue, Mar 5", after "Overdue · " for a past day.
QString dueLabel(const QDateTime &date, const QDateTime &now, const DueDate::Calendar &calendar);

// A row's due chip: the label, whether overdue, and its help text.
struct DueChip {
    QString label;
    bool overdue = false;
    QString help;
    bool operator==(const DueChip &) const = default;
};
// None for a done task or one without a due text. The words are read as a
// date relative to when the task was made.
std::optional<DueChip> dueChip(const WorkItem &task, const QDateTime &now, const DueDate::Calendar &calendar);

} // namespace TaskRules
} // namespace doduvadiv
