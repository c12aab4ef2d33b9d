// Installing the memory tool with npm. Every npm run here is the fake one in
// the private home folder: no test installs the real tool.
#include "support/TestMain.h"
#include "MirnRig.h"

#include "base/Async.h"
#include "memory/MirnInstaller.h"

#include <QTest>

using namespace doduvadiv;

namespace {
const QString kNvm = QStringLiteral(".nvm/versions/node/");

bool noSystemWideTools() {
    for (const char *p : {"/opt/homebrew/bin/npm", "/usr/local/bin/npm", "/opt/homebrew/bin/mirn",
                          "/usr/local/bin/mirn", "/usr/bin/mirn"})
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return false;
    return true;
}

const QStringList kPrefix{"config", "get", "prefix"};
const QStringList kInstall{"install", "-g", "@imirn/mirn"};

// What the fakes were given as NPM_CONFIG_PREFIX, one entry per call ("" when unset).
QStringList prefixesGiven() {
    QStringList out;
    QFile f(QString::fromUtf8(qgetenv("FAKE_CALLS")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object().value("NPM_CONFIG_PREFIX").toString();
    return out;
}
} // namespace

class TestMirnInstaller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (!noSystemWideTools())
            QSKIP("npm or mirn is installed in a fixed place on this machine");
    }

