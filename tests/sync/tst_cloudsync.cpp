#include "support/TestMain.h"
#include "support/FolderPermissions.h"
#include "support/SyncRig.h"
#include "base/EventLog.h"
#include "sync/CloudSync.h"

#include <QTest>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doduvadiv;
using test::SyncRig;

namespace tst_cloudsync {

const QDateTime passTime(QDate(2026, 3, 4), QTime(9, 15), Qt::UTC);
const QString timeFolder = "sync-trash/2026-03-04T09-15-00Z/";

// A meeting file's content named by one letter.
QByteArray bytesOf(const QString &v) { return v == "-" ? QByteArray() : ("{\"v\":\"" + v + "\"}\n").toUtf8(); }
QString hashOf(const QString &v) { return SyncState::hashBytes(bytesOf(v)); }

QStringList listed(const CloudSync::Report &r, const QString &list) {
    if (list == "pulled") return r.pulled;
    if (list == "pushed") return r.pushed;
    if (list == "merged") return r.merged;
    if (list == "deletedHere") return r.deletedHere;
    if (list == "deletedInCloud") return r.deletedInCloud;
    return {};
}

CloudSync::Failure failureOf(CloudSync &engine) {
    try {
        engine.run(passTime);
    } catch (const CloudSync::Failure &f) {
        return f;
    }
    return CloudSync::Failure::files("the pass did not fail");
}

// Everything the shared event log holds so far.
QString logged() {
    EventLog::shared()->flush();
    QFile f(EventLog::shared()->path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList everyList(const CloudSync::Report &r) {
    return r.pulled + r.pushed + r.merged + r.deletedHere + r.deletedInCloud;
}

class TestCloudSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The three-way table: local, cloud and base ("-" absent) of one path.
    void decisions_data() {
        QTest::addColumn<QString>("l");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("after");   // both sides afterwards ("-" absent)
        QTest::addColumn<QString>("list");    // where it is reported
        QTest::addColumn<QString>("baseAfter");
        QTest::addColumn<QString>("trashed"); // the version kept in the local trash
        QTest::newRow("equal, no base") << "x" << "x" << "-" << "x" << "" << "x" << "-";
        QTest::newRow("equal, any base") << "x" << "x" << "z" << "x" << "" << "x" << "-";
        QTest::newRow("differ, no base: cloud wins") << "x" << "y" << "-" << "y" << "merged" << "y" << "x";
        QTest::newRow("changed here: push") << "x" << "y" << "y" << "x" << "pushed" << "x" << "-";
        QTest::newRow("changed there: pull") << "x" << "y" << "x" << "y" << "pulled" << "y" << "x";
        QTest::newRow("both changed, equal dates: cloud wins") << "x" << "y" << "z" << "y" << "merged" << "y" << "x";
        QTest::newRow("gone there, same here: trash") << "x" << "-" << "x" << "-" << "deletedHere" << "-" << "x";
        QTest::newRow("new here: push") << "x" << "-" << "-" << "x" << "pushed" << "x" << "-";
        QTest::newRow("gone there, changed here: push") << "x" << "-" << "z" << "x" << "pushed" << "x" << "-";
        QTest::newRow("gone here, same there: remove") << "-" << "y" << "y" << "-" << "deletedInCloud" << "-" << "y";
        QTest::newRow("new there: pull") << "-" << "y" << "-" << "y" << "pulled" << "y" << "-";
        QTest::newRow("gone here, changed there: pull") << "-" << "y" << "z" << "y" << "pulled" << "y" << "-";
        QTest::newRow("gone both") << "-" << "-" << "z" << "-" << "" << "-" << "-";
    }
    void decisions() {
        QFETCH(QString, l);
        QFETCH(QString, c);
        QFETCH(QString, b);
        QFETCH(QString, after);
        QFETCH(QString, list);
        QFETCH(QString, baseAfter);
        QFETCH(QString, trashed);
        SyncRig rig;
        const QString path = "meetings/a.json";
        // Other files keep the cloud from counting as empty and the safety stop quiet.
        for (const QString &root : {rig.a, rig.cloud()})
            SyncRig::put(root, "keep.json", "k");
        if (l != "-")
            SyncRig::put(rig.a, path, bytesOf(l));
        if (c != "-")
            SyncRig::put(rig.cloud(), path, bytesOf(c));
        if (l != "-" && c != "-") {
            SyncRig::touch(rig.a, path, 1700000000);
            SyncRig::touch(rig.cloud(), path, 1700000000);
        }
        std::map<QString, QString> base{{"keep.json", SyncState::hashBytes("k")}};
        if (b != "-")
            base.emplace(path, hashOf(b));
        SyncRig::setBase(rig.a, base);

        CloudSync engine = rig.engine(rig.a);
        const CloudSync::Report report = engine.run(passTime);
        QCOMPARE(SyncRig::read(rig.a, path), after == "-" ? QByteArray("<absent>") : bytesOf(after));
        QCOMPARE(SyncRig::read(rig.cloud(), path), after == "-" ? QByteArray("<absent>") : bytesOf(after));
        for (const QString name : {"pulled", "pushed", "merged", "deletedHere", "deletedInCloud"})
            QCOMPARE(listed(report, name), name == list ? QStringList{path} : QStringList{});
        const auto baseNow = SyncRig::base(rig.a);
        QCOMPARE(baseNow.count(path) ? baseNow.at(path) : QString("-"), baseAfter == "-" ? QString("-") : hashOf(baseAfter));
        QCOMPARE(SyncRig::read(rig.a, timeFolder + path), trashed == "-" ? QByteArray("<absent>") : bytesOf(trashed));
        QVERIFY(SyncState::lastSync(rig.a) == passTime);
    }

    // Both changed: the later copy wins, its records first; a first pass on a
    // second computer merges lists with the cloud's records first.
    void conflictsMergeLists() {
        SyncRig rig;
        SyncRig::put(rig.a, "tasks.json", R"([{"id":1,"t":"here"},{"id":2}])");
        SyncRig::put(rig.cloud(), "tasks.json", R"([{"id":1,"t":"there"},{"id":3}])");
        SyncRig::put(rig.a, "notes.md", "later here");
        SyncRig::put(rig.cloud(), "notes.md", "earlier there");
        SyncRig::touch(rig.a, "notes.md", 1700000100);
        SyncRig::touch(rig.cloud(), "notes.md", 1700000000);
        SyncRig::setBase(rig.a, {{"notes.md", SyncState::hashBytes("base")}});
        CloudSync engine = rig.engine(rig.a);
        const CloudSync::Report report = engine.run(passTime);
        QCOMPARE(report.merged, (QStringList{"notes.md", "tasks.json"}));
        const QByteArray merged = QJsonDocument::fromJson(SyncRig::read(rig.a, "tasks.json")).toJson(QJsonDocument::Compact);
        QCOMPARE(merged, QByteArray(R"([{"id":1,"t":"there"},{"id":3},{"id":2}])"));
        QCOMPARE(SyncRig::read(rig.cloud(), "tasks.json"), SyncRig::read(rig.a, "tasks.json"));
        QCOMPARE(SyncRig::read(rig.cloud(), "notes.md"), QByteArray("later here"));
        // the losing copy and the replaced list stay recoverable
        QCOMPARE(SyncRig::read(rig.a, timeFolder + "notes.md"), QByteArray("earlier there"));
        QCOMPARE(SyncRig::read(rig.a, timeFolder + "tasks.json"), QByteArray(R"([{"id":1,"t":"there"},{"id":3}])"));
        QCOMPARE(SyncRig::read(rig.a, timeFolder + "tasks 2.json"), QByteArray(R"([{"id":1,"t":"here"},{"id":2}])"));
    }

    // A version the app cannot read back (cut short by a sync client or a
    // full disk) in the sync folder is never pulled and never wins, whatever
    // the local side did: the path sits the pass out with its base, both
    // copies stay as they are, and the log says why.
    void damagedThereNeverReplaces_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("good");
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QString>("here");
        const QByteArray tasks = R"([{"id":"1","title":"Task 1"},{"id":"2","title":"Task 2"},)"
                                 R"({"id":"3","title":"Task 3"},{"id":"4","title":"Task 4"}])";
        const QByteArray people = R"([{"id":"p1","name":"Bo","notes":"likes tea"}])";
        const QByteArray meeting = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Stand-up","transcript":[]})";
        const QByteArray profile = R"({"name":"Ana","role":"Engineer","knownTerms":["SLA"]})";
        const QByteArray memory = R"({"people":[],"terms":[{"term":"SLA"}]})";
        const QByteArray archive = R"([{"id":"d1","title":"Plan"}])";
        const struct {
            const char *row;
            const char *path;
            QByteArray good, damaged;
        } kinds[] = {
            {"task list cut short", "tasks.json", tasks, tasks.left(tasks.indexOf("Task 3"))},
            {"task list emptied", "tasks.json", tasks, ""},
            {"task list not a list", "tasks.json", tasks, R"({"id":"1"})"},
            {"people list cut short", "people.json", people, people.chopped(3)},
            {"archive list cut short", "archive.json", archive, archive.chopped(1)},
            {"meeting cut short", "meetings/6F9619FF-8B86-D011-B42D-00C04FC964FF.json", meeting, meeting.left(40)},
            {"profile cut short", "profile.json", profile, profile.left(20)},
            {"memory cut short", "memory.json", memory, memory.left(30)},
        };
        // unchanged: the local copy is the base; changed: both changed, the
        // damaged copy the later one; absent: new in the sync folder.
        for (const auto &kind : kinds)
            for (const char *here : {"unchanged", "changed", "absent"})
                QTest::newRow(qPrintable(QString("%1, %2 here").arg(kind.row, here)))
                    << kind.path << kind.good << kind.damaged << here;
    }
    void damagedThereNeverReplaces() {
        QFETCH(QString, path);
        QFETCH(QByteArray, good);
        QFETCH(QByteArray, damaged);
        QFETCH(QString, here);
        SyncRig rig;
        QDir().mkpath(rig.env.root()); // where the event log goes
        for (const QString &root : {rig.a, rig.cloud()})
            SyncRig::put(root, "notes.md", "k");
        std::map<QString, QString> base{{"notes.md", SyncState::hashBytes("k")}};
        if (here != "absent")
            SyncRig::put(rig.a, path, good);
        if (here == "unchanged")
            base.emplace(path, SyncState::hashBytes(good));
        if (here == "changed")
            base.emplace(path, SyncState::hashBytes("[]"));
        SyncRig::put(rig.cloud(), path, damaged);
        if (here == "changed") {
            SyncRig::touch(rig.a, path, 1700000000);
            SyncRig::touch(rig.cloud(), path, 1700000100);
        }
        SyncRig::setBase(rig.a, base);

        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QCOMPARE(SyncRig::read(rig.a, path), here == "absent" ? QByteArray("<absent>") : good);
        QCOMPARE(SyncRig::read(rig.cloud(), path), damaged);
        QVERIFY(!everyList(report).contains(path));
        QVERIFY(report.held == (std::vector<HeldPaths::Held>{{path, path + " is damaged in the sync folder"}}));
        QVERIFY(logged().contains("kept out of the sync: " + path + " is damaged in the sync folder\n"));
        QCOMPARE(SyncRig::base(rig.a), base);
        QVERIFY(!SyncRig::has(rig.a, timeFolder + path));
        // Once the sync folder holds a good version again, the path takes part.
        const bool isList = path == "tasks.json" || path == "people.json" || path == "archive.json";
        const QByteArray repaired = isList ? QByteArray("[]") : QByteArray("{}");
        SyncRig::put(rig.cloud(), path, repaired);
        const CloudSync::Report again = rig.engine(rig.a).run(passTime);
        QVERIFY(again.held.empty());
        QCOMPARE(SyncRig::read(rig.a, path), SyncRig::read(rig.cloud(), path));
        // Whatever replaced the local version, that version is in the trash.
        if (here != "absent" && SyncRig::read(rig.a, path) != good)
            QVERIFY(SyncRig::trashed(rig.a).count(SyncState::hashBytes(good)));
    }

    // A damaged local version never wins either: the sync folder's good one
    // replaces it, the damaged one kept in the trash.
    void damagedHereNeverWins() {
        SyncRig rig;
        const QByteArray cut = "[{\"id\":\"1\",\"title\":\"Task 1\"},{\"id\":\"2\",\"ti";
        const QByteArray there = R"([{"id":"1","title":"Task 1"},{"id":"5","title":"Task 5"}])";
        SyncRig::put(rig.a, "tasks.json", cut);
        SyncRig::put(rig.cloud(), "tasks.json", there);
        SyncRig::touch(rig.a, "tasks.json", 1700000100);
        SyncRig::touch(rig.cloud(), "tasks.json", 1700000000);
        SyncRig::setBase(rig.a, {{"tasks.json", SyncState::hashBytes("[]")}});
        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QCOMPARE(report.merged, QStringList{"tasks.json"});
        QCOMPARE(SyncRig::read(rig.a, "tasks.json"), there);
        QCOMPARE(SyncRig::read(rig.cloud(), "tasks.json"), there);
        QCOMPARE(SyncRig::read(rig.a, timeFolder + "tasks.json"), cut);
    }

    // A file-sync client's conflict copy of a record list or a meeting (the
    // three clients' names) is merged into its file by the conflict rules,
    // the later copy winning, and then moved into this computer's trash;
    // every version replaced on the way is kept there.
    void clientConflictCopiesMerge_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("copyLater");
        const QString m = "meetings/6F9619FF-8B86-D011-B42D-00C04FC964FF";
        QTest::newRow("Syncthing, task list") << "tasks.sync-conflict-20260304-091500-ABCDEFG.json" << "tasks.json" << false;
        QTest::newRow("Dropbox, task list") << "tasks (Ana's conflicted copy 2026-03-04).json" << "tasks.json" << true;
        QTest::newRow("Dropbox, second copy of a day")
            << "tasks (Ana's conflicted copy 2026-03-04 (1)).json" << "tasks.json" << false;
        QTest::newRow("Nextcloud, task list") << "tasks (conflicted copy 2026-03-04 091500).json" << "tasks.json" << true;
        QTest::newRow("Syncthing, meeting") << m + ".sync-conflict-20260304-091500-ABCDEFG.json" << m + ".json" << true;
        QTest::newRow("Dropbox, meeting") << m + " (Bo's MacBook's conflicted copy 2026-03-04).json" << m + ".json"
                                          << false;
        QTest::newRow("Nextcloud, meeting") << m + " (conflicted copy 2026-03-04 091500).json" << m + ".json" << true;
    }
    void clientConflictCopiesMerge() {
        QFETCH(QString, copy);
        QFETCH(QString, file);
        QFETCH(bool, copyLater);
        const bool list = file == "tasks.json";
        // This computer's version (the base, which the client renamed aside)
        // and the other computer's, which kept the name.
        const QByteArray mine = list ? R"([{"id":"t0"},{"id":"t1"},{"id":"tA"}])" : R"({"id":"m","text":"from A"})";
        const QByteArray theirs = list ? R"([{"id":"t0"},{"id":"t1"},{"id":"tB"}])" : R"({"id":"m","text":"from B"})";
        SyncRig rig;
        SyncRig::put(rig.a, file, mine);
        SyncRig::put(rig.cloud(), file, theirs);
        SyncRig::put(rig.cloud(), copy, mine);
        SyncRig::touch(rig.cloud(), file, copyLater ? 1700000000 : 1700000100);
        SyncRig::touch(rig.cloud(), copy, copyLater ? 1700000100 : 1700000000);
        SyncRig::setBase(rig.a, {{file, SyncState::hashBytes(mine)}});

        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QCOMPARE(report.mergedCopies, QStringList{copy});
        QVERIFY(!SyncRig::has(rig.cloud(), copy));
        const QByteArray result = SyncRig::read(rig.cloud(), file);
        QCOMPARE(SyncRig::read(rig.a, file), result);
        if (list)
            QCOMPARE(SyncRig::idsIn(result), copyLater ? (QStringList{"t0", "t1", "tA", "tB"})
                                                       : (QStringList{"t0", "t1", "tB", "tA"}));
        else
            QCOMPARE(result, copyLater ? mine : theirs);
        // The copy, and both versions that were replaced or lost, in the trash.
        QCOMPARE(SyncRig::read(rig.a, timeFolder + copy), mine);
        const std::set<QString> trash = SyncRig::trashed(rig.a);
        for (const QByteArray &version : {mine, theirs})
            QVERIFY(trash.count(SyncState::hashBytes(version)) || version == result);
        QVERIFY(report.held.empty());
        // Settled: the next pass finds nothing to do.
        const CloudSync::Report again = rig.engine(rig.a).run(passTime);
        QVERIFY(everyList(again).isEmpty() && again.mergedCopies.isEmpty());
    }

