// The external memory tool through real child processes: the fake "mirn"
// checks its command lines as the tool would and records them.
#include "support/TestMain.h"
#include "MirnRig.h"

#include "base/Async.h"
#include "base/Text.h"
#include "memory/MirnBridge.h"

#include <QElapsedTimer>
#include <QTest>

using namespace doduvadiv;

namespace {
QStringList status(const QString &w) { return {"status", "--workspace", w}; }

// Expected output of the "big:N" scenario.
QString digits(int n) {
    // Character i is i modulo 10, so digits(12) is "012345678901". A shorter result is a prefix of
    // a longer one, which is why digits(5000) also describes a longer answer cut after its first
    // 5000 characters.
    QString out;
    for (int i = 0; i < n; ++i)
        out.append(QChar('0' + i % 10));
    return out;
}

// These paths are absolute, so the rig's private home folder cannot hide them. A tool there could
// be found where a row expects another place or none.
bool noSystemWideTool() {
    return !QFileInfo::exists("/opt/homebrew/bin/mirn") && !QFileInfo::exists("/usr/local/bin/mirn") &&
           !QFileInfo::exists("/usr/bin/mirn");
}
} // namespace

// A typical test builds its own MirnRig, picks the fake tool's behaviour through a FAKE_MIRN_*
// variable, waits for the bridge's coroutine, then compares the result, the recorded command lines
// and the time bounds.
class TestMirnBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Together the rows fix the search order: the given path, then .local, .npm-global and .volta
    // under home, then the PATH. The login shell's PATH is tried with nothing else installed, so
    // its rank is not set here.
    void findsTheTool_data() {
        QTest::addColumn<QString>("given");       // "" for none; "inert" for a file that cannot run
        QTest::addColumn<QStringList>("installed"); // under the home folder
        QTest::addColumn<QString>("searched");    // also in this folder of the search paths: "path", "login" or none
        QTest::addColumn<QString>("expected");    // relative to home; "given", "path", "login"; "" for none
        QTest::newRow("only under volta") << "" << QStringList{".volta/bin/mirn"} << "" << ".volta/bin/mirn";
        QTest::newRow("local before npm-global and volta")
            << "" << QStringList{".volta/bin/mirn", ".npm-global/bin/mirn", ".local/bin/mirn"} << "" << ".local/bin/mirn";
        QTest::newRow("npm-global before volta")
            << "" << QStringList{".volta/bin/mirn", ".npm-global/bin/mirn"} << "" << ".npm-global/bin/mirn";
        QTest::newRow("the given one first") << "given" << QStringList{".local/bin/mirn"} << "" << "given";
        QTest::newRow("a given file that cannot run")
            << "inert" << QStringList{".volta/bin/mirn"} << "" << ".volta/bin/mirn";
        QTest::newRow("on the PATH") << "" << QStringList{} << "path" << "path";
        QTest::newRow("install places before the PATH") << "" << QStringList{".volta/bin/mirn"} << "path" << ".volta/bin/mirn";
        QTest::newRow("on the login shell's PATH") << "" << QStringList{} << "login" << "login";
        QTest::newRow("nowhere") << "" << QStringList{} << "" << "";
    }
    void findsTheTool() {
        QFETCH(QString, given);
        QFETCH(QStringList, installed);
        QFETCH(QString, searched);
        QFETCH(QString, expected);
        if (!noSystemWideTool())
            QSKIP("a mirn is installed system-wide on this machine");
        test::MirnRig rig;
        for (const QString &path : installed)
            rig.place("mirn", path);
        if (!searched.isEmpty())
            QVERIFY(!rig.tools.link("mirn", searched, "mirn").isEmpty());
        // Stays without a value for the rows with "", so the bridge is asked with no path rather
        // than with an empty one.
        std::optional<QString> givenPath;
        if (given == "given")
            givenPath = rig.place("mirn", "tools/mirn");
        else if (given == "inert")
            givenPath = rig.placeInert("tools/mirn");
        const std::optional<MirnBridge> bridge = doduvadiv::waitFor(MirnBridge::locate(givenPath));
        // Once read, the login shell's PATH serves the look-ups that never wait.
        QCOMPARE(MirnBridge::find(givenPath).has_value(), bridge.has_value());
        // The "nowhere" row ends here, since the lines below dereference the bridge.
        if (expected.isEmpty()) {
            QVERIFY(!bridge);
            return;
        }
        QVERIFY(bridge);
        QCOMPARE(MirnBridge::find(givenPath)->executable, bridge->executable);
        const QString path = expected == "given"                        ? *givenPath
                             : expected == "path" || expected == "login" ? rig.tools.fileAt(expected, "mirn")
                                                                          : rig.home.filePath(expected);
        QCOMPARE(bridge->executable, path);
    }

    // An id is used only as exactly 16 lower-case hex digits; the other rows fall back to the
    // shared name "meetings" without an error. "0123456789abcde" has 15 and is refused.
    void workspaceNames_data() {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << std::optional<QString>() << "meetings";
        QTest::newRow("local") << std::optional<QString>("0123456789abcdef") << "meetings-0123456789abcdef";
        QTest::newRow("upper-case hex") << std::optional<QString>("0123456789ABCDEF") << "meetings";
        QTest::newRow("too short") << std::optional<QString>("0123456789abcde") << "meetings";
        QTest::newRow("path") << std::optional<QString>("../../etc/passwd") << "meetings";
        // In many regular-expression dialects $ also matches before a final line feed, so a
        // pattern ended that way would let this id through.
        QTest::newRow("trailing line") << std::optional<QString>("0123456789abcdef\n") << "meetings";
    }
    void workspaceNames() {
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, expected);
        QCOMPARE(MirnBridge::workspace(id), expected);
    }

    // %0A in a scenario stands for a line feed. "No workspace" counts with its capital, not in
    // lower case, while "not found" counts in capitals as well. A silent, failing or hanging tool
    // is treated like a missing workspace, so init follows.
    void ensureWorkspace_data() {
        QTest::addColumn<QByteArray>("statusScenario");
        QTest::addColumn<bool>("creates");
        QTest::newRow("present") << QByteArray() << false;
        QTest::newRow("No workspace") << QByteArray("text:No workspace named meetings%0A") << true;
        QTest::newRow("NOT FOUND in capitals") << QByteArray("text:Workspace NOT FOUND%0A") << true;
        QTest::newRow("no workspace in lower case") << QByteArray("text:no workspace yet%0A") << false;
        QTest::newRow("empty output") << QByteArray("empty") << true;
        QTest::newRow("non-zero exit") << QByteArray("fail") << true;
        QTest::newRow("times out") << QByteArray("hang") << true;
    }
    void ensureWorkspace() {
        QFETCH(QByteArray, statusScenario);
        QFETCH(bool, creates);
        test::MirnRig rig;
        rig.set("FAKE_MIRN_STATUS", statusScenario);
        if (statusScenario == "hang")
            MirnBridgeTestSeam::setTimeScale(0.05); // 20 s becomes 1 s
        const MirnBridge bridge{test::fakeProgram("mirn")};
        doduvadiv::waitFor(bridge.ensureWorkspace());
        QList<QStringList> expected{status("meetings")};
        // Without an id the workspace lives in the root itself; with one it gets a folder below,
        // as followsItsWorkspace() shows.
        if (creates)
            expected << QStringList{"init", "--workspace", "meetings", "--path", rig.env.root()};
        QCOMPARE(rig.calls(), expected);
        // The rig notes the bounds before scaling: the "hang" row waits about 1 s but still
        // reports 20. The second entry is init's bound of 30 s.
        QCOMPARE(rig.timeouts, (creates ? QList<double>{20, 30} : QList<double>{20}));
    }

    // Sends two bridges through one rig, one with an id and one without, to show that the id set
    // at construction picks the workspace for the later calls.
    void followsItsWorkspace() {
        test::MirnRig rig;
        rig.set("FAKE_MIRN_STATUS", "text:No workspace%0A");
        const MirnBridge local{test::fakeProgram("mirn"), QStringLiteral("0123456789abcdef")};
        doduvadiv::waitFor(local.ensureWorkspace());
        QCOMPARE(doduvadiv::waitFor(local.remember("Launch moved to May", "meetings")), true);
        const MirnBridge first{test::fakeProgram("mirn")};
        QCOMPARE(doduvadiv::waitFor(first.context("launch")), QStringLiteral("- The launch moved to May (from meetings)\n"));
        const QString folder = rig.env.root() + QStringLiteral("/workspaces/0123456789abcdef");
        // Each call is awaited before the next starts, so the order is fixed. The anchor
        // "meetings" is the caller's own argument and stays as given, though it reads like the
        // default workspace.
        QCOMPARE(rig.calls(),
                 (QList<QStringList>{status("meetings-0123456789abcdef"),
                                     {"init", "--workspace", "meetings-0123456789abcdef", "--path", folder},
                                     {"remember", "Launch moved to May", "--workspace", "meetings-0123456789abcdef",
                                      "--anchor", "meetings"},
                                     {"context", "launch", "--workspace", "meetings"}}));
    }

    // An answer is cut to 5000 characters and otherwise handed on with its white space. A failure
    // gives an empty string, the same as an empty answer, so callers cannot tell the two apart.
    void context_data() {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answer") << QByteArray() << "When is the launch?" << "- The launch moved to May (from meetings)\n";
        QTest::newRow("a query that looks like an option")
            << QByteArray() << "--help me" << "- The launch moved to May (from meetings)\n";
        QTest::newRow("12,000 characters") << QByteArray("big:12000") << "q" << digits(5000);
        QTest::newRow("10 MB") << QByteArray("big:10000000") << "q" << digits(5000);
        QTest::newRow("untrimmed") << QByteArray("text:%0A  notes  %0A") << "q" << "\n  notes  \n";
        // This output is a notice, not notes: it has to be recognised by its text, or it would be
        // handed on as context.
        QTest::newRow("No workspace") << QByteArray("text:No workspace 'meetings'. Run mirn init.") << "q" << "";
        QTest::newRow("non-zero exit") << QByteArray("fail") << "q" << "";
        QTest::newRow("empty") << QByteArray("empty") << "q" << "";
        QTest::newRow("times out") << QByteArray("hang") << "q" << "";
    }
    void context() {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        test::MirnRig rig;
        rig.set("FAKE_MIRN_CONTEXT", scenario);
        if (scenario == "hang")
            MirnBridgeTestSeam::setTimeScale(0.05);
        const MirnBridge bridge{test::fakeProgram("mirn")};
        QCOMPARE(doduvadiv::waitFor(bridge.context(query)), expected);
        // The leading space keeps the tool from taking the text for an option: "--help me" is
        // passed as " --help me".
        const QString passed = query.startsWith('-') ? QLatin1Char(' ') + query : query;
        QCOMPARE(rig.calls(), (QList<QStringList>{{"context", passed, "--workspace", "meetings"}}));
        QCOMPARE(rig.timeouts, QList<double>{20});
    }

    void binaryContextIsCutToo() {
        test::MirnRig rig;
        rig.set("FAKE_MIRN_CONTEXT", "binary");
        const QString got = doduvadiv::waitFor(MirnBridge{test::fakeProgram("mirn")}.context("q"));
        QVERIFY(!got.isEmpty());
        // Checks the bound, not the text. QString::size() would count UTF-16 units, and a
        // character outside the basic plane takes two of them, so it could exceed 5000 where the
        // number of characters does not.
        QVERIFY(Text::characterCount(got) <= 5000);
    }

    void missingExecutable() {
        test::MirnRig rig;
        const MirnBridge gone{rig.home.filePath("gone/mirn")};
        QCOMPARE(doduvadiv::waitFor(gone.context("q")), QString());
        QCOMPARE(doduvadiv::waitFor(gone.remember("text", "chat")), false);
        doduvadiv::waitFor(gone.ensureWorkspace()); // absorbs both failures
        // Four bounds for three calls: 20 for context, 30 for remember, then 20 and 30 because
        // ensureWorkspace() takes the failed probe for a missing workspace and tries init too.
        QCOMPARE(rig.timeouts, (QList<double>{20, 30, 20, 30}));
    }

    // Success needs the word "Remembered" with its capital, anywhere in the output; a failing or
    // silent tool counts as not remembered. The rows without a scenario rely on the fake's own
    // confirmation.
    void remember_data() {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirmed") << QByteArray() << "Launch moved to May" << true;
        QTest::newRow("a text that looks like an option") << QByteArray() << "-rf everything" << true;
        QTest::newRow("lower-case word only") << QByteArray("text:remembered it") << "t" << false;
        QTest::newRow("marker inside other output") << QByteArray("text:ok%0ARemembered%0A") << "t" << true;
        QTest::newRow("non-zero exit") << QByteArray("fail") << "t" << false;
        QTest::newRow("empty") << QByteArray("empty") << "t" << false;
    }
    void remember() {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        test::MirnRig rig;
        rig.set("FAKE_MIRN_REMEMBER", scenario);
        QCOMPARE(doduvadiv::waitFor(MirnBridge{test::fakeProgram("mirn")}.remember(text, "daily-review")), expected);
        const QString passed = text.startsWith('-') ? QLatin1Char(' ') + text : text;
        QCOMPARE(rig.calls(),
                 (QList<QStringList>{{"remember", passed, "--workspace", "meetings", "--anchor", "daily-review"}}));
        QCOMPARE(rig.timeouts, QList<double>{30});
    }

    void callsRunSideBySide() {
        test::MirnRig rig;
        rig.set("FAKE_MIRN_CONTEXT", "big:300");
        const MirnBridge bridge{test::fakeProgram("mirn")};
        // QCoro tasks start running when they are created, so four calls are under way before the
        // first is awaited. Awaiting inside the first loop would run them one after another.
        std::vector<QCoro::Task<QString>> tasks;
        for (int i = 0; i < 4; ++i)
            tasks.push_back(bridge.context(QStringLiteral("q%1").arg(i)));
        for (auto &t : tasks)
            QCOMPARE(doduvadiv::waitFor(std::move(t)), digits(300));
        // The children may log in any order, so the calls are counted, not compared.
        QCOMPARE(rig.calls().size(), 4);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMirnBridge)
#include "tst_mirnbridge.moc"
