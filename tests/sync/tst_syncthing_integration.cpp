#include "support/TestMain.h"
#include "support/SyncRig.h"
#include "sync/CloudSync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace doduvadiv;
using test::SyncRig;

namespace tst_syncthing_integration {

const QString folderID = QStringLiteral("doduvadiv-test");

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One Syncthing instance of its own: own home, loopback ports only, no
// discovery, relays or NAT, configured through its REST interface.
class Syncthing {
public:
    Syncthing(const QString &home, const QString &folder) : m_home(home), m_folder(folder) {}
    ~Syncthing() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        call("POST", "/rest/system/shutdown");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Empty when the instance runs and answers.
    QString start() {
        QDir().mkpath(m_home);
        QDir().mkpath(m_folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("STNODEFAULTFOLDER", "1");
        env.insert("STNOUPGRADE", "1");
        m_process.setProcessEnvironment(env);
        QProcess generate;
        generate.setProcessEnvironment(env);
        generate.start("syncthing", {"generate", "--home=" + m_home, "--no-default-folder"});
        if (!generate.waitForFinished(60000) || generate.exitCode() != 0)
            return "syncthing generate failed: " + generate.readAllStandardError();
        // Listening on loopback and nothing that reaches out, set before the
        // first start so no instance ever announces itself.
        QFile config(m_home + "/config.xml");
        if (!config.open(QIODevice::ReadOnly))
            return "no config.xml";
        QByteArray xml = config.readAll();
        config.close();
        m_port = freePort();
        xml.replace("<listenAddress>default</listenAddress>",
                    "<listenAddress>tcp://127.0.0.1:" + QByteArray::number(m_port) + "</listenAddress>");
        for (const char *key : {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled",
                                "crashReportingEnabled", "startBrowser"})
            xml.replace("<" + QByteArray(key) + ">true<", "<" + QByteArray(key) + ">false<");
        xml.replace("<urAccepted>0</urAccepted>", "<urAccepted>-1</urAccepted>");
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(xml) != xml.size())
            return "couldn't write config.xml";
        config.close();

        m_gui = QString("http://127.0.0.1:%1").arg(freePort());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("syncthing", {"serve", "--home=" + m_home, "--no-browser", "--no-restart",
                                      "--gui-address=" + m_gui, "--gui-apikey=" + m_key});
        if (!m_process.waitForStarted(30000))
            return "syncthing did not start: " + m_process.errorString();
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            const QJsonObject status = call("GET", "/rest/system/status").object();
            if (!status.value("myID").toString().isEmpty()) {
                m_id = status.value("myID").toString();
                return {};
            }
            QTest::qWait(200);
        }
        return "syncthing's REST interface did not answer: " + log();
    }

