/*
 * Checks two decisions about time: whether a new session carries on the last meeting, and whether
 * a quiet session should stop. Each is a table of offsets in seconds, which the test turns into
 * moments around a fixed noon, so no row depends on the real clock. NaN in a column stands for a
 * time that does not exist. Most rows come in pairs just below and exactly at a limit, which shows
 * on which side the limit itself falls.
 */
#include "support/TestMain.h"
#include "records/MeetingRecord.h"
#include "records/SilenceRule.h"
#include "records/TestRecords.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_continuationandsilence {

using test::at;

class TestContinuationAndSilence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The last meeting goes on only if it ended less than 600 s ago. Within that time an
    // interrupted one continues whatever the title, and any other needs an event with the same
    // title, upper or lower case aside.
    void continuation_data() {
        QTest::addColumn<double>("endedAgo"); // seconds before now; NaN = never ended
        QTest::addColumn<int>("interrupted"); // -1 absent, 0 false, 1 true
        QTest::addColumn<QString>("eventTitle"); // "<none>" = absent
        QTest::addColumn<bool>("expected");
        // NaN equals nothing, not even itself, so the test has to ask with isnan and not with a
        // comparison.
        const double never = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("never ended") << never << 1 << "Weekly sync" << false;
        QTest::newRow("interrupted 599 s ago") << 599.0 << 1 << "Other" << true;
        QTest::newRow("interrupted 599.9 s ago, no title") << 599.9 << 1 << "<none>" << true;
        QTest::newRow("interrupted 600 s ago") << 600.0 << 1 << "Weekly sync" << false;
        // An end after now is refused, while an end at this very moment is accepted, so the range
        // runs from 0 up to but not including 600.
        QTest::newRow("ends in the future") << -5.0 << 1 << "Weekly sync" << false;
        QTest::newRow("ended just now") << 0.0 << 1 << "<none>" << true;
        QTest::newRow("same title, other case") << 120.0 << 0 << "WEEKLY sync" << true;
        QTest::newRow("same title, interrupted absent") << 120.0 << -1 << "Weekly sync" << true;
        QTest::newRow("no title") << 120.0 << 0 << "<none>" << false;
        QTest::newRow("empty title") << 120.0 << -1 << "" << false;
        QTest::newRow("other title") << 120.0 << 0 << "Planning" << false;
    }
    void continuation() {
        QFETCH(double, endedAgo);
        QFETCH(int, interrupted);
        QFETCH(QString, eventTitle);
        QFETCH(bool, expected);
        const QDateTime now = at(12);
        MeetingRecord last = test::minimalRecord(at(11));
        // With 120 the end falls at 11:58:00. For NaN the record keeps no end time, as
        // minimalRecord made it.
        if (!std::isnan(endedAgo))
            last.endedAt = now.addMSecs(qint64(-endedAgo * 1000));
        // With -1 the field is left unset, which is a case of its own beside false.
        if (interrupted >= 0)
            last.interrupted = interrupted == 1;
        // The marker keeps an absent title apart from an empty one, which has its own row. Titles
        // are matched against "Weekly sync" from minimalRecord.
        const std::optional<QString> title = eventTitle == "<none>" ? std::nullopt : std::optional(eventTitle);
        QCOMPARE(MeetingRecord::shouldContinue(last, now, title), expected);
    }

    // Once something was heard, the allowed silence decides, but during a meeting with the call on
    // 300 s is too short and 600 s is enough. A longer allowed silence, such as 900, still holds
    // in full.
    void silence_data() {
        QTest::addColumn<double>("quiet");        // seconds since the last speech
        QTest::addColumn<double>("silence");      // allowed silence
        QTest::addColumn<bool>("heard");
        QTest::addColumn<bool>("callActive");
        QTest::addColumn<double>("meetingStart"); // seconds after the session start; NaN = no meeting
        QTest::addColumn<double>("meetingEnd");   // seconds after now
        QTest::addColumn<double>("sessionAge");   // seconds since the session started
        QTest::addColumn<bool>("expected");
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("119 s") << 119.0 << 120.0 << true << false << none << 0.0 << 3600.0 << false;
        QTest::newRow("120 s, call over") << 120.0 << 120.0 << true << false << none << 0.0 << 3600.0 << true;
        QTest::newRow("120 s, call on, no meeting") << 120.0 << 120.0 << true << true << none << 0.0 << 3600.0 << true;
        QTest::newRow("300 s inside a meeting") << 300.0 << 120.0 << true << true << -600.0 << 1800.0 << 3600.0 << false;
        QTest::newRow("600 s inside a meeting") << 600.0 << 120.0 << true << true << -600.0 << 1800.0 << 3600.0 << true;
        QTest::newRow("silence 900, 899 s") << 899.0 << 900.0 << true << true << -600.0 << 1800.0 << 3600.0 << false;
        QTest::newRow("silence 900, 900 s") << 900.0 << 900.0 << true << true << -600.0 << 1800.0 << 3600.0 << true;
        QTest::newRow("meeting over, 120 s") << 120.0 << 120.0 << true << true << -600.0 << -1.0 << 3600.0 << true;
        // A meeting that ends exactly now counts as over, so the plain limit of 120 s applies
        // again.
        QTest::newRow("meeting ends now, 120 s") << 120.0 << 120.0 << true << true << -600.0 << 0.0 << 3600.0 << true;
        QTest::newRow("nothing heard, 9 min") << 540.0 << 120.0 << false << true << none << 0.0 << 540.0 << false;
        QTest::newRow("nothing heard, 10 min") << 600.0 << 120.0 << false << true << none << 0.0 << 600.0 << true;
        // With nothing heard, the wait is 600 s from the session start or from a later meeting
        // start. Here that is 300 + 600 = 900, so 840 is too early and the next row stops.
        QTest::newRow("nothing heard, meeting 5 min later, 14 min") << 840.0 << 120.0 << false << true << 300.0 << 1800.0 << 840.0 << false;
        QTest::newRow("nothing heard, meeting 5 min later, 15 min") << 900.0 << 120.0 << false << true << 300.0 << 1800.0 << 900.0 << true;
        QTest::newRow("nothing heard, meeting earlier") << 600.0 << 120.0 << false << true << -900.0 << 1800.0 << 600.0 << true;
        // The session is an hour old, yet it goes on, because the quiet time of 100 s is still
        // under the allowed 120.
        QTest::newRow("nothing heard, under the limit") << 100.0 << 120.0 << false << false << none << 0.0 << 3600.0 << false;
    }
    void silence() {
        QFETCH(double, quiet);
        QFETCH(double, silence);
        QFETCH(bool, heard);
        QFETCH(bool, callActive);
        QFETCH(double, meetingStart);
        QFETCH(double, meetingEnd);
        QFETCH(double, sessionAge);
        QFETCH(bool, expected);
        const QDateTime now = at(12);
        auto ago = [&](double s) { return now.addMSecs(qint64(-s * 1000)); };
        const QDateTime sessionStart = ago(sessionAge);
        std::optional<std::pair<QDateTime, QDateTime>> meeting;
        // The start counts from the session start but the end counts from now. With a session age
        // of 900, a start of 300 and an end of 1800, the session begins at 11:45 and the meeting
        // runs from 11:50 to 12:30.
        if (!std::isnan(meetingStart))
            meeting = std::pair(sessionStart.addMSecs(qint64(meetingStart * 1000)), now.addMSecs(qint64(meetingEnd * 1000)));
        QCOMPARE(SilenceRule::shouldStop(now, ago(quiet), sessionStart, silence, heard, meeting, callActive), expected);
    }
};

} // namespace tst_continuationandsilence

using tst_continuationandsilence::TestContinuationAndSilence;
DODUVADIV_TEST_GUILESS_MAIN(TestContinuationAndSilence)
#include "tst_continuationandsilence.moc"
