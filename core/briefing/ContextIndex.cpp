/*
 * Plans which background briefs to gather and later selects the stored ones that fit a question.
 * Planning turns open tasks, recent meetings and frequent topics without a fresh brief into jobs,
 * each with an id, a title and a complete prompt. A finished brief is expected to carry its job's
 * id, since that id is what keeps the subject from being planned again while fresh. Selection puts
 * briefs requested by id first, fills the remaining places by text score, and formats the result
 * as Markdown. The current time is passed in throughout.
 */
#include "briefing/ContextIndex.h"

#include "base/DateStyle.h"
#include "memory/PeopleIndex.h"
#include "records/TextMatch.h"

#include <QUuid>
#include <array>
#include <algorithm>

namespace doduvadiv::ContextIndex {

namespace {
// A brief dated after now gives a negative age and counts as fresh.
bool isFresh(const ContextBrief &b, const QDateTime &now) { return b.gatheredAt.secsTo(now) < freshFor; }

QString abbreviatedDate(const QDateTime &t) { return DateStyle::abbreviated(t); }
} // namespace

// Looked up by whole lower-cased words in pick, so entries must be single words in lower case,
// without digits or hyphens.
const QSet<QString> &statusWords() {
    static const QSet<QString> words{"current", "currently", "status", "state",  "latest", "now",    "today",
                                     "still",   "recent",    "update", "progress", "blocked", "blocker"};
    return words;
}

// The order of the three groups is their priority: tasks, then meetings, then topics, with the
// newest or most frequent first inside each. The limit cuts from the end, so topics are the first
// to go.
std::vector<Job> jobs(const std::vector<WorkItem> &tasks, const std::vector<MeetingRecord> &meetings,
                      const std::vector<ContextBrief> &briefs, const UserProfile &profile,
                      const LearnedMemory &memory, const QDateTime &now, int limit) {
    // One set serves all three kinds, as tasks, meetings and topics are all recognised by id
    // alone.
    QSet<QString> fresh;
    for (const ContextBrief &b : briefs)
        if (isFresh(b, now))
            fresh.insert(b.id);

    std::vector<Job> out;
    // Pointers into the caller's list avoid copying the records while sorting; they stay valid
    // because tasks isn't changed here.
    std::vector<const WorkItem *> open;
    for (const WorkItem &t : tasks)
        if (!t.done && !fresh.contains(t.id))
            open.push_back(&t);
    std::stable_sort(open.begin(), open.end(),
                     [](const WorkItem *a, const WorkItem *b) { return a->createdAt > b->createdAt; });
    for (const WorkItem *t : open) {
        const MeetingRecord *source = nullptr;
        if (t->meetingID)
            for (const MeetingRecord &m : meetings)
                if (m.id == *t->meetingID) {
                    source = &m;
                    break;
                }
        // When the source meeting isn't found, the task still gets a job, but its prompt has no
        // meeting line and the job no date.
        out.push_back({t->id, ContextBrief::Kind::Task, t->title, taskPrompt(*t, source, profile),
                       source ? std::optional<QDateTime>(source->startedAt) : std::nullopt});
    }

    const QDateTime since = now.addSecs(-lookBack);
    std::vector<const MeetingRecord *> recent;
    // A meeting without a summary is passed over until it has one, because the recap, key points
    // and action items in its prompt come from there.
    for (const MeetingRecord &m : meetings)
        if (m.startedAt > since && m.summary && !fresh.contains(m.id))
            recent.push_back(&m);
    std::stable_sort(recent.begin(), recent.end(),
                     [](const MeetingRecord *a, const MeetingRecord *b) { return a->startedAt > b->startedAt; });
    for (const MeetingRecord *m : recent)
        out.push_back({m->id, ContextBrief::Kind::Meeting, m->displayTitle(), meetingPrompt(*m, profile), m->startedAt});

    for (const Topic &topic : topics(memory, profile, now)) {
        // Topics have no record with an id of their own, so one is computed from the name and can
        // be matched against stored briefs.
        const QString id = topicID(topic.name);
        if (fresh.contains(id))
            continue;
        out.push_back({id, ContextBrief::Kind::Topic, topic.name, topicPrompt(topic.name, topic.person, profile),
                       std::nullopt});
    }
    // A negative limit is treated as zero and gives no jobs.
    if (int(out.size()) > limit)
        out.resize(std::size_t(std::max(0, limit)));
    return out;
}

// Builds two ranked lists, terms and people, and merges them by turns, so that a long list of
// terms can't push out all the people.
std::vector<Topic> topics(const LearnedMemory &memory, const UserProfile &profile, const QDateTime &now) {
    const QDateTime since = now.addSecs(-lookBack);
    std::vector<LearnedMemory::Term> terms;
    for (const LearnedMemory::Term &t : memory.terms)
        if (t.timesSeen >= 2 && t.lastSeen > since)
            terms.push_back(t);
    std::sort(terms.begin(), terms.end(), [](const LearnedMemory::Term &a, const LearnedMemory::Term &b) {
        // Equal counts are ordered by the term itself, so the same memory gives the same topics on
        // each run.
        return a.timesSeen != b.timesSeen ? a.timesSeen > b.timesSeen : a.term < b.term;
    });
    std::vector<Topic> termTopics;
    for (const LearnedMemory::Term &t : terms)
        termTopics.push_back({t.term, false});

    std::vector<std::pair<QString, qint64>> people;
    for (auto it = memory.people.cbegin(); it != memory.people.cend(); ++it)
        people.emplace_back(it.key(), it.value());
    std::stable_sort(people.begin(), people.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The user never becomes a topic about themselves.
    const QString me = profile.name.toLower();
    std::vector<Topic> personTopics;
    for (const auto &[key, count] : people) {
        // The check for an empty own name is needed: every string starts with the empty string, so
        // without it a user who gave no name would get no people at all.
        if (count < 2 || key.isEmpty() || (!me.isEmpty() && key.toLower().startsWith(me)))
            continue;
        const PeopleIndex::Attendee a = PeopleIndex::parse(key);
        // Group addresses are no person to write about, and an entry without a name would leave
        // the prompt without a subject.
        if (a.name.isEmpty() || PeopleIndex::isGroup(a.name, a.email))
            continue;
        personTopics.push_back({a.name, true});
    }

    std::vector<Topic> result;
    std::size_t nextTerm = 0, nextPerson = 0;
    // Ignores case because topicID does: "Atlas" and "atlas" would get the same id and be gathered
    // twice.
    auto taken = [&](const QString &name) {
        return std::any_of(result.begin(), result.end(),
                           [&](const Topic &t) { return t.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    while (int(result.size()) < topicLimit) {
        const bool termsLeft = nextTerm < termTopics.size();
        const bool peopleLeft = nextPerson < personTopics.size();
        if (!termsLeft && !peopleLeft)
            break;
        const bool preferTerm = result.size() % 2 == 0;
        // An even number of results asks for a term, an odd one for a person, and a list that has
        // run out gives its turn to the other. Terms A, B, C and person P give A, P, B, C if the
        // limit allows. A duplicate uses up its entry but not the turn, so each pass moves one
        // index forward and the loop ends.
        const Topic &candidate = (preferTerm && termsLeft) || !peopleLeft ? termTopics[nextTerm++]
                                                                         : personTopics[nextPerson++];
        if (!taken(candidate.name))
            result.push_back(candidate);
    }
    return result;
}

// Hashes the name into a UUID that is the same on every run and machine. Changing the prefix, the
// constants or the order of the steps gives every topic a new id, and stored briefs would no
// longer be recognised as theirs.
QString topicID(const QString &name) {
    const QByteArray bytes = (QStringLiteral("topic:") + name.toLower()).toUtf8();
    quint64 h1 = 0xCBF29CE484222325ULL;
    quint64 h2 = 0x84222325CBF29CE4ULL;
    for (const char c : bytes) {
        // Plain char may be signed; the cast keeps bytes above 0x7F, as in accented letters, from
        // being extended to negative values.
        const quint64 b = quint8(c);
        h1 = (h1 ^ b) * 0x100000001B3ULL;
        // Uses the h1 just updated, so these two lines can't be swapped. Overflow simply wraps, as
        // the type is unsigned.
        h2 = (h2 ^ b) * 0x01000193ULL + h1;
    }
    std::array<quint8, 16> u{};
    for (int i = 0; i < 8; ++i) {
        // Shifting takes the lowest byte first whatever the machine's byte order.
        u[std::size_t(i)] = quint8(h1 >> (8 * i));
        u[std::size_t(8 + i)] = quint8(h2 >> (8 * i));
    }
    // Sets the UUID's version to 4 and, in the next line, its variant bits, keeping the other bits
    // of the hash: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF there.
    u[6] = quint8((u[6] & 0x0F) | 0x40);
    u[8] = quint8((u[8] & 0x3F) | 0x80);
    const QUuid id = QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char *>(u.data()), 16));
    // Upper case matches how brief ids are written; the comparison with stored ids is
    // case-sensitive.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString rules(const UserProfile &profile) {
    const QString name = profile.name.isEmpty() ? QStringLiteral("the user") : profile.name;
    return QStringLiteral("Search the user's connected work tools (read-only; never send, post or edit anything). At "
                          "most 6 searches.\n") +
           QStringLiteral("Write a brief of what you found that ") + name +
           QStringLiteral(" would need to act on it: what it is,\n") +
           QStringLiteral("current status, related tickets, docs, threads and people, dates and open questions. Every "
                          "fact names its\n") +
           QStringLiteral("source in brackets, like [Jira PLAT-412] or [Slack #payments]. Nothing invented; if nothing "
                          "was found, say so in one line.\n") +
           QStringLiteral("Markdown, at most 250 words, no preamble.");
}

namespace {
// Shared frame of the three prompts: the purpose, the facts about the subject, then the common
// rules.
QString assemble(const QString &opening, const QStringList &head, const UserProfile &profile) {
    return opening + QStringLiteral("\n\n") + head.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + rules(profile);
}
} // namespace

QString taskPrompt(const WorkItem &task, const MeetingRecord *meeting, const UserProfile &profile) {
    QStringList head{QStringLiteral("TASK: ") + task.title};
    if (!task.context.isEmpty())
        head << QStringLiteral("WHY: ") + task.context;
    if (task.due)
        head << QStringLiteral("DUE: ") + *task.due;
    // The meeting may be null, for a task with no known source.
    if (meeting) {
        QString line = QStringLiteral("FROM THE MEETING \"") + meeting->displayTitle() + QStringLiteral("\" (") +
                       abbreviatedDate(meeting->startedAt) + QStringLiteral(")");
        if (meeting->summary)
            line += QStringLiteral(": ") + meeting->summary->summary;
        head << line;
    }
    return assemble(QStringLiteral("Gather context ahead of time for one of the user's tasks."), head, profile);
}

QString meetingPrompt(const MeetingRecord &meeting, const UserProfile &profile) {
    QStringList head{QStringLiteral("MEETING: ") + meeting.displayTitle() + QStringLiteral(" (") +
                     DateStyle::abbreviatedWithTime(meeting.startedAt) + QStringLiteral(")")};
    if (meeting.summary) {
        head << QStringLiteral("RECAP: ") + meeting.summary->summary;
        if (!meeting.summary->keyPoints.isEmpty())
            head << QStringLiteral("KEY POINTS: ") + meeting.summary->keyPoints.mid(0, 6).join(QStringLiteral("; "));
        if (!meeting.summary->actionItems.isEmpty())
            head << QStringLiteral("ACTION ITEMS: ") +
                        meeting.summary->actionItems.mid(0, 6).join(QStringLiteral("; "));
    }
    // Hints don't depend on the summary, so their terms are listed even when there is no recap.
    // Eight at most, from the front.
    if (!meeting.hints.empty()) {
        QStringList terms;
        for (std::size_t i = 0; i < meeting.hints.size() && i < 8; ++i)
            terms << meeting.hints[i].term;
        head << QStringLiteral("TERMS: ") + terms.join(QStringLiteral(", "));
    }
    return assemble(
        QStringLiteral("Gather context ahead of time for a recent meeting: the tickets, docs and threads behind what "
                       "was discussed."),
        head, profile);
}

QString topicPrompt(const QString &name, bool person, const UserProfile &profile) {
    const QString line =
        person ? QStringLiteral("PERSON: ") + name +
                     QStringLiteral(", who keeps coming up in the user's meetings. Their role and team, what they own, "
                                    "and what they're working on with the user.")
               : QStringLiteral("TOPIC: ") + name +
                     QStringLiteral(", a term that keeps coming up in the user's meetings. What it is, its current "
                                    "status, owners and the latest decisions.");
    return assemble(QStringLiteral("Gather context ahead of time for a topic in the user's work."), {line}, profile);
}

// Briefs named in ids are returned whatever the query says, in the order of briefs rather than of
// ids. The limit restricts what is added to them, but never shortens them: three pinned briefs
// with a limit of two all come back.
std::vector<ContextBrief> pick(const QString &query, const QStringList &ids, const std::vector<ContextBrief> &briefs,
                               int limit, const QDateTime &now) {
    std::vector<ContextBrief> pinned, rest;
    for (const ContextBrief &b : briefs)
        (ids.contains(b.id) ? pinned : rest).push_back(b);
    if (rest.empty() || int(pinned.size()) >= limit)
        return pinned;

    std::vector<TextMatch::Document> documents;
    // Built in the order of rest, so an index into scores is also an index into rest below.
    for (const ContextBrief &b : rest)
        documents.push_back({b.title, b.brief});
    std::vector<double> scores = TextMatch(documents).scores(query);

    bool wantsRecent = false;
    QString word;
    // The added blank closes the last word. "What's the status?" splits into what, s, the and
    // status, and the last one asks for recent briefs.
    for (const QChar c : query.toLower() + QLatin1Char(' ')) {
        if (c.isLetter()) {
            word += c;
            continue;
        }
        if (!word.isEmpty() && statusWords().contains(word))
            wantsRecent = true;
        word.clear();
    }
    if (wantsRecent)
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // Recency strengthens a match but can't create one.
            if (scores[i] <= 0)
                continue;
            const QDateTime when = rest[i].about.value_or(rest[i].gatheredAt);
            // A date in the future counts as today; a negative number of days could bring the
            // divisor below to zero.
            const double days = std::max(0.0, double(when.secsTo(now)) / 86'400.0);
            // Raises the score by half for today, by a quarter after one day and by a tenth after
            // four, so an old but much better match can still win.
            scores[i] *= 1 + 0.5 / (days + 1);
        }

    const double best = scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
    // Nothing matches the query, so no unrelated brief is added to fill the places.
    if (best <= 0)
        return pinned;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (scores[i] >= best / 4)
            kept.push_back(i);
    // Equal scores keep their order in briefs.
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    const int room = std::max(0, limit - int(pinned.size()));
    for (std::size_t i = 0; i < kept.size() && int(i) < room; ++i)
        pinned.push_back(rest[kept[i]]);
    return pinned;
}

QString format(const std::vector<ContextBrief> &briefs, const QDateTime &now) {
    QStringList entries;
    for (const ContextBrief &b : briefs) {
        const QString label = b.kind == ContextBrief::Kind::Task      ? QStringLiteral("Task")
                              : b.kind == ContextBrief::Kind::Meeting ? QStringLiteral("Meeting")
                                                                      : QStringLiteral("Topic");
        const QString date =
            b.about ? QStringLiteral(", ") + DateStyle::formatted(*b.about, QStringLiteral("EEE MMM d")) : QString();
        // Whole hours, rounded down: 3,599 seconds reads "under an hour ago" and 7,199 seconds "1
        // h ago". A gathering time after now also falls under the first wording.
        const qint64 hours = b.gatheredAt.secsTo(now) / 3600;
        const QString age =
            hours <= 0 ? QStringLiteral("under an hour ago") : QString::number(hours) + QStringLiteral(" h ago");
        entries << QStringLiteral("### ") + label + QStringLiteral(": ") + b.title + date + QStringLiteral(" (gathered ") +
                       age + QStringLiteral(")\n") + b.brief;
    }
    return entries.join(QStringLiteral("\n\n"));
}

QString relevant(const QString &query, const QStringList &ids, const std::vector<ContextBrief> &briefs, int limit,
                 const QDateTime &now) {
    // With nothing picked the result is an empty string, with no heading.
    return format(pick(query, ids, briefs, limit, now), now);
}

} // namespace doduvadiv::ContextIndex