    void findsNpm_data() {
        QTest::addColumn<QStringList>("installed"); // under the home folder
        QTest::addColumn<QStringList>("inert");     // there, but cannot run
        QTest::addColumn<bool>("onPath");           // also in the PATH's first folder, before Debian's
        QTest::addColumn<QString>("expected");      // relative to home; "path"
        QTest::newRow("volta") << QStringList{".volta/bin/npm"} << QStringList{} << false << ".volta/bin/npm";
        QTest::newRow("local before volta and npm-global")
            << QStringList{".npm-global/bin/npm", ".volta/bin/npm", ".local/bin/npm"} << QStringList{} << false
            << ".local/bin/npm";
        QTest::newRow("fixed places before nvm") << QStringList{kNvm + "v20.11.0/bin/npm", ".npm-global/bin/npm"}
                                                 << QStringList{} << false << ".npm-global/bin/npm";
        QTest::newRow("nvm 18 and 20") << QStringList{kNvm + "v18.19.0/bin/npm", kNvm + "v20.11.0/bin/npm"}
                                       << QStringList{} << false << kNvm + "v20.11.0/bin/npm";
        // Names compare as text: "v9" sorts after "v2…", so it counts as newest.
        QTest::newRow("nvm 9, 18 and 20")
            << QStringList{kNvm + "v9.11.2/bin/npm", kNvm + "v18.19.0/bin/npm", kNvm + "v20.11.0/bin/npm"}
            << QStringList{} << false << kNvm + "v9.11.2/bin/npm";
        QTest::newRow("newest name without a runnable npm")
            << QStringList{kNvm + "v18.19.0/bin/npm"} << QStringList{kNvm + "v20.11.0/bin/npm"} << false
            << kNvm + "v18.19.0/bin/npm";
        QTest::newRow("a custom prefix on the PATH") << QStringList{} << QStringList{} << true << "path";
        QTest::newRow("nvm before the PATH")
            << QStringList{kNvm + "v20.11.0/bin/npm"} << QStringList{} << true << kNvm + "v20.11.0/bin/npm";
    }
    void findsNpm() {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, inert);
        QFETCH(bool, onPath);
        QFETCH(QString, expected);
        test::MirnRig rig;
        for (const QString &p : installed)
            rig.place("npm", p);
        for (const QString &p : inert)
            rig.placeInert(p);
        if (onPath)
            QVERIFY(!rig.tools.link("npm", "path", "npm").isEmpty());
        QDir().mkpath(rig.home.filePath(kNvm + "v21.0.0")); // a version folder without bin/
        QCOMPARE(MirnInstaller::npm(), std::optional<QString>(expected == "path" ? rig.tools.fileAt("path", "npm")
                                                                                 : rig.home.filePath(expected)));
    }

    // Without npm in the user's places, Debian's own package is used.
    void findsDebiansNpm() {
        test::MirnRig rig;
        QDir().mkpath(rig.home.filePath(kNvm)); // nvm without versions
        QVERIFY2(QFileInfo("/usr/bin/npm").isExecutable(), "scripts/install-deps installs Debian's npm");
        QCOMPARE(MirnInstaller::npm(), std::optional<QString>("/usr/bin/npm"));
    }

    void installs_data() {
        QTest::addColumn<QByteArray>("npmScenario");
        QTest::addColumn<QByteArray>("setupScenario");
        QTest::addColumn<bool>("findsIt");
        QTest::newRow("tool beside npm") << QByteArray("install") << QByteArray() << false;
        QTest::newRow("setup fails") << QByteArray("install") << QByteArray("fail") << false;
        QTest::newRow("tool in a searched place") << QByteArray("nowhere") << QByteArray() << true;
    }
    void installs() {
        QFETCH(QByteArray, npmScenario);
        QFETCH(QByteArray, setupScenario);
        QFETCH(bool, findsIt);
        test::MirnRig rig;
        const QString npm = rig.place("npm", kNvm + "v20.11.0/bin/npm");
        QCOMPARE(MirnInstaller::npm(), std::optional<QString>(npm)); // never the real npm
        rig.set("FAKE_NPM", npmScenario)
            .set("FAKE_NPM_PREFIX", QFileInfo(npm).absolutePath().toUtf8())
            .set("FAKE_MIRN_PROGRAM", test::fakeProgram("mirn").toUtf8())
            .set("FAKE_MIRN_SETUP", setupScenario);
        if (findsIt)
            rig.place("mirn", ".volta/bin/mirn");

        auto log = std::make_shared<EventLog>(rig.env.root());
        QCOMPARE(doduvadiv::waitFor(MirnInstaller::install(rig.env.runner(), log)), std::optional<QString>());
        QCOMPARE(rig.calls(), (QList<QStringList>{kPrefix, kInstall, {"setup"}}));
        QCOMPARE(rig.timeouts, (QList<double>{30, 300, 120}));
        // npm's own prefix (the version folder) is the user's: nothing moved it.
        QCOMPARE(prefixesGiven(), (QStringList{"", "", ""}));
        log->flush();
        const QString written = QString::fromUtf8(rig.env.readFile(QStringLiteral("events.log")));
        QCOMPARE(written.contains("mirn setup: "), setupScenario == "fail");
    }

    // npm only on the login shell's PATH (a version manager's folder the
    // desktop session lacks): the install waits for it and finds the tool
    // beside it.
    void installsWithNpmOnTheLoginShellsPath() {
        test::MirnRig rig;
        rig.tools.fake.set("PATH", rig.tools.pathFolder.toUtf8()); // no Debian npm
        const QString npm = rig.tools.link("npm", "login", "npm");
        QVERIFY(!npm.isEmpty());
        QCOMPARE(MirnInstaller::npm(), std::nullopt);
        rig.set("FAKE_NPM_PREFIX", rig.tools.loginFolder.toUtf8())
            .set("FAKE_MIRN_PROGRAM", test::fakeProgram("mirn").toUtf8());
        auto log = std::make_shared<EventLog>(rig.env.root());
        QCOMPARE(doduvadiv::waitFor(MirnInstaller::install(rig.env.runner(), log)), std::optional<QString>());
        QCOMPARE(rig.calls(), (QList<QStringList>{kPrefix, kInstall, {"setup"}}));
        QCOMPARE(MirnInstaller::npm(), std::optional<QString>(npm));
    }

    // A global prefix the user cannot write (Debian's npm run by a user): npm
    // installs under ~/.local, where the tool is found. A prefix npm cannot
    // tell (npm hanging) leaves npm's own choice.
    void installsUnderTheUsersPrefix() {
        test::MirnRig rig;
        rig.place("npm", ".local/bin/npm");
        // /proc/1 takes no new folders, not even from root.
        rig.set("FAKE_NPM_GLOBAL", "/proc/1/npm-prefix").set("FAKE_MIRN_PROGRAM", test::fakeProgram("mirn").toUtf8());
        QVERIFY(!MirnInstaller::prefixWritable("/proc/1/npm-prefix"));
        QVERIFY(MirnInstaller::prefixWritable(rig.home.filePath("not-yet")));
        auto log = std::make_shared<EventLog>(rig.env.root());
        QCOMPARE(doduvadiv::waitFor(MirnInstaller::install(rig.env.runner(), log)), std::optional<QString>());
        const QString own = rig.home.filePath(".local");
        QCOMPARE(rig.calls(), (QList<QStringList>{kPrefix, kInstall, {"setup"}}));
        QCOMPARE(prefixesGiven(), (QStringList{"", own, ""}));
        QVERIFY(QFileInfo(own + "/bin/mirn").isExecutable());
    }

    void hangingNpmTimesOut() {
        test::MirnRig rig;
        rig.place("npm", ".volta/bin/npm");
        rig.set("FAKE_NPM", "hang");
        MirnBridgeTestSeam::setTimeScale(0.01);
        auto log = std::make_shared<EventLog>(rig.env.root());
        const std::optional<QString> message = doduvadiv::waitFor(MirnInstaller::install(rig.env.runner(), log));
        QVERIFY(message);
        QVERIFY2(message->startsWith("npm couldn't install mirn: "), qPrintable(*message));
        // The prefix question may be cut off before the fake npm has noted
        // it (a loaded machine starts it slowly); the install, with its
        // longer bound, is always noted, and ran without a prefix of ours.
        const QList<QStringList> calls = rig.calls();
        QVERIFY(calls == (QList<QStringList>{kPrefix, kInstall}) || calls == (QList<QStringList>{kInstall}));
        QCOMPARE(prefixesGiven().last(), QString());
    }

    void reportsFailures() {
        {
            test::MirnRig rig;
            rig.place("npm", ".volta/bin/npm");
            rig.set("FAKE_NPM", "fail");
            const std::optional<QString> message =
                doduvadiv::waitFor(MirnInstaller::install(rig.env.runner(), std::make_shared<EventLog>(rig.env.root())));
            QVERIFY(message);
            QVERIFY2(message->startsWith("npm couldn't install mirn: "), qPrintable(*message));
            QVERIFY2(message->contains("npm ERR! code E404"), qPrintable(*message));
            QVERIFY(message->size() <= QStringLiteral("npm couldn't install mirn: ").size() + 300);
            QCOMPARE(rig.calls(), (QList<QStringList>{kPrefix, kInstall})); // no setup
        }
        {
            // Installed, but outside every place the bridge looks.
            test::MirnRig rig;
            rig.place("npm", ".volta/bin/npm");
            rig.set("FAKE_NPM", "nowhere");
            QCOMPARE(doduvadiv::waitFor(MirnInstaller::install(rig.env.runner(), std::make_shared<EventLog>(rig.env.root()))),
                     std::optional<QString>("mirn was installed but Doduvadiv can't find it yet. Restart Doduvadiv."));
            QCOMPARE(rig.calls(), (QList<QStringList>{kPrefix, kInstall}));
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMirnInstaller)
#include "tst_mirninstaller.moc"
