#pragma once

#include "learning/DailyReview.h"
#include "records/DueDate.h"
#include "records/MeetingRecord.h"
#include "records/WorkItem.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

struct UpcomingMeeting;

// The texts and numbers the home page derives from the model: greeting, date
// line, the seven-day strip, day labels of coming meetings and deadlines,
// task captions, rating bands, review counts and when the ask box may send.
// Pure functions: the caller passes "now" and the calendar. Any thread.
namespace HomeRules {

constexpr qint64 weekSeconds = 604'800;
constexpr qint64 newTermUnfamiliarity = 80;

// "Good morning", "Good afternoon" or "Good evening" for the hour (0-23), with
// ", " and the first word of the name when it has one.
QString greeting(int hour, const QString &name);
// The full weekday, abbreviated month and day ("Monday, Dec 14"), then " · "
// and the space's name when one is given.
QString dateLine(const QDate &date, const QLocale &locale, const std::optional<QString> &spaceName);

struct WeekStrip {
    int meetings = 0;
    double hours = 0;
    int terms = 0;
    int done = 0;
    int open = 0;
    bool operator==(const WeekStrip &) const = default;
};
// The last seven days (604,800 s) of the meetings and tasks given. Meetings
// without an end count up to now; a negative duration counts as nothing.
WeekStrip weekStrip(const std::vector<MeetingRecord> &meetings, const std::vector<WorkItem> &tasks,
                    const QDateTime &now);
// One decimal below 10 ("2.5"), whole hours without grouping from 10 on.
QString hoursText(double hours, const QLocale &locale);
// The strip's four texts and their tooltips, in order.
QStringList stripTexts(const WeekStrip &strip, const QLocale &locale);
QStringList stripTooltips();

// A coming meeting: "now" while under way, "today", "tomorrow", else the
// abbreviated weekday.
bool inProgress(const UpcomingMeeting &event, const QDateTime &now);
QString upcomingDayLabel(const UpcomingMeeting &event, const QDateTime &now, const DueDate::Calendar &calendar);
// "Alice, Bob, Carol +4 · 2 related meetings · 3 open tasks"; empty parts left out.
QString upcomingDetail(const QStringList &attendees, int relatedMeetings, int openTasks);

// Whole calendar days from today to the due day (negative when passed).
int deadlineDays(const QDateTime &due, const QDateTime &now, const DueDate::Calendar &calendar);
// "passed", "today", "tomorrow", the weekday up to 6 days, "in N days" after.
QString deadlineDayLabel(int days, const QDateTime &due, const DueDate::Calendar &calendar);
enum class Band { Orange, Accent, Muted, Green, Red };
// Orange when passed, accent up to 2 days, muted after.
Band deadlineBand(int days);

// A task's caption: the overdue label (shown in orange first) and the other facts.
struct TaskCaption {
    std::optional<QString> overdue;
    QString meta;
    bool operator==(const TaskCaption &) const = default;
};
// `spaceName`: the task's space when the page shows all spaces, else none.
TaskCaption taskCaption(const WorkItem &task, const std::optional<QString> &spaceName, const QDateTime &now,
                        const DueDate::Calendar &calendar);
inline const QString metaSeparator = QStringLiteral("  \u00B7  ");

// The rating label of an answer score and its colour band (green from 75,
// orange from 60, red below).
QString ratingLabel(qint64 score);
Band ratingBand(qint64 score);

// "1 fact remembered · 3 terms clarified"; empty when every count is 0.
QString reviewCounts(const DailyReview &review);

// The ask box sends a text that is not blank while no answer is written.
bool canSend(const QString &input, bool chatting);

} // namespace HomeRules
} // namespace doduvadiv
