#include "support/TestMain.h"
#include "support/SyncRig.h"
#include "sync/CloudSync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace doduvadiv;
using test::SyncRig;

namespace tst_syncinvariants {

using Snapshot = std::map<QString, QString>;
using Observed = SyncRig::Observed;

// What churn did, read from its journal.
struct Journal {
    std::set<QString> replaced; // versions a writer replaced or removed itself
    QStringList ids;            // record ids a writer appended
    static Journal read(const QString &path) {
        Journal j;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return j;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.isEmpty())
                continue;
            if (!o.value("old").toString().isEmpty())
                j.replaced.insert(o.value("old").toString());
            for (const QJsonValue &id : o.value("ids").toArray())
                j.ids.append(id.toString());
        }
        return j;
    }
};

// The files a pass may change: the synced ones (the trash and state aside).
Snapshot data(const QString &root) { return SyncRig::synced(root); }

class TestSyncInvariants : public QObject {
    Q_OBJECT

    static void seed(SyncRig &rig, int meetings) {
        for (int i = 0; i < meetings; ++i)
            SyncRig::put(rig.a, QString("meetings/m%1.json").arg(i, 3, 10, QChar('0')),
                         "{\"id\":\"" + QByteArray::number(i) + "\",\"text\":\"first\"}");
        SyncRig::put(rig.a, "tasks.json", "[{\"id\":\"t0\"},{\"id\":\"t1\"}]");
        QVERIFY(rig.engine(rig.a).run(QDateTime::currentDateTimeUtc()).pushed.size() == meetings + 1);
        QCOMPARE(rig.engine(rig.b).run(QDateTime::currentDateTimeUtc()).pulled.size(), meetings + 1);
    }

    // Between two of B's passes at most twice this many changes: far below
    // what the safety stop takes for a storm in a folder of 30 meetings.
    static constexpr int changesPerPass = 3;

    static Observed pass(SyncRig &rig, const QString &local, bool *stopped = nullptr) {
        Observed o = SyncRig::observe(rig.engine(local));
        if (stopped && o.failure == CloudSync::Failure::Kind::tooManyDeletions)
            *stopped = true;
        return o;
    }

private Q_SLOTS:
    // A writer rewrites, appends to, renames and deletes files in A and in
    // the shared folder while A and B pass in turn; nothing is lost on the
    // way, and once it stops, four passes bring all three folders together.
    void churnWhilePassing_data() {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 7") << 7u;
        QTest::newRow("seed 2026") << 2026u;
    }
    void churnWhilePassing() {
        QFETCH(quint32, seed);
        SyncRig rig;
        this->seed(rig, 30);
        const QString journalPath = rig.env.tempDir() + "/journal";
        QProcess churn;
        churn.start(test::fakeProgram("churn"), {"--journal", journalPath, "--seed", QString::number(seed), "--ops",
                                                 "300", "--pause-ms", "2", "--paced", rig.a, rig.cloud()});
        QVERIFY(churn.waitForStarted());
        std::vector<Observed> passes;
        for (int turn = 0; churn.state() != QProcess::NotRunning; ++turn) {
            // A few changes for the writer to make during each pass: however
            // slowly the passes run (a sanitizer build), B never falls so far
            // behind that the changes between two of its passes read as a
            // deletion storm and the safety stop pauses it.
            churn.write(QByteArray(changesPerPass, '.'));
            churn.waitForBytesWritten(10000);
            passes.push_back(pass(rig, turn % 2 ? rig.b : rig.a));
            churn.waitForFinished(1);
        }
        QCOMPARE(churn.exitStatus(), QProcess::NormalExit);
        QCOMPARE(churn.exitCode(), 0);
        QVERIFY2(passes.size() >= 4, "the writer finished before the passes got going");
        for (const QString &machine : {rig.a, rig.b, rig.a, rig.b})
            passes.push_back(pass(rig, machine));

        const Journal journal = Journal::read(journalPath);
        QStringList lostVersions;
        for (const Observed &o : passes)
            lostVersions += SyncRig::lost(o, journal.replaced);
        QVERIFY2(lostVersions.isEmpty(), qPrintable(lostVersions.join('\n')));
        // I2
        QCOMPARE(data(rig.a), data(rig.cloud()));
        QCOMPARE(data(rig.b), data(rig.cloud()));
        // I1 for records: every appended id is in the final list.
        const QStringList final = SyncRig::idsIn(SyncRig::read(rig.a, "tasks.json"));
        QVERIFY(!journal.ids.isEmpty());
        for (const QString &id : journal.ids + QStringList{"t0", "t1"})
            QVERIFY2(final.contains(id), qPrintable(id));
    }

