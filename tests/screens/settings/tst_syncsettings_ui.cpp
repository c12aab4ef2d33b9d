// The sync section, offscreen, on a real controller and real folders.
#include "support/TestMain.h"
#include "screens/settings/SyncSettings.h"

#include "screens/settings/PrefsShots.h"
#include "support/SyncControllerRig.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using app::SyncSettings;
using test::SyncRig;

namespace tst_syncsettings_ui {

// The callbacks handed to a view capture this fixture, so it has to outlive the views made from
// it. The tests declare it before the view, which is then destroyed first.
struct Fixture : test::SyncControllerRig {
    QString chosen;
    // Each call makes a new section, owned by the caller, over the same controller and settings.
    // The live flag and the chosen folder are read when the section calls back, so a test can
    // change either after the view exists.
    std::unique_ptr<SyncSettings> view() {
        return std::make_unique<SyncSettings>(SyncSettings::Neighbours{
            .sync = &controller,
            .settings = &settings,
            .meetingIsLive = [this] { return neighbours.live; },
            .dataRoot = rig.a,
            .askFolder = [this](QWidget *) { return chosen; }});
    }
};

QString statusOf(QWidget *view) { return view->findChild<QLabel *>("syncStatus")->text(); }

class TestSyncSettingsUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The text in the "off" row is not compared: states() reads the status label only for rows
    // where sync is on.
    void states_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("off") << "off" << "";
        QTest::newRow("idle") << "idle" << "Synced 5 minutes ago";
        QTest::newRow("syncing") << "syncing" << "Synced 0 seconds ago";
        QTest::newRow("paused") << "paused"
                                << "Paused: 6 files disappeared from the sync folder at once, so nothing was deleted "
                                   "on this computer. Check the Doduvadiv folder in the sync folder.";
        QTest::newRow("missing") << "missing"
                                 << "The sync folder isn't available on this computer. Choose it in Settings › Sync.";
    }
    void states() {
        QFETCH(QString, state);
        QFETCH(QString, status);
        Fixture f;
        // Switching sync on starts a pass by itself. Waiting it out gives the branches below an
        // idle controller, and is also why the "syncing" row already has a last sync to show.
        if (state != "off") {
            f.settings.setICloudSync(true);
            QTRY_VERIFY(!f.controller.syncing());
        }
        if (state == "idle") {
            QVERIFY(f.pass());
            // The clock moves 300 seconds past the finished pass, which the label words as 5
            // minutes.
            f.clock->advance(300);
        } else if (state == "syncing") {
            // The pass is asked for first and the meeting goes live straight after, before the
            // event loop turns, so the pass has begun but can't commit.
            f.controller.syncNow();
            f.neighbours.live = true; // the commit waits: the pass stays running
        } else if (state == "paused") {
            // Eleven files are synced, then m0 to m5 are removed from the sync folder and five
            // stay. The next pass finds six gone at once, the number in the expected text.
            for (int i = 0; i < 11; ++i)
                SyncRig::put(f.rig.a, QString("m%1.json").arg(i), QByteArray::number(i));
            QVERIFY(f.pass());
            for (int i = 0; i < 6; ++i)
                QFile::remove(f.rig.cloud() + QString("/m%1.json").arg(i));
            QVERIFY(f.pass());
        } else if (state == "missing") {
            // Nothing here creates this folder, so the pass meets a path that does not exist.
            Settings::setValue("syncFolder", f.rig.env.tempDir() + "/unplugged");
            f.controller.syncNow();
        }
        std::unique_ptr<SyncSettings> view = f.view();
        // Needed before the checks below: isVisible() is false for every child of a window that
        // isn't shown.
        view->show();
        QTest::qWait(50);
        QCOMPARE(view->findChild<QCheckBox *>("syncSwitch")->isChecked(), state != "off");
        QCOMPARE(view->findChild<QPushButton *>("syncNow")->isVisible(), state != "off");
        if (state != "off")
            QCOMPARE(statusOf(view.get()), status);
        QCOMPARE(view->findChild<QProgressBar *>()->isVisible(), state == "syncing");
        QCOMPARE(view->findChild<QPushButton *>("syncNow")->isEnabled(), state != "syncing");
        // The helper gets a factory, not the view above. Each view it builds reads the same
        // controller, so the shots must be taken while the "syncing" pass is still held.
        QVERIFY(test::shootLightAndDark([&] { return std::unique_ptr<QWidget>(f.view().release()); }, "syncsettings-" + state,
                                        QSize(560, 200)));
        // Lets a held pass go on before the fixture is torn down.
        f.neighbours.live = false;
        f.controller.liveChanged();
    }

    // Turning the switch on runs a pass; a live meeting disables "Sync Now".
    void switchAndButton() {
        Fixture f;
        SyncRig::put(f.rig.a, "tasks.json", "[]");
        std::unique_ptr<SyncSettings> view = f.view();
        view->show();
        // The spy exists before the click, so the end of the pass can't be missed.
        QSignalSpy done(&f.controller, &SyncController::passFinished);
        view->findChild<QCheckBox *>("syncSwitch")->click();
        QVERIFY(f.settings.iCloudSync());
        QVERIFY(done.wait(10000));
        QVERIFY(SyncRig::has(f.rig.cloud(), "tasks.json"));
        QCOMPARE(statusOf(view.get()), QString("Synced 0 seconds ago"));
        // Setting the flag sends no signal; liveChanged() makes the controller and the open view
        // take note of it.
        f.neighbours.live = true;
        f.controller.liveChanged();
        QVERIFY(!view->findChild<QPushButton *>("syncNow")->isEnabled());
        view->findChild<QCheckBox *>("syncSwitch")->click();
        QVERIFY(!f.settings.iCloudSync());
        QVERIFY(!view->findChild<QPushButton *>("syncNow")->isVisible());
    }

    // A folder inside the data folder, the data folder itself, or one that
    // holds it is refused; another is kept as the sync folder.
    void chooseFolder_data() {
        // An empty value leaves the temp folder itself, which contains A, the data folder.
        QTest::addColumn<QString>("relative"); // to the rig's temp folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("the data folder") << "A" << true;
        QTest::newRow("inside it") << "A/meetings" << true;
        QTest::newRow("holding it") << "" << true;
        QTest::newRow("beside it") << "Cloud" << false;
    }
    void chooseFolder() {
        QFETCH(QString, relative);
        QFETCH(bool, refused);
        Fixture f;
        f.chosen = f.rig.env.tempDir() + "/" + relative;
        // The folder must exist: canonicalFilePath() below returns an empty string for a missing
        // path.
        QDir().mkpath(f.chosen);
        std::unique_ptr<SyncSettings> view = f.view();
        view->show();
        view->findChild<QPushButton *>("chooseFolder")->click();
        QLabel *problem = view->findChild<QLabel *>("folderProblem");
        QCOMPARE(problem->text(), refused ? QString("Choose a folder outside Doduvadiv's data folder.") : QString());
        QCOMPARE(problem->isVisible(), refused);
        // A refusal leaves the earlier folder stored. An accepted one is stored in canonical form,
        // with symbolic links resolved.
        QCOMPARE(Settings::string("syncFolder"), refused ? f.rig.s : QFileInfo(f.chosen).canonicalFilePath());
        QCOMPARE(view->findChild<QLabel *>("syncFolder")->text(), Settings::string("syncFolder"));
    }
};

} // namespace tst_syncsettings_ui

using tst_syncsettings_ui::TestSyncSettingsUi;
DODUVADIV_TEST_MAIN(TestSyncSettingsUi)
#include "tst_syncsettings_ui.moc"