    // A conflict copy that does not decode is left where the client put it,
    // and logged; its file goes on as usual.
    void damagedConflictCopyIsLeft() {
        SyncRig rig;
        QDir().mkpath(rig.env.root()); // where the event log goes
        const QByteArray list = R"([{"id":"t0"},{"id":"tB"}])";
        const QString copy = "tasks.sync-conflict-20260304-091500-ABCDEFG.json";
        SyncRig::put(rig.a, "tasks.json", list);
        SyncRig::put(rig.cloud(), "tasks.json", list);
        SyncRig::put(rig.cloud(), copy, "[{\"id\":\"t0\"},{\"id\":\"t");
        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QCOMPARE(SyncRig::read(rig.cloud(), copy), QByteArray("[{\"id\":\"t0\"},{\"id\":\"t"));
        QCOMPARE(SyncRig::read(rig.cloud(), "tasks.json"), list);
        QVERIFY(report.mergedCopies.isEmpty());
        QVERIFY(report.held == (std::vector<HeldPaths::Held>{{copy, copy + " is damaged in the sync folder"}}));
        QVERIFY(logged().contains("kept out of the sync: " + copy + " is damaged in the sync folder\n"));
        QVERIFY(!SyncRig::has(rig.a, copy));
    }

    // Files that take no part: never-synced names, conflict copies, hidden
    // files; a hidden folder's files do take part; placeholders wait.
    void whatTakesPart() {
        SyncRig rig;
        for (const QString path : {"events.log", "sync-state.json", "sessions/s.json", "tasks.json.saving",
                                    "meetings/x 2.json", ".hidden.json", "events.log.1", "meetings/sync-state.json",
                                    ".dot/inside.json", "meetings/x.json"})
            SyncRig::put(rig.a, path, path.toUtf8());
        SyncRig::put(rig.cloud(), "meetings/.y.json.icloud", "");
        SyncRig::put(rig.cloud(), "people.json.nextcloud", "");
        SyncRig::put(rig.cloud(), ".events.log.icloud", "");
        CloudSync engine = rig.engine(rig.a);
        const CloudSync::Report report = engine.run(passTime);
        QCOMPARE(report.pushed, (QStringList{".dot/inside.json", "events.log.1", "meetings/sync-state.json", "meetings/x.json"}));
        QCOMPARE(report.waiting, 2);
        // A placeholder never reads as a deletion: its base entry stays.
        SyncRig::put(rig.a, "people.json", "p");
        SyncRig::setBase(rig.a, {{"people.json", SyncState::hashBytes("p")}});
        const CloudSync::Report again = rig.engine(rig.a).run(passTime);
        QVERIFY(again.deletedHere.isEmpty());
        QCOMPARE(SyncRig::read(rig.a, "people.json"), QByteArray("p"));
        QVERIFY(SyncRig::base(rig.a).count("people.json"));
        // The conflict copy is synced once its plain name is gone.
        QFile::remove(rig.a + "/meetings/x.json");
        QVERIFY(rig.engine(rig.a).run(passTime).pushed.contains("meetings/x 2.json"));
    }

