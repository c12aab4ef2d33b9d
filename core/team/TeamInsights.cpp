/*
 * Reads a workspace's analytics report from the account server and counts the user's own meetings
 * per UTC week to send there. Weeks are identified throughout by the text of their Monday, which
 * day writes and fromDay reads back. weeklyCounts builds the list that reportCounts posts, while
 * stopCounts posts to the same path with a different body. report fetches the analytics and passes
 * the reply bytes to Report::fromReply, which decodes totals, weeks and members in one go. No
 * state is kept between calls.
 */
#include "team/TeamInsights.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "records/SampleMeeting.h"
#include "team/AccountClient.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace doduvadiv::TeamInsights {

namespace {
// Shared by reportCounts and stopCounts; the server can tell the two apart by the body's key,
// "weeks" or "off".
QString activityPath(const QString &workspace) {
    return QStringLiteral("workspaces/") + AccountClient::segment(workspace) + QStringLiteral("/activity");
}
} // namespace

// Converts to UTC before taking the date, so 01:00 on 6 March at two hours ahead of UTC gives the
// text for 5 March, with month and day padded to two digits.
QString day(const QDateTime &moment) {
    const QDate d = moment.toUTC().date();
    // Fixed digits, whatever the locale: never QDate::toString with a locale.
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The pattern checks the shape and QDate checks the calendar: "2024-02-30" matches the pattern but
// is no valid date and gives none.
std::optional<QDateTime> fromDay(const QString &text) {
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so the shift is 0 to -6 days. Wednesday
// 2024-05-15 moves by 1 - 3 = -2 days to 2024-05-13, and a Sunday goes back six days to the Monday
// before it.
QString weekStart(const QDateTime &moment) {
    const QDate d = moment.toUTC().date();
    return day(QDateTime(d.addDays(1 - d.dayOfWeek()), QTime(0, 0), Qt::UTC));
}

QJsonObject WeekCount::toJson() const {
    return {{QStringLiteral("week"), week}, {QStringLiteral("meetings"), meetings}, {QStringLiteral("minutes"), minutes}};
}

QJsonObject Report::Totals::toJson() const {
    return {{QStringLiteral("members"), members},
            {QStringLiteral("activeMembers"), activeMembers},
            {QStringLiteral("reportingMembers"), reportingMembers},
            {QStringLiteral("meetings"), meetings},
            {QStringLiteral("minutes"), minutes},
            {QStringLiteral("meetingsPerMember"), meetingsPerMember},
            {QStringLiteral("shared"), shared},
            {QStringLiteral("comments"), comments},
            {QStringLiteral("guides"), guides},
            {QStringLiteral("terms"), terms},
            {QStringLiteral("actionItems"), actionItems},
            {QStringLiteral("actionItemsDone"), actionItemsDone}};
}

// The values fill the struct by position, so their order must follow the declaration in the
// header. Swapping two neighbouring counts would still compile and mix them up. meetingsPerMember
// is the one fraction and is read as a number, not an integer.
template <typename Object> Report::Totals Report::Totals::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Totals"));
    const auto i = [&r](const char *key) { return r.integer(QLatin1String(key)); };
    return {i("members"),  i("activeMembers"), i("reportingMembers"), i("meetings"),
            i("minutes"),  r.number(QStringLiteral("meetingsPerMember")),
            i("shared"),   i("comments"),      i("guides"),           i("terms"),
            i("actionItems"), i("actionItemsDone")};
}

QJsonObject Report::Week::toJson() const {
    return {{QStringLiteral("week"), week},         {QStringLiteral("meetings"), meetings},
            {QStringLiteral("minutes"), minutes},   {QStringLiteral("shared"), shared},
            {QStringLiteral("comments"), comments}, {QStringLiteral("activeMembers"), activeMembers}};
}

// Filled by position as well: the week's key first, then five counts in the order the header
// declares them.
template <typename Object> Report::Week Report::Week::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Week"));
    const auto i = [&r](const char *key) { return r.integer(QLatin1String(key)); };
    return {r.string(QStringLiteral("week")), i("meetings"), i("minutes"), i("shared"), i("comments"), i("activeMembers")};
}

