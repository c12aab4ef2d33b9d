/*
 * Decides from plain lists and a given time which meeting needs a briefing and which finished
 * briefings to announce, then builds the model prompt and tidies the reply. The functions keep no
 * state between calls: a meeting stops being due once a briefing in the list matches it, and a
 * briefing stops being announced once its notified flag is set, both of which are up to the
 * caller. The prompt asks for empty sections to be left out, and the clean-up removes placeholder
 * lines that come back anyway.
 */
#include "briefing/Briefer.h"

#include "base/DateStyle.h"
#include "base/Text.h"
#include "briefing/ToldContext.h"
#include "memory/PeopleIndex.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace doduvadiv::Briefer {

namespace {
QString withoutStars(QString text) { return text.remove(QLatin1Char('*')); }

// Stands in for an empty profile name, so the sentences built around it still read properly;
// upper-cased it gives "THE USER'S OPEN TASKS".
QString nameOf(const UserProfile &profile) {
    return profile.name.isEmpty() ? QStringLiteral("the user") : profile.name;
}
} // namespace

std::optional<UpcomingMeeting> due(const std::vector<UpcomingMeeting> &events,
                                   const std::vector<MeetingBriefing> &briefings, const QDateTime &now) {
    // Points into events while searching; the winner is copied on return, so the result doesn't
    // depend on the caller's list.
    const UpcomingMeeting *best = nullptr;
    for (const UpcomingMeeting &e : events) {
        const qint64 ahead = now.msecsTo(e.start);
        // Differences are in milliseconds, the limit in seconds. A meeting starting right now is
        // too late, one starting in exactly 1,800 seconds is included.
        if (ahead <= 0 || ahead > writeAhead * 1000)
            continue;
        if (std::any_of(briefings.begin(), briefings.end(), [&](const MeetingBriefing &b) { return b.isFor(e); }))
            continue;
        // The strict comparison keeps the earlier list entry when two meetings start together.
        if (!best || e.start < best->start)
            best = &e;
    }
    return best ? std::optional<UpcomingMeeting>(*best) : std::nullopt;
}

