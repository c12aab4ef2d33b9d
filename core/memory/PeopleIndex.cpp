/*
 * Turns free-text attendee entries into people and decides whom to look up. An entry goes through
 * parse, which separates name and address; build then drops groups and the user, merges the rest
 * by key and attaches open tasks. toLookUp matches upcoming attendees against that list through
 * find, and lookupPrompt picks meetings by the IDs that build collected. Nothing is kept between
 * calls except constant tables and a compiled pattern.
 */
#include "memory/PeopleIndex.h"

#include "base/Text.h"
#include "calendar/UpcomingMeeting.h"
#include "memory/LearnedMemory.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace doduvadiv {

namespace {

// Matched anywhere inside the local part of an address, so "jira-noreply7" is caught by "noreply".
const QStringList groupFragments = {"distro",     "allhands",     "noreply",      "no-reply",
                                    "donotreply", "do-not-reply", "notification", "scheduledevent",
                                    "invite",     "calendar",     "mailer",       "bounce"};
// Matched against whole letter runs only: as fragments, "all" would hit "Sally" and "list" would
// hit "Callista".
const QSet<QString> groupWords = {"distro", "distribution", "list",     "all",     "hands", "everyone",
                                  "group",  "room",         "calendar", "noreply", "team",  "resource"};

// Runs of letters, lower-cased by the caller.
QStringList letterRuns(const QString &text) {
    QStringList runs;
    QString run;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        // A letter outside the basic plane takes two UTF-16 units. It is tested as one code point,
        // because either half alone is no letter and would cut the run in two.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (QChar::isLetter(c)) {
            run.append(text.mid(i, width));
        } else if (!run.isEmpty()) {
            runs.append(run);
            run.clear();
        }
        i += width - 1;
    }
    // A run that reaches the end of the text has no following character to close it.
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

// The address wins over the name, so different spellings of a name under one address merge.
// Entries without an address merge by normalised name.
QString personKey(const PeopleIndex::Attendee &a) {
    return a.email ? a.email->toLower() : Text::normalizedKey(a.name);
}

} // namespace

QString Person::firstName() const {
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? name : pieces.first();
}

QString Person::initials() const {
    const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    // "Mary Jo Van Dyke" gives "MJ"; a name of one piece gives a single character.
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i)
        out += Text::prefix(pieces[i], 1);
    return out.toUpper();
}

