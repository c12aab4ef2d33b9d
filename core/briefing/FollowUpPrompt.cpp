/*
 * Builds the request that has a model write the follow-up to one meeting. Facts from the meeting
 * and the tasks are collected as labelled blocks; attendees, key points, action items and tasks
 * get a block only when there are some. The joined blocks then go between fixed writing
 * instructions and a format line chosen by style.
 */
#include "briefing/FollowUpPrompt.h"

#include "base/DateStyle.h"
#include "memory/PeopleIndex.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

namespace doduvadiv {

QString followUpPrompt(const MeetingRecord &meeting, const std::vector<WorkItem> &tasks, FollowUpDraft::Style style,
                       const UserProfile &profile) {
    const QString name = profile.name.isEmpty() ? QStringLiteral("the user") : profile.name;
    QStringList names;
    for (const QString &entry : meeting.attendees) {
        const PeopleIndex::Attendee a = PeopleIndex::parse(entry);
        // Groups and the user's own entry are dropped, since the message goes from the user to the
        // other people. If nobody is left, the ATTENDEES block is omitted.
        if (!PeopleIndex::isGroup(a.name, a.email) && !PeopleIndex::isMe(a.name, a.email, profile))
            names << a.name;
    }
    QStringList blocks{QStringLiteral("MEETING: ") + meeting.displayTitle() + QStringLiteral(" (") +
                       DateStyle::abbreviated(meeting.startedAt) + QLatin1Char(')')};
    if (!names.isEmpty())
        blocks << QStringLiteral("ATTENDEES: ") + names.mid(0, 10).join(QStringLiteral(", "));
    if (meeting.summary) {
        blocks << QStringLiteral("RECAP: ") + meeting.summary->summary;
        if (!meeting.summary->keyPoints.isEmpty())
            blocks << QStringLiteral("KEY POINTS: ") + meeting.summary->keyPoints.join(QStringLiteral("; "));
        if (!meeting.summary->actionItems.isEmpty())
            blocks << QStringLiteral("ACTION ITEMS: ") + meeting.summary->actionItems.join(QStringLiteral("; "));
    }
    // For a user named Anna and a task "Send deck" due "Friday" the block reads "ANNA WILL: Send
    // deck (by Friday)". A task without a due value shows its bare title.
    if (!tasks.empty()) {
        QStringList items;
        for (const WorkItem &t : tasks)
            items << t.title + (t.due ? QStringLiteral(" (by ") + *t.due + QLatin1Char(')') : QString());
        blocks << name.toUpper() + QStringLiteral(" WILL: ") + items.join(QStringLiteral("; "));
    }
    // The sign-off has its own fallback for an empty profile name, so it reads "the user's first
    // name".
    const QString format =
        style == FollowUpDraft::Style::Slack
            ? QStringLiteral("A Slack message: no subject or sign-off, short lines, Slack formatting (*bold*, • bullets).")
            : QStringLiteral("An email: a \"Subject:\" line, a short greeting, then the body and a sign-off with ") +
                  (profile.name.isEmpty() ? QStringLiteral("the user's") : profile.name + QStringLiteral("'s")) +
                  QStringLiteral(" first name.");
    return QStringLiteral("Draft the follow-up message ") + name + QStringLiteral(" sends to the attendees after this meeting, in ") +
           name +
           QStringLiteral("'s voice: thanks in a few\nwords, then what was decided, who does what by when, and open "
                          "questions. Only facts from below; nothing invented,\nno filler. At most 150 words.\n\n") +
           blocks.join(QLatin1Char('\n')) + QStringLiteral("\n\nFormat: ") + format +
           QStringLiteral("\nReply with the message only.");
}

} // namespace doduvadiv
