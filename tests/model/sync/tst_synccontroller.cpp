#include "support/TestMain.h"
#include "support/SyncControllerRig.h"

#include "base/EventLog.h"
#include "base/LatestWrite.h"
#include "base/ThreadPools.h"
#include "records/JSONListStore.h"
#include "records/WorkItem.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

using namespace doduvadiv;
using test::SyncRig;

namespace tst_synccontroller {

// A controller on a quick schedule.
struct Fixture : test::SyncControllerRig {
    Fixture() : SyncControllerRig(std::chrono::milliseconds(50), std::chrono::milliseconds(10)) {}
};

class TestSyncController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With the setting off neither the timer, nor activation, nor quitting runs a pass.
    void offBlocksEveryTrigger() {
        Fixture f;
        SyncRig::put(f.rig.a, "tasks.json", "[]");
        f.controller.startSync();
        f.controller.applicationBecameActive();
        f.controller.syncBeforeQuit();
        QTest::qWait(150);
        QVERIFY(!SyncRig::has(f.rig.cloud(), "tasks.json"));
        QVERIFY(!f.controller.hasStatus());
        // Turned on: the schedule picks it up.
        f.settings.setICloudSync(true);
        QTRY_VERIFY(SyncRig::has(f.rig.cloud(), "tasks.json"));
    }

