/*
 * Derives the texts, colours, groupings and search results of the meeting screens from records it
 * leaves unchanged. For the grid, a meeting is folded into one lower-cased key that searches
 * compare against, and its card is filled from small choices with fallbacks. For the detail, kTabs
 * fixes the order in which tabs are offered and rawValue() the spelling that parsing and labels
 * share. Hint groups and transcript positions made here are what the rows of those tabs are built
 * from.
 */
#include "model/meetings/MeetingRules.h"

#include <QHash>

#include "base/DateStyle.h"
#include "learning/AnswerCoach.h"
#include "memory/PeopleIndex.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace doduvadiv {

namespace Localizable {
QString text(const char *key, const QString &fallback) {
    const QString found = QCoreApplication::translate("Localizable", key);
    // No translation hands the key back.
    return found == QLatin1String(key) ? fallback : found;
}
} // namespace Localizable

namespace MeetingRules {

bool matches(const MeetingRecord &meeting, const QString &search) {
    return search.isEmpty() || matchesKey(searchKey(meeting), search.toLower());
}

SearchKey searchKey(const MeetingRecord &meeting) {
    SearchKey key;
    auto add = [&key](const QString &part) {
        // Tests the ends rather than the text, so an empty first part still gets a break after it.
        // A title "Plan", one term "API" and no recap give "plan", "api" and an empty part, with
        // ends 4, 8 and 9.
        if (!key.ends.empty())
            key.text += QLatin1Char('\n');
        key.text += part.toLower();
        key.ends.push_back(key.text.size());
    };
    add(meeting.displayTitle());
    for (const Hint &h : meeting.hints)
        add(h.term);
    add(meeting.summary ? meeting.summary->summary : QString());
    return key;
}

bool matchesKey(const SearchKey &key, const QString &loweredSearch) {
    if (loweredSearch.isEmpty())
        return true;
    // Without a line break a match cannot run from one part into the next.
    if (!loweredSearch.contains(QLatin1Char('\n')))
        return key.text.contains(loweredSearch);
    // A search that holds a line break is compared within each part alone. With ends 4 and 8 the
    // parts are 0 to 4 and 5 to 8; the added 1 steps over the separator.
    qsizetype start = 0;
    for (const qsizetype end : key.ends) {
        if (QStringView(key.text).sliced(start, end - start).contains(loweredSearch))
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<MeetingRecord> filtered(const std::vector<MeetingRecord> &meetings, const QString &search) {
    std::vector<MeetingRecord> out;
    for (const MeetingRecord &m : meetings)
        if (matches(m, search))
            out.push_back(m);
    return out;
}

// The space is checked first, so the callback is asked only about meetings without one.
std::vector<MeetingRecord> suggested(const std::vector<MeetingRecord> &listed,
                                     const std::function<bool(const MeetingRecord &)> &suggests) {
    std::vector<MeetingRecord> out;
    for (const MeetingRecord &m : listed)
        if (!m.spaceID && suggests(m))
            out.push_back(m);
    return out;
}

QString pageTitle(const std::optional<QString> &spaceName) {
    return spaceName ? QStringLiteral("Meetings \u00B7 ") + *spaceName : QStringLiteral("Meetings");
}

// "Zoom" gives blue, but a longer name such as "zoom.us" falls through to teal.
Tint accent(const QString &app) {
    const QString a = app.toLower();
    if (a == QLatin1String("zoom"))
        return Tint::Blue;
    if (a == QLatin1String("teams"))
        return Tint::Indigo;
    if (a == QLatin1String("granola"))
        return Tint::Green;
    if (a == QLatin1String("slack"))
        return Tint::Purple;
    if (a == QLatin1String("replay"))
        return Tint::Gray;
    return Tint::Teal;
}

// The higher limit is tested first: 80 gives orange, 79 indigo and 59 secondary.
Tint chipTint(qint64 unfamiliarity) {
    if (unfamiliarity >= 80)
        return Tint::Orange;
    if (unfamiliarity >= 60)
        return Tint::Indigo;
    return Tint::Secondary;
}

// Orders pointers and copies just the chosen hints. Only the first n places are sorted, with n
// capped at what is there, so asking for 5 of 3 hints gives 3.
std::vector<Hint> chipHints(const std::vector<Hint> &hints, std::size_t count) {
    std::vector<const Hint *> order;
    order.reserve(hints.size());
    for (const Hint &h : hints)
        order.push_back(&h);
    const std::size_t n = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + qsizetype(n), order.end(), [&](const Hint *a, const Hint *b) {
        if (a->unfamiliarity != b->unfamiliarity)
            return a->unfamiliarity > b->unfamiliarity;
        // The pointers all lead into one vector, so the lower address is the earlier hint. The tie
        // must be settled here because partial_sort does not keep the order of equals.
        return a < b; // stored order among equals
    });
    std::vector<Hint> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(*order[i]);
    return out;
}

// The first text available wins: a non-empty recap, the progress note, the first transcript line,
// then the empty notice. Only the recap is upright.
Excerpt excerpt(const MeetingRecord &meeting, bool summarizing) {
    if (meeting.summary && !meeting.summary->summary.isEmpty())
        return {meeting.summary->summary, false};
    if (summarizing)
        return {QStringLiteral("Writing recap\u2026"), true};
    if (!meeting.transcript.empty())
        return {meeting.transcript.front().text, true};
    return {QStringLiteral("No transcript"), true};
}

double length(const MeetingRecord &meeting, const QDateTime &now) {
    const QDateTime end = meeting.endedAt.value_or(now);
    const double seconds = double(meeting.startedAt.msecsTo(end)) / 1000.0;
    // An end before the start counts as 0.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

QString cardDate(const QDateTime &start, const QLocale &locale) {
    // Weekday, abbreviated month and day in the locale's order, without the year;
    // worked out once per locale, as every card of a grid asks.
    thread_local QHash<QString, QString> patterns; // by the locale's long format
    // Locales with the same long format share one pattern, and each thread has its own table, so
    // no lock is needed.
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    auto kept = patterns.constFind(longFormat);
    if (kept == patterns.constEnd()) {
        QString pattern = longFormat;
        // The year goes together with the commas and blanks before it: "dddd, MMMM d, yyyy"
        // becomes "dddd, MMMM d", and the next two steps shorten that to "ddd, MMM d".
        pattern.remove(QRegularExpression(QStringLiteral("[,\\s]*y+[,.]?")));
        pattern.replace(QRegularExpression(QStringLiteral("M{3,4}")), QStringLiteral("MMM"));
        pattern.replace(QRegularExpression(QStringLiteral("d{4}")), QStringLiteral("ddd"));
        // A long format without a weekday gets one in front: "d MMMM yyyy" ends as "ddd, d MMM".
        if (!pattern.contains(QStringLiteral("ddd")))
            pattern.prepend(QStringLiteral("ddd, "));
        kept = patterns.insert(longFormat, pattern.trimmed());
    }
    const QDateTime local = start.toLocalTime();
    return locale.toString(local, *kept) + QStringLiteral(", ") + DateStyle::shortTime(start);
}

QString wordsText(qint64 words, const QLocale &locale) {
    return locale.toString(words) + (words == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

namespace {
const std::vector<Tab> kTabs{Tab::Hints, Tab::Answers, Tab::Recap, Tab::Coaching, Tab::Transcript};
}

QString rawValue(Tab tab) {
    switch (tab) {
    case Tab::Hints:
        return QStringLiteral("Hints");
    case Tab::Answers:
        return QStringLiteral("Answers");
    case Tab::Recap:
        return QStringLiteral("Recap");
    case Tab::Coaching:
        return QStringLiteral("Coaching");
    case Tab::Transcript:
        return QStringLiteral("Transcript");
    }
    return {};
}

std::optional<Tab> tabFrom(const QString &raw) {
    for (Tab t : kTabs)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

const std::vector<Tab> &allTabs() { return kTabs; }

// Hints, recap and transcript are offered for every meeting. Answers need at least one entry, and
// coaching needs stored reviews or a meeting that can be reviewed.
std::vector<Tab> tabs(const MeetingRecord &meeting) {
    std::vector<Tab> out;
    for (Tab t : kTabs) {
        if (t == Tab::Answers && !(meeting.answers && !meeting.answers->empty()))
            continue;
        if (t == Tab::Coaching && !meeting.reviews && !AnswerCoach::canReview(meeting))
            continue;
        out.push_back(t);
    }
    return out;
}

// Only the raw value is lowered, so "recap" opens the recap while "Recap" falls back to hints.
Tab initialTab(const QString &openTab) {
    for (Tab t : kTabs)
        if (rawValue(t).toLower() == openTab)
            return t;
    return Tab::Hints;
}

// A chosen tab can drop out when the meeting changes; hints is a fallback that tabs() includes for
// every meeting.
Tab effectiveTab(Tab chosen, const std::vector<Tab> &offered) {
    return std::find(offered.begin(), offered.end(), chosen) != offered.end() ? chosen : Tab::Hints;
}

QString tabLabel(Tab tab, const MeetingRecord &meeting) {
    if (tab == Tab::Hints)
        return QStringLiteral("Hints (%1)").arg(meeting.hints.size());
    if (tab == Tab::Answers)
        return QStringLiteral("Answers (%1)").arg(meeting.answers ? meeting.answers->size() : 0);
    return rawValue(tab);
}

std::vector<HintGroup> hintGroups(const std::vector<Hint> &hints) {
    std::vector<HintGroup> out;
    for (Hint::Rating r : {Hint::Rating::LikelyNew, Hint::Rating::MaybeNew, Hint::Rating::ProbablyKnown}) {
        HintGroup g{r, {}};
        for (const Hint &h : hints)
            if (h.rating() == r)
                g.hints.push_back(h);
        // NaN times sort last rather than breaking the order.
        std::stable_sort(g.hints.begin(), g.hints.end(), [](const Hint &a, const Hint &b) {
            // Two NaN times count as equal and a number goes before NaN, so 5, NaN, 2 becomes 2,
            // 5, NaN. A plain comparison would make NaN equal to every number, which is no
            // consistent order for the sort.
            const bool an = std::isnan(a.time), bn = std::isnan(b.time);
            if (an || bn)
                return !an && bn;
            return a.time < b.time;
        });
        if (!g.hints.empty())
            out.push_back(std::move(g));
    }
    return out;
}

QString groupHeading(const HintGroup &group) {
    return Hint::label(group.rating) + QStringLiteral(" \u00B7 %1").arg(group.hints.size());
}

std::vector<int> transcriptLines(const MeetingRecord::Transcript &lines, const QString &search) {
    std::vector<int> out;
    out.reserve(lines.size());
    int i = 0;
    if (search.isEmpty()) {
        for (std::size_t n = lines.size(); std::size_t(i) < n; ++i)
            out.push_back(i);
        return out;
    }
    for (const auto &line : lines) {
        if (line.text.contains(search, Qt::CaseInsensitive))
            out.push_back(i);
        // Counts lines that do not match too, so the results are positions in the whole
        // transcript: matches in the first and third lines give 0 and 2.
        ++i;
    }
    return out;
}

bool showsSpeaker(const MeetingRecord &meeting) {
    if (meeting.hasYourVoice())
        return true;
    for (const auto &line : meeting.transcript)
        if (line.guess)
            return true;
    return false;
}

// Your own line is settled first, so a guess on it is not shown. A line with neither gives an
// empty speaker.
Speaker speaker(const MeetingRecord::Line &line) {
    if (line.isYou())
        return {QStringLiteral("You"), true, {}};
    if (line.guess)
        return {*line.guess + QLatin1Char('?'), false,
                QStringLiteral("Probably ") + *line.guess +
                    QStringLiteral(": the call audio doesn't say who's talking, so this is a guess from being handed "
                                   "over to by name")};
    return {};
}

QStringList visibleAttendees(const QStringList &attendees, const UserProfile &profile) {
    QStringList out;
    for (const QString &a : attendees) {
        const PeopleIndex::Attendee p = PeopleIndex::parse(a);
        if (PeopleIndex::isGroup(p.name, p.email) || PeopleIndex::isMe(p.name, p.email, profile))
            continue;
        // The parsed name and address serve only for the test; the attendee is listed as
        // originally written.
        out << a;
    }
    return out;
}

QString speakingClock(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // The cap keeps the value within what qint64 can hold, as converting a larger double is
    // undefined. 125.9 seconds becomes 125 and shows as "2:05"; 3725 shows as "62:05".
    const qint64 whole = qint64(std::min(seconds, 1e15));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

SpeakingTexts speakingTexts(const SpeakingStats &stats, const QLocale &locale) {
    SpeakingTexts t;
    // The share is a fraction: 0.456 becomes 45.6 and shows as "46%". A share that is not finite
    // shows as 0%.
    const double share = std::isfinite(stats.talkShare) ? stats.talkShare * 100 : 0;
    t.values << QString::number(qint64(std::round(share))) + QLatin1Char('%');
    t.values << (stats.wordsPerMinute ? QString::number(*stats.wordsPerMinute) : QStringLiteral("\u2014"));
    // The locale's decimal sign stays but its grouping goes, so 1,234.5 reads 1234.5.
    t.values << locale.toString(std::isfinite(stats.fillersPerMinute) ? stats.fillersPerMinute : 0.0, 'f', 1)
                    .remove(locale.groupSeparator());
    t.values << speakingClock(stats.longestStretch);
    t.values << QString::number(stats.questionsAsked);
    // Labels pair with values by position, so both lists must keep the same order and length.
    t.labels << QStringLiteral("of the talking") << QStringLiteral("words a minute") << QStringLiteral("fillers a minute")
             << QStringLiteral("longest stretch")
             << (stats.questionsAsked == 1 ? QStringLiteral("question asked") : QStringLiteral("questions asked"));
    if (!stats.topFillers.isEmpty()) {
        QStringList quoted;
        for (const QString &f : stats.topFillers)
            quoted << QStringLiteral("\u201C") + f + QStringLiteral("\u201D");
        t.fillers = QStringLiteral("Most used fillers: ") + quoted.join(QStringLiteral(", "));
    }
    return t;
}

QString statusTitle(WorkItem::Status status) {
    switch (status) {
    case WorkItem::Status::Todo:
        return Localizable::text("status.todo", QStringLiteral("To do"));
    // This key is itself the English text, so a missing translation and the fallback read the
    // same.
    case WorkItem::Status::InProgress:
        return Localizable::text("In progress", QStringLiteral("In progress"));
    case WorkItem::Status::InReview:
        return Localizable::text("In review", QStringLiteral("In review"));
    case WorkItem::Status::Done:
        return Localizable::text("status.done", QStringLiteral("Done"));
    }
    return {};
}

} // namespace MeetingRules

} // namespace doduvadiv
