/*
 * Turns what the user wrote in chat into dated notes and later finds the notes that belong to one
 * meeting. Chat lines pass through note, which drops short talk and bare requests, and merge folds
 * the result into the stored list without repeating an id. For a meeting, keywords draws its
 * subject words from title and attendees, and relevant returns whole conversations that mention
 * one of them, within a character budget. forCards and block then put that text under a heading
 * for a prompt. Apart from constant tables nothing is kept between calls.
 */
#include "briefing/ToldContext.h"

#include "base/DateStyle.h"
#include "base/Keywords.h"
#include "base/Text.h"
#include "memory/LearnedMemory.h"
#include "memory/PeopleIndex.h"
#include "records/RememberCue.h"

#include <QHash>
#include <algorithm>

namespace doduvadiv::ToldContext {

namespace {
// Domain fragments of recruiting schedulers and of calendar group and room
// addresses: such an attendee is a tool or a room, not a person.
const QStringList &schedulingFragments() {
    // Matched as substrings of a lower-cased domain, so entries must be lower case, and a short
    // fragment would also hit unrelated domains.
    static const QStringList fragments{
        QStringLiteral("greenhouse"),      QStringLiteral("lever.co"),    QStringLiteral("ashbyhq"),
        QStringLiteral("calendly"),        QStringLiteral("goodtime"),    QStringLiteral("gem.com"),
        QStringLiteral("workday"),         QStringLiteral("workable"),    QStringLiteral("smartrecruiters"),
        QStringLiteral("icims"),           QStringLiteral("jobvite"),     QStringLiteral("group.calendar.google"),
        QStringLiteral("resource.calendar.google")};
    return fragments;
}

bool isLetterOrDigit(QChar c) { return c.isLetterOrNumber(); }

// Half of a surrogate pair is no letter by itself, so surrogates are kept explicitly; otherwise
// letters outside the basic plane would vanish from the text.
QString lettersAndDigits(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (isLetterOrDigit(c) || c.isSurrogate())
            out += c;
    return out;
}

qsizetype shared(const QSet<QString> &a, const QSet<QString> &b) {
    qsizetype n = 0;
    for (const QString &w : a)
        n += b.contains(w);
    return n;
}
} // namespace

// Compared as whole words, in lower case. A title made only of these, such as "weekly team sync",
// yields no keywords, and relevant then returns nothing rather than every conversation that
// mentions a sync.
const QSet<QString> &generic() {
    static const QSet<QString> words{
        "interview", "interviews", "meeting",   "meetings",    "call",       "calls",     "sync",       "chat",
        "intro",     "introduction", "catch",   "weekly",      "daily",      "monthly",   "standup",    "check",
        "review",    "round",      "screen",    "screening",   "session",    "prep",      "prepare",    "brief",
        "briefing",  "discussion", "follow",    "followup",    "kickoff",    "touch",     "base",       "time",
        "with",      "and",        "the",       "for",         "about",      "between",   "our",        "you",
        "your",      "schedule",   "scheduling", "noreply",    "calendar",   "invite",    "invitation", "team",
        "zoom",      "meet",       "teams",     "webex",       "google",     "gmail",     "googlemail", "outlook",
        "hotmail",   "live",       "yahoo",     "icloud",      "proton",     "protonmail", "greenhouse", "lever",
        "ashby",     "calendly",   "workday",   "goodtime",    "gem",        "com",       "net",        "org",
        "mail",      "email",      "help",      "what",        "happened",   "related",   "past",       "open",
        "tasks",     "terms",      "know",      "questions",   "might",      "asked",     "should",     "can",
        "will"};
    return words;
}

// The extern declarations in the header give this and the two rules below external linkage, which
// a const at namespace scope would otherwise not have.
const QString interviewMarker = QStringLiteral("this is a job interview and the user is the candidate");

const QString interviewRule = QStringLiteral(
    "JOB INTERVIEW: the user is the candidate and the question is for them. For \"tell me about a time…\", \"why this "
    "role / company\", \"how would you…\", \"what's your approach to…\", \"introduce yourself\" and similar: the "
    "opener is the one example or angle to lead with; points are 2-3 answer points from THEIR background above (a "
    "real employer, project or number from their résumé or notes: situation → what they did → result, in note form) "
    "and one link to what this role or company needs, from the job description or company info. Name where each "
    "example is from. Never invent achievements, numbers or employers. Never use the interviewer's own words as the "
    "answer.");

const QString focusRule = QStringLiteral(
    "Use only past meetings, tasks, terms and memory notes that are clearly about this meeting's company, people or "
    "subject. Leave everything else out, even if it is in the records below: never fill a prep or briefing with "
    "unrelated work topics. If nothing in the records matches, say so in one short line and work from what the user "
    "told you.");

// A file or 200 characters is enough by itself; shorter text stays only if it looks like it holds
// facts.
bool isWorthKeeping(const QString &text, bool hasFiles) {
    return hasFiles || Text::characterCount(text) >= 200 || RememberBlock::mayContainFacts(text, false);
}

// Does not look at the line's role: the caller passes user lines only, as notes does. Files count
// when they are ready, not images and have text; with at least one such file the line is kept
// whatever its own text says.
std::optional<ToldNote> note(const ChatLine &line, const QString &conversation) {
    // Pointers into the line's own attachments, which outlive them.
    std::vector<const ChatAttachment *> files;
    if (line.attachments)
        for (const ChatAttachment &a : *line.attachments)
            if (a.status == ChatAttachment::Status::Ready && a.kind != ChatAttachment::Kind::Image && !a.text.isEmpty())
                files.push_back(&a);
    if (files.empty()) {
        if (!isWorthKeeping(line.text, false))
            return std::nullopt;
        // A short request asks for something rather than telling it. A 250-character "prep me
        // for…" passes the 200-character test above but is dropped here; at 400 characters it
        // probably carries pasted material and is kept.
        if (Text::characterCount(line.text) < 400 && isPrepRequest(line.text))
            return std::nullopt;
    }
    QString text = line.text;
    // The 20'000 limit holds for each file separately; neither the line's own text nor the number
    // of files is limited here.
    for (const ChatAttachment *f : files)
        text += QStringLiteral("\n\n=== ") + f->name + QStringLiteral(" ===\n") + Text::prefix(f->text, 20'000);
    // The note takes over the line's id, so reading the same chat again gives the same ids and
    // merge can recognise them.
    return ToldNote{line.id, conversation, text, line.date};
}

std::vector<ToldNote> notes(const std::vector<std::vector<ChatLine>> &chats) {
    std::vector<ToldNote> out;
    for (const std::vector<ChatLine> &chat : chats) {
        // The first user line's id names the conversation, even if that line itself is not worth a
        // note. A chat without user lines has no such id and gives no notes.
        const auto first = std::find_if(chat.begin(), chat.end(),
                                        [](const ChatLine &l) { return l.role == ChatLine::Role::User; });
        if (first == chat.end())
            continue;
        for (const ChatLine &line : chat)
            if (line.role == ChatLine::Role::User)
                if (std::optional<ToldNote> n = note(line, first->id))
                    out.push_back(std::move(*n));
    }
    return out;
}

std::vector<ToldNote> merge(const std::vector<ToldNote> &notes, const std::vector<ToldNote> &existing) {
    std::vector<ToldNote> out = existing;
    QSet<QString> ids;
    for (const ToldNote &n : existing)
        ids.insert(n.id);
    for (const ToldNote &n : notes)
        if (!ids.contains(n.id)) {
            // Also catches an id that occurs twice among the new notes: the first one stays.
            ids.insert(n.id);
            out.push_back(n);
        }
    // The sort must come before the trim, which cuts from the front: with 305 notes the 5 oldest
    // go. Being stable, it leaves stored notes ahead of new ones of the same date.
    std::stable_sort(out.begin(), out.end(), [](const ToldNote &a, const ToldNote &b) { return a.date < b.date; });
    if (out.size() > std::size_t(maxNotes))
        out.erase(out.begin(), out.end() - maxNotes);
    return out;
}

QSet<QString> keywords(const QString &title, const QStringList &attendees) {
    QString text = title;
    for (const QString &entry : attendees) {
        const PeopleIndex::Attendee a = PeopleIndex::parse(entry);
        if (a.email && a.email->contains(QLatin1Char('@'))) {
            const QString domain = a.email->section(QLatin1Char('@'), 1).toLower();
            // Skips the whole attendee, name included, since a room's or tool's name would match
            // unrelated notes.
            if (std::any_of(schedulingFragments().begin(), schedulingFragments().end(),
                            [&](const QString &f) { return domain.contains(f); }))
                continue;
            text += QLatin1Char(' ') + domain;
        }
        text += QLatin1Char(' ') + a.name;
    }
    // The shared rule without its stop words: this list (meeting kinds,
    // schedulers, mail hosts) and numbers alone do not name a subject.
    QSet<QString> out;
    // Words of digits alone, such as "2024", are left out because they would tie together notes
    // that share only a year or a number.
    for (const QString &word : Keywords::words(text, {.stopWords = false}))
        if (!generic().contains(word) && !std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
            out.insert(word);
    return out;
}

// One matching note brings in its whole conversation, so a job description is found together with
// follow-ups that never name the company. Conversations run newest first, but the notes inside
// each run oldest first.
QString relevant(const QSet<QString> &keywords, const std::vector<ToldNote> &notes, int budget) {
    if (keywords.isEmpty())
        return QString();
    QStringList order; // conversations in first-seen order
    QHash<QString, std::vector<const ToldNote *>> groups;
    for (const ToldNote &n : notes) {
        if (!groups.contains(n.conversation))
            order << n.conversation;
        groups[n.conversation].push_back(&n);
    }
    // First by shared words, then by a spelling without spaces and punctuation: the keyword
    // "bluebird" is found in "Blue Bird". The second test needs 6 characters, because a short
    // keyword hits inside longer words, as "intel" does in "intelligence".
    auto matches = [&](const ToldNote &n) {
        if (shared(LearnedMemory::words(n.text), keywords) > 0)
            return true;
        const QString squeezed = lettersAndDigits(n.text.toLower());
        return std::any_of(keywords.begin(), keywords.end(), [&](const QString &k) {
            return Text::characterCount(k) >= 6 && squeezed.contains(k);
        });
    };
    struct Group {
        std::vector<const ToldNote *> notes;
        QDateTime newest;
    };
    std::vector<Group> matching;
    for (const QString &id : order) {
        // A copy, never empty, because an id enters the order only together with its first note;
        // back() below relies on that.
        std::vector<const ToldNote *> members = groups.value(id);
        if (!std::any_of(members.begin(), members.end(), [&](const ToldNote *n) { return matches(*n); }))
            continue;
        // Must precede the next step, which takes the last member's date as the conversation's
        // newest.
        std::stable_sort(members.begin(), members.end(),
                         [](const ToldNote *a, const ToldNote *b) { return a->date < b->date; });
        matching.push_back({members, members.back()->date});
    }
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Group &a, const Group &b) { return a.newest > b.newest; });
    QStringList entries;
    qsizetype left = budget;
    for (const Group &g : matching)
        for (const ToldNote *n : g.notes) {
            // Leaves only the inner loop, but later conversations stop here at once as well. With
            // a budget of 1'000, a first note of 700 characters leaves 300 for the second, which
            // is cut there. Dates and separators are not charged.
            if (left <= 0)
                break;
            const QString taken = Text::prefix(n->text, left);
            left -= Text::characterCount(taken);
            entries << QLatin1Char('(') + DateStyle::formatted(n->date, QStringLiteral("MMM d")) +
                           QStringLiteral(") ") + taken;
        }
    return entries.join(QStringLiteral("\n\n---\n\n"));
}

// Texts are tried in the given order, and the first one that names a meeting decides, even if a
// later text would match better. Only titles are compared, not attendees.
std::optional<UpcomingMeeting> meeting(const QStringList &texts, const std::vector<UpcomingMeeting> &upcoming) {
    std::vector<QSet<QString>> titles;
    // One entry per meeting, so the index below fits both lists.
    for (const UpcomingMeeting &m : upcoming)
        titles.push_back(keywords(m.title, {}));
    for (const QString &text : texts) {
        const QSet<QString> words = keywords(text, {});
        // A prep request already says that a meeting is meant, so one shared word will do; other
        // text needs two. A title with a single keyword can therefore be found only through a prep
        // request.
        const qsizetype needed = isPrepRequest(text) ? 1 : 2;
        qsizetype best = 0;
        const UpcomingMeeting *found = nullptr;
        for (std::size_t i = 0; i < upcoming.size(); ++i) {
            const qsizetype n = shared(words, titles[i]);
            // The strict comparison gives a tie to the meeting that stands earlier in the list.
            if (n >= needed && n > best) {
                best = n;
                found = &upcoming[i];
            }
        }
        if (found)
            return *found;
    }
    return std::nullopt;
}

// A phrase counts anywhere in the text and in any case, so a hit is only a hint: note adds a
// length limit to it, and meeting a shared title word.
bool isPrepRequest(const QString &text) {
    static const QStringList phrases{
        QStringLiteral("prep me"),       QStringLiteral("prep for"),      QStringLiteral("prepare me"),
        QStringLiteral("prepare for"),   QStringLiteral("help me prepare"), QStringLiteral("brief me"),
        QStringLiteral("briefing for"),  QStringLiteral("brief for"),     QStringLiteral("get me ready"),
        QStringLiteral("ready for my"),  QStringLiteral("ready for the"), QStringLiteral("prep the"),
        QStringLiteral("prepping for")};
    const QString lower = text.toLower();
    return std::any_of(phrases.begin(), phrases.end(), [&](const QString &p) { return lower.contains(p); });
}

// The title is always searched in full; of the told text only the first 6'000 characters count.
// "position im" catches the phrase typed without its apostrophe.
bool isInterview(const QString &title, const QString &told) {
    static const QStringList markers{QStringLiteral("interview"),   QStringLiteral("hiring manager"),
                                     QStringLiteral("recruiter"),   QStringLiteral("position im"),
                                     QStringLiteral("position i'm"), QStringLiteral("job description")};
    const QString text = (title + QLatin1Char(' ') + Text::prefix(told, 6'000)).toLower();
    return std::any_of(markers.begin(), markers.end(), [&](const QString &m) { return text.contains(m); });
}

// The interview marker goes inside the heading's brackets, so the cards learn of it before the
// text starts. The 10'000 limit covers the told text alone, not the heading.
std::optional<QString> forCards(const QString &told, const QString &meetingTitle) {
    if (told.isEmpty())
        return std::nullopt;
    return QStringLiteral("WHAT THE USER TOLD DODUVADIV BEFORE THIS MEETING (job description, company, their résumé "
                          "and notes; use it first") +
           (isInterview(meetingTitle, told) ? QStringLiteral("; ") + interviewMarker : QString()) +
           QStringLiteral("):\n") + Text::prefix(told, 10'000);
}

// Sets no limit of its own; the length is settled by the caller, for instance through relevant's
// budget.
QString block(const QString &text) {
    if (text.isEmpty())
        return QString();
    return QStringLiteral("WHAT THE USER TOLD YOU ABOUT THIS (emails, job descriptions, notes and files they gave you "
                          "in Ask; the most reliable source, use it first and build the answer around it):\n") +
           text + QLatin1Char('\n');
}

} // namespace doduvadiv::ToldContext