    // A live meeting skips a pass; one that went live while a pass was being
    // prepared holds its commit until the meeting stops.
    void liveMeetingSkipsAndHolds() {
        Fixture f;
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        SyncRig::put(f.rig.cloud(), "meetings/a.json", "{}");
        f.neighbours.live = true;
        f.controller.syncNow();
        QVERIFY(!f.controller.syncing());
        f.neighbours.live = false;
        f.controller.syncNow();
        f.neighbours.live = true; // went live during the pass
        // The pass is prepared on the pool and handed back.
        QVERIFY(ThreadPools::background().waitForDone(10000));
        QTest::qWait(50);
        QVERIFY(!QDir(f.rig.a + "/meetings").entryList({".a.json.*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(f.controller.syncing());
        QVERIFY(!SyncRig::has(f.rig.a, "meetings/a.json"));
        QCOMPARE(f.neighbours.reloads, 0);
        f.neighbours.live = false;
        f.controller.liveChanged();
        // The files and the reload in that turn; the state file follows from the pool.
        QCOMPARE(SyncRig::read(f.rig.a, "meetings/a.json"), QByteArray("{}"));
        QCOMPARE(f.neighbours.reloads, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!f.controller.syncing(), 20000);
        QCOMPARE(SyncRig::base(f.rig.a).count("meetings/a.json"), std::size_t(1));
        QCOMPARE(f.controller.syncStatus(), QString("Brought in 1 meeting from the sync folder."));
    }

    // The status line through a run of passes.
    void statusTexts() {
        Fixture f;
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        SyncRig::put(f.rig.cloud(), "meetings/a.json", "{}");
        SyncRig::put(f.rig.cloud(), "meetings/b.json", "{}");
        SyncRig::put(f.rig.cloud(), "tasks.json", "[]");
        QVERIFY(f.pass());
        QCOMPARE(f.controller.syncStatus(), QString("Brought in 2 meetings from the sync folder."));
        QCOMPARE(f.controller.lastSynced(), f.clock->now());
        QCOMPARE(f.neighbours.reloads, 1);
        // Only a task file pulled: reloaded, the status stays.
        SyncRig::put(f.rig.cloud(), "tasks.json", "[{\"id\":1}]");
        QVERIFY(f.pass());
        QCOMPARE(f.neighbours.reloads, 2);
        QCOMPARE(f.controller.syncStatus(), QString("Brought in 2 meetings from the sync folder."));
        // Nothing changed here: cleared.
        SyncRig::put(f.rig.a, "people.json", "[]");
        QVERIFY(f.pass());
        QVERIFY(!f.controller.hasStatus());
        QCOMPARE(f.neighbours.reloads, 2);
        // Placeholders waiting.
        for (const char *name : {"meetings/.c.json.icloud", "x.json.nextcloud", "y.json.owncloud"})
            SyncRig::put(f.rig.cloud(), name, "");
        QVERIFY(f.pass());
        QCOMPARE(f.controller.syncStatus(), QString("Downloading 3 files from the sync folder…"));
    }

    // Failures and what clears them: a success clears a failure's text even
    // when it changed files here.
    void failuresAndRecovery() {
        Fixture f;
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        for (int i = 0; i < 11; ++i)
            SyncRig::put(f.rig.a, QString("m%1.json").arg(i), QByteArray::number(i));
        QVERIFY(f.pass());
        for (int i = 0; i < 6; ++i)
            QFile::remove(f.rig.cloud() + QString("/m%1.json").arg(i));
        QVERIFY(f.pass());
        QCOMPARE(f.controller.syncStatus(),
                 QString("Paused: 6 files disappeared from the sync folder at once, so nothing was deleted on this "
                         "computer. Check the Doduvadiv folder in the sync folder."));
        const auto lastSynced = f.controller.lastSynced();
        f.clock->advance(60);
        for (int i = 0; i < 6; ++i)
            SyncRig::put(f.rig.cloud(), QString("m%1.json").arg(i), QByteArray::number(i));
        SyncRig::put(f.rig.cloud(), "tasks.json", "[]");
        QVERIFY(f.pass());
        QVERIFY(!f.controller.hasStatus());
        QVERIFY(f.controller.lastSynced() != lastSynced);

        Settings::setValue("syncFolder", f.rig.env.tempDir() + "/not-there");
        f.controller.syncNow();
        QVERIFY(!f.controller.syncing());
        QCOMPARE(f.controller.syncStatus(),
                 QString("The sync folder isn't available on this computer. Choose it in Settings › Sync."));
        Settings::setValue("syncFolder", f.rig.a); // the data folder itself
        QVERIFY(f.pass());
        QCOMPARE(f.controller.syncStatus(), QString("Couldn't sync: Choose a folder outside Doduvadiv's data folder."));
        f.settings.setICloudSync(false);
        QVERIFY2(!f.controller.hasStatus(), qPrintable(f.controller.syncStatus()));
    }

    // Four tasks synced, then a task list cut short in the sync folder: the
    // pass leaves the list here as it was, every task still loads, and the
    // log says why.
    void cutListInTheSyncFolder() {
        Fixture f;
        QDir().mkpath(f.rig.env.root()); // where the event log goes
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        std::vector<WorkItem> tasks;
        for (int i = 1; i <= 4; ++i) {
            WorkItem task;
            task.id = JSON::newUUID();
            task.title = QString("Task %1").arg(i);
            task.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, i), Qt::UTC);
            tasks.push_back(task);
        }
        const JSONListStore<WorkItem> store(f.rig.a, "tasks.json");
        QVERIFY(store.save(tasks));
        QVERIFY(f.pass());
        const QByteArray whole = SyncRig::read(f.rig.cloud(), "tasks.json");
        QCOMPARE(whole, SyncRig::read(f.rig.a, "tasks.json"));
        SyncRig::put(f.rig.cloud(), "tasks.json", whole.left(whole.indexOf("Task 3")));
        QVERIFY(f.pass());
        QCOMPARE(f.neighbours.reloads, 0);
        QStringList titles;
        for (const WorkItem &task : store.load())
            titles.append(task.title);
        QCOMPARE(titles, (QStringList{"Task 1", "Task 2", "Task 3", "Task 4"}));
        EventLog::shared()->flush();
        QFile log(EventLog::shared()->path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("kept out of the sync: tasks.json is damaged in the sync folder\n"));
    }

    // A path the pass holds (a file where the other side has a folder) is
    // the status line and one line in the event log while it lasts; the rest
    // syncs, and once it is mended the status clears.
    void heldPathsReported() {
        Fixture f;
        QVERIFY(QDir().mkpath(f.rig.env.root())); // where the event log goes
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        SyncRig::put(f.rig.a, "meetings/a.json", "{}");
        SyncRig::put(f.rig.a, "tasks.json", "[]");
        QVERIFY(f.pass());
        QVERIFY(QDir(f.rig.cloud() + "/meetings").removeRecursively());
        SyncRig::put(f.rig.cloud(), "meetings", "not a folder");
        SyncRig::put(f.rig.a, "people.json", "[]");
        for (int i = 0; i < 2; ++i) {
            QVERIFY(f.pass());
            QCOMPARE(f.controller.syncStatus(), QString("Couldn't sync: meetings is not a folder in the sync folder"));
        }
        QVERIFY(SyncRig::has(f.rig.cloud(), "people.json"));
        QCOMPARE(SyncRig::read(f.rig.a, "meetings/a.json"), QByteArray("{}"));
        EventLog::shared()->flush();
        QCOMPARE(f.rig.env.readFile("events.log").count("Couldn't sync: meetings is not a folder in the sync folder"), 1);
        // The folder put back from the client's history.
        QFile::remove(f.rig.cloud() + "/meetings");
        SyncRig::put(f.rig.cloud(), "meetings/a.json", "{}");
        QVERIFY(f.pass());
        QVERIFY2(!f.controller.hasStatus(), qPrintable(f.controller.syncStatus()));
    }

    // A task save queued on the writers' pool just before a commit lands
    // before the commit looks at the file, so it is merged with the pulled
    // list on the next pass instead of landing over it.
    void aQueuedSaveIsNotLostUnderAPull() {
        Fixture f;
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        const auto task = [](const QString &title, int minute) {
            WorkItem item;
            item.id = JSON::newUUID();
            item.title = title;
            item.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, minute), Qt::UTC);
            return item;
        };
        const WorkItem first = task("First", 1);
        const JSONListStore<WorkItem> store(f.rig.a, "tasks.json");
        f.neighbours.settle = [&store] { store.waitForWrites(); };
        QVERIFY(store.save({first}));
        QVERIFY(f.pass());
        QVERIFY(JSONListStore<WorkItem>::onFile(f.rig.cloud() + "/tasks.json").save({first, task("From B", 2)}));

