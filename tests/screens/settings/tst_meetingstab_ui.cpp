// The settings' Meetings tab, offscreen on a real app model: every control
// reads and writes its setting, and the pill picker restyles a real pill.
#include "support/TestMain.h"
#include "SettingsRig.h"

#include "screens/settings/MeetingsTab.h"
#include "panel/HintPanelController.h"
#include "panel/PillStylePicker.h"
#include "screens/settings/CalendarSettings.h"

#include "base/Settings.h"

#include <QCheckBox>
#include <QSlider>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_meetingstab {

// Works the Meetings tab with clicks and keys on its real widgets and checks that each change
// reaches the settings object, the stored key and the labels. A test starts from a Tab, which
// seeds the store, builds the settings view on a real app model and opens it at this tab. From
// there changes run both ways: from a widget into the settings, and from a setting changed
// elsewhere back into the widget. The pure rules, such as slider steps and when to warn, are
// tested as static functions without a view. Tests pick check boxes by their index in this list,
// so its order must stay in step with them.
const QStringList toggles = {"Start automatically when a call uses the mic", "Transcribe my microphone too",
                             "Look up new terms as they come up", "Learn from each day",
                             "Bring up context when someone asks you a question", "Search your sources for questions",
                             "Brief me before each meeting", "Draft a follow-up after each meeting",
                             "Remind me before tasks are due"};

// Holds everything one test needs. The view is declared after the rig because it is built on the
// rig's model: members are destroyed in reverse order, so the view goes first and never outlives
// its model.
struct Tab {
    test::SettingsRig rig;
    std::unique_ptr<SettingsView> view;
    explicit Tab(std::shared_ptr<PanelPresenter> panel = {}, std::function<void(AppSettings &)> before = {})
        : rig(std::move(panel)) {
        // Runs once the model exists but before the view is built, so the form meets these values
        // on its first reading and not as a later change.
        if (before)
            before(*rig.model->settings());
        // The view chooses its tab while it is being built, so the key has to be written first.
        // Otherwise General would open and tab() would return null.
        Settings::setValue(AppSettings::settingsTabKey, QStringLiteral("meetings"));
        view = rig.view();
        view->show();
    }
    // The form is whichever tab is open, so the cast gives null on another tab. Fetch it again
    // after a tab change, because the form is then built afresh.
    MeetingsTab *tab() const { return qobject_cast<MeetingsTab *>(view->form()); }
    AppSettings *settings() const { return rig.model->settings(); }
    // Compares the whole text, so a label in toggles must match the box letter for letter. Returns
    // null when no box has it.
    QCheckBox *find(const QString &label) const {
        for (QCheckBox *box : view->form()->findChildren<QCheckBox *>())
            if (box->text() == label)
                return box;
        return nullptr;
    }
};

class TestMeetingsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Nothing is stored but the tab key, so these are the built-in defaults: all the toggles on,
    // two minutes of silence and a score of 60.
    void withNoDefaultsAtAll() {
        Tab t;
        QVERIFY(t.tab());
        for (const QString &label : toggles) {
            QCheckBox *box = t.find(label);
            QVERIFY2(box, qPrintable(label));
            QVERIFY2(box->isChecked(), qPrintable(label));
        }
        QVERIFY(t.tab()->investigateRow()->isEnabled());
        QCOMPARE(t.tab()->silenceText()->text(), QStringLiteral("Stop after 2 min without speech"));
        QCOMPARE(t.tab()->thresholdText()->text(), QStringLiteral("Show hints from score 60"));
        // Score 60 lies four steps of 5 above the lowest score, 40, so the slider stands at
        // position 4.
        QCOMPARE(t.tab()->thresholdSlider()->value(), MeetingsTab::sliderPosition(60));
        // Briefs and reminders are both on here, so only the lack of a definite refusal keeps the
        // warning hidden.
        QVERIFY(!t.tab()->notificationsWarning()->isVisible());
        // The sections in order, with the calendars view and the pill picker inside.
        QStringList headers;
        for (FormSection *s : t.view->form()->findChildren<FormSection *>())
            headers << s->header()->text();
        // The order matters beyond looks: pillStyleRestylesAnOpenPill takes the section at index 2
        // to be "Minimized panel", and notificationsWarning takes the last one for its picture.
        QCOMPARE(headers, QStringList({"Listening", "Answer mode", "Minimized panel", "Calendars",
                                       "Before and after meetings"}));
        QVERIFY(t.view->form()->findChild<CalendarSettings *>());
    }

    // Each toggle writes its key at once and follows a change made elsewhere.
    void togglesWriteTheirKeys_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::newRow("autoDetect") << toggles[0] << "autoDetect";
        QTest::newRow("transcribeMic") << toggles[1] << "transcribeMic";
        QTest::newRow("researchTermsAhead") << toggles[2] << "researchTermsAhead";
        QTest::newRow("learnDaily") << toggles[3] << "learnDaily";
        QTest::newRow("answerMode") << toggles[4] << "answerMode";
        QTest::newRow("investigateInBackground") << toggles[5] << "investigateInBackground";
        QTest::newRow("briefMeBefore") << toggles[6] << "briefMeBefore";
        QTest::newRow("draftFollowUps") << toggles[7] << "draftFollowUps";
        QTest::newRow("remindTasks") << toggles[8] << "remindTasks";
    }
    void togglesWriteTheirKeys() {
        QFETCH(QString, label);
        QFETCH(QString, key);
        Tab t;
        QCheckBox *box = t.find(label);
        // Clicks near the left edge, on the box itself. The default is the widget's centre, which
        // can fall to the right of the label, where a stretched check box takes no clicks.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // A key that was not written would read as an empty string, so "false" shows that the
        // click stored a value and did not just change the box.
        QCOMPARE(Settings::value(key).toString(), QStringLiteral("false"));
        QVERIFY(!box->isChecked());
        // Written elsewhere (the setup window), shown here.
        if (key == "learnDaily")
            t.settings()->setLearnDaily(true);
        else if (key == "investigateInBackground")
            t.settings()->setInvestigateInBackground(true);
        else
            t.settings()->assign(key, true);
        // The click left the box off, so only the change made through the settings object can have
        // turned it on again.
        QVERIFY(box->isChecked());
    }

    // Turning automatic start off stops the call detector at once.
    void autoDetectStopsDetection() {
        Tab t;
        t.settings()->setSetupComplete(true);
        t.settings()->setAutoDetect(true);
        // The detector must be seen running first, or the last check would pass even if the click
        // did nothing.
        QVERIFY(t.rig.model->detector() && t.rig.model->detector()->isRunning());
        QTest::mouseClick(t.find(toggles[0]), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(!t.rig.model->detector()->isRunning());
    }

    // One minute a click, inside 1 to 10; the label shows whole minutes.
    void silenceStepper_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("lessEnabled");
        QTest::addColumn<bool>("moreEnabled");
        // Each row is one click from a stored value. A button is disabled when its end of the
        // range is reached: 2 down gives 1, where "less" goes off, and 9 up gives 10, where "more"
        // goes off.
        QTest::newRow("2 up") << 2.0 << "more" << 3.0 << "Stop after 3 min without speech" << true << true;
        QTest::newRow("2 down") << 2.0 << "less" << 1.0 << "Stop after 1 min without speech" << false << true;
        QTest::newRow("9 up") << 9.0 << "more" << 10.0 << "Stop after 10 min without speech" << true << false;
        // The half minute survives in the store, 2.5 + 1 = 3.5, while the label cuts it off and
        // says 3. Rounding would say 4.
        QTest::newRow("2.5 up") << 2.5 << "more" << 3.5 << "Stop after 3 min without speech" << true << true;
        // 9.5 + 1 would be 10.5, so the step is cut short at 10. In the next row 1.5 - 1 would be
        // 0.5 and is held at 1.
        QTest::newRow("9.5 up stops at 10") << 9.5 << "more" << 10.0 << "Stop after 10 min without speech" << true << false;
        QTest::newRow("1.5 down stops at 1") << 1.5 << "less" << 1.0 << "Stop after 1 min without speech" << false << true;
    }
    void silenceStepper() {
        QFETCH(double, stored);
        QFETCH(QString, button);
        QFETCH(double, after);
        QFETCH(QString, label);
        QFETCH(bool, lessEnabled);
        QFETCH(bool, moreEnabled);
        Tab t({}, [stored](AppSettings &settings) { settings.setSilenceMinutes(stored); }); // set outside the screen
        QCOMPARE(t.tab()->silenceText()->text(), MeetingsTab::silenceLabel(stored));
        QTest::mouseClick(button == "more" ? t.tab()->silenceIncrement() : t.tab()->silenceDecrement(), Qt::LeftButton);
        QCOMPARE(t.settings()->silenceMinutes(), after);
        // Read from the store as well as from the settings object, so a value changed only in
        // memory would fail here.
        QCOMPARE(Settings::value("silenceMinutes").toDouble(), after);
        QCOMPARE(t.tab()->silenceText()->text(), label);
        QCOMPARE(t.tab()->silenceDecrement()->isEnabled(), lessEnabled);
        QCOMPARE(t.tab()->silenceIncrement()->isEnabled(), moreEnabled);
    }

    // The slider stores only 40, 45, … 90; the label shows the stored score.
    void thresholdSlider() {
        Tab t;
        QSlider *slider = t.tab()->thresholdSlider();
        slider->setFocus();
        // One key press is one slider step: from position 4 to 5, which is 40 + 5 * 5 = 65.
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(t.settings()->threshold(), 65);
        QCOMPARE(Settings::value("threshold").toLongLong(), 65);
        QCOMPARE(t.tab()->thresholdText()->text(), QStringLiteral("Show hints from score 65"));
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(t.settings()->threshold(), 90);
        // The slider is already at its last position, so further presses must leave the score at
        // 90.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(t.settings()->threshold(), 90);
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(t.settings()->threshold(), 40);
        // A score stored elsewhere off the steps shows as stored, and showing it writes nothing.
        t.settings()->setThreshold(63);
        // The slider can rest on 60 or 65 but not on 63, and sliderPosition places 63 at position
        // 5, which means 65. If that move were stored like a user's, the 63 would be lost.
        QCOMPARE(t.tab()->thresholdText()->text(), QStringLiteral("Show hints from score 63"));
        QCOMPARE(t.settings()->threshold(), 63);
        t.settings()->setThreshold(250);
        // Far above the range the slider stops at its end, while the stored 250 stays as it is
        // until the user moves the slider.
        QCOMPARE(slider->value(), slider->maximum());
        QCOMPARE(t.settings()->threshold(), 250);
    }

    // A position is the distance from 40 in steps of 5, rounded to the nearest and held within 0
    // to 10. For 63 that is 23 / 5 = 4.6, so 5; -5 ends at 0 and 1000 at 10.
    void sliderSteps_data() {
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<int>("position");
        QTest::newRow("40") << qint64(40) << 0;
        QTest::newRow("60") << qint64(60) << 4;
        QTest::newRow("63 nearest") << qint64(63) << 5;
        QTest::newRow("90") << qint64(90) << 10;
        QTest::newRow("below") << qint64(-5) << 0;
        QTest::newRow("above") << qint64(1000) << 10;
    }
    void sliderSteps() {
        QFETCH(qint64, threshold);
        QFETCH(int, position);
        QCOMPARE(MeetingsTab::sliderPosition(threshold), position);
        // The way back starts from the position, not from the first score, so it gives a whole
        // step: 63 goes to position 5 and returns as 65.
        QCOMPARE(MeetingsTab::thresholdAt(position), std::clamp<qint64>(40 + 5 * position, 40, 90));
    }

    // Answer mode off dims the background search but keeps its value.
    void answerModeDimsTheSearch() {
        Tab t;
        // Switched off first because its default is on. If answer mode reset the search to its
        // default, the last check would notice.
        t.settings()->setInvestigateInBackground(false);
        QTest::mouseClick(t.find(toggles[4]), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(!t.settings()->answerMode());
        QVERIFY(!t.tab()->investigateRow()->isEnabled());
        QVERIFY(!t.settings()->investigateInBackground());
        QTest::mouseClick(t.find(toggles[4]), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(t.tab()->investigateRow()->isEnabled());
        QVERIFY(!t.find(toggles[5])->isChecked());
    }

    // The warning needs a definite refusal and at least one of briefs or reminders switched on. An
    // undecided permission counts as no refusal.
    void warningRule_data() {
        QTest::addColumn<int>("allowed"); // -1 absent
        QTest::addColumn<bool>("brief");
        QTest::addColumn<bool>("remind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("denied, both on") << 0 << true << true << true;
        QTest::newRow("denied, brief only") << 0 << true << false << true;
        QTest::newRow("denied, remind only") << 0 << false << true << true;
        QTest::newRow("denied, both off") << 0 << false << false << false;
        QTest::newRow("undecided") << -1 << true << true << false;
        QTest::newRow("allowed") << 1 << true << true << false;
    }
    void warningRule() {
        QFETCH(int, allowed);
        QFETCH(bool, brief);
        QFETCH(bool, remind);
        QFETCH(bool, shown);
        // The int column carries three states: -1 becomes an empty optional, 0 a stored false and
        // 1 a stored true. An empty optional and a stored false must stay apart, since only the
        // latter can warn.
        const std::optional<bool> permission = allowed < 0 ? std::nullopt : std::optional<bool>(allowed == 1);
        QCOMPARE(MeetingsTab::showsNotificationsWarning(permission, brief, remind), shown);
    }

    // The warning follows the frame's permission and the two toggles; the drafts play no part.
    void notificationsWarning() {
        Tab t;
        QWidget *warning = t.tab()->notificationsWarning();
        t.view->setNotificationsAllowed(false);
        QVERIFY(warning->isVisible());
        QVERIFY(warning->findChildren<QLabel *>().constFirst()->text().startsWith("Notifications are off for Doduvadiv"));
        test::saveShot(t.view->form()->findChildren<FormSection *>().constLast(), QStringLiteral("settings-meetings-warning"));
        // This turns briefs off. Reminders are still on and need notifications too, so the warning
        // has to stay.
        QTest::mouseClick(t.find(toggles[6]), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(warning->isVisible());
        // Now both are off, and the warning goes although the permission is still refused.
        QTest::mouseClick(t.find(toggles[8]), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(!warning->isVisible());
        QTest::mouseClick(t.find(toggles[7]), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(!warning->isVisible());
        t.settings()->setRemindTasks(true);
        QVERIFY(warning->isVisible());
        // Reminders are on again here, so it is the change from refused to undecided alone that
        // hides the warning.
        t.view->setNotificationsAllowed(std::nullopt);
        QVERIFY(!warning->isVisible());
    }

    // A new style is stored and an open pill takes its size at once.
    void pillStyleRestylesAnOpenPill() {
        // The same controller goes to the rig and stays with the test, so a choice made in the tab
        // acts on the pill that the test has open.
        auto controller = std::make_shared<HintPanelController>();
        Tab t(controller);
        // The model belongs to the rig, so the controller can be given it only after the Tab is
        // built.
        controller->setModel(t.rig.model.get());
        HintPanelController::setMinimized(true);
        controller->show();
        QWidget *pill = controller->pillWindow();
        // No style has been chosen yet, so the pill opens as Tide. The size is checked before the
        // click so that the later one is known to be a change.
        QCOMPARE(pill->size(), PillStyles::size(PillStyle::Tide));
        auto *picker = t.view->form()->findChild<PillStylePicker *>();
        QVERIFY(picker);
        QCOMPARE(t.view->form()->findChildren<FormSection *>()[2]->footer()->text(), SettingsView::pillFooter);
        QTest::mouseClick(picker->card(PillStyle::Ticker), Qt::LeftButton);
        QCOMPARE(Settings::value(AppSettings::pillStyleKey).toString(), QStringLiteral("ticker"));
        QCOMPARE(pill->size(), PillStyles::size(PillStyle::Ticker));
        // The minimized state is static and would outlast this controller, so it is put back for
        // whatever runs next.
        HintPanelController::setMinimized(false);
        t.view.reset();
        controller->hide(0);
    }
};

} // namespace tst_meetingstab

using tst_meetingstab::TestMeetingsTab;
// The class is declared in a .cpp file, so its moc output has to be included below by name.
// Without it the class has no meta-object and the program does not link.
DODUVADIV_TEST_MAIN(TestMeetingsTab)
#include "tst_meetingstab_ui.moc"