std::vector<MeetingBriefing> toNotify(const std::vector<MeetingBriefing> &briefings, const QDateTime &now) {
    std::vector<MeetingBriefing> out;
    for (const MeetingBriefing &b : briefings) {
        const qint64 ahead = now.msecsTo(b.start);
        // A start 59 seconds ago still counts, one 60 seconds ago does not; at the other end
        // exactly 300 seconds ahead counts. Nothing is marked here, so the same briefing comes
        // back on the next call until its flag is set.
        if (!b.notified && ahead > -60'000 && ahead <= notifyAhead * 1000)
            out.push_back(b);
    }
    return out;
}

QString prompt(const UpcomingMeeting &event, const std::vector<MeetingRecord> &related,
               const std::vector<WorkItem> &tasks, const QStringList &terms, const QString &prepared,
               const std::vector<PersonNote> &people, const UserProfile &profile, bool search, const QString &told) {
    const QString name = nameOf(profile);
    const QString upper = name.toUpper();
    // Blocks are added in a fixed order and an empty input adds none, so the model sees no label
    // without content. The meeting's own line is the one block present in any case.
    QStringList blocks{QStringLiteral("MEETING: ") + event.title + QStringLiteral(" at ") +
                       DateStyle::shortTime(event.start)};
    if (!told.isEmpty())
        blocks << QStringLiteral("WHAT ") + upper +
                      QStringLiteral(" TOLD DODUVADIV ABOUT THIS MEETING (emails, job descriptions, notes; the most "
                                     "reliable source, build the briefing around it):\n") +
                      Text::prefix(told, 10'000);
    if (!event.attendees.isEmpty()) {
        QStringList names;
        for (const QString &entry : event.attendees.mid(0, 12))
            names << PeopleIndex::parse(entry).name;
        blocks << QStringLiteral("ATTENDEES: ") + names.join(QStringLiteral(", "));
    }
    // The caps on people, past meetings, tasks and terms keep the front of each list, so callers
    // should pass the most important entries first.
    for (std::size_t i = 0; i < people.size() && i < 6; ++i)
        blocks << QStringLiteral("ABOUT ") + people[i].name + QStringLiteral(": ") + Text::prefix(people[i].about, 400);
    for (std::size_t i = 0; i < related.size() && i < 3; ++i) {
        const MeetingRecord &m = related[i];
        QString block = QStringLiteral("PAST MEETING \"") + m.displayTitle() + QStringLiteral("\" (") +
                        DateStyle::abbreviated(m.startedAt) + QStringLiteral(")");
        // A past meeting without a summary still contributes its title and date.
        if (m.summary) {
            block += QStringLiteral(": ") + m.summary->summary;
            if (!m.summary->actionItems.isEmpty())
                block += QStringLiteral(" Action items: ") + m.summary->actionItems.mid(0, 5).join(QStringLiteral("; "));
        }
        blocks << block;
    }
    if (!tasks.empty()) {
        QStringList items;
        for (std::size_t i = 0; i < tasks.size() && i < 6; ++i)
            items << tasks[i].title + (tasks[i].due ? QStringLiteral(" (due ") + *tasks[i].due + QLatin1Char(')') : QString());
        blocks << upper + QStringLiteral("'S OPEN TASKS: ") + items.join(QStringLiteral("; "));
    }
    if (!terms.isEmpty())
        blocks << QStringLiteral("TERMS FROM PAST MEETINGS: ") + terms.mid(0, 8).join(QStringLiteral(", "));
    if (!prepared.isEmpty())
        blocks << QStringLiteral("PREPARED CONTEXT:\n") + prepared;

    const QStringList format{
        QStringLiteral("Markdown, at most 180 words, no preamble and no title line. Use these sections and leave out "
                       "any you have"),
        QStringLiteral("nothing for entirely (never write \"(none)\" or an empty bullet):"),
        QStringLiteral("**Who:** one line per person with their role, if known."),
        QStringLiteral("**Last time:** what was decided or left open."),
        QStringLiteral("**You owe:** ") + name + QStringLiteral("'s open tasks for these people."),
        QStringLiteral("**Might come up:** terms or topics, each with a few words of meaning."),
        QStringLiteral("**Be ready for:** one or two questions ") + name + QStringLiteral(" is likely to be asked."),
        QStringLiteral("Name sources in brackets, like [Jira PLAT-412]. Nothing invented."),
    };
    // The search flag changes the wording alone; whether tools can be used is not decided here.
    return QStringLiteral("Write ") + name + QStringLiteral(" a briefing to read in the two minutes before this meeting. ") +
           (search ? QStringLiteral("Use what's below first; you may search the connected work tools (read-only, at "
                                    "most 3 searches) only for something important that's missing.")
                   : QStringLiteral("Use only what's below.")) +
           QStringLiteral("\n\n") + blocks.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + ToldContext::focusRule +
           QStringLiteral("\n\n") + format.join(QLatin1Char('\n'));
}

QString clean(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops blank lines and heading lines from the top until real text appears. A reply made of
    // nothing else ends up as an empty string.
    while (!lines.isEmpty()) {
        const QString first = Text::trimmedBlanks(lines.first());
        // The length limit spares a real sentence that happens to begin with the word.
        // "**Briefing: Standup**" has 21 characters, stars included, and is dropped.
        const bool heading = withoutStars(first).toLower().startsWith(QStringLiteral("briefing")) &&
                             Text::characterCount(first) <= 29;
        if (!first.isEmpty() && !heading)
            break;
        lines.removeFirst();
    }
    static const QRegularExpression leadingBullet(QStringLiteral("^[-•]\\s*"));
    QStringList kept;
    for (const QString &line : lines) {
        // Stars are removed for the tests alone; a line that passes is kept with its markup.
        const QString bare = Text::trimmedBlanks(withoutStars(line));
        if (bare == QStringLiteral("-") || bare == QStringLiteral("•"))
            continue;
        // "- **None.**" becomes "- None.", then "None.", and is dropped. "**Last time:** none"
        // stays, since the whole line must be a placeholder. Blank lines stay too, because the
        // empty string isn't in the set.
        if (isNothing(QString(bare).remove(leadingBullet)))
            continue;
        kept << line;
    }
    return Text::trimmed(kept.join(QLatin1Char('\n')));
}

bool isNothing(const QString &text) {
    static const QSet<QString> placeholders{QStringLiteral("(none)"),  QStringLiteral("none"),
                                            QStringLiteral("n/a"),     QStringLiteral("nothing"),
                                            QStringLiteral("none."),   QStringLiteral("nothing found"),
                                            QStringLiteral("(none)*")};
    // Lower-casing first lets "N/A" match; the entries must therefore be written in lower case.
    return placeholders.contains(Text::trimmedBlanks(text.toLower()));
}

} // namespace doduvadiv::Briefer