    // Shares the test folder with the other instance, watcher on.
    bool share(const Syncthing &other) {
        const QJsonObject device{{"deviceID", other.m_id},
                                 {"name", "peer"},
                                 {"addresses", QJsonArray{QString("tcp://127.0.0.1:%1").arg(other.m_port)}}};
        const QJsonObject folder{{"id", folderID},
                                 {"label", folderID},
                                 {"path", m_folder},
                                 {"type", "sendreceive"},
                                 {"fsWatcherEnabled", true},
                                 {"fsWatcherDelayS", 1},
                                 {"rescanIntervalS", 3600},
                                 {"maxConflicts", -1},
                                 {"devices", QJsonArray{QJsonObject{{"deviceID", m_id}},
                                                        QJsonObject{{"deviceID", other.m_id}}}}};
        call("POST", "/rest/config/devices", device);
        if (!m_lastError.isEmpty())
            return false;
        call("POST", "/rest/config/folders", folder);
        return m_lastError.isEmpty();
    }
    bool connectedTo(const Syncthing &other) {
        return call("GET", "/rest/system/connections")
            .object()
            .value("connections")
            .toObject()
            .value(other.m_id)
            .toObject()
            .value("connected")
            .toBool();
    }
    void pause(const Syncthing &other, bool paused) {
        call("POST", QString(paused ? "/rest/system/pause?device=" : "/rest/system/resume?device=") + other.m_id);
    }
    void scan() { call("POST", "/rest/db/scan?folder=" + folderID); }
    // Idle, nothing needed here, and nothing the other instance still needs from here.
    bool settledWith(const Syncthing &other) {
        const QJsonObject status = call("GET", "/rest/db/status?folder=" + folderID).object();
        const QJsonObject completion =
            call("GET", "/rest/db/completion?folder=" + folderID + "&device=" + other.m_id).object();
        return status.value("state").toString() == "idle" && status.value("needTotalItems").toInt(-1) == 0 &&
               completion.value("completion").toDouble() == 100 && completion.value("needItems").toInt(-1) == 0;
    }
    QString dump(const Syncthing &other) {
        const auto compact = [&](const QString &path) {
            return QString::fromUtf8(QJsonDocument(call("GET", path).object()).toJson(QJsonDocument::Compact));
        };
        return compact("/rest/db/status?folder=" + folderID) + "\n" +
               compact("/rest/db/completion?folder=" + folderID + "&device=" + other.m_id) + "\n" + m_lastError +
               "\n" + log();
    }
    QString log() {
        m_log += m_process.readAll();
        return QString::fromUtf8(m_log.right(4000));
    }

private:
    // A REST call; a null document when it failed or did not answer in time.
    QJsonDocument call(const QByteArray &verb, const QString &path, const QJsonObject &body = {}) {
        QNetworkRequest request(QUrl(m_gui + path));
        request.setRawHeader("X-API-Key", m_key.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setTransferTimeout(60000);
        QNetworkReply *reply = m_network.sendCustomRequest(
            request, verb, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
        m_lastError.clear();
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        if (!reply->isFinished())
            wait.exec();
        const QByteArray bytes = reply->readAll();
        const bool failed = reply->error() != QNetworkReply::NoError;
        if (failed)
            m_lastError = reply->errorString() + ": " + QString::fromUtf8(bytes);
        reply->deleteLater();
        return failed ? QJsonDocument() : QJsonDocument::fromJson(bytes);
    }

    QString m_home, m_folder, m_gui, m_id, m_lastError;
    const QString m_key = QStringLiteral("doduvadiv-test-key");
    quint16 m_port = 0;
    QProcess m_process;
    QNetworkAccessManager m_network;
    QByteArray m_log;
};

// Hashes of every regular file under the folders: the data, the trash,
// the state and the client's conflict copies.
std::set<QString> everyVersion(const QStringList &roots) {
    std::set<QString> out;
    for (const QString &root : roots) {
        for (const auto &[path, hash] : SyncRig::everything(root))
            out.insert(hash);
        out.merge(SyncRig::trashed(root)); // the walk leaves the trash out
    }
    return out;
}

// What both sync folders must agree on: everything but the client's own
// temporary files, which it keeps per computer.
std::map<QString, QString> shared(const QString &root) {
    std::map<QString, QString> out = SyncRig::everything(root);
    std::erase_if(out, [](const auto &entry) {
        return entry.first.section('/', -1).startsWith(".syncthing.") && entry.first.endsWith(".tmp");
    });
    return out;
}

std::map<QString, QString> conflictCopies(const QString &root) {
    std::map<QString, QString> out;
    for (const auto &[path, hash] : SyncRig::everything(root))
        if (path.contains(".sync-conflict-"))
            out.emplace(path, hash);
    return out;
}

class TestSyncthing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two computers, each with its own sync folder that a real Syncthing
    // keeps in step with real delays. They change the same files while apart
    // (the client leaves ".sync-conflict-" copies), delete on one side, and
    // pass in turn: nothing is lost, deletions land in a trash, the client's
    // conflict copies are merged in and moved into a trash, both computers'
    // new tasks survive, and the folders come together.
    void twoComputers() {
        if (QStandardPaths::findExecutable("syncthing").isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "syncthing is not installed (scripts/install-deps installs it)");
        SyncRig rig;
        const QString s1 = rig.env.tempDir() + "/S1", s2 = rig.env.tempDir() + "/S2";
        Syncthing one(rig.env.tempDir() + "/home1", s1), two(rig.env.tempDir() + "/home2", s2);
        for (Syncthing *st : {&one, &two}) {
            const QString problem = st->start();
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QVERIFY2(one.share(two), qPrintable(one.dump(two)));
        QVERIFY2(two.share(one), qPrintable(two.dump(one)));
        QTRY_VERIFY_WITH_TIMEOUT(one.connectedTo(two) && two.connectedTo(one), 60000);

        const auto engineA = [&] { return CloudSync(rig.a, s1 + "/Doduvadiv", s1); };
        const auto engineB = [&] { return CloudSync(rig.b, s2 + "/Doduvadiv", s2); };
        const auto settle = [&] {
            QDeadlineTimer deadline(180000);
            while (!deadline.hasExpired()) {
                one.scan();
                two.scan();
                if (one.settledWith(two) && two.settledWith(one) &&
                    shared(s1) == shared(s2))
                    return true;
                QTest::qWait(250);
            }
            QStringList apart;
            const std::map<QString, QString> first = shared(s1), second = shared(s2);
            for (const auto &[path, hash] : first)
                if (!second.count(path) || second.at(path) != hash)
                    apart.append("S1 " + path);
            for (const auto &[path, hash] : second)
                if (!first.count(path) || first.at(path) != hash)
                    apart.append("S2 " + path);
            qWarning().noquote() << "syncthing did not settle; files apart:" << apart.join(", ") << "\n"
                                 << one.dump(two) << "\n" << two.dump(one);
            return false;
        };
        std::vector<SyncRig::Observed> passes;
        std::set<QString> replacedByWriters, seen;
        const auto pass = [&](CloudSync engine) {
            passes.push_back(SyncRig::observe(std::move(engine)));
            QVERIFY2(!passes.back().failure, qPrintable(passes.back().machine));
            for (const auto *snapshot : {&passes.back().localBefore, &passes.back().sharedBefore,
                                         &passes.back().localAfter, &passes.back().sharedAfter})
                for (const auto &entry : *snapshot)
                    seen.insert(entry.second);
        };
        const auto write = [&](const QString &root, const QString &path, const QByteArray &bytes) {
            if (SyncRig::has(root, path))
                replacedByWriters.insert(SyncState::hashBytes(SyncRig::read(root, path)));
            SyncRig::put(root, path, bytes);
        };
        const auto remove = [&](const QString &root, const QString &path) {
            replacedByWriters.insert(SyncState::hashBytes(SyncRig::read(root, path)));
            QVERIFY(QFile::remove(QDir(root).filePath(path)));
        };

        for (int i = 0; i < 20; ++i)
            write(rig.a, QString("meetings/m%1.json").arg(i, 3, 10, QChar('0')),
                  "{\"id\":\"" + QByteArray::number(i) + "\",\"text\":\"first\"}");
        write(rig.a, "tasks.json", "[{\"id\":\"t0\"},{\"id\":\"t1\"}]");
        pass(engineA());
        QVERIFY(settle());
        pass(engineB());
        QCOMPARE(SyncRig::synced(rig.b), SyncRig::synced(rig.a));

        // Apart: both change a meeting and the task list, A deletes one
        // meeting and adds one, B changes another.
        one.pause(two, true);
        two.pause(one, true);
        QTRY_VERIFY_WITH_TIMEOUT(!one.connectedTo(two) && !two.connectedTo(one), 60000);
        write(rig.a, "meetings/m001.json", "{\"id\":\"1\",\"text\":\"from A\"}");
        write(rig.a, "tasks.json", "[{\"id\":\"t0\"},{\"id\":\"t1\"},{\"id\":\"tA\"}]");
        remove(rig.a, "meetings/m002.json");
        write(rig.a, "meetings/m100.json", "{\"id\":\"100\",\"text\":\"new on A\"}");
        pass(engineA());
        // Later than A's, so the client picks B's versions as the winners.
        QTest::qWait(1100);
        write(rig.b, "meetings/m001.json", "{\"id\":\"1\",\"text\":\"from B\"}");
        write(rig.b, "tasks.json", "[{\"id\":\"t0\"},{\"id\":\"t1\"},{\"id\":\"tB\"}]");
        write(rig.b, "meetings/m003.json", "{\"id\":\"3\",\"text\":\"changed on B\"}");
        pass(engineB());
        one.pause(two, false);
        two.pause(one, false);
        QTRY_VERIFY_WITH_TIMEOUT(one.connectedTo(two) && two.connectedTo(one), 60000);
        QVERIFY(settle());
        const std::map<QString, QString> conflicts = conflictCopies(s1);
        QVERIFY2(!conflicts.empty(), "the client made no conflict copy");

        for (int turn = 0; turn < 4; ++turn) {
            pass(turn % 2 ? engineB() : engineA());
            QVERIFY(settle());
        }

        // Deletions only into a trash, and nothing a pass replaced is gone.
        QStringList lost;
        for (const SyncRig::Observed &o : passes)
            lost += SyncRig::lost(o, replacedByWriters);
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join('\n')));
        QVERIFY(SyncRig::trashed(rig.b).count(SyncState::hashBytes("{\"id\":\"2\",\"text\":\"first\"}")));
        // Every version the passes saw is still somewhere: in place, in a
        // trash, or in a conflict copy the client left for the user.
        const std::set<QString> kept = everyVersion({rig.a, rig.b, s1, s2});
        for (const QString &hash : seen)
            QVERIFY2(kept.count(hash) || replacedByWriters.count(hash), qPrintable(hash));
        // The client's conflict copies were merged in and left the sync
        // folders for a trash; none came into a data folder as a file of its own.
        QVERIFY(conflictCopies(s1).empty());
        QVERIFY(conflictCopies(s2).empty());
        QVERIFY(conflictCopies(rig.a).empty());
        QVERIFY(conflictCopies(rig.b).empty());
        std::set<QString> trashes = SyncRig::trashed(rig.a);
        trashes.merge(SyncRig::trashed(rig.b));
        for (const auto &[path, hash] : conflicts)
            QVERIFY2(trashes.count(hash), qPrintable(path));
        // Both computers' new tasks are in the list on both.
        for (const QString &machine : {rig.a, rig.b}) {
            const QStringList ids = SyncRig::idsIn(SyncRig::read(machine, "tasks.json"));
            for (const char *id : {"t0", "t1", "tA", "tB"})
                QVERIFY2(ids.contains(QLatin1String(id)), qPrintable(machine + ": " + id));
        }
        // Convergence.
        QCOMPARE(SyncRig::synced(rig.a), SyncRig::synced(s1 + "/Doduvadiv"));
        QCOMPARE(SyncRig::synced(rig.b), SyncRig::synced(s2 + "/Doduvadiv"));
        QCOMPARE(SyncRig::synced(rig.a), SyncRig::synced(rig.b));
        QVERIFY(!SyncRig::has(rig.a, "meetings/m002.json") && SyncRig::has(rig.b, "meetings/m100.json"));
        QCOMPARE(SyncRig::read(rig.a, "meetings/m003.json"), QByteArray("{\"id\":\"3\",\"text\":\"changed on B\"}"));
    }
};

} // namespace tst_syncthing_integration

using tst_syncthing_integration::TestSyncthing;
DODUVADIV_TEST_GUILESS_MAIN(TestSyncthing)
#include "tst_syncthing_integration.moc"