    // I4: 6 of 11 unchanged files vanished from the cloud stops the pass and
    // changes nothing, the state file included; 6 of 12 go to the trash.
    void safetyStop_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("stops");
        QTest::newRow("6 of 11") << 11 << true;
        QTest::newRow("6 of 12") << 12 << false;
    }
    void safetyStop() {
        QFETCH(int, files);
        QFETCH(bool, stops);
        SyncRig rig;
        for (int i = 0; i < files; ++i) {
            SyncRig::put(rig.a, QString("meetings/%1.json").arg(i), QByteArray::number(i));
            SyncRig::put(rig.cloud(), QString("meetings/%1.json").arg(i), QByteArray::number(i));
        }
        QVERIFY(rig.engine(rig.a).run(passTime).pushed.isEmpty());
        for (int i = 0; i < 6; ++i)
            QFile::remove(rig.cloud() + QString("/meetings/%1.json").arg(i));
        const auto before = SyncRig::everything(rig.a);
        const QDateTime stateTime = QFileInfo(rig.a + "/sync-state.json").lastModified();
        CloudSync engine = rig.engine(rig.a);
        if (stops) {
            const CloudSync::Failure failure = failureOf(engine);
            QCOMPARE(failure.kind(), CloudSync::Failure::Kind::tooManyDeletions);
            QCOMPARE(failure.count(), 6);
            QCOMPARE(SyncRig::everything(rig.a), before);
            QCOMPARE(QFileInfo(rig.a + "/sync-state.json").lastModified(), stateTime);
        } else {
            QCOMPARE(engine.run(passTime).deletedHere.size(), 6);
            QCOMPARE(SyncRig::read(rig.a, timeFolder + "meetings/0.json"), QByteArray("0"));
        }
    }

    // I5 and mend 1: a side that cannot be walked whole, at any depth, fails
    // the pass with nothing copied or deleted and no state written.
    void failedWalkChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("seam fails a deep cloud folder") << "seam";
        QTest::newRow("cloud folder swapped for a file mid-walk") << "swap";
        QTest::newRow("shared root renamed away mid-walk") << "rename";
    }
    void failedWalkChangesNothing() {
        QFETCH(QString, how);
        SyncRig rig;
        for (int i = 0; i < 4; ++i) {
            SyncRig::put(rig.a, QString("meetings/deep/%1.json").arg(i), QByteArray::number(i));
            SyncRig::put(rig.cloud(), QString("meetings/deep/%1.json").arg(i), QByteArray::number(i));
        }
        SyncRig::put(rig.a, "tasks.json", "t");
        QVERIFY(rig.engine(rig.a).run(passTime).pushed == QStringList{"tasks.json"});
        SyncRig::put(rig.a, "new.json", "n");               // would be pushed
        SyncRig::put(rig.cloud(), "pulled.json", "p");      // would be pulled
        const auto localBefore = SyncRig::everything(rig.a);
        const auto cloudBefore = SyncRig::everything(rig.cloud());
        CloudSync engine = rig.engine(rig.a);
        const QString cloud = rig.cloud();
        engine.setWalkSeam([&, cloud](const QString &folder) -> std::optional<QString> {
            // Only the cloud side's walk: its root is the second one walked.
            static int roots = 0;
            if (folder.isEmpty())
                ++roots;
            if (roots % 2 == 1 || folder != "meetings/deep")
                return std::nullopt;
            if (how == "seam")
                return QString("refused");
            if (how == "swap") {
                QDir().rename(cloud + "/meetings/deep", cloud + "/meetings/deep.moved");
                SyncRig::put(cloud, "meetings/deep", "now a file");
            } else {
                QDir().rename(rig.s, rig.s + ".away");
            }
            return std::nullopt;
        });
        const CloudSync::Failure failure = failureOf(engine);
        QCOMPARE(failure.kind(), CloudSync::Failure::Kind::files);
        QVERIFY2(failure.description() != "the pass did not fail", qPrintable(failure.description()));
        QCOMPARE(SyncRig::everything(rig.a), localBefore);
        if (how == "rename")
            QVERIFY(!QFileInfo::exists(rig.s));
        else if (how == "seam")
            QCOMPARE(SyncRig::everything(rig.cloud()), cloudBefore);
    }

    // Mend 2: a path whose file cannot be read (here a FIFO or a link in its
    // place) sits the pass out and keeps its base; the other side's copy stays.
    void unreadableKeepsItsPath() {
        SyncRig rig;
        for (int i = 0; i < 3; ++i) {
            SyncRig::put(rig.a, QString("m%1.json").arg(i), "same");
            SyncRig::put(rig.cloud(), QString("m%1.json").arg(i), "same");
        }
        rig.engine(rig.a).run(passTime);
        QFile::remove(rig.a + "/m0.json");
        QVERIFY(::mkfifo(QFile::encodeName(rig.a + "/m0.json").constData(), 0600) == 0);
        QFile::remove(rig.cloud() + "/m1.json");
        QVERIFY(QFile::link(rig.cloud() + "/m1.json", rig.cloud() + "/m1.json.loop") &&
                QFile::link(rig.cloud() + "/m1.json.loop", rig.cloud() + "/m1.json"));
        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QVERIFY(report.deletedInCloud.isEmpty() && report.deletedHere.isEmpty());
        QCOMPARE(SyncRig::read(rig.cloud(), "m0.json"), QByteArray("same"));
        QCOMPARE(SyncRig::read(rig.a, "m1.json"), QByteArray("same"));
        QVERIFY(SyncRig::base(rig.a).count("m0.json") && SyncRig::base(rig.a).count("m1.json"));
        if (::geteuid() != 0) {
            QFile::remove(rig.a + "/m2.json");
            SyncRig::put(rig.a, "m2.json", "same");
            QFile(rig.a + "/m2.json").setPermissions({});
            QVERIFY(rig.engine(rig.a).run(passTime).pushed.isEmpty());
            QVERIFY(SyncRig::base(rig.a).count("m2.json"));
        }
    }

    // Mend 3: a file that changed after the scan is not replaced, trashed or
    // removed; its base stays and it is not reported. The next pass takes it.
    void changedAfterScanIsLeft_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("pull over a local edit") << "pull";
        QTest::newRow("trash a local edit") << "trash";
        QTest::newRow("push over a cloud edit") << "push";
        QTest::newRow("remove a cloud edit") << "remove";
    }
    void changedAfterScanIsLeft() {
        QFETCH(QString, action);
        SyncRig rig;
        for (const QString &root : {rig.a, rig.cloud()})
            for (int i = 0; i < 3; ++i)
                SyncRig::put(root, QString("k%1.json").arg(i), "k");
        SyncRig::put(rig.a, "a.json", "v1");
        SyncRig::put(rig.cloud(), "a.json", "v1");
        rig.engine(rig.a).run(passTime);
        const QString baseBefore = SyncRig::base(rig.a).at("a.json");
        QString edited;
        if (action == "pull")
            SyncRig::put(rig.cloud(), "a.json", "v2 there"), edited = rig.a;
        else if (action == "trash")
            QFile::remove(rig.cloud() + "/a.json"), edited = rig.a;
        else if (action == "push")
            SyncRig::put(rig.a, "a.json", "v2 here"), edited = rig.cloud();
        else
            QFile::remove(rig.a + "/a.json"), edited = rig.cloud();
        CloudSync engine = rig.engine(rig.a);
        engine.setStepHook([&](const QString &path) {
            if (path == "a.json")
                SyncRig::put(edited, "a.json", "an edit during the pass, longer");
        });
        const CloudSync::Report report = engine.run(passTime);
        QVERIFY(report.pulled.isEmpty() && report.pushed.isEmpty() && report.deletedHere.isEmpty() &&
                report.deletedInCloud.isEmpty() && report.merged.isEmpty());
        QCOMPARE(SyncRig::read(edited, "a.json"), QByteArray("an edit during the pass, longer"));
        QCOMPARE(SyncRig::base(rig.a).at("a.json"), baseBefore);
        // No stage file is left behind.
        QCOMPARE(QDir(rig.a).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList{});
        // The next pass decides again and keeps every version.
        rig.engine(rig.a).run(passTime);
        QCOMPARE(SyncRig::read(rig.a, "a.json"), SyncRig::read(rig.cloud(), "a.json"));
    }

    // Mend 4: a file whose move into the trash fails stays where it is.
    void failedTrashKeepsTheFile() {
        SyncRig rig;
        for (const QString &root : {rig.a, rig.cloud()})
            for (int i = 0; i < 3; ++i)
                SyncRig::put(root, QString("k%1.json").arg(i), "k");
        SyncRig::put(rig.a, "a.json", "v1");
        SyncRig::put(rig.cloud(), "a.json", "v1");
        rig.engine(rig.a).run(passTime);
        QFile::remove(rig.cloud() + "/a.json");
        SyncRig::put(rig.a, "sync-trash", "a file where the trash folder goes");
        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QVERIFY(report.deletedHere.isEmpty());
        QCOMPARE(SyncRig::read(rig.a, "a.json"), QByteArray("v1"));
        QVERIFY(SyncRig::base(rig.a).count("a.json"));
    }

    // Mend 7: the hash cache keeps only files seen on their side.
    void cacheForgetsVanishedFiles() {
        SyncRig rig;
        SyncRig::put(rig.a, "a.json", "a");
        SyncRig::put(rig.a, "b.json", "b");
        rig.engine(rig.a).run(passTime);
        // Files only just written are hashed again (a write in the same tick
        // would pass for them); an hour old, they are cached.
        QVERIFY(!SyncState::read(rig.a).cache.count("C/b.json"));
        for (const QString &root : {rig.a, rig.cloud()})
            for (const char *file : {"a.json", "b.json"})
                SyncRig::touch(root, file, QDateTime::currentSecsSinceEpoch() - 3600);
        rig.engine(rig.a).run(passTime);
        QVERIFY(SyncState::read(rig.a).cache.count("C/b.json"));
        QFile::remove(rig.a + "/b.json");
        rig.engine(rig.a).run(passTime);
        const auto cache = SyncState::read(rig.a).cache;
        QVERIFY(!cache.count("L/b.json") && !cache.count("C/b.json"));
        QVERIFY(cache.count("L/a.json") && cache.count("C/a.json"));
    }

    // The folder checks run before anything is read or written.
    void folderChecks() {
        SyncRig rig;
        SyncRig::put(rig.a, "a.json", "a");
        CloudSync missing(rig.a, rig.s + "/gone/Doduvadiv", rig.s + "/gone");
        QCOMPARE(failureOf(missing).kind(), CloudSync::Failure::Kind::iCloudOff);
        CloudSync insideData(rig.a, rig.a + "/meetings/Doduvadiv", rig.a + "/meetings");
        QDir().mkpath(rig.a + "/meetings");
        QCOMPARE(failureOf(insideData).description(), QString("Choose a folder outside Doduvadiv's data folder."));
        QVERIFY(!QFileInfo::exists(rig.a + "/meetings/Doduvadiv"));
        CloudSync holdsData(rig.a, rig.env.tempDir() + "/Doduvadiv", rig.env.tempDir());
        QCOMPARE(failureOf(holdsData).description(), QString("Choose a folder outside Doduvadiv's data folder."));
        QVERIFY(!QFileInfo::exists(rig.a + "/sync-state.json"));
    }

    // A read-only sync folder: the pass fails at its first write and leaves
    // this computer's folder and state as they were.
    void readOnlySyncFolder() {
        SyncRig rig;
        SyncRig::put(rig.a, "a.json", "a");
        QVERIFY(QDir().mkpath(rig.cloud()));
        QVERIFY(QFile::setPermissions(rig.cloud(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const std::map<QString, QString> before = SyncRig::everything(rig.a);
        {
            test::FolderPermissionsApply permissions; // root writes anywhere otherwise
            CloudSync engine = rig.engine(rig.a);
            QVERIFY(failureOf(engine).description().startsWith("Couldn't write "));
        }
        QFile::setPermissions(rig.cloud(), QFileDevice::Permissions(0x7700));
        QCOMPARE(SyncRig::everything(rig.a), before);
        QVERIFY(!SyncRig::has(rig.cloud(), "a.json"));
    }

    // A hostile folder on either side: each oddity is named in the report or
    // synced as the file it is, nothing of this computer is deleted or
    // trashed, nothing is read or written outside the two folders, and the
    // pass ends.
    void hostileFolder_data() {
        QTest::addColumn<QString>("side");   // where the oddity is: "here" or "there"
        QTest::addColumn<QString>("oddity"); // what it is
        QTest::addColumn<QString>("path");   // where
        QTest::addColumn<QString>("held");   // the report's reason ("" none)
        QTest::newRow("FIFO in the sync folder")
            << "there" << "fifo" << "meetings/m1.json" << "meetings/m1.json is not a regular file in the sync folder";
        QTest::newRow("FIFO in the data folder")
            << "here" << "fifo" << "meetings/m1.json" << "meetings/m1.json is not a regular file in the data folder";
        QTest::newRow("link to /dev/zero in the sync folder")
            << "there" << "zero" << "meetings/m1.json"
            << "meetings/m1.json is a link in the sync folder; links are not followed";
        QTest::newRow("new link to /dev/zero in the sync folder")
            << "there" << "zero" << "meetings/m9.json"
            << "meetings/m9.json is a link in the sync folder; links are not followed";
        for (const QString &folder : QStringList{"a", "a/b", "a/b/c"}) {
            QTest::addRow("link to an outside folder at %s in the sync folder", qPrintable(folder))
                << "there" << "outside" << folder << folder + " is not a folder in the sync folder";
            QTest::addRow("link to an outside folder at %s in the data folder", qPrintable(folder))
                << "here" << "outside" << folder << folder + " is not a folder in the data folder";
        }
        QTest::newRow("link to a file outside in the sync folder")
            << "there" << "outside file" << "meetings/m1.json"
            << "meetings/m1.json is a link in the sync folder; links are not followed";
        QTest::newRow("file in place of meetings/ in the sync folder")
            << "there" << "file" << "meetings" << "meetings is not a folder in the sync folder";
        QTest::newRow("file in place of meetings/ in the data folder")
            << "here" << "file" << "meetings" << "meetings is not a folder in the data folder";
        QTest::newRow("2 GB sparse file") << "here" << "sparse" << "attachments/big.bin" << "";
        QTest::newRow("dots") << "here" << "name" << "x../a..b.json" << "";
        QTest::newRow("line break") << "here" << "name" << "meetings/line\nbreak.json" << "";
        QTest::newRow("leading dash") << "here" << "name" << "-rf.json" << "";
        QTest::newRow("leading dashes in a folder") << "there" << "name" << "--help/--version.json" << "";
    }
    void hostileFolder() {
        QFETCH(QString, side);
        QFETCH(QString, oddity);
        QFETCH(QString, path);
        QFETCH(QString, held);
        SyncRig rig;
        const QString outside = rig.env.tempDir() + "/outside";
        QVERIFY(QDir().mkpath(outside));
        SyncRig::put(outside, "secret.json", "outside");
        const QStringList seeded{"meetings/m0.json", "meetings/m1.json", "meetings/m2.json", "a/b/c/x.json",
                                 "a/b/y.json",       "a/z.json",         "tasks.json"};
        for (const QString &file : seeded) // each decodes as its kind
            SyncRig::put(rig.a, file, file == "tasks.json" ? "[]" : "{\"file\":\"" + file.toUtf8() + "\"}");
        rig.engine(rig.a).run(passTime);
        const QString odd = side == "here" ? rig.a : rig.cloud();
        const QString other = side == "here" ? rig.cloud() : rig.a;
        const QString file = QDir(odd).filePath(path);
        const auto replaceWith = [&](const std::function<bool()> &make) {
            QVERIFY(QFileInfo(file).isDir() ? QDir(file).removeRecursively() : (QFile::remove(file), true));
            QVERIFY(make());
        };
        if (oddity == "fifo")
            replaceWith([&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; });
        else if (oddity == "zero")
            replaceWith([&] { return QFile::link("/dev/zero", file); });
        else if (oddity == "outside")
            replaceWith([&] { return QFile::link(outside, file); });
        else if (oddity == "outside file")
            replaceWith([&] { return QFile::link(outside + "/secret.json", file); });
        else if (oddity == "file")
            replaceWith([&] {
                QFile f(file);
                return f.open(QIODevice::WriteOnly) && f.write("not a folder") > 0;
            });
        else if (oddity == "sparse") {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile big(file);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(2) << 30));
            big.close();
            SyncRig::touch(odd, path, QDateTime::currentSecsSinceEpoch() - 3600); // cached after one hashing
            SyncRig::put(odd, "attachments/small.bin", "1");
        } else if (oddity == "name")
            SyncRig::put(odd, path, "an odd name");
        // The other side goes on: a new file below every folder it holds, to
        // be written through whatever stands in its place.
        for (const QString &folder : QStringList{"meetings", "a", "a/b", "a/b/c"})
            SyncRig::put(other, folder + "/new.json", "{\"new\":true}");
        // Big files by size: the pass is what must read them, not the picture.
        const auto picture = [](const QString &root) {
            std::map<QString, QString> out;
            for (const SyncFiles::WalkedFile &f : SyncFiles::walk(root).files)
                if (!f.name.startsWith('.') && !SyncFiles::isExcludedPath(f.path))
                    out.emplace(f.path, f.size > (1 << 20) ? QString::number(f.size)
                                                           : SyncState::hashFile(QDir(root).filePath(f.path)).value_or("?"));
            return out;
        };
        const std::map<QString, QString> oddBefore = picture(odd);
        const std::map<QString, QString> otherBefore = picture(other);
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);

        const CloudSync::Report report = rig.engine(rig.a).run(passTime);

        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        QVERIFY(report.deletedHere.isEmpty());
        QVERIFY(report.deletedInCloud.isEmpty());
        QVERIFY(!SyncRig::has(rig.a, "sync-trash"));
        QStringList reasons;
        for (const HeldPaths::Held &h : report.held)
            reasons.append(h.reason);
        QCOMPARE(reasons, held.isEmpty() ? QStringList{} : QStringList{held});
        // Nothing either side held before is gone or changed, and the outside
        // folder is as it was.
        for (const auto *before : {&oddBefore, &otherBefore}) {
            const QString root = before == &oddBefore ? odd : other;
            const std::map<QString, QString> now = picture(root);
            for (const auto &[p, hash] : *before)
                QVERIFY2(now.count(p) && now.at(p) == hash, qPrintable(root + ": " + p));
        }
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"secret.json"});
        QCOMPARE(SyncRig::read(outside, "secret.json"), QByteArray("outside"));
        if (oddity == "name") {
            QVERIFY(report.pushed.contains(path) || report.pulled.contains(path));
            QCOMPARE(SyncRig::read(other, path), QByteArray("an odd name"));
        }
        if (oddity == "sparse") {
            QVERIFY(report.pushed.contains(path));
            QCOMPARE(QFileInfo(QDir(other).filePath(path)).size(), qint64(2) << 30);
            // Streamed: the pass never held the file (ru_maxrss is in KiB).
            QVERIFY2(after.ru_maxrss - before.ru_maxrss < 256 * 1024,
                     qPrintable(QString("peak grew by %1 KiB").arg(after.ru_maxrss - before.ru_maxrss)));
        }
        // The next pass holds the same.
        if (oddity != "sparse")
            QCOMPARE(rig.engine(rig.a).run(passTime).held, report.held);
    }

    // An emptied cloud folder clears the base: everything is pushed, nothing deleted.
    void emptiedCloudPushesEverything() {
        SyncRig rig;
        for (int i = 0; i < 8; ++i)
            SyncRig::put(rig.a, QString("m%1.json").arg(i), QByteArray::number(i));
        rig.engine(rig.a).run(passTime);
        QDir(rig.cloud()).removeRecursively();
        const CloudSync::Report report = rig.engine(rig.a).run(passTime);
        QCOMPARE(report.pushed.size(), 8);
        QVERIFY(report.deletedHere.isEmpty());
    }
};

} // namespace tst_cloudsync

using tst_cloudsync::TestCloudSync;
DODUVADIV_TEST_GUILESS_MAIN(TestCloudSync)
#include "tst_cloudsync.moc"
