/*
 * Covers the life of a meeting's talking points, from deciding when to rewrite them to reading the
 * finished text. A signature condenses the event details that matter; dueRefresh() compares it
 * with the stored one through isStale() to choose a meeting. The output of context() is the fact
 * section that prompt() embeds, and slidesPrompt() turns finished points into a deck request. On
 * the reply side, clean() strips openings, isUsable() checks size and citedSources() reads the
 * bracketed citations that prompt() asks for. The functions keep no state between calls, so times,
 * limits and records come in as arguments or constants.
 */
#include "briefing/TalkingPoints.h"

#include "base/DateStyle.h"
#include "base/Text.h"
#include "briefing/Briefer.h"
#include "briefing/ToldContext.h"
#include "memory/PeopleIndex.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace doduvadiv::TalkingPoints {

namespace {
// Whole minutes since the epoch, with the rest cut off: 90,000 ms gives "1". Changes of seconds
// within one minute therefore leave the signature alone.
QString minuteOf(const QDateTime &t) {
    return QString::number(qint64(std::trunc(double(t.toMSecsSinceEpoch()) / 60'000.0)));
}

QString upperName(const UserProfile &profile) {
    return profile.name.isEmpty() ? QStringLiteral("THE USER") : profile.name.toUpper();
}

// Tasks past `limit` are dropped from the end, so the caller's order decides which ones are shown.
QString tasksLine(const std::vector<WorkItem> &tasks, std::size_t limit) {
    QStringList items;
    for (std::size_t i = 0; i < tasks.size() && i < limit; ++i)
        items << tasks[i].title + (tasks[i].due ? QStringLiteral(" (due ") + *tasks[i].due + QLatin1Char(')') : QString());
    return items.join(QStringLiteral("; "));
}
} // namespace

// Sorting the attendees and the related entries makes their order irrelevant, and attendees are
// also trimmed and lower-cased: "Bob", " anna" and "anna", "bob" both give "anna,bob". Notes are
// only trimmed, so a change of case there does count.
QString signature(const UpcomingMeeting &event, const QStringList &related) {
    QStringList attendees;
    for (const QString &a : event.attendees)
        attendees << Text::trimmedBlanks(a.toLower());
    attendees.sort();
    QStringList others = related;
    others.sort();
    // The order of the parts and the separators belong to the stored result. Altering either gives
    // an unchanged event a new signature, which makes briefings that carry the old one look
    // changed.
    const QStringList parts{Text::trimmedBlanks(event.title).toLower(),
                            minuteOf(event.start),
                            minuteOf(event.end),
                            attendees.join(QLatin1Char(',')),
                            Text::trimmed(event.notes.value_or(QString())),
                            others.join(QLatin1Char(','))};
    return stableHash(parts.join(QLatin1Char('|')));
}

// A 64-bit FNV-1a hash over the UTF-8 bytes. The value is saved and compared later, so it has to
// be the same in each run, which a seeded hash such as qHash does not promise.
QString stableHash(const QString &text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char c : text.toUtf8()) {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and flip the upper bits too. XOR must also stay ahead of the multiplication, or the
        // results change.
        hash ^= quint8(c);
        hash *= 0x100000001b3ULL;
    }
    // Not padded, so a hash with leading zeros is shorter than 16 digits.
    return QString::number(hash, 16);
}

// A changed signature is necessary but not sufficient: the meeting must also be far enough off,
// the refresh count below its cap, and the last writing old enough. A briefing without a stored
// signature has nothing to compare and is never stale.
bool isStale(const MeetingBriefing &briefing, const QString &signature, const QDateTime &now) {
    if (!briefing.signature || *briefing.signature == signature)
        return false;
    // The constants are in seconds and msecsTo() gives milliseconds, hence the factor 1000. A
    // meeting that has begun gives a negative distance and is caught here as well.
    if (now.msecsTo(briefing.start) <= refreshCutoff * 1000)
        return false;
    // A missing count passes, as if there had been no refresh yet.
    if (briefing.refreshes && *briefing.refreshes >= maxRefreshes)
        return false;
    // The gap runs from the last writing of the talking points, or from the briefing's creation if
    // there is no such time. A gap of exactly the minimum is enough.
    const QDateTime written = briefing.talkingPointsAt.value_or(briefing.createdAt);
    return written.msecsTo(now) >= minRefreshGap * 1000;
}

// Returns at most one event, the earliest upcoming one whose briefing is stale, so a caller with
// several stale briefings has to ask again after each refresh.
std::optional<UpcomingMeeting> dueRefresh(const std::vector<UpcomingMeeting> &events,
                                          const std::vector<MeetingBriefing> &briefings,
                                          const std::function<QString(const UpcomingMeeting &)> &signatureOf,
                                          const QDateTime &now) {
    std::vector<const UpcomingMeeting *> soon;
    for (const UpcomingMeeting &e : events) {
        // Events that have started, or start right now, are excluded; one exactly `writeAhead`
        // seconds away is still included.
        const qint64 ahead = now.msecsTo(e.start);
        if (ahead > 0 && ahead <= writeAhead * 1000)
            soon.push_back(&e);
    }
    std::stable_sort(soon.begin(), soon.end(),
                     [](const UpcomingMeeting *a, const UpcomingMeeting *b) { return a->start < b->start; });
    for (const UpcomingMeeting *e : soon) {
        // Searching from the back means the briefing stored last wins when several fit the same
        // event.
        const auto last = std::find_if(briefings.rbegin(), briefings.rend(),
                                       [&](const MeetingBriefing &b) { return b.isFor(*e); });
        // An event without a briefing is passed over, as this only finds rewrites, not first
        // drafts. The signature is computed only after a briefing was found.
        if (last != briefings.rend() && isStale(*last, signatureOf(*e), now))
            return *e;
    }
    return std::nullopt;
}

// One sign of substance is enough: an attendee, a join link or notes with more than whitespace. A
// bare calendar block has none of these.
bool worthDeepPrep(const UpcomingMeeting &event) {
    return !event.attendees.isEmpty() || event.joinURL.has_value() ||
           !Text::trimmed(event.notes.value_or(QString())).isEmpty();
}

// An explicit choice wins in both directions, so `false` turns off presenting even for the
// organizer. An unknown organizer counts as attending.
bool isPresenting(const UpcomingMeeting &event, std::optional<bool> override) {
    if (override)
        return *override;
    return event.organizedByMe.value_or(false);
}

// Rounds to the nearest minute and replaces results of 4 or less, including zero and negative
// lengths, with 30. An event of 4 min 20 s gives 30, while one of 4 min 40 s gives 5.
qint64 minutes(const UpcomingMeeting &event) {
    const double m = std::round(double(event.start.msecsTo(event.end)) / 60'000.0);
    return m <= 4 ? 30 : qint64(m);
}

// Each kind of fact has its own cap, so one long source cannot crowd out the others. Caps keep the
// front of each list or text, which means callers should pass the most important entries first.
// With nothing to report the result is an empty string, which prompt() replaces with "(nothing
// yet)".
QString context(const std::vector<MeetingRecord> &related, const std::vector<WorkItem> &tasks,
                const QStringList &terms, const QString &prepared, const std::vector<PersonNote> &people,
                const UserProfile &profile, const QString &told) {
    const QString upper = upperName(profile);
    QStringList blocks;
    if (!told.isEmpty())
        blocks << QStringLiteral("WHAT ") + upper +
                      QStringLiteral(" TOLD DODUVADIV ABOUT THIS MEETING (emails, notes, files; the most reliable "
                                     "source):\n") +
                      Text::prefix(told, 10'000);
    for (std::size_t i = 0; i < people.size() && i < 8; ++i)
        blocks << QStringLiteral("ABOUT ") + people[i].name + QStringLiteral(": ") + Text::prefix(people[i].about, 500);
    for (std::size_t i = 0; i < related.size() && i < 5; ++i) {
        const MeetingRecord &m = related[i];
        // The bracket has the form that prompt() demands for citations, so the model can copy it
        // as it stands and citedSources() then reads "Doduvadiv" from it.
        QString block = QStringLiteral("PAST MEETING [Doduvadiv · ") + m.displayTitle() + QStringLiteral(", ") +
                        DateStyle::abbreviated(m.startedAt) + QLatin1Char(']');
        // A meeting without a summary still contributes its title and date.
        if (m.summary) {
            block += QLatin1Char(' ') + m.summary->summary;
            if (!m.summary->keyPoints.isEmpty())
                block += QStringLiteral("\n  Key points: ") + m.summary->keyPoints.mid(0, 6).join(QStringLiteral("; "));
            if (!m.summary->actionItems.isEmpty())
                block +=
                    QStringLiteral("\n  Action items: ") + m.summary->actionItems.mid(0, 6).join(QStringLiteral("; "));
        }
        blocks << block;
    }
    if (!tasks.empty())
        blocks << upper + QStringLiteral("'S OPEN TASKS: ") + tasksLine(tasks, 10);
    if (!terms.isEmpty())
        blocks << QStringLiteral("TERMS FROM PAST MEETINGS: ") + terms.mid(0, 12).join(QStringLiteral(", "));
    if (!prepared.isEmpty())
        blocks << QStringLiteral("PREPARED CONTEXT:\n") + Text::prefix(prepared, 4'000);
    return blocks.join(QStringLiteral("\n\n"));
}

// Assembles the request in a fixed order: role, meeting facts, how to gather material, known
// context, document shape and rules. `presenting` changes only the role sentence, and `canSearch`
// only the gathering part.
QString prompt(const UpcomingMeeting &event, const QString &context, const QStringList &sources,
               const UserProfile &profile, bool presenting, bool canSearch) {
    const QString name = profile.name.isEmpty() ? QStringLiteral("the user") : profile.name;
    // The same figure appears in the WHEN line and in the time budget rule, so the section budgets
    // add up to the length stated above.
    const QString n = QString::number(minutes(event));
    QString p = QStringLiteral("Write ") + name +
                QStringLiteral("'s talking points for an upcoming meeting: a full document to read before it and keep "
                               "open during it. ") +
                name +
                (presenting ? QStringLiteral(" runs this meeting (organizes or presents it), so write it as their "
                                             "script: what to say, in order.")
                            : QStringLiteral(" attends this meeting; write what they should bring up, ask and be ready "
                                             "to answer, in order."));
    p += QStringLiteral("\n\nMEETING: ") + event.title + QStringLiteral("\nWHEN: ") +
         DateStyle::abbreviatedWithTime(event.start) + QStringLiteral(", ") + n + QStringLiteral(" minutes\n");
    if (!event.attendees.isEmpty()) {
        QStringList names;
        // Takes the first 16 entries as they come; the user and groups are not filtered out here.
        for (const QString &entry : event.attendees.mid(0, 16))
            names << PeopleIndex::parse(entry).name;
        p += QStringLiteral("ATTENDEES: ") + names.join(QStringLiteral(", "));
    }
    p += QLatin1Char('\n');
    const QString notes = event.notes.value_or(QString());
    if (!Text::trimmed(notes).isEmpty())
        p += QStringLiteral("CALENDAR DESCRIPTION / AGENDA:\n") + Text::prefix(notes, 2'000);
    p += QStringLiteral("\n\n");
    if (canSearch) {
        // An empty source list does not mean "search nothing": the wording then widens to all
        // connected tools.
        const QString where = sources.isEmpty() ? QStringLiteral("every connected work tool you have")
                                                : sources.join(QStringLiteral(", "));
        p += QStringLiteral("HOW TO GATHER IT (do this before writing):\n"
                            "1. Start with Doduvadiv's own memory below, then search it further (your memory and past "
                            "meetings tools) for these attendees and this topic: earlier meetings, recaps, decisions, "
                            "open tasks, terms.\n"
                            "2. Then search each of the user's connected sources that could hold something on this "
                            "meeting: ") +
             where +
             QStringLiteral(". Look for tickets and their status, documents, specs and process pages, recent threads "
                            "and decisions, earlier meeting notes, numbers and dates. Search by the meeting's topic "
                            "words, the attendees' names and any ticket or project names you find. Read the most "
                            "relevant results.\n"
                            "3. Read-only: search and read only. Never send, post, create, edit or respond to "
                            "anything.");
    } else {
        p += QStringLiteral("Use only what's below.");
    }
    p += QStringLiteral("\n\nWHAT DODUVADIV ALREADY KNOWS:\n") +
         (context.isEmpty() ? QStringLiteral("(nothing yet)") : context) + QStringLiteral("\n\n");
    p += ToldContext::focusRule;
    // Other functions depend on this shape. clean() keeps an opening line that starts with
    // "Attendees", and slidesPrompt() tells the model to leave out the prep notes, so renaming
    // those parts means changing them there too.
    const QStringList shape{
        QStringLiteral("WRITE IT IN MARKDOWN, no preamble and no title line, in this shape (adapt the section names "
                       "to the meeting; a 1:1, a status sync, a decision meeting and a customer call need different "
                       "sections):"),
        QString(),
        QStringLiteral("**Attendees:** each person with their role or what they own here, when known."),
        QString(),
        QStringLiteral("## 1. Why we're here (N min)"),
        QStringLiteral("The purpose and the outcome to leave with, in two or three sentences."),
        QString(),
        QStringLiteral("## 2. … (N min)"),
        QStringLiteral("Then 2–5 numbered sections for the body: the evidence (ticket keys, numbers, dates, statuses, "
                       "quotes from earlier meetings), the process or plan to walk through, what changed since last "
                       "time. Short bullets."),
        QString(),
        QStringLiteral("## Decisions needed"),
        QStringLiteral("Each decision the group must make, with the owner in bold and the options if known."),
        QString(),
        QStringLiteral("## Timeline and how we'll measure success"),
        QStringLiteral("Dates, milestones and the measures, only when the sources have them."),
        QString(),
        QStringLiteral("## N. Close (N min)"),
        QStringLiteral("Recap of decisions and owners, next steps, when to follow up."),
        QString(),
        QStringLiteral("## Prep notes for you"),
        QStringLiteral("**Objections to expect:** each likely pushback or hard question, then \"→\" and a suggested "
                       "answer from the evidence."),
        QStringLiteral("**Loose ends to tidy up first:** things to fix before the meeting (tickets still in the wrong "
                       "status, missing owners, unanswered threads, tasks ") +
            name + QStringLiteral(" owes these people)."),
    };
    // The citation rule and citedSources() belong together: the source name comes first in the
    // bracket, followed by a space or a separator. [TBD] is skipped there, so an open point is not
    // listed as a source.
    const QStringList rules{
        QStringLiteral("RULES:"),
        QStringLiteral("- Time budgets in brackets after each numbered heading, adding up to about ") + n +
            QStringLiteral(" minutes."),
        QStringLiteral("- Cite every fact inline right after it, in brackets with the source and the item: [Jira "
                       "ABC-123], [Notion · page title], [Slack · #channel, date], [Doduvadiv · meeting title, date], "
                       "[Granola · meeting, date]. Use the real names of the sources and items you found; never make "
                       "one up."),
        QStringLiteral("- Use real ticket keys, numbers, names and dates from the sources. Nothing invented: where "
                       "something is unknown, write [TBD] or leave the section out. Never write \"(none)\" or an "
                       "empty bullet."),
        QStringLiteral("- At most about 650 words. Plain, direct sentences ") + name +
            QStringLiteral(" can say out loud."),
    };
    return p + QStringLiteral("\n\n") + shape.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           rules.join(QLatin1Char('\n'));
}

// The talking points are cut after 9,000 characters. In the shape prompt() asks for, the prep
// notes come last, so a cut hits first what the slides should leave out anyway.
QString slidesPrompt(const QString &title, const QString &talkingPoints, const UserProfile &profile) {
    const QString presenter = profile.name.isEmpty() ? QStringLiteral("the presenter") : profile.name;
    const QStringList lines{
        QStringLiteral("- Start with a single \"# ") + title + QStringLiteral("\" line, then the first slide."),
        QStringLiteral("- 5 to 8 slides separated by a line containing only ---."),
        QStringLiteral("- Each slide: a ## heading and 2–5 short bullets (at most 12 words each). Keep ticket keys, "
                       "numbers and dates."),
        QStringLiteral("- Follow the talking points' order: why we're here, the evidence and plan, decisions needed "
                       "(with owners), timeline and success measures, next steps."),
        QStringLiteral("- Leave out the prep notes (objections, loose ends) and the time budgets: those are for ") +
            presenter + QStringLiteral(", not the room."),
        QStringLiteral("- Drop the source brackets from the bullets; add one last slide \"## Sources\" listing the "
                       "sources cited."),
        QStringLiteral("Reply with the deck only."),
    };
    return QStringLiteral("Turn the talking points below into a short slide deck ") + presenter +
           QStringLiteral(" presents in the meeting \"") + title +
           QStringLiteral("\". Use ONLY facts in the talking points; nothing invented.\n\nTALKING POINTS:\n") +
           Text::prefix(talkingPoints, 9'000) + QStringLiteral("\n\nFormat, in Markdown:\n") +
           lines.join(QLatin1Char('\n'));
}

// Removes lines from the top until the first one with real content, then hands the rest to
// Briefer::clean(). For the title "Budget review", a reply opening with "Here you go:", "# Budget
// review" and "**Attendees:** Anna" loses its first two lines.
QString clean(const QString &text, const QString &title) {
    QStringList lines = Text::trimmed(text).split(QLatin1Char('\n'));
    const QString lowerTitle = Text::trimmedBlanks(title).toLower();
    while (!lines.isEmpty()) {
        QString line = Text::trimmedBlanks(lines.first());
        // Markers are removed from a copy used for comparison, so a line that is kept retains its
        // Markdown.
        line.remove(QLatin1Char('*')).remove(QLatin1Char('#'));
        line = Text::trimmedBlanks(line).toLower();
        // "Attendees:" alone on a line would look like a preamble because of its final colon, so
        // it is exempted.
        const bool preamble = line.endsWith(QLatin1Char(':')) && !line.startsWith(QStringLiteral("attendees")) &&
                              Text::characterCount(line) < 80;
        if (!line.isEmpty() && !preamble && line != lowerTitle && !line.startsWith(QStringLiteral("talking points")))
            break;
        lines.removeFirst();
    }
    return Briefer::clean(lines.join(QLatin1Char('\n')));
}

// Both conditions must hold: 200 characters on a single line still fail, which rejects a
// one-paragraph answer in place of a document.
bool isUsable(const QString &text) { return Text::characterCount(text) >= 200 && text.contains(QLatin1Char('\n')); }

// Returns each source name once, in order of first appearance. "[Jira ABC-123] … [Notion · Plan] …
// [Jira ABC-9]" gives "Jira", "Notion".
QStringList citedSources(const QString &text) {
    static const QRegularExpression citation(QStringLiteral("\\[([^\\[\\]\\n]{2,80})\\]"));
    static const QRegularExpression cut(QStringLiteral("[·:,]"));
    QStringList out;
    for (auto it = citation.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype end = m.capturedEnd();
        // A bracket directly followed by "(" is the text of a Markdown link, not a citation.
        if (end < text.size() && text.at(end) == QLatin1Char('('))
            continue;
        // Position 0 needs its own case because lastIndexOf() treats a start of -1 as the end of
        // the text and would find a later line. Without an earlier line break, -1 + 1 gives 0.
        const qsizetype lineStart =
            m.capturedStart() == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), m.capturedStart() - 1) + 1;
        const QStringView before = QStringView(text).mid(lineStart, m.capturedStart() - lineStart);
        // More opening than closing brackets earlier on the line means this match is nested inside
        // another bracket, as in "[see [Jira A-1]]", and it is skipped.
        if (before.count(QLatin1Char(']')) < before.count(QLatin1Char('[')))
            continue;
        const QString inner = m.captured(1);
        const QString lower = inner.toLower();
        // Filters out placeholders such as [TBD] or [confirm date] and purely numeric footnotes
        // such as [12].
        if (lower.startsWith(QStringLiteral("tbd")) || lower.startsWith(QStringLiteral("confirm")) ||
            std::all_of(inner.begin(), inner.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        // Cutting at the separator and then at the first space leaves one word: "Slack · #design,
        // May 3" gives "Slack". A source name of several words is therefore reduced to its first.
        QString name = inner;
        if (const qsizetype at = name.indexOf(cut); at >= 0)
            name.truncate(at);
        if (const qsizetype space = name.indexOf(QLatin1Char(' ')); space >= 0)
            name.truncate(space);
        name = Text::trimmedBlanks(name);
        // The capital letter keeps asides like [optional] out of the list, and the length test
        // comes first so that at(0) is never reached on an empty name.
        if (Text::characterCount(name) >= 2 && name.at(0).isLetter() && name.at(0).isUpper() && !out.contains(name))
            out << name;
    }
    return out;
}

} // namespace doduvadiv::TalkingPoints
