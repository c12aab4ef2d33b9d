/*
 * Turns meetings, tasks, deadlines and reviews into the short texts, counts and colour bands of
 * the home page. The functions keep no state: the current time, the locale and the time zone are
 * passed in, so the same input gives the same text. Day labels count calendar days in the given
 * time zone through dayOf(), while the week strip measures a span of seconds back from now. Parts
 * that are empty or zero are mostly left out of the joined lines instead of being shown as
 * nothing.
 */
#include "model/home/HomeRules.h"

#include "model/kit/Counted.h"
#include "model/tasks/TaskRules.h"

#include "calendar/UpcomingMeeting.h"
#include "memory/PeopleIndex.h"
#include "records/AnswerScore.h"
#include "records/UserProfile.h"

#include "base/Text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace doduvadiv::HomeRules {

namespace {
// With the default of -1 no plural form is chosen and %n is left alone; a count of 0 or more picks
// the form and fills in %n.
QString tr(const char *text, int n = -1) { return QCoreApplication::translate("HomeRules", text, nullptr, n); }

// The zone decides the day: 23:30 UTC on 3 May is already 4 May two hours further east.
QDate dayOf(const QDateTime &moment, const DueDate::Calendar &calendar) {
    return moment.toTimeZone(calendar.timeZone).date();
}
} // namespace

QString greeting(int hour, const QString &name) {
    // Hours 0 to 11 are morning, 12 to 17 afternoon, and 18 onwards evening.
    QString phrase = hour < 12 ? tr("Good morning") : hour < 18 ? tr("Good afternoon") : tr("Good evening");
    // The first word alone is used, so "Ana Maria" gives "Good morning, Ana"; a name of blanks
    // adds no comma.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty())
        phrase += QStringLiteral(", ") + words.first();
    return phrase;
}

QString dateLine(const QDate &date, const QLocale &locale, const std::optional<QString> &spaceName) {
    // Weekday, abbreviated month and day in the locale's order.
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // The year goes together with the separators before it: "dddd, MMMM d, yyyy" becomes "dddd,
    // MMMM d", and the next step shortens the month to "MMM". A year at the front leaves a blank
    // behind, which trimmed() removes below.
    pattern.remove(QRegularExpression(QStringLiteral("[,\\s]*y+[,.]?")));
    pattern.replace(QRegularExpression(QStringLiteral("M{3,4}")), QStringLiteral("MMM"));
    // The word borders keep this from touching the weekday's "dddd".
    pattern.replace(QRegularExpression(QStringLiteral("\\bd{1,2}\\b")), QStringLiteral("d"));
    if (!pattern.contains(QStringLiteral("dddd")))
        pattern.prepend(QStringLiteral("dddd, "));
    QString out = locale.toString(date, pattern.trimmed());
    if (spaceName)
        out += QStringLiteral(" \u00B7 ") + *spaceName;
    return out;
}

WeekStrip weekStrip(const std::vector<MeetingRecord> &meetings, const std::vector<WorkItem> &tasks,
                    const QDateTime &now) {
    WeekStrip strip;
    const QDateTime weekAgo = now.addSecs(-weekSeconds);
    double seconds = 0;
    QSet<QString> terms;
    for (const MeetingRecord &m : meetings) {
        // The bound is strict: a meeting that began exactly a week ago is out.
        if (!(m.startedAt > weekAgo))
            continue;
        ++strip.meetings;
        // A meeting without an end is measured up to now, so one begun 30 minutes ago adds half an
        // hour.
        const qint64 length = m.startedAt.msecsTo(m.endedAt.value_or(now));
        if (length > 0) // a meeting that starts later or ends before it began adds nothing
            seconds += double(length) / 1000.0;
        // The set counts a term once however many meetings it came up in, and lower case makes
        // "SLA" and "sla" the same.
        for (const Hint &h : m.hints)
            if (h.unfamiliarity >= newTermUnfamiliarity)
                terms.insert(Text::trimmedPunctuation(h.term).toLower());
    }
    // A term with nothing left after trimming is in the set as an empty string and must not count.
    terms.remove(QString());
    strip.hours = seconds / 3600.0;
    strip.terms = int(terms.size());
    // Open tasks count whatever their age; done ones need a completion time within the week, so
    // one without it is in neither number.
    for (const WorkItem &t : tasks) {
        if (!t.done)
            ++strip.open;
        else if (t.doneAt && *t.doneAt > weekAgo)
            ++strip.done;
    }
    return strip;
}

QString hoursText(double hours, const QLocale &locale) {
    // Not-a-number, infinite and negative values all show as zero.
    if (!std::isfinite(hours) || hours < 0)
        hours = 0;
    // Below ten one decimal is kept, above it the fraction is dropped: 9.5 stays "9.5" and 12.7
    // becomes "12".
    if (hours < 10)
        return locale.toString(hours, 'f', 1);
    // Whole hours, written from the double itself: no cast can overflow.
    return QString::number(std::floor(hours), 'f', 0);
}

QStringList stripTexts(const WeekStrip &strip, const QLocale &locale) {
    // The last text sets done against done plus open: 3 done and 5 open read "3/8 tasks".
    return {counted(strip.meetings, tr("meeting"), tr("meetings")), tr("%1h in calls").arg(hoursText(strip.hours, locale)),
            counted(strip.terms, tr("new term"), tr("new terms")),
            tr("%1/%2 tasks").arg(strip.done).arg(strip.done + strip.open)};
}

QStringList stripTooltips() {
    // The order must match stripTexts(): meetings, hours, terms, tasks.
    return {tr("Meetings in the last 7 days"), tr("Hours in calls in the last 7 days"),
            tr("New terms heard in the last 7 days"), tr("Tasks done in the last 7 days, out of done plus open")};
}

