/*
 * Tests the weekly meeting figures of a team from both ends: counting local records into weeks,
 * and fetching, reading and judging the report a server returns. Weeks start on Monday at midnight
 * UTC and are named by that Monday's date, which the rows check at the edges and across time
 * zones. reportJson() is the one valid report; reportWith() changes a single value in it, so a
 * failing row points to one cause. The server tests also check the exact requests sent when counts
 * are reported or stopped.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/TeamInsights.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

// Needed because weeklyCounts_data() has a column of whole record lists.
Q_DECLARE_METATYPE(std::vector<doduvadiv::MeetingRecord>)

namespace tst_teaminsights {

// Monday 9 March 2026, noon UTC.
const QDateTime now(QDate(2026, 3, 9), QTime(12, 0), Qt::UTC);

// Without seconds the meeting has no end; with negative seconds it ends before it starts, which
// one row uses on purpose. The single transcript line matters, since records with an empty
// transcript are left out of the counts.
MeetingRecord meeting(const QDateTime &start, std::optional<double> seconds, const QString &app = "zoom") {
    MeetingRecord r;
    r.app = app;
    r.startedAt = start;
    if (seconds)
        r.endedAt = start.addMSecs(qint64(*seconds * 1000));
    r.transcript = std::vector<MeetingRecord::Line>{MeetingRecord::Line::of(0, "Hi", std::nullopt, std::nullopt)};
    return r;
}

// Several values are chosen for a test: the member's empty name makes displayName() fall back to
// the address, lastActive has a fraction of a second, and meetingsPerMember is not a whole number.
QJsonObject reportJson() {
    const QJsonObject totals{{"members", 3},  {"activeMembers", 2}, {"reportingMembers", 1}, {"meetings", 12},
                             {"minutes", 400}, {"meetingsPerMember", 4.5}, {"shared", 3}, {"comments", 7},
                             {"guides", 1},   {"terms", 9},        {"actionItems", 5},      {"actionItemsDone", 2}};
    QJsonArray weekly;
    for (int m : {2, 4, 6})
        weekly.append(QJsonObject{{"week", "2026-03-02"}, {"meetings", m}, {"minutes", 60}, {"shared", 0},
                                  {"comments", 0}, {"activeMembers", 1}});
    const QJsonObject member{{"email", "ann@t"}, {"name", ""}, {"role", "admin"}, {"lastActive", "2026-03-08T10:00:00.5Z"},
                             {"sharesMeetingCounts", true}, {"meetings", 4}, {"minutes", 120}, {"shared", 1},
                             {"comments", 2}, {"guides", 0}, {"actionItems", 1}, {"actionItemsDone", 1}};
    return {{"weeks", 3}, {"since", "2026-02-23"}, {"totals", totals}, {"weekly", weekly}, {"members", QJsonArray{member}}};
}

// Undefined removes the key, while null is stored as a null value. Rows can therefore tell a
// missing field from one that is present but null.
void put(QJsonObject &o, const QString &key, const QJsonValue &value) {
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
}

// The report with one value replaced ("weekly.0.meetings" style paths).
QByteArray reportWith(const QString &path, const QJsonValue &value) {
    // QJsonObject and QJsonArray hand out copies, so each changed level has to be put back into
    // the one above. For "weekly.1.minutes" that means taking the list, changing its second
    // object, storing it in the list and the list in the root. Paths under totals have two keys,
    // since totals is an object and not a list, and a single key changes the root directly.
    QJsonObject root = reportJson();
    const QStringList keys = path.split('.');
    if (keys.size() == 1) {
        put(root, keys[0], value);
    } else if (keys[0] == u"totals") {
        QJsonObject t = root.value("totals").toObject();
        put(t, keys[1], value);
        root.insert("totals", t);
    } else {
        QJsonArray list = root.value(keys[0]).toArray();
        QJsonObject o = list[keys[1].toInt()].toObject();
        put(o, keys[2], value);
        list[keys[1].toInt()] = o;
        root.insert(keys[0], list);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

class TestTeamInsights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void weekKeys_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("week");
        QTest::newRow("Sunday 23:30 UTC") << QDateTime(QDate(2026, 3, 8), QTime(23, 30), Qt::UTC) << "2026-03-02";
        QTest::newRow("Monday 00:00 UTC") << QDateTime(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC) << "2026-03-09";
        // Berlin is one hour ahead of UTC in early March, so this is Sunday 23:30 UTC and belongs
        // to the week before.
        QTest::newRow("Monday 00:30 in Berlin is Sunday in UTC")
            << QDateTime(QDate(2026, 3, 9), QTime(0, 30), QTimeZone("Europe/Berlin")) << "2026-03-02";
        // 1 January 2027 is a Friday; its week began on Monday 28 December 2026, and the key keeps
        // the old year.
        QTest::newRow("across a year") << QDateTime(QDate(2027, 1, 1), QTime(8, 0), Qt::UTC) << "2026-12-28";
    }
    void weekKeys() {
        QFETCH(QDateTime, moment);
        QTEST(TeamInsights::weekStart(moment), "week");
    }

    void weeklyCounts_data() {
        QTest::addColumn<std::vector<MeetingRecord>>("records");
        QTest::addColumn<QString>("counts"); // "week meetings/minutes" per week
        const QDateTime sunday(QDate(2026, 3, 8), QTime(23, 30), Qt::UTC);
        const QDateTime monday(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC);
        MeetingRecord personal = meeting(monday, 600);
        personal.personal = true;
        MeetingRecord silent = meeting(monday, 600);
        silent.transcript.clear();
        // Weeks without meetings still appear with zeros, oldest first and ending with the week of
        // now.
        QTest::newRow("none") << std::vector<MeetingRecord>{} << "2026-02-23 0/0, 2026-03-02 0/0, 2026-03-09 0/0";
        // Each meeting is rounded to whole minutes before adding. 29 seconds give 0 but still
        // count as a meeting; 30 and 90 seconds give 1 and 2, so 3 in all, where rounding their
        // sum of 120 seconds would give 2.
        QTest::newRow("Sunday late and Monday early")
            << std::vector<MeetingRecord>{meeting(sunday, 29), meeting(monday, 30), meeting(monday, 90)}
            << "2026-02-23 0/0, 2026-03-02 1/0, 2026-03-09 2/3";
        // No end, personal, no transcript and the app "sample" each keep a record out. The 1/0
        // comes from the last record: a negative length still counts as a meeting, with 0 minutes.
        QTest::newRow("left out") << std::vector<MeetingRecord>{meeting(monday, std::nullopt), personal, silent,
                                                                 meeting(monday, 600, "sample"), meeting(monday, -600)}
                                  << "2026-02-23 0/0, 2026-03-02 0/0, 2026-03-09 1/0";
        QTest::newRow("outside the weeks")
            << std::vector<MeetingRecord>{meeting(monday.addDays(-15), 60), meeting(monday.addDays(7), 60)}
            << "2026-02-23 0/0, 2026-03-02 0/0, 2026-03-09 0/0";
        // The weeks' first and last instants, and a start given in another zone.
        QTest::newRow("edges of the weeks")
            << std::vector<MeetingRecord>{meeting(QDateTime(QDate(2026, 2, 23), QTime(0, 0), Qt::UTC), 60),
                                          meeting(QDateTime(QDate(2026, 2, 22), QTime(23, 59, 59, 999), Qt::UTC), 60),
                                          meeting(QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59, 999), Qt::UTC), 60),
                                          meeting(QDateTime(QDate(2026, 3, 16), QTime(0, 0), Qt::UTC), 60),
                                          meeting(QDateTime(QDate(2026, 3, 9), QTime(1, 0), QTimeZone(7200)), 60)}
            << "2026-02-23 1/1, 2026-03-02 1/1, 2026-03-09 1/1";
        // Two meetings of 6,000 minutes make 12,000, more than the 7 × 24 × 60 = 10,080 a week
        // holds. Just the minutes are capped; both meetings count.
        QTest::newRow("capped at a week of minutes")
            << std::vector<MeetingRecord>{meeting(monday, 6000 * 60), meeting(monday, 6000 * 60)}
            << "2026-02-23 0/0, 2026-03-02 0/0, 2026-03-09 2/10080";
    }
    void weeklyCounts() {
        QFETCH(std::vector<MeetingRecord>, records);
        QStringList shown;
        for (const auto &c : TeamInsights::weeklyCounts(records, 3, now))
            shown << QStringLiteral("%1 %2/%3").arg(c.week).arg(c.meetings).arg(c.minutes);
        QTEST(shown.join(", "), "counts");
        QVERIFY(TeamInsights::weeklyCounts(records, 0, now).empty());
        // The number of weeks asked for decides the length of the result, even without a single
        // record.
        QCOMPARE(TeamInsights::weeklyCounts({}, 8, now).size(), size_t(8));
    }

    void meetingTrend_data() {
        QTest::addColumn<QList<int>>("meetings");
        QTest::addColumn<QVariant>("trend");
        // The last week is compared with the mean of those before it: 2 and 4 average 3, and 6 is
        // 100 % more, hence 1.0. For 4 4 2 the mean is 4 and the result -0.5.
        QTest::newRow("2 4 6") << QList<int>{2, 4, 6} << QVariant(1.0);
        QTest::newRow("4 6 5") << QList<int>{4, 6, 5} << QVariant(0.0);
        QTest::newRow("4 4 2") << QList<int>{4, 4, 2} << QVariant(-0.5);
        // With a mean of 0 there is nothing to divide by, so there is no trend, just as with a
        // single week.
        QTest::newRow("0 0 3") << QList<int>{0, 0, 3} << QVariant();
        QTest::newRow("one week") << QList<int>{3} << QVariant();
    }
    void meetingTrend() {
        QFETCH(QList<int>, meetings);
        QFETCH(QVariant, trend);
        TeamInsights::Report r;
        for (int m : meetings)
            r.weekly.push_back({"2026-03-02", m});
        const std::optional<double> got = r.meetingTrend();
        QCOMPARE(got.has_value(), !trend.isNull());
        if (got)
            QCOMPARE(*got, trend.toDouble());
    }

    void reportOverTheServer() {
        FakeAccountServer server;
        // The slash and the hash in the id would split the path or start a fragment if sent raw.
        // The segments checked below show that the id arrives whole, as one segment.
        server.reports.insert("team/1#x", reportJson());
        const TeamInsights::Report r = doduvadiv::waitFor(TeamInsights::report("team/1#x", 3, server.token()));
        QCOMPARE(server.last().segments, QStringList({"workspaces", "team/1#x", "analytics"}));
        QCOMPARE(server.last().query.queryItemValue("weeks"), "3");
        QCOMPARE(r.totals.meetingsPerMember, 4.5);
        QCOMPARE(r.weekly.size(), size_t(3));
        QCOMPARE(*r.weekly[0].date(), QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC));
        QCOMPARE(r.members[0].displayName(), "ann@t");
        QCOMPARE(r.members[0].role, Teams::Role::Admin);
        QCOMPARE(*r.members[0].lastActiveDate(), QDateTime(QDate(2026, 3, 8), QTime(10, 0, 0, 500), Qt::UTC));
        QCOMPARE(TeamInsights::Report::fromJson(r.toJson()), r);

        // An empty list is still sent, as an empty weeks array, and replaces what the server
        // holds.
        doduvadiv::waitFor(TeamInsights::reportCounts({}, "team/1#x", server.token()));
        QCOMPARE(server.activity.value("team/1#x"), QJsonObject({{"weeks", QJsonArray()}}));
        doduvadiv::waitFor(TeamInsights::reportCounts({{"2026-03-09", 2, 75}}, "team/1#x", server.token()));
        // QJsonObject writes its keys in sorted order, which is why meetings comes before week in
        // the bytes.
        QCOMPARE(server.last().body, QByteArray(R"({"weeks":[{"meetings":2,"minutes":75,"week":"2026-03-09"}]})"));
        doduvadiv::waitFor(TeamInsights::stopCounts("team/1#x", server.token()));
        // Stopping leaves just the off mark; the weeks reported before are gone.
        QCOMPARE(server.activity.value("team/1#x"), QJsonObject({{"off", true}}));
        try {
            doduvadiv::waitFor(TeamInsights::report("other", 3, server.token()));
            QFAIL("a stranger's report arrived");
        } catch (const std::exception &e) {
            QCOMPARE(AccountClient::message(e), "Not a member of this team");
        }
    }

    void badReports_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // Replaces the date with the same date, so the unchanged report is known to pass before
        // the other rows break it.
        QTest::newRow("as sent") << reportWith("since", "2026-02-23") << "ok";
        QTest::newRow("lastActive missing") << reportWith("members.0.lastActive", QJsonValue::Undefined) << "ok";
        QTest::newRow("integer as 3.0") << reportWith("totals.meetings", 3.0) << "ok";
        // A fraction is refused, not rounded, while the whole value in the row above passes.
        QTest::newRow("integer as 3.5") << reportWith("totals.meetings", 3.5) << "error Totals: meetings is not an integer";
        QTest::newRow("weeks as text") << reportWith("weeks", "3") << "error Report: weeks is not a number";
        // Roles are matched by exact case: "admin" is accepted in the valid report, "Owner" is
        // not.
        QTest::newRow("role Owner") << reportWith("members.0.role", "Owner") << "error Member: role is not a role";
        // A null in a required place is reported in the same words as a missing key.
        QTest::newRow("totals null") << reportWith("totals", QJsonValue::Null) << "error Report: totals is missing";
        // One faulty week, here the second, is enough to reject the whole report.
        QTest::newRow("week without minutes") << reportWith("weekly.1.minutes", QJsonValue::Undefined)
                                              << "error Week: minutes is missing";
    }
    void badReports() {
        QFETCH(QByteArray, reply);
        FakeAccountServer server;
        // The scripted reply stands in for the server's own answer, so the test depends on how the
        // body is read and not on membership.
        server.script("GET", "workspaces/w/analytics", ScriptedResponse::json(reply));
        QString result = "ok";
        try {
            doduvadiv::waitFor(TeamInsights::report("w", 3, server.token()));
        } catch (const std::exception &e) {
            result = "error " + AccountClient::message(e);
        }
        QTEST(result, "expected");
    }

    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dated");
        QTest::newRow("fraction") << "2026-03-08T10:00:00.5Z" << true;
        QTest::newRow("whole") << "2026-03-08T10:00:00Z" << true;
        // A time without a zone names no definite moment, so it gives no date.
        QTest::newRow("no zone") << "2026-03-08T10:00:00" << false;
        QTest::newRow("rubbish") << "yesterday" << false;
    }
    void dates() {
        QFETCH(QString, text);
        TeamInsights::Report::Member m;
        m.lastActive = text;
        QTEST(m.lastActiveDate().has_value(), "dated");
        QVERIFY(!TeamInsights::Report::Member().lastActiveDate());
        // 30 February has the right form but doesn't exist. The next check is the reverse: a real
        // day, refused because month and day lack their leading zeros.
        QVERIFY(!TeamInsights::Report::Week{"2026-02-30"}.date());
        QVERIFY(!TeamInsights::Report::Week{"2026-3-2"}.date());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTeamInsights)
} // namespace tst_teaminsights

#include "tst_teaminsights.moc"