// A member with no recorded activity has no date; otherwise the result is whatever dateOf makes of
// the text.
std::optional<QDateTime> Report::Member::lastActiveDate() const {
    return lastActive ? AccountClient::dateOf(*lastActive) : std::nullopt;
}

QJsonObject Report::Member::toJson() const {
    QJsonObject o{{QStringLiteral("email"), email},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("role"), Teams::rawValue(role)},
                  {QStringLiteral("sharesMeetingCounts"), sharesMeetingCounts},
                  {QStringLiteral("meetings"), meetings},
                  {QStringLiteral("minutes"), minutes},
                  {QStringLiteral("shared"), shared},
                  {QStringLiteral("comments"), comments},
                  {QStringLiteral("guides"), guides},
                  {QStringLiteral("actionItems"), actionItems},
                  {QStringLiteral("actionItemsDone"), actionItemsDone}};
    // lastActive is the one optional field, so it is added apart from the fixed keys.
    JSON::insertOptional(o, QStringLiteral("lastActive"), lastActive);
    return o;
}

template <typename Object> Report::Member Report::Member::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Member"));
    // The role is checked before the record is built, because *role is read below and needs a
    // value. An unrecognised role therefore fails the member instead of falling back to the
    // header's default.
    const std::optional<Teams::Role> role = Teams::roleFrom(r.string(QStringLiteral("role")));
    if (!role)
        r.fail(QStringLiteral("role"), QStringLiteral("is not a role"));
    const auto i = [&r](const char *key) { return r.integer(QLatin1String(key)); };
    return {r.string(QStringLiteral("email")),
            r.string(QStringLiteral("name")),
            *role,
            r.optionalString(QStringLiteral("lastActive")),
            r.boolean(QStringLiteral("sharesMeetingCounts")),
            i("meetings"),
            i("minutes"),
            i("shared"),
            i("comments"),
            i("guides"),
            i("actionItems"),
            i("actionItemsDone")};
}

// Relies on weekly being oldest first, as back() is taken for the latest week. Meetings of 2, 4
// and 6 give a mean of 3 for the earlier two and a trend of (6 - 3) / 3 = 1.0, which is twice the
// usual number.
std::optional<double> Report::meetingTrend() const {
    if (weekly.size() < 2)
        return std::nullopt;
    double sum = 0;
    // The bound i + 1 leaves out the last week, so the latest count does not dilute the mean it is
    // compared with.
    for (size_t i = 0; i + 1 < weekly.size(); ++i)
        sum += double(weekly[i].meetings);
    const double average = sum / double(weekly.size() - 1);
    // Guards the division below when the earlier weeks hold no meetings.
    if (average <= 0)
        return std::nullopt;
    return (double(weekly.back().meetings) - average) / average;
}

QJsonObject Report::toJson() const {
    QJsonArray w, m;
    for (const Week &x : weekly)
        w.append(x.toJson());
    for (const Member &x : members)
        m.append(x.toJson());
    return {{QStringLiteral("weeks"), weeks}, {QStringLiteral("since"), since}, {QStringLiteral("totals"), totals.toJson()},
            {QStringLiteral("weekly"), w},    {QStringLiteral("members"), m}};
}

// Decodes the nested parts through their own fromJson. The word template is required because the
// reader's type depends on Object.
template <typename Object> Report Report::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Report"));
    return {r.integer(QStringLiteral("weeks")), r.string(QStringLiteral("since")),
            Totals::fromJson(r.object(QStringLiteral("totals"))), r.template list<Week>(QStringLiteral("weekly")),
            r.template list<Member>(QStringLiteral("members"))};
}

// The type that replyRoot returns selects the fromJson instantiation. The temporary root lives
// until the whole expression has been evaluated, so it outlasts the decoding.
Report Report::fromReply(const QByteArray &bytes) { return fromJson(AccountClient::replyRoot(bytes)); }

