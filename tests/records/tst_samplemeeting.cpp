/*
 * Checks the built-in example meeting that SampleMeeting::record makes from a title and the
 * current time. Its start depends on the local calendar day, so the fixture switches the whole
 * process to New York time before the first test and puts the old zone back after the last. The
 * other tests pin the fixed content, check that hints, transcript and summary agree with each
 * other, and show that two calls differ only in their hint ids. Changing the sample's text or
 * times means changing the expected lists here as well.
 */
#include "support/TestMain.h"
#include "records/SampleMeeting.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "support/TestEnv.h"

#include <QTest>
#include <ctime>

using namespace doduvadiv;

class TestSampleMeeting : public QObject {
    Q_OBJECT
    test::TestEnv env;
    // Holds the zone found at the start; cleanupTestCase needs it to undo the change.
    QByteArray savedTZ;

    // 2026-03-03 00:00:30 in New York (UTC-5 in winter).
    const QDateTime justAfterMidnight = QDateTime(QDate(2026, 3, 3), QTime(5, 0, 30), Qt::UTC);

private Q_SLOTS:
    void initTestCase() {
        savedTZ = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        // Changing the variable is not enough by itself: tzset makes the C library read TZ again.
        tzset();
    }
    void cleanupTestCase() {
        // qgetenv gives an empty array when TZ was not set; the variable is then removed again,
        // because an empty TZ does not mean the same as none.
        if (savedTZ.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedTZ);
        tzset();
    }