    // A store save of this process, taking the real save lock, that lands
    // right around a pass's commit of a pulled file: the commit either sees it
    // and leaves the file, or the save lands after and reads as a change the
    // next pass pushes. Same size as the pulled version, so only the time can
    // tell them apart. Never is the save taken for the pulled version.
    void saveAroundCommit() {
        // In memory where there is a RAM folder: a round is a few synced
        // writes, and a thousand of them on a disk under load take minutes.
        QTemporaryDir ram(QDir("/dev/shm").exists() ? "/dev/shm/tests_sync-XXXXXX" : QDir::tempPath() + "/tests_sync-XXXXXX");
        QVERIFY(ram.isValid());
        struct {
            QString a, s;
            QString cloud() const { return s + "/Doduvadiv"; }
            CloudSync engine(const QString &local) const { return CloudSync(local, cloud(), s); }
        } rig{ram.path() + "/A", ram.path() + "/S"};
        QVERIFY(QDir().mkpath(rig.a) && QDir().mkpath(rig.s));
        const QString target = QDir(rig.a).filePath("tasks.json");
        const auto version = [](const char *who, int round) {
            // A task list (a damaged one is never synced), one task whose text changes.
            return "[{\"id\":\"t\",\"v\":\"" + QByteArray(who) + QByteArray::number(round).rightJustified(6, '0') +
                   QByteArray(40, '.') + "\"}]";
        };
        SyncRig::put(rig.a, "tasks.json", version("first ", 0));
        SyncRig::put(rig.a, "keep.json", "{}");
        rig.engine(rig.a).run(QDateTime::currentDateTimeUtc());
        QRandomGenerator random(7);
        for (int round = 1; round <= 1000; ++round) {
            SyncRig::put(rig.cloud(), "tasks.json", version("there ", round));
            const QByteArray mine = version("here  ", round);
            CloudSync engine = rig.engine(rig.a);
            const std::shared_ptr<CloudSync::Pass> pass = engine.prepare(QDateTime::currentDateTimeUtc());
            const int spin = int(random.bounded(300u));
            std::atomic<bool> go = false;
            bool saved = false;
            std::thread writer([&] {
                while (!go.load())
                    ;
                const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(spin * 20);
                while (std::chrono::steady_clock::now() < until)
                    ;
                saved = !JSON::writeBytes(target, mine);
            });
            go = true;
            CloudSync::commit(*pass);
            writer.join();
            QVERIFY(saved);
            rig.engine(rig.a).run(QDateTime::currentDateTimeUtc());
            const QByteArray here = SyncRig::read(rig.a, "tasks.json");
            QVERIFY2(here == SyncRig::read(rig.cloud(), "tasks.json"), qPrintable(QString("round %1").arg(round)));
            // The save lost only to a conflict whose loser is in the trash.
            if (here != mine)
                QVERIFY2(SyncRig::trashed(rig.a).count(SyncState::hashBytes(mine)),
                         qPrintable(QString("round %1: the save was lost").arg(round)));
        }
    }