// The start belongs to the event and the end does not, so one that ends exactly now is over.
bool inProgress(const UpcomingMeeting &event, const QDateTime &now) { return event.start <= now && event.end > now; }

QString upcomingDayLabel(const UpcomingMeeting &event, const QDateTime &now, const DueDate::Calendar &calendar) {
    // Asked before the days are compared, so an event that began yesterday and still runs reads
    // "now".
    if (inProgress(event, now))
        return tr("now");
    // Days, not hours, are counted: at 23:00 an event at 01:00 is "tomorrow".
    const qint64 days = dayOf(now, calendar).daysTo(dayOf(event.start, calendar));
    if (days == 0)
        return tr("today");
    if (days == 1)
        return tr("tomorrow");
    return calendar.locale.dayName(dayOf(event.start, calendar).dayOfWeek(), QLocale::ShortFormat);
}

QString upcomingDetail(const QStringList &attendees, int relatedMeetings, int openTasks) {
    QStringList names;
    for (const QString &a : attendees)
        names << PeopleIndex::parse(a).name;
    QStringList parts;
    // Three names show and the rest become a number: five attendees give three names and "+2".
    QString people = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3)
        people += QStringLiteral(" +") + QString::number(names.size() - 3);
    if (!people.isEmpty())
        parts << people;
    if (relatedMeetings > 0)
        parts << tr("%n related meetings", relatedMeetings);
    if (openTasks > 0)
        parts << tr("%n open tasks", openTasks);
    return parts.join(QStringLiteral(" \u00B7 "));
}

int deadlineDays(const QDateTime &due, const QDateTime &now, const DueDate::Calendar &calendar) {
    // An invalid moment counts as 0 days, which deadlineDayLabel() words as "today".
    if (!due.isValid() || !now.isValid())
        return 0;
    return int(dayOf(now, calendar).daysTo(dayOf(due, calendar)));
}

QString deadlineDayLabel(int days, const QDateTime &due, const DueDate::Calendar &calendar) {
    if (days < 0)
        return tr("passed");
    if (days == 0)
        return tr("today");
    if (days == 1)
        return tr("tomorrow");
    // A weekday is clear up to six days ahead; on the seventh it would be today's own name, so
    // from there the days are counted.
    if (days <= 6)
        return calendar.locale.dayName(dayOf(due, calendar).dayOfWeek(), QLocale::ShortFormat);
    return tr("in %n days", days);
}

// Passed deadlines are Orange, those 0 to 2 days away Accent, and from 3 days on Muted.
Band deadlineBand(int days) { return days < 0 ? Band::Orange : days <= 2 ? Band::Accent : Band::Muted; }

TaskCaption taskCaption(const WorkItem &task, const std::optional<QString> &spaceName, const QDateTime &now,
                        const DueDate::Calendar &calendar) {
    TaskCaption caption;
    // A due text that DueDate cannot parse is shown as it was written rather than dropped.
    auto dueText = [&]() -> std::optional<QString> {
        if (!task.due)
            return std::nullopt;
        if (const auto date = DueDate::parse(task.due, task.createdAt, calendar))
            return TaskRules::dueLabel(*date, now, calendar);
        return *task.due;
    };
    if (task.isOverdue(now, calendar))
        caption.overdue = dueText();
    QStringList facts;
    if (task.priority == WorkItem::Priority::High)
        facts << tr("High priority");
    // A done task can still carry the InReview stage, so `done` is checked first.
    if (!task.done && task.stage == WorkItem::Status::InReview)
        facts << WorkItem::label(WorkItem::Status::InReview);
    if (task.meetingTitle)
        facts << *task.meetingTitle;
    if (spaceName)
        facts << *spaceName;
    // An overdue date has its own field and is left out here, or the caption would show it twice.
    if (!caption.overdue)
        if (const auto due = dueText())
            facts << *due;
    caption.meta = facts.join(metaSeparator);
    return caption;
}

QString ratingLabel(qint64 score) {
    // The score object is built just for its rating(), so the label follows AnswerScore's own
    // limits instead of repeating them.
    switch (AnswerScore(score, false, std::nullopt, {}, {}).rating()) {
    case AnswerScore::Rating::Excellent:
        return tr("Excellent");
    case AnswerScore::Rating::Good:
        return tr("Good");
    case AnswerScore::Rating::CouldBeBetter:
        return tr("Could be better");
    case AnswerScore::Rating::Poor:
        break;
    }
    return tr("Poor");
}

// These limits are written out here, apart from those behind ratingLabel(): 75 is Green, 74 and 60
// are Orange, 59 is Red.
Band ratingBand(qint64 score) { return score >= 75 ? Band::Green : score >= 60 ? Band::Orange : Band::Red; }

QString reviewCounts(const DailyReview &review) {
    QStringList parts;
    // Zero adds no part, and one has its own wording without %n: three facts and one known term
    // read "3 facts remembered · 1 term you know".
    auto add = [&](qsizetype n, const char *one, const char *many) {
        if (n == 1)
            parts << tr(one);
        else if (n > 1)
            parts << tr(many, int(n));
    };
    add(review.facts.size(), "1 fact remembered", "%n facts remembered");
    add(review.removed.size(), "1 outdated fact removed", "%n outdated facts removed");
    // Clarified and researched terms are added up before the wording is chosen, so one of each
    // reads as 2 terms.
    add(qsizetype(review.terms.size() + review.researched.size()), "1 term clarified", "%n terms clarified");
    add(review.known.size(), "1 term you know", "%n terms you know");
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Input of nothing but white space cannot be sent, nor can anything while a chat is running.
bool canSend(const QString &input, bool chatting) { return !chatting && !Text::trimmed(input).isEmpty(); }

} // namespace doduvadiv::HomeRules
