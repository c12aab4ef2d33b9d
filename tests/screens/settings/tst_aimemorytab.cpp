// The AI & Memory tab, offscreen, on a real app model (its memory file, its
// background index and live meeting) with the fake memory tool.
#include "support/TestMain.h"
#include "screens/settings/AIMemoryTab.h"

#include "screens/settings/PrefsShots.h"
#include "support/AnswersRig.h"

#include "base/Settings.h"
#include "memory/MemoryStore.h"
#include "widgets/ScreenTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using app::AIMemoryTab;
using app::ScreenTable;

namespace tst_aimemorytab {

// Exercises the AI & Memory tab against the model behind it: clicks must reach the stored settings
// and the memory file, and changes made in the model must show in the open tab. The widget tests
// set up the rig and the settings first, then build the model, then the tab, and find the controls
// by object name. Texts that depend on time are checked through static functions with a fixed
// "now", so they don't vary with the day of the run. This helper supplies a memory of two facts
// and no terms, which the tab counts as "0 terms · 2 notes".
LearnedMemory factsOnly() {
    LearnedMemory memory;
    memory.facts.push_back({"The launch moved to May.", "Weekly sync", QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)});
    memory.facts.push_back({"Ann owns pricing.", "Weekly sync", QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)});
    return memory;
}

class TestAIMemoryTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Counts follow the memory; forgetting empties and saves it at once.
    void forgetWhatWasLearned() {
        test::AnswersRig rig;
        AppModel &model = rig.build();
        AIMemoryTab tab(model, ScreenTable::desktop());
        tab.show();
        auto *learned = tab.findChild<QLabel *>("learned");
        auto *forget = tab.findChild<QPushButton *>("forget");
        QCOMPARE(learned->text(), QString("0 terms · 0 notes"));
        QVERIFY(!forget->isEnabled());

        // The label is read straight after this call, without a turn of the event loop, so the tab
        // has to follow the memory's change at once.
        model.memory()->keep(factsOnly());
        QCOMPARE(learned->text(), QString("0 terms · 2 notes"));
        QVERIFY(forget->isEnabled());
        // Taken before the click on Forget, while there is something to count and the button is
        // enabled.
        test::shootLightAndDark([&] { return std::make_unique<AIMemoryTab>(model, ScreenTable::desktop()); }, "ai-memory-tab", QSize(640, 760));

        QTest::mouseClick(forget, Qt::LeftButton);
        QCOMPARE(learned->text(), QString("0 terms · 0 notes"));
        QVERIFY(!forget->isEnabled());
        // A second store reads the file from disk, so this sees what was saved and not what the
        // model still holds in memory.
        const std::optional<LearnedMemory> saved = MemoryStore(model.file("memory.json")).read();
        // An unreadable file ends the test here, before the optional is dereferenced.
        QVERIFY(saved);
        QVERIFY(saved->facts.empty() && saved->terms.isEmpty());
    }

    // Counted texts read right at one as at any other number.
    void countedTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
        QTest::newRow("none learned") << AIMemoryTab::learnedText(0, 0) << "0 terms · 0 notes";
        QTest::newRow("one of each") << AIMemoryTab::learnedText(1, 1) << "1 term · 1 note";
        QTest::newRow("some of each") << AIMemoryTab::learnedText(3, 2) << "3 terms · 2 notes";
        // 90 seconds is a minute and a half: the count is cut down to whole minutes, and one takes
        // the singular.
        QTest::newRow("a minute ago") << AIMemoryTab::relative(now.addSecs(-90), now) << "1 minute ago";
        QTest::newRow("minutes ago") << AIMemoryTab::relative(now.addSecs(-300), now) << "5 minutes ago";
        // Exactly 3600 seconds already reads as an hour, not as 60 minutes.
        QTest::newRow("an hour ago") << AIMemoryTab::relative(now.addSecs(-3600), now) << "1 hour ago";
        QTest::newRow("hours ago") << AIMemoryTab::relative(now.addSecs(-7200), now) << "2 hours ago";
    }
    void countedTexts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The recap switch shows only with the tool installed and in use; hiding
    // it never changes the stored value.
    void recapSwitchNeedsTheToolInUse_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("tool missing") << false;
        QTest::newRow("tool installed") << true;
    }
    void recapSwitchNeedsTheToolInUse() {
        QFETCH(bool, installed);
        test::AnswersRig rig;
        if (installed)
            rig.withMirn();
        // Stored as on before the model is built, so that a hidden switch can't be mistaken for
        // one that is off.
        Settings::setValue("saveRecapsToMirn", true);
        AppModel &model = rig.build();
        AIMemoryTab tab(model, ScreenTable::desktop());
        tab.show();
        auto *recaps = tab.findChild<QCheckBox *>("saveRecapsToMirn");
        QCOMPARE(recaps->isVisible(), installed);
        const QList<QLabel *> labels = tab.findChildren<QLabel *>();
        // The help text has no object name, so it is found by its words. Visibility is part of the
        // condition because findChildren returns hidden labels too.
        QCOMPARE(std::any_of(labels.begin(), labels.end(),
                             [](QLabel *l) { return l->isVisible() && l->text() == AIMemoryTab::recapHelp; }),
                 installed);
        // Without the tool the switch is hidden, and there is nothing left to click.
        if (!installed)
            return;
        QVERIFY(recaps->isChecked());
        QTest::mouseClick(recaps, Qt::LeftButton);
        QCOMPARE(Settings::value("saveRecapsToMirn").toBool(), false);
        // Turning the tool off hides the switch while the tab is open; the value stored by the
        // click above must stay false through hiding and showing.
        model.settings()->setUseMirn(false);
        QVERIFY(!recaps->isVisible());
        QCOMPARE(Settings::value("saveRecapsToMirn").toBool(), false);
        model.settings()->setUseMirn(true);
        QVERIFY(recaps->isVisible());
        QVERIFY(!recaps->isChecked()); // the stored value
    }

    // Before a first run "0 ready"; after one, when it was; "Run now" waits
    // out a live meeting and works with the hourly switch off.
    void backgroundContextStatusAndRunNow() {
        test::AnswersRig rig;
        rig.withCompatibleProvider();
        Settings::setValue("setupComplete", true);
        AppModel &model = rig.build();
        AIMemoryTab tab(model, ScreenTable::desktop());
        tab.show();
        auto *prepare = tab.findChild<QCheckBox *>("prepareInBackground");
        auto *status = tab.findChild<QLabel *>("indexStatus");
        auto *runNow = tab.findChild<QPushButton *>("runNow");
        QVERIFY(!prepare->isChecked());
        QCOMPARE(status->text(), QString("0 ready"));
        QVERIFY(runNow->isEnabled());
        // Clicked on and off again: this checks both writes and leaves the hourly switch off for
        // the run at the end.
        QTest::mouseClick(prepare, Qt::LeftButton);
        QCOMPARE(Settings::value("prepareInBackground").toBool(), true);
        QTest::mouseClick(prepare, Qt::LeftButton);
        QCOMPARE(Settings::value("prepareInBackground").toBool(), false);

        // The time is taken from the model's own clock, so "yesterday" holds whatever clock the
        // rig uses. The open tab has to pick up the change by itself.
        model.settings()->setLastIndexRun(model.now().addDays(-1));
        QCOMPARE(status->text(), QString("0 ready · last run yesterday"));

        model.live()->begin(QStringLiteral("replay"), false, false);
        QVERIFY(!runNow->isEnabled());
        model.live()->stop(AppModel::callEndedReason, false, false);
        // The meeting may still be winding down when stop() returns, so its end is polled before
        // the button is checked.
        QTRY_VERIFY(!model.live()->isActive());
        QVERIFY(runNow->isEnabled());

        // With the hourly switch off, the button still runs the index; while it runs the button waits.
        QSignalSpy finished(model.index(), &BackgroundIndex::runFinished);
        QTest::mouseClick(runNow, Qt::LeftButton);
        // The run may be over by the time the click returns; the disabled button can only be
        // expected while the index is still working.
        if (model.index()->indexing())
            QVERIFY(!runNow->isEnabled());
        // The spy was set up before the click, so a run that finished inside it is already
        // counted. Waiting without that check would miss the signal and time out.
        QVERIFY(!finished.isEmpty() || finished.wait(20000));
        QTRY_VERIFY(runNow->isEnabled());
    }

    void readyAndRelative_data() {
        QTest::addColumn<int>("secondsAgo"); // -1: no run yet
        QTest::addColumn<QString>("text");
        QTest::newRow("never") << -1 << "3 ready";
        QTest::newRow("just now") << 20 << "3 ready · last run now";
        QTest::newRow("minutes") << 5 * 60 << "3 ready · last run 5 minutes ago";
        QTest::newRow("one hour") << 3600 << "3 ready · last run 1 hour ago";
        // 26 hours before noon on the 14th is 10:00 on the 13th, so this is yesterday by the
        // calendar as well as by the hours.
        QTest::newRow("yesterday") << 26 * 3600 << "3 ready · last run yesterday";
        QTest::newRow("days") << 3 * 86400 << "3 ready · last run 3 days ago";
        // Nine days is one whole week and two days over, and one week reads as "last week" rather
        // than as a count.
        QTest::newRow("last week") << 9 * 86400 << "3 ready · last run last week";
        // 100 days before 14 December is 5 September: three whole months and nine days, shown as
        // 3.
        QTest::newRow("months") << 100 * 86400 << "3 ready · last run 3 months ago";
        // A negative age puts the last run an hour after "now", as when the clock was set back. It
        // reads as now and not as a negative time.
        QTest::newRow("future clock") << -3600 << "3 ready · last run now";
    }
    void readyAndRelative() {
        QFETCH(int, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
        // -1 is the mark for no run, so it can't also be used for a run one second in the future;
        // the future row uses -3600.
        const std::optional<QDateTime> last =
            secondsAgo == -1 ? std::nullopt : std::optional<QDateTime>(now.addSecs(-secondsAgo));
        QCOMPARE(AIMemoryTab::readyText(3, last, now), text);
        QVERIFY(AIMemoryTab::backgroundHelp().contains("up to 8 items an hour"));
    }
};

DODUVADIV_TEST_MAIN(TestAIMemoryTab)
} // namespace tst_aimemorytab
#include "tst_aimemorytab.moc"
