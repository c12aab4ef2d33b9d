/*
 * Checks how free text about a due date becomes a day, and how a due day becomes a reminder time.
 * DueDate::parse reads the text against a reference time and a calendar, and gives the start of
 * the day in the calendar's zone or nothing. DueDate::reminder takes a due time and the current
 * time and gives 09:00 on a suitable day or nothing. The tables fix the reference times and the
 * zone, so the results do not depend on the machine's clock or settings.
 */
#include "support/TestMain.h"
#include "records/DueDate.h"

#include <QTest>

using namespace doduvadiv;

namespace {
// US English is the base locale, so slashed dates read month first unless a test replaces it.
DueDate::Calendar berlin() {
    DueDate::Calendar c;
    c.timeZone = QTimeZone("Europe/Berlin");
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return c;
}
QDateTime at(int y, int m, int d, int h = 10, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin")); }
// 2026-12-16 is a Wednesday.
const QDateTime kWednesday = at(2026, 12, 16, 15);
} // namespace

// Qt Test calls the slot with the _data suffix first and then runs the slot of the same name once
// per row.
class TestDueDate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("reference");
        QTest::addColumn<QDate>("expected"); // invalid = absent
        const QDateTime wed = kWednesday;
        QTest::newRow("blank and punctuation") << " ?! " << wed << QDate();
        QTest::newRow("ASAP!") << "ASAP!" << wed << QDate(2026, 12, 16);
        QTest::newRow("by EOD") << "by EOD" << wed << QDate(2026, 12, 16);
        QTest::newRow("end of the day") << "end of the day" << wed << QDate(2026, 12, 16);
        QTest::newRow("Tomorrow.") << "Tomorrow." << wed << QDate(2026, 12, 17);
        // Both phrases match; tomorrow is tried first and gives the 17th, not Friday the 18th.
        QTest::newRow("tomorrow before end of week") << "tomorrow, end of week" << wed << QDate(2026, 12, 17);
        QTest::newRow("end of the week") << "end of the week" << wed << QDate(2026, 12, 18);
        QTest::newRow("eow") << "eow" << wed << QDate(2026, 12, 18);
        QTest::newRow("this week") << "This week." << wed << QDate(2026, 12, 18);
        // The week ends on Friday. On a Friday that is the same day, while on Saturday the 19th it
        // is already the Friday after, the 25th.
        QTest::newRow("end of week on Friday") << "end of week" << at(2026, 12, 18) << QDate(2026, 12, 18);
        QTest::newRow("end of week on Saturday") << "end of week" << at(2026, 12, 19) << QDate(2026, 12, 25);
        // Next week means the first Monday after the reference day, so asking on Monday the 21st
        // gives the 28th.
        QTest::newRow("next week") << "next week" << wed << QDate(2026, 12, 21);
        QTest::newRow("next week on Monday") << "next week" << at(2026, 12, 21) << QDate(2026, 12, 28);
        QTest::newRow("monday") << "monday" << wed << QDate(2026, 12, 21);
        QTest::newRow("wed is today") << "wed" << wed << QDate(2026, 12, 16);
        // A bare weekday may be the reference day itself; "next" rules that day out and adds
        // nothing more. So "next wed" moves 7 days, yet "next friday" asked on Wednesday is still
        // the 18th.
        QTest::newRow("next wed") << "next wed" << wed << QDate(2026, 12, 23);
        QTest::newRow("next friday on Wednesday") << "next friday" << wed << QDate(2026, 12, 18);
        // Friday comes first in the text and in time, yet Monday wins, so neither of those orders
        // decides between two weekdays.
        QTest::newRow("monday or friday") << "friday or monday" << wed << QDate(2026, 12, 21);
        QTest::newRow("end of month 31 Jan") << "end of month" << at(2027, 1, 31) << QDate(2027, 1, 31);
        QTest::newRow("eom leap year") << "EOM" << at(2028, 2, 1) << QDate(2028, 2, 29);
        // The digit ends the word, so "eod" is still found.
        QTest::newRow("digits split words") << "eod2" << wed << QDate(2026, 12, 16);
        // Falling through to the date detector.
        QTest::newRow("by this week") << "by this week" << wed << QDate();
        QTest::newRow("tues") << "tues" << wed << QDate(2026, 12, 22);
        QTest::newRow("thurs.") << "by thurs." << wed << QDate(2026, 12, 17);
        // Hyphens do not separate words here, unlike the digit in "eod2", so the end-of-week
        // phrase is not recognized.
        QTest::newRow("end-of-week") << "end-of-week" << wed << QDate();
        QTest::newRow("month day") << "Dec 20" << wed << QDate(2026, 12, 20);
        QTest::newRow("ordinal day of month") << "by the 5th of January" << wed << QDate(2027, 1, 5);
        // A date far from the reference keeps its month and day but takes a new year: 3 March 2026
        // has long passed by 16 December, so the result is in 2027.
        QTest::newRow("far date moved into reference year") << "March 3, 2024" << wed << QDate(2027, 3, 3);
        QTest::newRow("far past date in year") << "Jan 20" << at(2026, 9, 1) << QDate(2027, 1, 20);
        QTest::newRow("far future date") << "2029-06-01" << wed << QDate(2027, 6, 1);
        // Here 20 December 2026 is still four days ahead, so the reference year is kept.
        QTest::newRow("far but still ahead this year") << "2025-12-20" << wed << QDate(2026, 12, 20);
        // Only 30 days away, so the written year stands.
        QTest::newRow("near ISO") << "due 2027-01-15" << wed << QDate(2027, 1, 15);
        QTest::newRow("US numeric") << "12/30" << wed << QDate(2026, 12, 30);
        // Dots mean day first even under the US locale, where slashes mean month first.
        QTest::newRow("dotted numeric is day first") << "30.12.2026" << wed << QDate(2026, 12, 30);
        QTest::newRow("first phrase wins") << "Jan 4 or Jan 9" << wed << QDate(2027, 1, 4);
        QTest::newRow("in two weeks") << "in two weeks" << wed << QDate(2026, 12, 30);
        QTest::newRow("nonsense") << "whenever" << wed << QDate();
        // A day that does not exist gives nothing; it does not roll over into March.
        QTest::newRow("invalid day") << "Feb 30" << wed << QDate();
        QTest::newRow("hyphen range is no date") << "5-10 minutes" << wed << QDate();
    }
    void rules() {
        QFETCH(QString, text);
        QFETCH(QDateTime, reference);
        QFETCH(QDate, expected);
        const auto cal = berlin();
        const auto got = DueDate::parse(text, reference, cal);
        // An invalid expected date stands for no result, so the row ends here before anything is
        // dereferenced.
        if (!expected.isValid()) {
            QVERIFY2(!got, qPrintable(got ? got->toString(Qt::ISODate) : QString()));
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, expected.startOfDay(cal.timeZone));
    }

    void absentText() { QVERIFY(!DueDate::parse(std::nullopt, kWednesday, berlin())); }

    // The same text "3/1/2027" would be 1 March under the US locale. Month names also follow the
    // locale, as the German case shows.
    void localeOrdersNumericDates() {
        auto cal = berlin();
        cal.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        QCOMPARE(DueDate::parse(QString("3/1/2027"), kWednesday, cal)->date(), QDate(2027, 1, 3));
        cal.locale = QLocale(QLocale::German, QLocale::Germany);
        QCOMPARE(DueDate::parse(QString("5. Januar"), kWednesday, cal)->date(), QDate(2027, 1, 5));
    }

    void startOfDayAcrossClockChange() {
        // Berlin moves to summer time on 2027-03-28; "tomorrow" from the day before is still a midnight.
        const auto cal = berlin();
        // Counting 24 hours from 23:30 would land at 00:30 on the 29th, since the 28th has 23
        // hours. The result therefore has to come from calendar days.
        const auto got = DueDate::parse(QString("tomorrow"), at(2027, 3, 27, 23, 30), cal);
        QCOMPARE(got->toTimeZone(cal.timeZone).time(), QTime(0, 0));
        QCOMPARE(got->toTimeZone(cal.timeZone).date(), QDate(2027, 3, 28));
    }

    // The weekend is the locale's: Saturday and Sunday in the US, Friday and
    // Saturday in Israel.
    void reminder_data() {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("expected"); // invalid = absent
        const QDateTime tuesday = at(2026, 12, 22, 0);
        const QString us = QStringLiteral("en_US");
        // The first choice is 09:00 on the working day before the due day, here Monday.
        QTest::newRow("Tuesday asked Sunday") << tuesday << at(2026, 12, 20, 12) << us << at(2026, 12, 21, 9);
        // Monday 09:00 has passed, so the reminder falls back to 09:00 on the due day; once that
        // has passed too, as in the next row, there is none.
        QTest::newRow("Tuesday asked Monday 10:00") << tuesday << at(2026, 12, 21, 10) << us << at(2026, 12, 22, 9);
        QTest::newRow("Tuesday asked Tuesday 09:30") << tuesday << at(2026, 12, 22, 9, 30) << us << QDateTime();
        // The days before Monday are a weekend, so the search goes back to Friday the 18th.
        QTest::newRow("Monday asked Thursday") << at(2026, 12, 21, 0) << at(2026, 12, 17, 12) << us << at(2026, 12, 18, 9);
        QTest::newRow("Sunday due") << at(2026, 12, 20, 15) << at(2026, 12, 17, 12) << us << at(2026, 12, 18, 9);
        QTest::newRow("exactly 09:00 is not later") << tuesday << at(2026, 12, 21, 9) << us << at(2026, 12, 22, 9);
        QTest::newRow("Monday, Sunday works") << at(2026, 12, 21, 0) << at(2026, 12, 17, 12) << "he_IL"
                                              << at(2026, 12, 20, 9);
        // Friday and Saturday are both off in this locale, so a Sunday deadline goes back to
        // Thursday.
        QTest::newRow("Sunday, Friday off") << at(2026, 12, 20, 15) << at(2026, 12, 16, 12) << "he_IL"
                                            << at(2026, 12, 17, 9);
    }
    void reminder() {
        QFETCH(QDateTime, due);
        QFETCH(QDateTime, now);
        QFETCH(QString, locale);
        QFETCH(QDateTime, expected);
        DueDate::Calendar calendar = berlin();
        calendar.locale = QLocale(locale);
        const auto got = DueDate::reminder(due, now, calendar);
        if (!expected.isValid()) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, expected);
    }

    // Nothing is compared: the test passes when parse returns for each text without crashing or
    // throwing. The inputs cover great length, broken Unicode, impossible dates and a very large
    // month count.
    void hostileTexts() {
        const auto cal = berlin();
        for (const QString &t : {QString(100000, QChar('a')), QString::fromUtf8("\xff\xfe"), QString(QChar(0xD800)),
                                 QString("99/99/9999"), QString("0000-00-00"), QString("in 999 months"),
                                 QString("31 February 2026"), QString(5000, QChar('1')) + "/1"})
            DueDate::parse(t, kWednesday, cal);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDueDate)
#include "tst_duedate.moc"
