#include "support/TestMain.h"

#include "TelemetryRig.h"
#include "platform/SpokenSamples.h"
#include "records/MeetingStore.h"
#include "records/ProfileStore.h"
#include "support/PulseTools.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace doduvadiv;

namespace tst_privacy {

// The installed program (cmake --install into <home>/.local) with a bundle
// file aiming analytics, diagnostics and usage counting at loopback servers,
// run as a user would and ended with SIGTERM. Everything it sent is kept.
struct InstalledRun {
    test::TestEnv env;
    QTemporaryDir home;
    test::ThreadedServer analytics; // "/batch/" and "/i/v1/logs"
    test::ThreadedServer stats;     // "/v1/launch", "/v1/ping", "/v1/forget"
    QString problem;

    static inline const QByteArray markerKey = "sk-ant-MARKERKEY-7731";
    static inline const QByteArray markerName = "Quillfeather";
    static inline const QByteArray markerEmail = "quill.marker@example.org";

    QString prefix() const { return home.filePath(".local"); }

    bool install() {
        const QString build = QFileInfo(test::appProgram()).absolutePath() + "/..";
        QProcess p;
        p.start("cmake", {"--install", build, "--prefix", prefix()});
        if (!p.waitForFinished(240000) || p.exitCode() != 0) {
            problem = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        QDir().mkpath(prefix() + "/share/doduvadiv");
        QSettings bundle(prefix() + "/share/doduvadiv/bundle.ini", QSettings::IniFormat);
        bundle.setValue("DoduvadivAnalyticsKey", "phc_project_token");
        bundle.setValue("DoduvadivAnalyticsHost", analytics.url().toString());
        bundle.setValue("DoduvadivStatsURL", stats.url("/v1/").toString());
        bundle.sync();
        return true;
    }

    // A call the program notices and transcribes, answered by the command-line back end (a fake).
    void configureForCalls() {
        QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
        settings.setValue("autoDetect", true);
        settings.setValue("aiProvider", "claudeCode");
        settings.setValue("claudeCodeReady", true);
    }

    void configure(bool consent) {
        QSettings settings(env.configHome() + "/Doduvadiv/Doduvadiv.conf", QSettings::IniFormat);
        settings.setValue("setupComplete", true);
        settings.setValue("sampleMeetingSeeded", true);
        settings.setValue("shareUsageStats", consent);
        settings.setValue("countMeAsUser", consent);
        settings.setValue("aiProvider", "openaiCompatible");
        settings.setValue("compatibleBaseURL", "http://127.0.0.1:9/v1");
        settings.setValue("model.fast.openaiCompatible", "scripted");
        ProfileStore(env.path("profile.json"))
            .save(UserProfile(QString::fromLatin1(markerName), QStringLiteral("Harbour pilot"), {},
                              QSet<QString>{QString::fromLatin1(markerEmail)}));
    }

    bool logged(const char *text) const {
        QFile f(env.path("events.log"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    }

    // Starts the installed program, waits for `ready`, then ends it with SIGTERM.
    bool run(const std::function<bool()> &ready) {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("CLAUDE_CLI", test::fakeProgram("claude"));
        app.setProcessEnvironment(environment);
        app.start(prefix() + "/bin/doduvadiv", {});
        if (!app.waitForStarted(10000)) {
            problem = "the installed program did not start";
            return false;
        }
        const bool got = QTest::qWaitFor([&] { return ready() || app.state() == QProcess::NotRunning; }, 60000);
        if (!got || app.state() != QProcess::Running) {
            problem = "never ready: " + QString::fromUtf8(app.readAllStandardError());
            return false;
        }
        QTest::qWait(500);
        ::kill(pid_t(app.processId()), SIGTERM);
        return app.waitForFinished(20000) && app.exitCode() == 0;
    }

    // Every diagnostics body read by the collector's own message classes
    // (tests/peers/otlp-verify.mjs): valid, and whole after a protobuf round trip.
    void checkLogBodies() const {
        QTemporaryDir bodies;
        QStringList files;
        for (const test::ReceivedRequest &r : analytics.requests()) {
            if (r.path != "/i/v1/logs")
                continue;
            QFile f(bodies.filePath(QString::number(files.size()) + ".json"));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(r.body) == r.body.size());
            files << f.fileName();
        }
        QVERIFY(!files.isEmpty());
        QProcess node;
        node.setProcessChannelMode(QProcess::MergedChannels);
        node.start("node", QStringList{test::peersDirectory() + "/otlp-verify.mjs"} + files);
        QVERIFY(node.waitForFinished(60000));
        QVERIFY2(node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0, node.readAll().constData());
    }

    QList<test::ReceivedRequest> all() const { return analytics.requests() + stats.requests(); }
    QStringList paths(const test::ThreadedServer &server) const {
        QStringList list;
        for (const test::ReceivedRequest &r : server.requests())
            list << QString::fromUtf8(r.path);
        return list;
    }
    QByteArray everything() const {
        QByteArray bytes;
        for (const test::ReceivedRequest &r : all()) {
            bytes += r.method + ' ' + r.path + '\n';
            for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
                bytes += it.key() + ": " + it.value() + '\n';
            bytes += r.body + '\n';
        }
        return bytes;
    }
};

} // namespace tst_privacy

using namespace tst_privacy;

class TestPrivacy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Consent on: the launch, the install ping, "app_launched" and "app quit" leave; no secret,
    // name, path or host name does; the project token only to its two endpoints.
    void consentOn() {
        InstalledRun run;
        QVERIFY2(run.install(), qPrintable(run.problem));
        run.configure(true);
        QVERIFY(run.env.keychain().set(QString::fromLatin1(InstalledRun::markerKey), "anthropic-api-key"));
        QVERIFY2(run.run([&] { return run.paths(run.stats).contains("/v1/ping"); }), qPrintable(run.problem));
        QVERIFY(run.paths(run.stats).contains("/v1/launch"));
        bool launched = false;
        bool quit = false;
        for (const test::ReceivedRequest &r : run.analytics.requests()) {
            if (r.path == "/batch/") {
                launched = launched || r.body.contains("\"app_launched\"");
                QVERIFY(r.body.contains("phc_project_token"));
            } else {
                QCOMPARE(r.path, QByteArray("/i/v1/logs"));
                QCOMPARE(r.header("authorization"), QByteArray("Bearer phc_project_token"));
                quit = quit || r.body.contains("\"app quit\"");
            }
        }
        QVERIFY(launched);
        QVERIFY(quit);
        run.checkLogBodies();
        const QByteArray bytes = run.everything();
        QVERIFY(!bytes.contains(InstalledRun::markerKey));
        QVERIFY(!bytes.contains(InstalledRun::markerName));
        QVERIFY(!bytes.contains(InstalledRun::markerEmail));
        QVERIFY(!bytes.contains(run.home.path().toUtf8()));
        QVERIFY(!bytes.contains(QSysInfo::machineHostName().toUtf8()) || QSysInfo::machineHostName().size() < 4);
        for (const test::ReceivedRequest &r : run.stats.requests())
            QVERIFY(!r.body.contains("phc_project_token") && r.header("authorization").isEmpty());
    }