        // Both writer threads held, so the save below stays queued.
        QSemaphore started, release;
        LatestWrite holdA, holdB;
        for (LatestWrite *hold : {&holdA, &holdB})
            hold->post([&] {
                started.release();
                release.acquire();
            });
        started.acquire(2);
        store.saveLater({first, task("Typed here", 3)});
        const bool passed = f.pass();
        release.release(2);
        QVERIFY(passed);
        store.waitForWrites();
        QVERIFY(f.pass());

        for (const QString &root : {f.rig.a, f.rig.cloud()}) {
            QStringList titles;
            for (const WorkItem &item : JSONListStore<WorkItem>::onFile(root + "/tasks.json").load())
                titles.append(item.title);
            titles.sort();
            QCOMPARE(titles, (QStringList{"First", "From B", "Typed here"}));
        }
    }

    // Quitting waits for the pass it starts.
    void quitRunsOnePass() {
        Fixture f;
        f.settings.setICloudSync(true);
        QTRY_VERIFY(!f.controller.syncing());
        SyncRig::put(f.rig.a, "tasks.json", "[1]");
        f.controller.syncBeforeQuit();
        QVERIFY(!f.controller.syncing());
        QCOMPARE(SyncRig::read(f.rig.cloud(), "tasks.json"), QByteArray("[1]"));
        // The state file, written off the main thread, is there when quitting goes on.
        QCOMPARE(SyncRig::base(f.rig.a).count("tasks.json"), std::size_t(1));
    }
};

} // namespace tst_synccontroller

using tst_synccontroller::TestSyncController;
DODUVADIV_TEST_GUILESS_MAIN(TestSyncController)
#include "tst_synccontroller.moc"
