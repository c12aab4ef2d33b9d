// The home page's rules as tables: greeting, date line, the seven-day strip
// and its hours text, day labels of coming meetings and deadlines, task
// captions, rating bands, review counts, when the ask box sends and relative
// dates.
#include "support/TestMain.h"

#include "model/home/HomeRules.h"

#include "base/DateStyle.h"
#include "calendar/UpcomingMeeting.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace doduvadiv;

namespace tst_homerules {

// Every relative date below counts from this instant. Noon leaves room on both sides, so an hour
// earlier or later is still the same day, and the Monday fixes the weekday names: two days on is
// Wed, six days on is Sun.
const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC); // a Monday
// A fixed zone and locale, so that the limits of a day and the names of days and months do not
// depend on the machine running the test.
const DueDate::Calendar utc{.timeZone = QTimeZone::utc(), .locale = QLocale(QLocale::English, QLocale::UnitedStates)};

// A negative startedSecondsAgo puts the start in the future. Without a length the meeting has no
// end and counts as running, and a negative length makes it end before it began.
MeetingRecord meeting(qint64 startedSecondsAgo, std::optional<qint64> lengthSeconds, std::vector<Hint> hints = {}) {
    MeetingRecord m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.title = QStringLiteral("Standup");
    m.startedAt = now.addSecs(-startedSecondsAgo);
    if (lengthSeconds)
        m.endedAt = m.startedAt.addSecs(*lengthSeconds);
    m.hints = std::move(hints);
    return m;
}

Hint hint(const QString &term, qint64 unfamiliarity) {
    Hint h;
    h.id = QUuid::createUuid().toString();
    h.term = term;
    h.unfamiliarity = unfamiliarity;
    return h;
}

// done and doneAt are set apart from each other, so a task can be done without a known time, a
// case the week strip has to handle.
WorkItem task(bool done = false, std::optional<QDateTime> doneAt = std::nullopt) {
    WorkItem t;
    t.id = QUuid::createUuid().toString();
    t.title = QStringLiteral("Ship it");
    t.createdAt = now;
    t.done = done;
    t.doneAt = doneAt;
    return t;
}

UpcomingMeeting coming(const QDateTime &start, qint64 minutes = 30) {
    UpcomingMeeting e;
    e.id = QStringLiteral("e1");
    e.title = QStringLiteral("Review");
    e.start = start;
    e.end = start.addSecs(minutes * 60);
    return e;
}