// First lays out one entry per week, empty weeks included, then sorts each eligible record into
// its week by start time. Zero or negative weeks give an empty list.
std::vector<WeekCount> weeklyCounts(const std::vector<MeetingRecord> &records, int weeks, const QDateTime &now) {
    std::vector<WeekCount> counts;
    if (weeks <= 0)
        return counts;
    // Steps of exactly seven days in UTC land on consecutive Mondays. With three weeks and a `now`
    // on 2024-05-15 the keys are 2024-04-29, 2024-05-06 and 2024-05-13. The cast to qint64 comes
    // first so that the product is not computed in int.
    for (int i = weeks - 1; i >= 0; --i)
        counts.push_back({weekStart(now.addSecs(-qint64(i) * 7 * 86'400)), 0, 0});
    // The weeks follow each other from the first one's Monday: a meeting's
    // week is found from its instant, with no calendar work per meeting.
    constexpr qint64 weekMs = qint64(7) * 86'400'000;
    const std::optional<QDateTime> firstDay = fromDay(counts.front().week);
    if (!firstDay)
        return counts;
    const qint64 first = firstDay->toMSecsSinceEpoch();
    for (const MeetingRecord &record : records) {
        // A record with no personal flag counts as not personal. One without an end is skipped,
        // which is what allows endedAt to be dereferenced below.
        if (!record.startedAt.isValid() || record.personal.value_or(false) || SampleMeeting::isSample(record) ||
            record.transcript.empty() || !record.endedAt)
            continue;
        const qint64 since = record.startedAt.toMSecsSinceEpoch() - first;
        // The sign needs its own test: integer division rounds towards zero, so a meeting one
        // millisecond before the first Monday would otherwise land in week 0. Starts after the
        // last week are dropped by the second test.
        if (since < 0 || since / weekMs >= qint64(counts.size()))
            continue;
        WeekCount &week = counts[size_t(since / weekMs)];
        week.meetings += 1;
        // The full length goes to the week the meeting started in, even when it runs past Sunday
        // midnight. Each meeting is rounded on its own: 150 seconds are 2.5 minutes and count as
        // 3. An end before the start adds 0 minutes but still counts as a meeting.
        const double minutes = double(record.startedAt.msecsTo(*record.endedAt)) / 60'000.0;
        week.minutes += std::max<qint64>(0, std::lround(minutes));
    }
    // The limit applies to the finished sum, since overlapping meetings can add up to more than
    // the 7 × 24 × 60 minutes of a week.
    for (WeekCount &week : counts)
        week.minutes = std::min(week.minutes, maxWeekMinutes);
    return counts;
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments; its
// frame holds these copies across the suspension.
QCoro::Task<Report> report(QString workspace, int weeks, QString token) {
    const QString path = AccountClient::withQuery(
        QStringLiteral("workspaces/") + AccountClient::segment(workspace) + QStringLiteral("/analytics"),
        {{QStringLiteral("weeks"), QString::number(weeks)}});
    auto sending = AccountClient::call(path, token);
    const QByteArray reply = co_await std::move(sending);
    co_return Report::fromReply(reply);
}

// Waits for the call but does not read the reply. An exception from the call still reaches whoever
// awaits this task.
QCoro::Task<void> reportCounts(std::vector<WeekCount> counts, QString workspace, QString token) {
    QJsonArray weeks;
    for (const WeekCount &c : counts)
        weeks.append(c.toJson());
    auto sending = AccountClient::call(activityPath(workspace), token, QJsonObject{{QStringLiteral("weeks"), weeks}});
    co_await std::move(sending);
}

// Sends {"off": true} in place of a list of weeks, to the same path as reportCounts.
QCoro::Task<void> stopCounts(QString workspace, QString token) {
    auto sending = AccountClient::call(activityPath(workspace), token, QJsonObject{{QStringLiteral("off"), true}});
    co_await std::move(sending);
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template Report::Totals Report::Totals::fromJson(const QJsonObject &);
// The template bodies exist only in this source file, so other files link against these
// instantiations. Reading from a further object type needs its own line for each record.
template Report::Totals Report::Totals::fromJson(const JSON::SimdObject &);
template Report::Week Report::Week::fromJson(const QJsonObject &);
template Report::Week Report::Week::fromJson(const JSON::SimdObject &);
template Report::Member Report::Member::fromJson(const QJsonObject &);
template Report::Member Report::Member::fromJson(const JSON::SimdObject &);
template Report Report::fromJson(const QJsonObject &);
template Report Report::fromJson(const JSON::SimdObject &);

} // namespace doduvadiv::TeamInsights
