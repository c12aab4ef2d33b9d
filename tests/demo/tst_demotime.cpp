#include "support/TestMain.h"
#include "demo/DemoScript.h"
#include "demo/DemoTeam.h"
#include "demo/DemoTime.h"
#include "demo/DemoWeek.h"

#include <QTest>
#include <ctime>

using namespace doduvadiv;

namespace tst_demotime {

// Runs the rest of a test in another local zone, restoring the old one after.
class LocalZone {
public:
    explicit LocalZone(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

QDateTime utc(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC(); }

class TestDemoTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Wall times on a local day, across the zone's jumps.
    void at_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("wall");
        QTest::addColumn<QString>("expected"); // UTC
        QTest::newRow("plain day") << QByteArray("Europe/Berlin") << QDate(2026, 6, 1) << QTime(9, 30)
                                   << "2026-06-01T07:30:00Z";
        // Midnight does not exist there that day: the clocks went from 23:59:59 to 01:00.
        QTest::newRow("midnight in a gap") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4) << QTime(0, 0)
                                           << "2018-11-04T03:00:00Z";
        // Qt would shift by the gap (01:30); the demo takes the gap's end.
        QTest::newRow("inside a gap") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4) << QTime(0, 30)
                                      << "2018-11-04T03:00:00Z";
        QTest::newRow("spring gap") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(2, 30)
                                    << "2026-03-29T01:00:00Z";
        QTest::newRow("repeated hour: the first") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << QTime(2, 30)
                                                  << "2026-10-25T00:30:00Z";
        QTest::newRow("after the repeat") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << QTime(9, 30)
                                          << "2026-10-25T08:30:00Z";
    }
    void at() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, wall);
        QFETCH(QString, expected);
        LocalZone local(zone);
        const QDateTime got = DemoTime::at(date, wall);
        QCOMPARE(got.toUTC(), utc(expected));
        QCOMPARE(got.toLocalTime().date(), date);
    }

    // "Yesterday" and "tomorrow" are calendar days, not 86,400 s away.
    void onDayCountsCalendarDays_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        // Just after a 23-hour day: 86,400 s back lands two days back.
        QTest::newRow("after a short day") << "2026-03-30T00:30:00+02:00" << -1 << "2026-03-29T07:30:00Z";
        // Just before it: 86,400 s ahead lands two days ahead.
        QTest::newRow("before a short day") << "2026-03-28T23:30:00+01:00" << 1 << "2026-03-29T07:30:00Z";
        // Late on a 25-hour day: 86,400 s back is still the same day.
        QTest::newRow("late on a long day") << "2026-10-25T23:30:00+01:00" << -1 << "2026-10-24T07:30:00Z";
        QTest::newRow("three back") << "2026-06-04T12:00:00+02:00" << -3 << "2026-06-01T07:30:00Z";
    }
    void onDayCountsCalendarDays() {
        QFETCH(QString, now);
        QFETCH(int, days);
        QFETCH(QString, expected);
        LocalZone local("Europe/Berlin");
        QCOMPARE(DemoTime::onDay(utc(now), days, QTime(9, 30)).toUTC(), utc(expected));
    }

    void nextHalfHour_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on the hour stays") << "2026-05-04T10:00:00.000Z" << "2026-05-04T10:00:00.000Z";
        QTest::newRow("one second after") << "2026-05-04T10:00:01.000Z" << "2026-05-04T10:30:00.000Z";
        QTest::newRow("one ms before") << "2026-05-04T10:29:59.999Z" << "2026-05-04T10:30:00.000Z";
        QTest::newRow("half hour stays") << "2026-05-04T10:30:00.000Z" << "2026-05-04T10:30:00.000Z";
        QTest::newRow("into the next day") << "2026-05-04T23:45:00.000Z" << "2026-05-05T00:00:00.000Z";
        QTest::newRow("before the reference date") << "2000-12-31T23:10:00.000Z" << "2000-12-31T23:30:00.000Z";
    }
    void nextHalfHour() {
        QFETCH(QString, now);
        QFETCH(QString, expected);
        QCOMPARE(DemoTime::nextHalfHour(utc(now)), utc(expected));
    }

    // The calendar list starts on a UTC half hour, whatever the zone's offset.
    void upcomingStartsOnTheUTCGrid() {
        LocalZone local("Asia/Kathmandu"); // +05:45
        const std::vector<UpcomingMeeting> list = Demo::upcoming(utc("2026-05-04T10:12:00Z"));
        QCOMPARE(list.size(), std::size_t(3));
        const QDateTime base = utc("2026-05-04T10:30:00Z");
        QCOMPARE(list[0].id, QString("demo-1"));
        QCOMPARE(list[0].start, base);
        QCOMPARE(list[0].end, base.addSecs(1800));
        QCOMPARE(list[0].start.toLocalTime().time().minute(), 15);
        QCOMPARE(list[1].start, base.addSecs(7200));
        QCOMPARE(list[1].end, base.addSecs(9000));
        QCOMPARE(list[2].start, base.addSecs(64800));
        QCOMPARE(list[2].end, base.addSecs(65700));
        QCOMPARE(list[2].title, QString("Platform standup"));
        QCOMPARE(list[0].organizedByMe, std::optional<bool>(true));
        QVERIFY(!list[1].organizedByMe && !list[2].organizedByMe && !list[2].joinURL && list[1].joinURL);
        QVERIFY(list[0].joinURL->startsWith("https://") && list[0].joinURL->endsWith("/j/0"));
        QVERIFY(list[1].joinURL->endsWith("/demo"));
    }

    // The fresh workspace's week, at the edges of a day and of a clock change.
    void weekTimesFollowTheLocalDay() {
        LocalZone local("Europe/Berlin");
        // Ten past midnight: the standup is later today, not yesterday.
        const QDateTime now = utc("2026-03-30T00:10:00+02:00");
        const auto week = Demo::weekMeetings(now, Demo::script());
        QCOMPARE(week.size(), std::size_t(4));
        QCOMPARE(week[0].record.startedAt.toUTC(), utc("2026-03-30T07:30:00Z"));
        QVERIFY(week[0].record.startedAt > now);
        QCOMPARE(*week[0].record.endedAt, week[0].record.startedAt.addSecs(16 * 60));
        // Yesterday was the 23-hour day.
        QCOMPARE(week[1].record.startedAt.toUTC(), utc("2026-03-29T12:00:00Z"));
        QCOMPARE(week[2].record.startedAt.toUTC(), utc("2026-03-28T10:00:00Z"));
        QCOMPARE(*week[3].record.endedAt, utc("2026-03-27T15:28:00Z"));
        const auto tasks = Demo::weekTasks(now, week);
        QCOMPARE(*tasks[4].doneAt, utc("2026-03-29T08:00:00Z"));
    }

    void teamMeetingsTomorrowAtThree_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half past four") << "2026-06-03T16:30:00+02:00" << "2026-06-04T13:00:00Z";
        // 86,400 s from here would be the day after tomorrow.
        QTest::newRow("before a short day") << "2026-03-28T23:30:00+01:00" << "2026-03-29T13:00:00Z";
    }
    void teamMeetingsTomorrowAtThree() {
        QFETCH(QString, now);
        QFETCH(QString, expected);
        LocalZone local("Europe/Berlin");
        const auto list = Demo::teamUpcoming(utc(now));
        QCOMPARE(list.size(), std::size_t(2));
        QCOMPARE(list[0].id, QString("u1"));
        QCOMPARE(list[0].start.toUTC(), utc(expected));
        QCOMPARE(list[0].end, list[0].start.addSecs(1800));
        QCOMPARE(list[1].start, list[0].start.addSecs(7200));
        QCOMPARE(list[1].end, list[0].start.addSecs(9000));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDemoTime)
} // namespace tst_demotime

#include "tst_demotime.moc"