    // A save landing in the same step of the file system's clock as the write
    // the scan saw, at the same size, has the same attributes: the pass must
    // still not replace it (the race above, made certain by setting the time back).
    void aSaveInTheScansClockStepIsKept() {
        QTemporaryDir dir;
        const QString local = dir.filePath("A"), shared = dir.filePath("S"), cloud = shared + "/Doduvadiv";
        QVERIFY(QDir().mkpath(local) && QDir().mkpath(shared));
        const QByteArray first = R"([{"id":"t","v":"first"}])", there = R"([{"id":"t","v":"there"}])",
                         mine = R"([{"id":"t","v":"mine!"}])";
        SyncRig::put(local, "tasks.json", first);
        CloudSync(local, cloud, shared).run(QDateTime::currentDateTimeUtc());
        SyncRig::put(cloud, "tasks.json", there);
        SyncRig::put(local, "tasks.json", first); // written again just now: its time is not settled
        const QByteArray target = QFile::encodeName(QDir(local).filePath("tasks.json"));
        struct stat seen {};
        QCOMPARE(::stat(target.constData(), &seen), 0);
        CloudSync engine(local, cloud, shared);
        const std::shared_ptr<CloudSync::Pass> pass = engine.prepare(QDateTime::currentDateTimeUtc());
        QVERIFY(!JSON::writeBytes(QString::fromLocal8Bit(target), mine));
        const struct timespec times[2] = {seen.st_atim, seen.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, target.constData(), times, 0), 0);
        CloudSync::commit(*pass);
        QCOMPARE(SyncRig::read(local, "tasks.json"), mine);
    }

    // A storm in the shared folder stops B with everything in place; a storm
    // in A's own folder goes through, every removed version in A's trash.
    void deletionStorms() {
        SyncRig rig;
        seed(rig, 60);
        const QString journalPath = rig.env.tempDir() + "/journal";
        const auto storm = [&](const QString &root) {
            QProcess churn;
            churn.start(test::fakeProgram("churn"), {"--journal", journalPath, "--storm", "40", root});
            QVERIFY(churn.waitForFinished(30000));
            QCOMPARE(churn.exitCode(), 0);
        };
        const Snapshot sharedBefore = data(rig.cloud());
        storm(rig.cloud());
        const Snapshot bBefore = SyncRig::everything(rig.b);
        bool stopped = false;
        pass(rig, rig.b, &stopped);
        QVERIFY(stopped);
        QCOMPARE(SyncRig::everything(rig.b), bBefore);

        // Put the shared folder back (as a user would from the client's history).
        for (const auto &[path, hash] : sharedBefore)
            if (!SyncRig::has(rig.cloud(), path))
                SyncRig::put(rig.cloud(), path, SyncRig::read(rig.a, path));
        QCOMPARE(data(rig.cloud()), sharedBefore);

        const Snapshot aBefore = data(rig.a);
        storm(rig.a);
        const Observed o = pass(rig, rig.a);
        QCOMPARE(int(o.sharedBefore.size() - o.sharedAfter.size()), 40);
        const std::set<QString> trash = SyncRig::trashed(rig.a);
        for (const auto &[path, hash] : aBefore)
            if (!o.sharedAfter.count(path))
                QVERIFY2(trash.count(hash), qPrintable(path));
        stopped = false;
        pass(rig, rig.b, &stopped);
        QVERIFY(stopped);
        QCOMPARE(data(rig.b), aBefore);
    }

    // I5: a pass killed at a random point leaves every target whole (one of
    // the versions that existed) and the next pass converges, losing nothing.
    void killedPass_data() {
        QTest::addColumn<int>("delayMs");
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo() << "kill delays seeded with" << seed;
        for (int i = 0; i < 4; ++i) {
            const int delay = int(random.bounded(5u + 60u * quint32(i)));
            QTest::addRow("after %d ms", delay) << delay;
        }
    }
    void killedPass() {
        QFETCH(int, delayMs);
        SyncRig rig;
        std::set<QString> versions;
        const auto put = [&](const QString &root, const QString &path, const QByteArray &bytes) {
            SyncRig::put(root, path, bytes);
            versions.insert(SyncState::hashBytes(bytes));
        };
        const QByteArray filler(16 * 1024, 'f');
        for (int i = 0; i < 150; ++i) {
            put(rig.a, QString("here/%1.md").arg(i), "A " + QByteArray::number(i) + filler);
            put(rig.cloud(), QString("there/%1.md").arg(i), "S " + QByteArray::number(i) + filler);
            put(rig.a, QString("both/%1.md").arg(i), "A both " + QByteArray::number(i));
            put(rig.cloud(), QString("both/%1.md").arg(i), "S both " + QByteArray::number(i));
        }
        const QStringList args{"--local", rig.a, "--cloud", rig.cloud(), "--available", rig.s};
        QProcess syncpass;
        syncpass.start(test::fakeProgram("syncpass"), args);
        QVERIFY(syncpass.waitForStarted());
        QThread::msleep(ulong(delayMs));
        syncpass.kill();
        QVERIFY(syncpass.waitForFinished(10000));
        for (const QString &root : {rig.a, rig.cloud()})
            for (const auto &[path, hash] : data(root))
                QVERIFY2(versions.count(hash), qPrintable(root + "/" + path + " is half-written"));

        syncpass.start(test::fakeProgram("syncpass"), args);
        QVERIFY(syncpass.waitForFinished(60000));
        QCOMPARE(syncpass.exitCode(), 0);
        QVERIFY(QJsonDocument::fromJson(syncpass.readAllStandardOutput()).isObject());
        QCOMPARE(data(rig.a), data(rig.cloud()));
        QCOMPARE(int(data(rig.a).size()), 450);
        // Every version is in place or, for a conflict's loser, in the trash.
        std::set<QString> kept = SyncRig::trashed(rig.a);
        for (const auto &[path, hash] : data(rig.a))
            kept.insert(hash);
        for (const QString &hash : versions)
            QVERIFY(kept.count(hash));
        // No stage file outlives the pass that follows a kill.
        for (const SyncFiles::WalkedFile &f : SyncFiles::walk(rig.a).files)
            QVERIFY2(!JSON::isStageName(f.name), qPrintable(f.path));
    }

    // A disk that fills up mid-pass: the pass runs in a child whose file-size
    // limit makes every write past 64 KiB fail (EFBIG, as ENOSPC would), so
    // the one big file cannot be written. The pass fails; what was in place
    // stays whole, no stage file or state is left, and with room again the
    // next pass converges.
    void diskFull_data() {
        QTest::addColumn<bool>("pushing");
        QTest::newRow("the shared folder fills up") << true;
        QTest::newRow("the data folder fills up") << false;
    }
    void diskFull() {
        QFETCH(bool, pushing);
        SyncRig rig;
        const QString from = pushing ? rig.a : rig.cloud();
        const QString to = pushing ? rig.cloud() : rig.a;
        std::set<QString> versions;
        const auto put = [&](const QString &root, const QString &path, const QByteArray &bytes) {
            SyncRig::put(root, path, bytes);
            versions.insert(SyncState::hashBytes(bytes));
        };
        for (int i = 0; i < 5; ++i)
            put(rig.a, QString("meetings/old%1.json").arg(i), "{\"id\":\"old" + QByteArray::number(i) + "\"}");
        QCOMPARE(rig.engine(rig.a).run(QDateTime::currentDateTimeUtc()).pushed.size(), 5);
        for (int i = 0; i < 5; ++i) {
            put(from, QString("meetings/a%1.json").arg(i), "{\"id\":\"a" + QByteArray::number(i) + "\"}");
            put(from, QString("meetings/z%1.json").arg(i), "{\"id\":\"z" + QByteArray::number(i) + "\"}");
        }
        put(from, "meetings/m-big.json", "{\"text\":\"" + QByteArray(200 * 1024, 'b') + "\"}");
        const Snapshot targetBefore = data(to);
        const QByteArray stateBefore = SyncRig::read(rig.a, SyncState::fileName);

        const QStringList args{"--local", rig.a, "--cloud", rig.cloud(), "--available", rig.s};
        QProcess full;
        full.setChildProcessModifier([] {
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
        full.start(test::fakeProgram("syncpass"), args);
        QVERIFY(full.waitForFinished(60000));
        QCOMPARE(full.exitCode(), 1);
        QVERIFY2(full.readAllStandardError().contains("Couldn't write"), "the failure names the write");
        QVERIFY(!SyncRig::has(to, "meetings/m-big.json"));
        QCOMPARE(SyncRig::read(rig.a, SyncState::fileName), stateBefore);
        const Snapshot targetAfter = data(to);
        for (const auto &[path, hash] : targetBefore)
            QCOMPARE(targetAfter.at(path), hash);
        for (const auto &[path, hash] : targetAfter)
            QVERIFY2(versions.count(hash), qPrintable(path + " is not a whole version"));
        for (const QString &root : {rig.a, rig.cloud()})
            for (const SyncFiles::WalkedFile &f : SyncFiles::walk(root).files)
                QVERIFY2(!JSON::isStageName(f.name), qPrintable(f.path));

        QProcess roomy;
        roomy.start(test::fakeProgram("syncpass"), args);
        QVERIFY(roomy.waitForFinished(60000));
        QCOMPARE(roomy.exitCode(), 0);
        QCOMPARE(data(rig.a), data(rig.cloud()));
        QCOMPARE(int(data(rig.a).size()), 16);
    }
};

} // namespace tst_syncinvariants

using tst_syncinvariants::TestSyncInvariants;
DODUVADIV_TEST_GUILESS_MAIN(TestSyncInvariants)
#include "tst_syncinvariants.moc"
