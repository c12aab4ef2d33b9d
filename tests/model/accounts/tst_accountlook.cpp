// The texts and figures of a company on the accounts screens: status, rhythm,
// the strip's bars, the badge, ages.
#include "model/accounts/AccountLook.h"
#include "support/TestMain.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_accountlook {

using Company = CustomerCalls::Company;
// A fixed time in UTC keeps the ages independent of the day, the machine and its time zone.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// Expects the dates newest first, since the first one becomes lastMeeting. Each date gets an id by
// its position, M0, M1 and so on. For an empty list value(0) gives an invalid date, where first()
// would not be allowed.
Company metAt(const QList<QDateTime> &dates) {
    Company c;
    c.domain = QStringLiteral("acme.com");
    for (int i = 0; i < dates.size(); ++i)
        c.meetingIDs << QStringLiteral("M%1").arg(i);
    c.meetingDates = dates;
    c.lastMeeting = dates.value(0);
    return c;
}

class TestAccountLook : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Both limits belong to the earlier status: 21 and 60 days to the second are still "Active"
    // and "Cooling off", and the rows just past them tip over. A last meeting in the future counts
    // as active.
    void status_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        // Typed as qint64 because each cell must have exactly the type its column was declared
        // with; the LL suffix further down serves the same end.
        const qint64 day = 86400;
        QTest::newRow("yesterday") << day << "Active"
                                   << "Met in the last 3 weeks";
        QTest::newRow("exactly 21 days") << 21 * day << "Active"
                                         << "Met in the last 3 weeks";
        QTest::newRow("21 days and a minute") << 21 * day + 60 << "Cooling off"
                                              << "Last met 3 weeks to 2 months ago";
        QTest::newRow("exactly 60 days") << 60 * day << "Cooling off"
                                         << "Last met 3 weeks to 2 months ago";
        QTest::newRow("60 days and a second") << 60 * day + 1 << "Quiet"
                                              << "No meeting in over 2 months";
        QTest::newRow("in the future") << -3600LL << "Active"
                                       << "Met in the last 3 weeks";
    }
    void status() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const auto s = metAt({now.addSecs(-secondsAgo)}).status(now);
        QCOMPARE(AccountLook::title(s), title);
        QCOMPARE(AccountLook::detail(s), detail);
    }

    // The rows sit on the steps between units. 10 / 7 is 1.43, so one week; 11 / 7 is 1.57, so
    // two; 44 / 7 is 6.29, so six. From 45 on months of 30 days fit: 45 / 30 is 1.5 and gives 2,
    // 75 / 30 is 2.5 and gives 3, 3650 / 30 is 121.7 and gives 122.
    void rhythm_data() {
        QTest::addColumn<int>("cadence"); // 0: none
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("1: daily") << 1 << "About daily";
        QTest::newRow("7: still days") << 7 << "About every 7 days";
        QTest::newRow("9") << 9 << "About every 9 days";
        QTest::newRow("10: weekly") << 10 << "About weekly";
        QTest::newRow("11: two weeks") << 11 << "About every 2 weeks";
        QTest::newRow("14") << 14 << "About every 2 weeks";
        QTest::newRow("44: six weeks") << 44 << "About every 6 weeks";
        QTest::newRow("45: two months") << 45 << "About every 2 months";
        QTest::newRow("75: 2.5 rounds up") << 75 << "About every 3 months";
        QTest::newRow("3650") << 3650 << "About every 122 months";
    }
    void rhythm() {
        QFETCH(int, cadence);
        QFETCH(QString, text);
        // 0 in the table becomes a missing cadence, and a missing text is read as an empty one, so
        // the "none" row can use the same comparison.
        QCOMPARE(AccountLook::rhythm(cadence ? std::optional<int>(cadence) : std::nullopt).value_or(QString()), text);
    }

    void rhythmOfACompany() {
        // Under three meetings there is no rhythm; three a fortnight apart are two weeks.
        QVERIFY(!AccountLook::rhythm(metAt({now, now.addDays(-14)})));
        // Here the cadence comes from the dates themselves: two gaps of 14 days each give 14, and
        // 14 / 7 is 2 weeks.
        QCOMPARE(*AccountLook::rhythm(metAt({now, now.addDays(-14), now.addDays(-28)})), "About every 2 weeks");
    }

    // Bars scale to the highest count, with 26 as full height. For 1 and 4 the lower bar is 26 / 4
    // = 6.5; for 1 and 10 it would be 2.6 and is raised to 6. A week with no meeting gets 3, so it
    // still shows, but lower than a week with one.
    void barHeights_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("1 and 4") << QList<int>{1, 4} << QList<double>{6.5, 26};
        QTest::newRow("1 and 10: the floor") << QList<int>{1, 10} << QList<double>{6, 26};
        QTest::newRow("at most one a week: full height") << QList<int>{1, 0, 1} << QList<double>{26, 3, 26};
        QTest::newRow("empty weeks") << QList<int>(12, 0) << QList<double>(12, 3);
        QTest::newRow("none") << QList<int>{} << QList<double>{};
    }
    void barHeights() {
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, heights);
        QCOMPARE(AccountLook::barHeights(counts, 26), heights);
    }

    // The strip's counts: the last entry is the 7 days up to now.
    void weeklyCounts_data() {
        // Hours count backwards from now, so negative ones lie ahead. 169 is 7 * 24 + 1, just past
        // the last week and so one entry to the left; 24 * 7 * 4 + 1 is just past all four weeks
        // and is dropped.
        QTest::addColumn<QList<qint64>>("hoursAgo");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("this week") << QList<qint64>{1} << QList<int>{0, 0, 0, 1};
        QTest::newRow("a week and an hour ago") << QList<qint64>{169} << QList<int>{0, 0, 1, 0};
        QTest::newRow("too old") << QList<qint64>{24 * 7 * 4 + 1} << QList<int>{0, 0, 0, 0};
        QTest::newRow("3 days ahead: this week") << QList<qint64>{-72} << QList<int>{0, 0, 0, 1};
        // Scheduled a week or more ahead (or in 2100): left out, no failure.
        QTest::newRow("8 days ahead: left out") << QList<qint64>{-24 * 8} << QList<int>{0, 0, 0, 0};
        QTest::newRow("2100: left out") << QList<qint64>{-24 * 365 * 74} << QList<int>{0, 0, 0, 0};
    }
    void weeklyCounts() {
        QFETCH(QList<qint64>, hoursAgo);
        QFETCH(QList<int>, counts);
        QList<QDateTime> dates;
        for (qint64 h : hoursAgo)
            dates.append(now.addSecs(-h * 3600));
        // Asking for 4 weeks gives 4 entries, oldest first, even when no date falls into them.
        QCOMPARE(metAt(dates).weeklyCounts(4, now), counts);
    }

    // A hash of -1 means that the row checks only the letter and the range of the hue.
    void badge_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("hash");
        // 30818 is what multiplying by 31 and adding each character gives: (97 * 31 + 98) * 31 +
        // 99 = 96354, less 65536 after the cut to 16 bits.
        QTest::newRow("abc") << "abc"
                             << "A" << 30818;
        QTest::newRow("empty") << ""
                               << "" << 0;
        QTest::newRow("lower-case name") << "acme.com"
                                         << "A" << -1;
        // Letter and combining mark: one character.
        QTest::newRow("decomposed é") << QString::fromUtf8("e\u0301lan.fr") << QString::fromUtf8("E\u0301") << -1;
        // Full scalar values before the cut to 16 bits: U+1F600 is 128512, 62976 after it.
        QTest::newRow("emoji scalar") << QString::fromUtf8("\U0001F600") << QString::fromUtf8("\U0001F600") << 62976;
        QTest::newRow("é") << QString::fromUtf8("\u00e9") << QString::fromUtf8("\u00c9") << 233;
        QTest::newRow("IDN") << QString::fromUtf8("bücher.de") << "B" << -1;
        QTest::newRow("1,000 characters") << QString(1000, QLatin1Char('z')) + ".com"
                                          << "Z" << -1;
    }
    void badge() {
        QFETCH(QString, domain);
        QFETCH(QString, letter);
        QFETCH(int, hash);
        QCOMPARE(AccountLook::badgeLetter(domain), letter);
        // The hue is the hash's remainder by 360 as a share of the circle: 30818 % 360 is 218, so
        // about 0.606.
        if (hash >= 0) {
            QCOMPARE(int(AccountLook::badgeHash(domain)), hash);
            QCOMPARE(AccountLook::badgeHue(domain), double(hash % 360) / 360.0);
        }
        // 1 itself is excluded, since the largest remainder, 359, stays below it.
        QVERIFY(AccountLook::badgeHue(domain) >= 0 && AccountLook::badgeHue(domain) < 1);
    }

    void badgeFollowsTheDomainOnly() {
        // Same display name, other domain: another colour; the domain as stored, no case folding.
        QCOMPARE(CustomerCalls::name("acme.com"), CustomerCalls::name("acme.io"));
        QVERIFY(AccountLook::badgeHash("acme.com") != AccountLook::badgeHash("acme.io"));
        QVERIFY(AccountLook::badgeHash("acme.com") != AccountLook::badgeHash("ACME.com"));
        // The same text put together from two pieces must give the same hash, so only the
        // characters count.
        QCOMPARE(AccountLook::badgeHash("acme.com"), AccountLook::badgeHash(QStringLiteral("acme") + ".com"));
    }

    // Ages are cut down to whole units, not rounded: 3 hours and 59 seconds are "3h". Days run up
    // to 13, and 14 days turn into "2w". Anything under a minute, or in the future, reads "now".
    void ageAndCounts_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("age");
        QTest::newRow("59 s") << 59LL << "now";
        QTest::newRow("future") << -500LL << "now";
        QTest::newRow("5 min") << 300LL << "5m";
        QTest::newRow("3 h") << 3 * 3600LL + 59 << "3h";
        QTest::newRow("13 days") << 13 * 86400LL << "13d";
        QTest::newRow("14 days: weeks") << 14 * 86400LL << "2w";
    }
    void ageAndCounts() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, age);
        QCOMPARE(AccountLook::age(now.addSecs(-secondsAgo), now), age);
        QCOMPARE(AccountLook::meetingCount(1), "1 meeting");
        QCOMPARE(AccountLook::meetingCount(2), "2 meetings");
    }
};

} // namespace tst_accountlook

using tst_accountlook::TestAccountLook;

// Runs every private slot of the class as a test, apart from the _data slots, which supply the
// rows.
DODUVADIV_TEST_GUILESS_MAIN(TestAccountLook)
#include "tst_accountlook.moc"