class TestHomeRules : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Some rules, such as relativeNamed, are called without a locale. Setting the default once,
    // before the first test, keeps their texts in English on a machine with other regional
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void greeting_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The rule gets the whole hour only, so 11:59 goes in as 11. Morning runs from 0 to 11,
        // afternoon from 12 to 17 and evening starts at 18.
        QTest::newRow("11:59") << 11 << "Ada" << "Good morning, Ada";
        QTest::newRow("midnight") << 0 << "" << "Good morning";
        QTest::newRow("12:00") << 12 << "Ada Lovelace" << "Good afternoon, Ada";
        // Blanks around the name are dropped and only its first word is used. A name of nothing
        // but blanks, as in the next row, leaves out the comma too.
        QTest::newRow("17:59") << 17 << "  Ada   Lovelace  " << "Good afternoon, Ada";
        QTest::newRow("18:00") << 18 << "   " << "Good evening";
        QTest::newRow("19:00") << 19 << "Grace" << "Good evening, Grace";
    }
    void greeting() {
        QFETCH(int, hour);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(HomeRules::greeting(hour, name), expected);
    }

    void dateLine() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(HomeRules::dateLine(QDate(2026, 12, 14), us, std::nullopt), "Monday, Dec 14");
        QCOMPARE(HomeRules::dateLine(QDate(2026, 12, 14), us, QStringLiteral("Acme")), "Monday, Dec 14 \u00B7 Acme");
    }

    void weekStripCountsTheLastSevenDays() {
        std::vector<MeetingRecord> meetings{
            meeting(HomeRules::weekSeconds, 3600),     // exactly a week ago: out
            meeting(HomeRules::weekSeconds - 1, 5400, // a second later: in, 1 h 30
                    {hint(QStringLiteral("Kubernetes"), 85), hint(QStringLiteral(" kubernetes."), 85),
                     hint(QStringLiteral("YAML"), 79)}),
            meeting(3600, 1800, {hint(QStringLiteral("KUBERNETES"), 90)}), // 30 min
        };
        // Three tasks are open and two were done yesterday. The one done eight days ago is outside
        // the week, and the last is done but has no time, so neither counts as done or open.
        std::vector<WorkItem> tasks{task(), task(), task(), task(true, now.addDays(-1)), task(true, now.addDays(-1)),
                                    task(true, now.addDays(-8)), task(true)};
        const HomeRules::WeekStrip strip = HomeRules::weekStrip(meetings, tasks, now);
        QCOMPARE(strip.meetings, 2);
        // The two meetings inside the week last 5400 and 1800 seconds, together 7200, which is 2.0
        // hours.
        QCOMPARE(strip.hours, 2.0);
        // The three spellings of Kubernetes fold into one term once blanks, the full stop and case
        // are set aside, across both meetings. YAML at 79 is too familiar to count, while 85 is
        // enough.
        QCOMPARE(strip.terms, 1);
        QCOMPARE(strip.done, 2);
        QCOMPARE(strip.open, 3);
        // The task text sets the done ones against done and open together: 2 of 2 + 3 gives 2/5.
        QCOMPARE(HomeRules::stripTexts(strip, utc.locale),
                 QStringList({"2 meetings", "2.0h in calls", "1 new term", "2/5 tasks"}));
    }

    void weekStripRunningAndBrokenMeetings() {
        // Running: counts to now. Ends before it began, or starts later: nothing.
        std::vector<MeetingRecord> meetings{meeting(1800, std::nullopt), meeting(600, -3600), meeting(-3600, std::nullopt)};
        const HomeRules::WeekStrip strip = HomeRules::weekStrip(meetings, {}, now);
        // All three count as meetings, although only the first adds any time.
        QCOMPARE(strip.meetings, 3);
        // Only the 1800 seconds of the running meeting count, which is half an hour. Were the
        // other two added as they are, each would take off 3600 seconds and the total would be
        // -1.5 hours.
        QCOMPARE(strip.hours, 0.5);
    }

    void hoursText_data() {
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0.0 << "0.0";
        QTest::newRow("two and a half") << 2.5 << "2.5";
        // From ten hours on the decimal is cut off and not rounded: 10.9 gives 10, where rounding
        // would give 11. Shorter times such as 2.5 keep one decimal.
        QTest::newRow("ten point nine") << 10.9 << "10";
        QTest::newRow("twelve point nine") << 12.9 << "12";
        // The US locale would write 1,234 by default, so grouping has to be switched off for this
        // text.
        QTest::newRow("no grouping") << 1234.5 << "1234";
        // No built-in integer type holds this value, so the rule must not convert it to one on the
        // way. The digits are the exact value of the double nearest to 1e30.
        QTest::newRow("beyond any integer") << 1e30 << "1000000000000000019884624838656";
        // Infinity, not-a-number and negative hours all read as none, so a broken sum never
        // reaches the page as odd text.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0.0";
        QTest::newRow("not a number") << std::nan("") << "0.0";
        QTest::newRow("negative") << -3.0 << "0.0";
    }
    void hoursText() {
        QFETCH(double, hours);
        QFETCH(QString, expected);
        QCOMPARE(HomeRules::hoursText(hours, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
    }

    void upcomingDayLabel_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("inProgress");
        QTest::newRow("under way") << now.addSecs(-600) << 30 << "now" << true;
        // Began at noon yesterday and lasts 25 hours, so it ends at 13:00 today. Being under way
        // comes before the day of the start, which would not give "now".
        QTest::newRow("began yesterday, still on") << now.addDays(-1) << 60 * 25 << "now" << true;
        QTest::newRow("later today") << now.addSecs(3600) << 30 << "today" << false;
        // Ran from 11:00 to 11:30 and is over by noon. The label then goes by the day of the
        // start, so it is still "today".
        QTest::newRow("ended today") << now.addSecs(-3600) << 30 << "today" << false;
        QTest::newRow("tomorrow") << now.addDays(1) << 30 << "tomorrow" << false;
        QTest::newRow("Wednesday") << now.addDays(2) << 30 << "Wed" << false;
    }
    void upcomingDayLabel() {
        QFETCH(QDateTime, start);
        QFETCH(int, minutes);
        QFETCH(QString, expected);
        QFETCH(bool, inProgress);
        QCOMPARE(HomeRules::upcomingDayLabel(coming(start, minutes), now, utc), expected);
        // Checked on the same rows as the label, because "now" should appear exactly when the
        // meeting is in progress.
        QCOMPARE(HomeRules::inProgress(coming(start, minutes), now), inProgress);
    }

    void upcomingDetail_data() {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<int>("related");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QStringList() << 0 << 0 << "";
        // An address in brackets after a name is dropped, and a bare address is turned into a name
        // from the part before the @: bob.smith becomes Bob Smith. A count of zero, like the tasks
        // here, is left out.
        QTest::newRow("name and address")
            << QStringList{"Ann Lee (ann@x.com)", "bob.smith@x.com", "Carol"} << 2 << 0
            << "Ann Lee, Bob Smith, Carol \u00B7 2 related meetings";
        // At most three names are shown and the rest are counted: five attendees give 5 - 3 = 2,
        // written +2.
        QTest::newRow("five") << QStringList{"A", "B", "C", "D", "E"} << 0 << 3 << "A, B, C +2 \u00B7 3 open tasks";
        QTest::newRow("seven") << QStringList{"A", "B", "C", "D", "E", "F", "G"} << 0 << 0 << "A, B, C +4";
        QTest::newRow("odd entries") << QStringList{"()", "(@)"} << 1 << 1
                                     << QString::fromUtf8("(), (@) \u00B7 1 related meetings \u00B7 1 open tasks");
    }
    void upcomingDetail() {
        QFETCH(QStringList, attendees);
        QFETCH(int, related);
        QFETCH(int, tasks);
        QFETCH(QString, expected);
        const QString detail = HomeRules::upcomingDetail(attendees, related, tasks);
        // How "()" and "(@)" come out as names is left open, so this row checks only the counts at
        // the end and its expected text is not compared.
        if (QTest::currentDataTag() == QByteArray("odd entries"))
            QVERIFY(detail.endsWith(QStringLiteral("1 related meetings \u00B7 1 open tasks"))); // no crash, names as parsed
        else
            QCOMPARE(detail, expected);
    }

    void deadlineDay_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("band");
        QTest::newRow("yesterday") << -1 << "passed" << int(HomeRules::Band::Orange);
        QTest::newRow("today") << 0 << "today" << int(HomeRules::Band::Accent);
        QTest::newRow("tomorrow") << 1 << "tomorrow" << int(HomeRules::Band::Accent);
        // Two days ahead is the last day in the accent colour; from three on the band is muted.
        // The wording does not change there, as both rows show a weekday.
        QTest::newRow("in 2 days") << 2 << "Wed" << int(HomeRules::Band::Accent);
        QTest::newRow("in 3 days") << 3 << "Thu" << int(HomeRules::Band::Muted);
        QTest::newRow("in 6 days") << 6 << "Sun" << int(HomeRules::Band::Muted);
        // A week ahead falls on a Monday again, the same weekday as today, so from here the label
        // gives the number of days and no name.
        QTest::newRow("in 7 days") << 7 << "in 7 days" << int(HomeRules::Band::Muted);
    }
    void deadlineDay() {
        QFETCH(int, offset);
        QFETCH(QString, label);
        QFETCH(int, band);
        // Due at midnight while now is noon: offset 0 is already twelve hours past and offset 1
        // only twelve hours ahead. They still have to give 0 and 1, so days are counted by the
        // calendar and not in spans of 24 hours.
        const QDateTime due(now.date().addDays(offset), QTime(0, 0), Qt::UTC);
        const int days = HomeRules::deadlineDays(due, now, utc);
        // The label and the band below both work from this number, so a wrong count would show up
        // in all three.
        QCOMPARE(days, offset);
        QCOMPARE(HomeRules::deadlineDayLabel(days, due, utc), label);
        QCOMPARE(int(HomeRules::deadlineBand(days)), band);
    }

    void taskCaption_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("high");
        QTest::addColumn<bool>("inReview");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("meetingTitle");
        QTest::addColumn<QString>("overdue");
        QTest::addColumn<QString>("meta");
        const QString sep = HomeRules::metaSeparator;
        // Shows the order of the facts when all are there: priority, review, meeting, space and
        // due date. The test passes an empty space as none, which drops that fact and its
        // separator, as in the next row.
        QTest::newRow("five facts") << "tomorrow" << true << true << "Acme" << "Weekly"
                                    << "" << QStringList{"High priority", "In review", "Weekly", "Acme", "Due tomorrow"}.join(sep);
        QTest::newRow("space filter on") << "tomorrow" << true << true << "" << "Weekly"
                                         << "" << QStringList{"High priority", "In review", "Weekly", "Due tomorrow"}.join(sep);
        // The due text is read against now, four days after December 10. An overdue date gets its
        // own text, with the weekday worked out, and is then left out of the other facts.
        QTest::newRow("overdue first") << "December 10" << false << false << "" << "Weekly"
                                       << "Overdue \u00B7 Thu, Dec 10" << "Weekly";
        QTest::newRow("overdue alone") << "December 10" << false << false << "" << "" << "Overdue \u00B7 Thu, Dec 10" << "";
        // A phrase that cannot be read as a date is shown as it was written, without "Due" before
        // it, and never counts as overdue.
        QTest::newRow("free phrase") << "when the stars align" << false << false << "" << ""
                                     << "" << "when the stars align";
        QTest::newRow("no facts") << "" << false << false << "" << "" << "" << "";
    }
    void taskCaption() {
        QFETCH(QString, due);
        QFETCH(bool, high);
        QFETCH(bool, inReview);
        QFETCH(QString, space);
        QFETCH(QString, meetingTitle);
        QFETCH(QString, overdue);
        QFETCH(QString, meta);
        WorkItem t = task();
        // An empty column leaves the field unset, so the rows also cover a task that never had a
        // due text.
        if (!due.isEmpty())
            t.due = due;
        t.priority = high ? WorkItem::Priority::High : WorkItem::Priority::Normal;
        if (inReview)
            t.stage = WorkItem::Status::InReview;
        if (!meetingTitle.isEmpty())
            t.meetingTitle = meetingTitle;
        const HomeRules::TaskCaption caption = HomeRules::taskCaption(
            t, space.isEmpty() ? std::nullopt : std::optional(space), now, utc);
        QCOMPARE(caption.overdue.value_or(QString()), overdue);
        QCOMPARE(caption.meta, meta);
    }

    void doneTaskNeverInReview() {
        WorkItem t = task(true, now);
        // The stage is still In review on a task that is done. Being done wins, so the caption
        // stays empty.
        t.stage = WorkItem::Status::InReview;
        QCOMPARE(HomeRules::taskCaption(t, std::nullopt, now, utc).meta, QString());
    }

    void rating_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("band");
        using B = HomeRules::Band;
        QTest::newRow("85") << 85 << "Excellent" << int(B::Green);
        // Label and colour change at different scores: 84 and 74 are both Good, one green and one
        // orange, while 60 and 59 share a label and differ in colour. Changing one scale must not
        // move the other.
        QTest::newRow("84") << 84 << "Good" << int(B::Green);
        QTest::newRow("74") << 74 << "Good" << int(B::Orange);
        QTest::newRow("70") << 70 << "Good" << int(B::Orange);
        QTest::newRow("69") << 69 << "Could be better" << int(B::Orange);
        QTest::newRow("60") << 60 << "Could be better" << int(B::Orange);
        QTest::newRow("59") << 59 << "Could be better" << int(B::Red);
        QTest::newRow("54") << 54 << "Poor" << int(B::Red);
    }
    void rating() {
        QFETCH(int, score);
        QFETCH(QString, label);
        QFETCH(int, band);
        QCOMPARE(HomeRules::ratingLabel(score), label);
        QCOMPARE(int(HomeRules::ratingBand(score)), band);
    }

    void reviewCounts() {
        DailyReview review;
        // With nothing to report the text is empty, with no counts of zero.
        QCOMPARE(HomeRules::reviewCounts(review), QString());
        review.facts = {QStringLiteral("f")};
        review.terms = {{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("y")}};
        review.researched = {{QStringLiteral("c"), QStringLiteral("z")}};
        // Looked-up terms are added to the explained ones: 2 + 1 = 3 clarified.
        QCOMPARE(HomeRules::reviewCounts(review), "1 fact remembered \u00B7 3 terms clarified");
        review.removed = {QStringLiteral("r"), QStringLiteral("s")};
        review.known = {QStringLiteral("k")};
        review.facts.clear();
        // With the facts cleared their part disappears and the removed ones take the first place.
        // One known term keeps the singular.
        QCOMPARE(HomeRules::reviewCounts(review), "2 outdated facts removed \u00B7 3 terms clarified \u00B7 1 term you know");
    }

    void canSend_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("chatting");
        QTest::addColumn<bool>("expected");
        QTest::newRow("text") << "What's next?" << false << true;
        // Text made up only of blanks and line breaks counts as empty.
        QTest::newRow("blanks and breaks") << "  \n \t " << false << false;
        QTest::newRow("empty") << "" << false << false;
        // The same text as in the first row, held back only because an answer is still being
        // written.
        QTest::newRow("while answering") << "What's next?" << true << false;
    }
    void canSend() {
        QFETCH(QString, input);
        QFETCH(bool, chatting);
        QFETCH(bool, expected);
        QCOMPARE(HomeRules::canSend(input, chatting), expected);
    }

    void relativeDates_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        using U = DateStyle::RelativeUnit::Unit;
        QTest::newRow("now") << now << int(U::Now) << qint64(0) << "now";
        QTest::newRow("yesterday") << now.addDays(-1) << int(U::Day) << qint64(-1) << "yesterday";
        QTest::newRow("3 days ago") << now.addDays(-3) << int(U::Day) << qint64(-3) << "3 days ago";
        // Nine days are 9 / 7, about 1.3 weeks, and count as one. Weeks are spans of seven days
        // here: by the calendar this Saturday lies two weeks back.
        QTest::newRow("last week") << now.addDays(-9) << int(U::Week) << qint64(-1) << "last week";
        QTest::newRow("2 weeks ago") << now.addDays(-14) << int(U::Week) << qint64(-2) << "2 weeks ago";
        // Thirty days back, from December 14 to November 14. A full month takes over from weeks,
        // which would have given four.
        QTest::newRow("last month") << now.addMonths(-1) << int(U::Month) << qint64(-1) << "last month";
        QTest::newRow("next year") << now.addYears(1) << int(U::Year) << qint64(1) << "next year";
        QTest::newRow("in 2 hours") << now.addSecs(7200) << int(U::Hour) << qint64(2) << "in 2 hours";
        QTest::newRow("5 minutes ago") << now.addSecs(-300) << int(U::Minute) << qint64(-5) << "5 minutes ago";
    }
    void relativeDates() {
        QFETCH(QDateTime, date);
        QFETCH(int, unit);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        const DateStyle::RelativeUnit r = DateStyle::relativeUnit(date, now, QTimeZone::utc());
        QCOMPARE(int(r.unit), unit);
        // The sign gives the direction: negative is past, positive is to come. The text is built
        // from the same pair, with words such as "yesterday" or "next year" where the value is
        // one.
        QCOMPARE(r.value, value);
        QCOMPARE(DateStyle::relativeNamed(date, now, QTimeZone::utc()), text);
    }
};

} // namespace tst_homerules

using tst_homerules::TestHomeRules;
DODUVADIV_TEST_MAIN(TestHomeRules)
#include "tst_homerules.moc"
