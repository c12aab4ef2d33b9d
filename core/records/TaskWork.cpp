/*
 * Composes one chat message from a task, the meeting it came from and the names of its possible
 * sources. Lines that depend on the task are added to a list only when they have something to say,
 * then the fixed instructions follow as one last entry, and the list is joined with line breaks.
 */
#include "records/TaskWork.h"

namespace doduvadiv::TaskWork {

QString request(const WorkItem &task, const std::optional<MeetingRecord> &meeting, const QStringList &connected,
                const QStringList &available, const QLocale &locale) {
    QStringList lines;
    lines << QStringLiteral("Help me get this task done: \u201C") + task.title + QStringLiteral("\u201D.");
    if (!task.context.isEmpty())
        lines << QStringLiteral("Why it's needed: ") + task.context;
    if (task.due)
        lines << QStringLiteral("Due: ") + *task.due + QStringLiteral(".");
    if (task.priority == WorkItem::Priority::High)
        lines << QStringLiteral("It's high priority.");
    if (meeting) {
        // The start is turned into local time before its date is taken, because the day can
        // differ: 23:30 UTC on May 3 is already May 4 at UTC+2.
        const QString day = locale.toString(meeting->startedAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
        lines << QStringLiteral("It came from the meeting \u201C") + meeting->displayTitle() + QStringLiteral("\u201D on ") +
                     day + QStringLiteral(".");
    }
    // The leading line break adds to the one from the join, which leaves a blank line before the
    // instructions. At most the first 40 available names are offered, so their order decides which
    // ones appear.
    lines << QStringLiteral(
                 "\nStart the work now. Gather what's needed from my meetings, memory and connected sources, then produce "
                 "the result itself, ready for me to use: a draft message or reply, a document, a plan or checklist, or "
                 "the answer. Your sources are read-only, so anything that has to be sent, posted or changed, write out "
                 "for me to do.") +
                 QStringLiteral("\nIf you need details only I know, finish with up to 3 short questions under \"To finish "
                                "this, I need:\".") +
                 QStringLiteral("\nConnected sources: ") +
                 (connected.isEmpty() ? QStringLiteral("none") : connected.join(QStringLiteral(", "))) +
                 QStringLiteral(".\nIf the task needs a source that isn't connected, say which one and why, and add a "
                                "line <connect>Name</connect> for it (choose from: ") +
                 available.mid(0, 40).join(QStringLiteral(", ")) + QStringLiteral(").");
    return lines.join(QLatin1Char('\n'));
}

} // namespace doduvadiv::TaskWork
