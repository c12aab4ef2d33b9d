// The getting-started checklist: step texts, what is done, what comes next.
#include "support/TestMain.h"
#include "learning/GettingStarted.h"

#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::GettingStarted;

// Checks the learning checklist at two levels: the text name of a step, and the answers Progress
// derives from its eight flags. progress_data() pairs a set of flags with the expected count and
// next step, and progress() runs its checks on one row at a time. The metatype declarations here
// let Progress and the optional step travel through those rows as QVariant values.
Q_DECLARE_METATYPE(doduvadiv::GettingStarted::Progress)
Q_DECLARE_METATYPE(std::optional<doduvadiv::GettingStarted::Step>)

class TestGettingStarted : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Converting a step to text and back must give the same step, and the collected names also pin
    // the order of allSteps.
    void steps() {
        QStringList raw;
        for (Step s : allSteps) {
            raw << rawValue(s);
            QCOMPARE(stepFrom(rawValue(s)), s);
        }
        QCOMPARE(raw, (QStringList{"sample", "calendar", "record", "ask", "recipe", "org", "team", "sources"}));
        QCOMPARE(stepFrom("org"), Step::Org);
        // Lookup is exact: another case, a longer word or an empty text gives no step.
        QVERIFY(!stepFrom("Org") && !stepFrom("orgs") && !stepFrom(""));
    }

    void progress_data() {
        QTest::addColumn<Progress>("progress");
        QTest::addColumn<int>("done");
        QTest::addColumn<std::optional<Step>>("next");
        QTest::newRow("nothing") << Progress{} << 0 << std::optional(Step::Sample);
        // The next step is the earliest one not done, not the one after the last done: calendar
        // and recording are set, yet Sample comes next.
        QTest::newRow("calendar and recording") << Progress{.calendarConnected = true, .recordedMeeting = true} << 2
                                                << std::optional(Step::Sample);
        QTest::newRow("and the sample") << Progress{.openedSample = true, .calendarConnected = true, .recordedMeeting = true}
                                        << 3 << std::optional(Step::Ask);
        QTest::newRow("all but sources") << Progress{true, true, true, true, true, true, true, false} << 7
                                         << std::optional(Step::Sources);
        QTest::newRow("all") << Progress{true, true, true, true, true, true, true, true} << 8 << std::optional<Step>();
    }
    void progress() {
        QFETCH(Progress, progress);
        QFETCH(int, done);
        QFETCH(std::optional<Step>, next);
        QCOMPARE(progress.doneCount(), done);
        QCOMPARE(progress.next(), next);
        // Eight is the number of steps, so adding one means changing this line and the rows.
        QCOMPARE(progress.isComplete(), done == 8);
        QCOMPARE(progress.isDone(Step::Calendar), progress.calendarConnected);
        QCOMPARE(progress.isDone(Step::Sources), progress.connectedSource);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestGettingStarted)
#include "tst_gettingstarted.moc"