    void placedAtHalfPastNineTheDayBefore_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        // 09:30 EST on 2 March is 14:30 UTC.
        QTest::newRow("just after midnight") << justAfterMidnight << QDateTime(QDate(2026, 3, 2), QTime(14, 30), Qt::UTC);
        // 04:59 UTC on 4 March is 23:59 on 3 March in New York, so the day before is still 2
        // March. Counting days in UTC would give 3 March. With the row above, this covers both
        // ends of one local day.
        QTest::newRow("late evening") << QDateTime(QDate(2026, 3, 4), QTime(4, 59), Qt::UTC)
                                      << QDateTime(QDate(2026, 3, 2), QTime(14, 30), Qt::UTC);
        // Summer time: 09:30 EDT is 13:30 UTC.
        QTest::newRow("summer") << QDateTime(QDate(2026, 7, 10), QTime(12, 0), Qt::UTC)
                                << QDateTime(QDate(2026, 7, 9), QTime(13, 30), Qt::UTC);
    }
    void placedAtHalfPastNineTheDayBefore() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        MeetingRecord r = SampleMeeting::record(QStringLiteral("Platform standup"), now);
        QCOMPARE(r.startedAt, start);
        // The meeting lasts 110 seconds, which leaves room for the last transcript line at second
        // 98.
        QCOMPARE(r.endedAt, std::optional<QDateTime>(start.addSecs(110)));
    }

    void fixedShape() {
        MeetingRecord r = SampleMeeting::record(QStringLiteral("Platform standup"), justAfterMidnight);
        // The id is a constant, so every sample record carries the same one.
        QCOMPARE(r.id, QStringLiteral("5A3B1E00-0000-4000-8000-00000000F11E"));
        QVERIFY(JSON::isUUID(r.id));
        QCOMPARE(r.title, QStringLiteral("Platform standup"));
        QCOMPARE(r.app, QStringLiteral("sample"));
        QVERIFY(r.attendees.isEmpty());
        QCOMPARE(r.endReason, std::optional<QString>("Sample"));
        QCOMPARE(r.personal, std::optional<bool>(false));
        QVERIFY(!r.answers && !r.interrupted && !r.spaceID && !r.reviews && !r.answerScore && !r.liveChat && !r.followUp &&
                !r.suggestedWorkspace);

        std::vector<double> times;
        QSet<QString> speakers;
        for (const auto &l : r.transcript) {
            times.push_back(l.time);
            // The sample gives its names as guesses and leaves the confirmed speaker unset.
            QVERIFY(!l.speaker);
            QVERIFY(l.guess && !l.guess->isEmpty());
            speakers.insert(*l.guess);
        }
        // Exact comparison of doubles works because the times are whole seconds.
        QCOMPARE(times, (std::vector<double>{0, 4, 15, 31, 33, 48, 62, 65, 74, 86, 98}));
        QCOMPARE(speakers.size(), 4);

        QCOMPARE(r.hints.size(), size_t(10));
        // Pairs of unfamiliarity and time, in hint order. Times never go down, but hints of the
        // same second are not sorted by score: 85 comes before 60 at second 15, and 45 before 55
        // at second 33.
        const std::vector<std::pair<qint64, double>> scoreAndTime = {{85, 15}, {60, 15}, {45, 33}, {55, 33}, {50, 48},
                                                                     {40, 48}, {40, 62}, {80, 65}, {85, 74}, {60, 86}};
        const QStringList fixedTerms{"", "Dual-write window", "SOC 2", "DPA", "p99", "Cold start", "Canary", "", "", "SCIM"};
        for (size_t i = 0; i < r.hints.size(); ++i) {
            const Hint &h = r.hints[i];
            QCOMPARE(h.unfamiliarity, scoreAndTime[i].first);
            QCOMPARE(h.time, scoreAndTime[i].second);
            // A term without a fixed entry skips this check, but the transcript lookup below still
            // applies to it.
            if (!fixedTerms[int(i)].isEmpty())
                QCOMPARE(h.term, fixedTerms[int(i)]);
            QCOMPARE(h.reason, QStringLiteral("Sample meeting"));
            QCOMPARE(h.source, std::optional<QString>("Sample"));
            QCOMPARE(h.status, Hint::Status::Ready);
            QVERIFY(!h.heardAs && !h.research);
            QVERIFY(!h.explanation.isEmpty());
            // Each hint's time is the second of the line that mentions its term.
            auto line = std::find_if(r.transcript.begin(), r.transcript.end(), [&](const auto &l) { return l.time == h.time; });
            // This must come before line is used, since QVERIFY leaves the test when no transcript
            // line has that time.
            QVERIFY(line != r.transcript.end());
            // Case is ignored because a term may be written differently inside a sentence; the
            // term is printed when the check fails.
            QVERIFY2(line->text.contains(h.term, Qt::CaseInsensitive), qPrintable(h.term));
        }

        QVERIFY(r.summary);
        QCOMPARE(Text::characterCount(r.summary->summary), 253);
        QVERIFY(r.summary->summary.contains(QStringLiteral("Doduvadiv")));
        QCOMPARE(r.summary->keyPoints.size(), 5);
        QCOMPARE(r.summary->actionItems.size(), 4);
        // The last of the four items belongs to everyone, so the loop below looks for a speaker's
        // name only in the first three, taking the text before the first colon.
        QVERIFY(r.summary->actionItems.last().startsWith(QStringLiteral("Everyone:")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(speakers.contains(r.summary->actionItems[i].section(QLatin1Char(':'), 0, 0)));
        QCOMPARE(r.summary->topics, (QStringList{"Webhooks", "Migration", "Security", "Latency", "Dashboards", "OKRs"}));
        QVERIFY(!r.summary->deadlines);

        // It is a valid meeting file.
        QCOMPARE(MeetingRecord::fromJson(r.toJson()), r);
    }

    void twoCallsDifferOnlyInHintIds() {
        MeetingRecord a = SampleMeeting::record(QStringLiteral("T"), justAfterMidnight);
        MeetingRecord b = SampleMeeting::record(QStringLiteral("T"), justAfterMidnight);
        // The records differ although title and time are the same, because the hint ids are new in
        // each call.
        QVERIFY(a != b);
        QVERIFY(a.hints[0].id != b.hints[0].id);
        // With the ids evened out, any other value that varied between calls would make the final
        // comparison fail.
        for (size_t i = 0; i < b.hints.size(); ++i)
            b.hints[i].id = a.hints[i].id;
        QCOMPARE(a, b);
    }

    void isSample_data() {
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("sample");
        QTest::newRow("sample") << "sample" << true;
        // The app name is compared with case, so only the exact "sample" that record() sets is
        // recognised.
        QTest::newRow("capitalised") << "Sample" << false;
        QTest::newRow("zoom") << "zoom" << false;
    }
    void isSample() {
        QFETCH(QString, app);
        QFETCH(bool, sample);
        // Only app is filled in, which shows that the check does not need the fixed id or any
        // other sample content.
        MeetingRecord r;
        r.app = app;
        QCOMPARE(SampleMeeting::isSample(r), sample);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSampleMeeting)
#include "tst_samplemeeting.moc"