    // A call with consent on: the meeting and session events leave, but no word
    // that was said, no marker and no secret does.
    void consentOnDuringACall() {
        DODUVADIV_REQUIRE_AUDIO("parecord", "paplay", "espeak-ng");
        InstalledRun run;
        QVERIFY2(run.install(), qPrintable(run.problem));
        run.configure(true);
        run.configureForCalls();
        QVERIFY(run.env.keychain().set(QString::fromLatin1(InstalledRun::markerKey), "anthropic-api-key"));
        const QString said = test::speak(run.env.tempDir(), "said.wav",
                                         "Quillfeather ordered marmalade crates for the lighthouse keepers.", 130);
        QVERIFY(!said.isEmpty());
        QProcess call;
        bool heard = false;
        const bool ran = run.run([&] {
            if (call.state() == QProcess::NotRunning) {
                // A meeting application starts recording; the running program notices the call.
                call.start("parecord",
                           {"--client-name=ZOOM VoiceEngine", "--file-format=wav", run.env.tempDir() + "/call.wav"});
                return false;
            }
            if (!run.logged("capture started for "))
                return false;
            if (!heard) {
                QProcess speaker;
                speaker.start("paplay", {"--device=speakers", said});
                speaker.waitForFinished(60000);
                heard = true;
            }
            return run.logged("heard: ");
        });
        test::stopProcess(call);
        QVERIFY2(ran, qPrintable(run.problem));

        QByteArray logs;
        for (const test::ReceivedRequest &r : run.analytics.requests())
            logs += r.body;
        // The log batch holding them may go at quit.
        QVERIFY(logs.contains("\"meeting_started\""));
        QVERIFY(logs.contains("session started"));
        QVERIFY(logs.contains("\"app quit\""));
        run.checkLogBodies();

        const std::vector<MeetingRecord> stored = MeetingStore(run.env.path("meetings")).all();
        QCOMPARE(stored.size(), size_t(1));
        QStringList words;
        for (const MeetingRecord::Line &line : stored.front().transcript)
            for (const QString &word : line.text.split(QRegularExpression("\\W+"), Qt::SkipEmptyParts))
                if (word.size() >= 4)
                    words << word.toLower();
        QVERIFY2(!words.isEmpty(), "nothing was heard");
        const QByteArray bytes = run.everything().toLower();
        for (const QString &word : std::as_const(words))
            QVERIFY2(!bytes.contains(word.toUtf8()), qPrintable(word));
        QVERIFY(!bytes.contains(InstalledRun::markerKey.toLower()));
        QVERIFY(!bytes.contains(InstalledRun::markerName.toLower()));
        QVERIFY(!bytes.contains(InstalledRun::markerEmail));
    }

    // Consent off: nothing to the analytics or diagnostics endpoints from start to quit;
    // the one usage request is the launch count, without an identifier.
    void consentOff() {
        InstalledRun run;
        QVERIFY2(run.install(), qPrintable(run.problem));
        run.configure(false);
        QVERIFY2(run.run([&] { return run.paths(run.stats).contains("/v1/launch"); }), qPrintable(run.problem));
        QCOMPARE(run.analytics.count(), 0);
        QCOMPARE(run.paths(run.stats), QStringList{"/v1/launch"});
        QVERIFY(!test::bodyOf(run.stats.requests()[0]).contains("id"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPrivacy)
#include "tst_privacy_integration.moc"
