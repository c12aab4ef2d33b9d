// Dates written for people: fixed patterns and the locale's styles, in the
// default locale and the local time zone.
#include "support/TestMain.h"
#include "base/DateStyle.h"

#include <QLocale>
#include <QTest>

using namespace doduvadiv;

class TestDateStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "America/New_York");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void patternsMapToQt_data() {
        QTest::addColumn<QString>("icu");
        QTest::addColumn<QString>("qt");
        QTest::newRow("prompt dates") << "EEE MMM d, h:mm a" << "ddd MMM d, h:mm AP";
        QTest::newRow("long weekday") << "EEEE, MMMM d" << "dddd, MMMM d";
        QTest::newRow("quoted text stays") << "'at' h a" << "'at' h AP";
    }
    void patternsMapToQt() {
        QFETCH(QString, icu);
        QFETCH(QString, qt);
        QCOMPARE(DateStyle::qtPattern(icu), qt);
    }

    void writesLocalDates() {
        // 14:30 UTC is 9:30 in New York in March (before the clocks change).
        const QDateTime t(QDate(2026, 3, 4), QTime(14, 30), Qt::UTC);
        QCOMPARE(DateStyle::formatted(t, "EEE MMM d, h:mm a"), QStringLiteral("Wed Mar 4, 9:30 AM"));
        QCOMPARE(DateStyle::abbreviated(t), QStringLiteral("Mar 4, 2026"));
        QCOMPARE(DateStyle::longDate(t), QStringLiteral("March 4, 2026"));
        // The short time's blank before AM is whatever the locale data uses.
        QCOMPARE(DateStyle::shortTime(t).simplified().replace(QChar(0x202F), ' '), QStringLiteral("9:30 AM"));
        QCOMPARE(DateStyle::abbreviatedWithTime(t), "Mar 4, 2026, " + DateStyle::shortTime(t));
        // Late evening in New York is already the next day in UTC.
        QCOMPARE(DateStyle::abbreviated(QDateTime(QDate(2026, 3, 5), QTime(2, 0), Qt::UTC)), QStringLiteral("Mar 4, 2026"));
    }

    void otherLocales() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QDateTime t(QDate(2026, 3, 4), QTime(14, 30), Qt::UTC);
        QCOMPARE(DateStyle::longDate(t), QStringLiteral("4. März 2026"));
        QCOMPARE(DateStyle::formatted(t, "EEE MMM d"), QStringLiteral("Mi. März 4"));
        // The C locale's short time has seconds; ours never does.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(!DateStyle::shortTime(QDateTime(QDate(2026, 3, 4), QTime(14, 30, 45), Qt::UTC)).contains(QStringLiteral("45")),
                 qPrintable(DateStyle::shortTime(QDateTime(QDate(2026, 3, 4), QTime(14, 30, 45), Qt::UTC))));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Relative dates follow the default locale from one call to the next, back
    // and forth, and the zone each call is given.
    void relativeDatesFollowLocaleAndZone_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale french(QLocale::French, QLocale::France);
        // Noon to noon across the night New York moves its clocks: a day there, 23 hours in UTC.
        QTest::newRow("english") << english << QByteArray("America/New_York") << "yesterday";
        QTest::newRow("german") << german << QByteArray("America/New_York") << "gestern";
        QTest::newRow("french") << french << QByteArray("America/New_York") << "hier";
        QTest::newRow("german, UTC") << german << QByteArray("UTC") << "vor 23 Stunden";
        QTest::newRow("english, UTC") << english << QByteArray("UTC") << "23 hours ago";
        QTest::newRow("english again") << english << QByteArray("America/New_York") << "yesterday";
    }
    void relativeDatesFollowLocaleAndZone() {
        QFETCH(QLocale, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        const QDateTime date(QDate(2026, 3, 7), QTime(17, 0), Qt::UTC);
        const QDateTime now(QDate(2026, 3, 8), QTime(16, 0), Qt::UTC);
        QCOMPARE(DateStyle::relativeNamed(date, now, QTimeZone(zone)), text);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Whole calendar units in the zone, largest first: month ends clamp,
    // leap days and the nights clocks move count as the calendar does.
    void relativeUnits_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        const auto at = [](int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC); };
        QTest::newRow("three weeks") << at(2026, 3, 1) << at(2026, 3, 22) << QByteArray("UTC") << "3 weeks ago";
        QTest::newRow("an hour short of three weeks") << at(2026, 3, 1, 13) << at(2026, 3, 22) << QByteArray("UTC") << "2 weeks ago";
        QTest::newRow("six days") << at(2026, 3, 1) << at(2026, 3, 7) << QByteArray("UTC") << "6 days ago";
        QTest::newRow("month end clamps") << at(2026, 1, 31) << at(2026, 2, 28) << QByteArray("UTC") << "last month";
        QTest::newRow("the 31st to the shorter month's last") << at(2026, 3, 31) << at(2026, 4, 30) << QByteArray("UTC") << "last month";
        QTest::newRow("a day short of a month") << at(2026, 4, 2) << at(2026, 5, 1) << QByteArray("UTC") << "4 weeks ago";
        QTest::newRow("eleven months") << at(2025, 3, 15) << at(2026, 3, 14) << QByteArray("UTC") << "11 months ago";
        QTest::newRow("leap day to a year on") << at(2024, 2, 29) << at(2025, 2, 28) << QByteArray("UTC") << "last year";
        QTest::newRow("three years") << at(2023, 3, 8) << at(2026, 3, 8, 13) << QByteArray("UTC") << "3 years ago";
        QTest::newRow("across the spring night") << at(2026, 3, 1, 17) << at(2026, 3, 15, 16) << QByteArray("America/New_York") << "2 weeks ago";
        QTest::newRow("in five days") << at(2026, 3, 13) << at(2026, 3, 8) << QByteArray("UTC") << "in 5 days";
        QTest::newRow("in two months") << at(2026, 5, 9) << at(2026, 3, 8) << QByteArray("UTC") << "in 2 months";
    }
    void relativeUnits() {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QCOMPARE(DateStyle::relativeNamed(date, now, QTimeZone(zone)), text);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDateStyle)
#include "tst_datestyle.moc"