namespace PeopleIndex {

const QSet<QString> &personalDomains() {
    static const QSet<QString> domains = {
        "gmail.com",   "googlemail.com",             // one provider
        "outlook.com", "hotmail.com",    "live.com", // another
        "icloud.com",  "me.com",         "mac.com",  // a third
        "proton.me",   "protonmail.com",             // privacy-focused
        "yahoo.com",   "aol.com",                    // older portals
    };
    return domains;
}

const QSet<QString> &serviceDomains() {
    // clang-format off
    static const QSet<QString> domains = {
        "resource.calendar.google.com", "group.calendar.google.com", // resource and group calendars
        "calendly.com", "savvycal.com", "youcanbook.me", "chilipiper.com", // booking links
        "zoom.us",                                                       // video meetings
        "riverside.fm",                                                  // recording studio
        "hubspot.com",                                                   // sales and marketing suite
        "doodle.com",                                                    // group polls
        "lu.ma", "luma-mail.com",                                        // an event platform
        "ti.to",                                                         // ticketing
    };
    // clang-format on
    return domains;
}

Attendee parse(const QString &entry) {
    const QString s = Text::trimmed(entry);
    if (s.contains(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        const qsizetype open = s.lastIndexOf(QLatin1Char('('));
        const QString address = Text::trimmedBlanks(s.mid(open + 1, s.size() - 1 - (open + 1)));
        const QString name = Text::trimmedBlanks(s.left(open));
        // Without an "@" in the parentheses, as in "Ana (Ops)", the entry falls through and stays
        // a name as a whole.
        if (address.contains(QLatin1Char('@')))
            return {name.isEmpty() ? nameFromEmail(address) : name, address.toLower()};
    }
    // The test for a space keeps a phrase such as "lunch @ noon" from being taken for an address.
    if (s.contains(QLatin1Char('@')) && !s.contains(QLatin1Char(' ')))
        return {nameFromEmail(s), s.toLower()};
    return {s, std::nullopt};
}

QString nameFromEmail(const QString &address) {
    // Empty parts are skipped, so "@host" yields "Host", and an empty address yields an empty
    // name.
    const QStringList parts = address.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    const QString local = parts.isEmpty() ? address : parts.first();
    static const QRegularExpression separators(QStringLiteral("[._-]"));
    QStringList pieces = local.split(separators, Qt::SkipEmptyParts);
    for (QString &p : pieces) {
        const QString first = Text::prefix(p, 1);
        // Only the first character changes; capitals later in the piece stay. The cut uses
        // first.size() because one character can be several UTF-16 units.
        p = first.toUpper() + p.mid(first.size());
    }
    return pieces.join(QLatin1Char(' '));
}

bool isGroup(const QString &name, const std::optional<QString> &email) {
    const QString e = email ? email->toLower() : QString();
    const QStringList parts = e.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    const QString local = parts.isEmpty() ? QString() : parts.first();
    for (const QString &f : groupFragments)
        if (local.contains(f))
            return true;
    // Exactly two parts mean a local part and a domain; without an address there are none, and
    // only the word test below can match.
    if (parts.size() == 2) {
        const QString &domain = parts[1];
        for (const QString &d : serviceDomains())
            if (domain == d || domain.endsWith(QLatin1Char('.') + d))
                return true;
    }
    // The space keeps the last word of the name apart from the local part. Digits end a run, so
    // "team2" still yields the word "team".
    for (const QString &w : letterRuns((name + QLatin1Char(' ') + local).toLower()))
        if (groupWords.contains(w))
            return true;
    return false;
}

// Goes from the strongest evidence to the weakest: a known address, then the profile name, then
// name parts inside a consumer address. A different address does not rule the user out, since the
// later tests still run.
bool isMe(const QString &name, const std::optional<QString> &email, const UserProfile &profile,
          const std::optional<QString> &myEmail) {
    if (email) {
        const QString e = email->toLower();
        if (myEmail && myEmail->toLower() == e)
            return true;
        if (profile.emails)
            for (const QString &mine : *profile.emails)
                if (mine.toLower() == e)
                    return true;
    }
    // With no profile name the remaining tests have nothing to compare, and an empty p would equal
    // the key of an entry with an empty name.
    const QString p = Text::normalizedKey(profile.name);
    if (p.isEmpty())
        return false;
    const QString n = Text::normalizedKey(name);
    // The added space allows further words but not a longer word: for p "ana", "ana ruiz" matches
    // and "anabel" does not.
    if (n == p || n.startsWith(p + QLatin1Char(' ')))
        return true;
    if (email) {
        const QString e = email->toLower();
        const qsizetype at = e.indexOf(QLatin1Char('@'));
        if (at >= 0 && personalDomains().contains(e.mid(at + 1))) {
            // Joining the runs drops dots and digits: "ruiz.ana84" becomes "ruizana". For the
            // profile name "ana ruiz", "ruiz" is found there and matches, while "ana" is too short
            // to count. Addresses at other domains never get this test, so sharing a surname there
            // is not enough.
            const QString letters = letterRuns(e.left(at)).join(QString());
            for (const QString &run : letterRuns(p))
                if (Text::characterCount(run) > 3 && letters.contains(run))
                    return true;
        }
    }
    return false;
}

std::vector<Person> build(const std::vector<MeetingRecord> &meetings, const std::vector<WorkItem> &tasks,
                          const UserProfile &profile, const std::optional<QString> &myEmail) {
    std::vector<const MeetingRecord *> order;
    order.reserve(meetings.size());
    for (const MeetingRecord &m : meetings)
        order.push_back(&m);
    // The merge below relies on newest first: the first sighting of a person sets name and
    // lastMet, and later ones only append older meeting IDs. Sorting pointers leaves the caller's
    // records in place.
    std::stable_sort(order.begin(), order.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });

    std::vector<Person> people;
    // Holds positions in people, not pointers, because push_back may move the elements.
    QHash<QString, size_t> byKey;
    for (const MeetingRecord *m : order) {
        for (const QString &entry : m->attendees) {
            const Attendee a = parse(entry);
            if (a.name.isEmpty() || isGroup(a.name, a.email) || isMe(a.name, a.email, profile, myEmail))
                continue;
            const QString key = personKey(a);
            const auto found = byKey.constFind(key);
            if (found != byKey.cend()) {
                Person &p = people[*found];
                // The same person can be listed twice in one meeting, for example under two
                // spellings with one address.
                if (!p.meetingIDs.contains(m->id))
                    p.meetingIDs.append(m->id);
                continue;
            }
            // The size before push_back is the position the new person will get, so these two
            // statements must keep their order.
            byKey.insert(key, people.size());
            people.push_back(Person{key, a.name, a.email, {m->id}, m->startedAt, {}});
        }
    }

    // Tasks link only through a first name that one person alone has.
    QHash<QString, std::vector<size_t>> byFirstName;
    // These positions hold only until people is sorted at the end, so the tasks have to be linked
    // before that.
    for (size_t i = 0; i < people.size(); ++i)
        byFirstName[people[i].firstName().toLower()].push_back(i);
    for (const WorkItem &task : tasks) {
        if (task.done)
            continue;
        for (const QString &word : LearnedMemory::words(task.title + QLatin1Char(' ') + task.context)) {
            const auto group = byFirstName.constFind(word);
            // With an Ana Ruiz and an Ana Silva, the word "ana" has two candidates and links to
            // neither. Words of one or two characters are skipped even when only one person has
            // that first name.
            if (group == byFirstName.cend() || group->size() != 1 || Text::characterCount(word) <= 2)
                continue;
            people[group->front()].openTaskIDs.append(task.id);
        }
    }

    // People last seen in the same meeting share lastMet, so the name decides their order.
    std::stable_sort(people.begin(), people.end(), [](const Person &a, const Person &b) {
        if (a.lastMet != b.lastMet)
            return a.lastMet > b.lastMet;
        return a.name < b.name;
    });
    return people;
}

std::optional<Person> find(const QString &entry, const std::vector<Person> &people) {
    const Attendee a = parse(entry);
    if (a.email)
        for (const Person &p : people)
            if (p.email == a.email)
                return p;
    // Also reached when the entry has an address that nobody has, so a person met under another
    // address is still found by name. Among equal names the first in the list wins, which in
    // build's order is the one met last.
    const QString key = Text::normalizedKey(a.name);
    for (const Person &p : people)
        if (Text::normalizedKey(p.name) == key)
            return p;
    return std::nullopt;
}

std::vector<Person> toLookUp(const std::vector<Person> &people, const std::vector<PersonNote> &notes,
                             const std::vector<UpcomingMeeting> &upcoming, const UserProfile &profile,
                             const QDateTime &now, int limit) {
    // In seconds: one hour, 36 hours, 7 days and 30 days.
    constexpr qint64 hour = 3600, soonAhead = 129600, freshForSoon = 604800, freshForFrequent = 2592000;
    QHash<QString, QDateTime> gathered;
    for (const PersonNote &n : notes) {
        const auto it = gathered.find(n.id);
        // Several notes may share an ID; the newest one decides how fresh the person is.
        if (it == gathered.end() || n.gatheredAt > *it)
            gathered.insert(n.id, n.gatheredAt);
    }
    // Older than `seconds`, or no note at all.
    const auto stale = [&](const Person &p, qint64 seconds) {
        const auto it = gathered.constFind(p.id);
        // The comparison is strict, so a note exactly at the limit is still fresh, as is one dated
        // after now.
        return it == gathered.cend() || it->msecsTo(now) > seconds * 1000;
    };

    std::vector<const UpcomingMeeting *> soon;
    for (const UpcomingMeeting &u : upcoming)
        if (u.start > now.addSecs(-hour) && u.start < now.addSecs(soonAhead))
            soon.push_back(&u);
    std::stable_sort(soon.begin(), soon.end(),
                     [](const UpcomingMeeting *a, const UpcomingMeeting *b) { return a->start < b->start; });

    std::vector<Person> out;
    QSet<QString> listed;
    for (const UpcomingMeeting *u : soon)
        for (const QString &entry : u->attendees) {
            const Attendee a = parse(entry);
            if (isGroup(a.name, a.email) || isMe(a.name, a.email, profile))
                continue;
            // Someone absent from people, such as a first-time attendee, is passed over here.
            const auto p = find(entry, people);
            if (!p || !stale(*p, freshForSoon) || listed.contains(p->id))
                continue;
            listed.insert(p->id);
            out.push_back(*p);
        }

    std::vector<Person> frequent;
    // People already listed for a coming meeting are left out, so nobody appears twice.
    for (const Person &p : people)
        if (p.meetingIDs.size() >= 2 && stale(p, freshForFrequent) && !listed.contains(p.id))
            frequent.push_back(p);
    std::stable_sort(frequent.begin(), frequent.end(),
                     [](const Person &a, const Person &b) { return a.lastMet > b.lastMet; });
    out.insert(out.end(), frequent.begin(), frequent.end());
    // A negative limit would turn into a huge number in the conversion to size_t and disable the
    // cut.
    if (limit < 0)
        limit = 0;
    // The cut comes after joining both groups, so people in coming meetings take the places first,
    // earliest meeting first.
    if (out.size() > size_t(limit))
        out.resize(size_t(limit));
    return out;
}

QString lookupPrompt(const Person &person, const std::vector<MeetingRecord> &meetings, const UserProfile &profile,
                     const std::optional<QString> &known) {
    // The abbreviated date style in English ("Mar 4, 2025"), in the local zone.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QStringList lines;
    for (const MeetingRecord &m : meetings) {
        // Takes the first five matches in the order of meetings, without sorting; the caller's
        // order decides which ones appear.
        if (lines.size() >= 5)
            break;
        if (person.meetingIDs.contains(m.id))
            lines << QStringLiteral("- ") + m.displayTitle() + QStringLiteral(" (") +
                         english.toString(m.startedAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy")) +
                         QLatin1Char(')');
    }
    const QString user = profile.name.isEmpty() ? QStringLiteral("the user") : profile.name;
    QString prompt = QStringLiteral("Look up one of ") + user +
                     QStringLiteral("'s colleagues in the user's connected work tools (read-only; never send, post "
                                    "or edit anything).") +
                     QStringLiteral("\nAt most 4 searches: their profile in the HR system, Slack or the directory, "
                                    "and recent tickets, docs or threads they're on.") +
                     QStringLiteral("\n\nPERSON: ") + person.name;
    if (person.email)
        prompt += QStringLiteral(" <") + *person.email + QLatin1Char('>');
    if (known)
        prompt += QStringLiteral("\nFROM THE ORG CHART (use for Role, and for who they report to): ") + *known;
    prompt += QStringLiteral("\nMEETINGS TOGETHER:\n") +
              (lines.isEmpty() ? QStringLiteral("none recorded") : lines.join(QLatin1Char('\n')));
    // The three labels are the ones PersonNote::sections searches for, so the wording here and
    // that pattern must change together. The bracketed sources matter too: PersonNote::role strips
    // them and PersonNote::points can split after them.
    prompt +=
        QStringLiteral("\n\n") +
        QStringList{
            QStringLiteral("Write at most 120 words of Markdown, no preamble, in exactly this shape (each label "
                           "on its own line, one point per bullet):"),
            QStringLiteral("Role: their title and team, and who they report to if found"),
            QStringLiteral("Works on:"),
            QStringLiteral("- what they own or are busy with now"),
            QStringLiteral("With you:"),
            QStringLiteral("- a recent thread, ticket or decision you share"),
            QStringLiteral("Every fact names its source in brackets, like [Slack profile] or [Jira PLAT-412]. "
                           "Nothing invented; leave out"),
            QStringLiteral("a line you found nothing for. If nothing at all was found, write one line saying so."),
        }
            .join(QLatin1Char('\n'));
    return prompt;
}

} // namespace PeopleIndex
} // namespace doduvadiv
