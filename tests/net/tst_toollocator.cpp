/*
 * Checks how the command line tools are looked up: in fixed places, then in PATH, then in the PATH
 * that the user's login shell reports. Each test builds a sandbox with its own folders and login
 * shell, plants files there and compares what the locator finds. locate() may wait for the login
 * shell, while find() and the default executables answer at once from what has been read so far.
 * The later tests run the Claude and Cursor runners on top of this, for their error texts and for
 * the second look-up they make when run.
 */
#include "support/FakeSetup.h"
#include "support/TestMain.h"

#include "base/Async.h"
#include "llm/ClaudeCLI.h"
#include "llm/CursorCLI.h"
#include "net/ToolLocator.h"
#include "support/TestEnv.h"
#include "support/ToolSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

using namespace doduvadiv;

namespace {

ToolLocator locatorOf(const QString &tool) {
    return tool == QLatin1String("claude") ? ToolLocator::claude() : CursorCLI::locator();
}

QString defaultExecutableOf(const QString &tool) {
    return tool == QLatin1String("claude") ? ClaudeCLI::defaultExecutable() : CursorCLI::defaultExecutable();
}

// The tool sandbox in a test folder, whose PATH also holds a relative entry
// that must never reach this folder.
class Sandbox {
  public:
    test::TestEnv env;
    // Built from the folder of env, so env has to be declared first; it is also destroyed last.
    test::ToolSandbox tools{env.tempDir()};
    // Read before the constructor body changes the working folder, so the destructor can go back
    // to the right one.
    const QString workingFolder = QDir::currentPath();

    Sandbox() {
        // A relative PATH entry resolves against the working folder. Moving into the test folder
        // makes relative-bin point at a real place, so a look-up that did follow it would find
        // something.
        QDir::setCurrent(env.tempDir());
        tools.fake.set("PATH", (tools.pathFolder + QStringLiteral(":relative-bin:/usr/bin:/bin")).toUtf8());
    }
    ~Sandbox() { QDir::setCurrent(workingFolder); }
};

// QVERIFY returns from the function it stands in, so a failed write fails the test but leaves only
// this helper.
void writeFile(const QString &path, const QByteArray &text, bool executable) {
    QVERIFY(test::ToolSandbox::writeFile(path, text, executable));
}

} // namespace

class TestToolLocator : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void find_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("places"); // where a file of the tool's name is put
        QTest::addColumn<QString>("kind");       // what it is: "script", "not executable", "folder"
        QTest::addColumn<QString>("expected");   // the place found, or empty
        for (const QString &tool : {QStringLiteral("claude"), QStringLiteral("cursor-agent")}) {
            // Puts the tool's name in front of the row's, as in "claude: in a PATH folder", so the
            // rows of both tools stay distinct.
            const auto row = [&tool](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", qPrintable(tool), name);
            };
            row("in a PATH folder") << tool << QStringList{"path"} << "script"
                                    << "path";
            row("in the login shell's PATH") << tool << QStringList{"login"} << "script"
                                             << "login";
            row("fixed place before PATH") << tool << QStringList{"path", "fixed"} << "script"
                                           << "fixed";
            row("PATH before the login shell's") << tool << QStringList{"login", "path"} << "script"
                                                 << "path";
            row("not executable") << tool << QStringList{"path", "login"} << "not executable"
                                  << "";
            row("a folder") << tool << QStringList{"path", "login"} << "folder"
                            << "";
            row("nowhere") << tool << QStringList{} << "script"
                           << "";
        }
    }
    void find() {
        QFETCH(QString, tool);
        QFETCH(QStringList, places);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Sandbox box;
        const ToolLocator locator = locatorOf(tool);
        // The fixed places include system folders the sandbox can't replace, such as
        // /usr/local/bin. A tool really installed there could be found instead of the planted one,
        // so the row is skipped.
        if (const QString real = test::ToolSandbox::installedOutsideHome(locator); !real.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a real tool is installed at ") + real));
        for (const QString &place : places) {
            const QString path = box.tools.fileAt(place, tool);
            if (kind == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
                // The execute bit is set on purpose: a check of that bit alone would take the
                // folder for a program.
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
            } else {
                writeFile(path, "#!/bin/sh\necho " + tool.toUtf8() + "\n", kind == QLatin1String("script"));
            }
        }
        // A relative PATH entry is never searched, whatever the working folder holds.
        writeFile(box.env.tempDir() + QStringLiteral("/relative-bin/") + tool, "#!/bin/sh\n", true);

        // Nothing found and an empty expectation both become an empty string. For places {"login",
        // "path"} the tool lies in both folders and the one in "path" has to win, though it was
        // written last.
        const std::optional<QString> found = doduvadiv::waitFor(locator.locate());
        QCOMPARE(found.value_or(QString()), expected.isEmpty() ? QString() : box.tools.fileAt(expected, tool));
        // Once read, the login shell's PATH serves the look-ups that never wait.
        QCOMPARE(locator.find(), found);
        // With nothing found, the default executable is the locator's fallback and not an empty
        // string.
        QCOMPARE(defaultExecutableOf(tool), found.value_or(locator.fallback));
    }

    void loginShell_data() {
        QTest::addColumn<QByteArray>("shell"); // the login shell script's body; empty: the real /bin/bash
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("read"); // whether the not-found text names the login shell's PATH
        // An empty body leaves the sandbox's own login shell in place, while the word "bash" is no
        // script but selects the real /bin/bash below.
        QTest::newRow("greets, then runs the command") << QByteArray() << true << true;
        // The folder a version manager adds in the rc file, which only an
        // interactive shell reads (Debian's ~/.bashrc stops early otherwise).
        QTest::newRow("bash: rc file read by interactive shells only") << QByteArray("bash") << true << true;
        QTest::newRow("fails") << QByteArray("echo broken >&2\nexit 1\n") << false << false;
        // The script succeeds, so a zero exit status alone must not count as a PATH that was read.
        QTest::newRow("prints no PATH") << QByteArray("echo 'no command run'\n") << false << false;
        // Whatever the profile started is ended with the shell.
        QTest::newRow("hangs") << QByteArray("\"$(dirname \"$0\")/profile-sleep\" 600\n") << false << false;
    }
    void loginShell() {
        QFETCH(QByteArray, shell);
        QFETCH(bool, found);
        QFETCH(bool, read);
        Sandbox box;
        const ToolLocator locator = ToolLocator::claude();
        if (const QString real = test::ToolSandbox::installedOutsideHome(locator); !real.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a real tool is installed at ") + real));
        writeFile(box.tools.fileAt(QStringLiteral("login"), QStringLiteral("claude")), "#!/bin/sh\n", true);
        // Run as a login shell, bash reads ~/.profile, which here passes on to ~/.bashrc.
        if (shell == "bash") {
            if (!ToolLocator::isExecutableFile(QStringLiteral("/bin/bash")))
                QSKIP("no /bin/bash");
            box.tools.fake.set("SHELL", "/bin/bash");
            writeFile(box.tools.home + QStringLiteral("/.profile"), "[ -n \"$BASH_VERSION\" ] && . \"$HOME/.bashrc\"\n",
                      false);
            // $- holds an i only in an interactive shell; any other returns at the first line. The
            // folder with the tool therefore reaches PATH only if bash is started as both a login
            // and an interactive shell.
            writeFile(box.tools.home + QStringLiteral("/.bashrc"),
                      "case $- in *i*) ;; *) return;; esac\nexport PATH=\"$PATH:" + box.tools.loginFolder.toUtf8() +
                          "\"\n",
                      false);
        } else if (!shell.isEmpty()) {
            box.tools.setShell(shell);
        }
        const double timeout = ToolLocator::loginShellTimeout;
        // The timeout is static and so shared by all rows. The guard puts it back even when a
        // check below returns early.
        const auto restore = qScopeGuard([timeout] { ToolLocator::loginShellTimeout = timeout; });
        const QString sleeper = box.env.tempDir() + QStringLiteral("/profile-sleep");
        if (shell.contains("profile-sleep")) {
            // A link with a path of its own lets the process count at the end pick out this
            // sleeper from any other sleep on the machine.
            QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), sleeper));
            // Far below the 600 seconds the profile sleeps, so the look-up has to give up on the
            // shell rather than wait for it.
            ToolLocator::loginShellTimeout = 0.5;
        }

        QCOMPARE(doduvadiv::waitFor(locator.locate()).has_value(), found);
        // Asked after locate(), since the text names the login shell's PATH only once it has been
        // read.
        QCOMPARE(locator.notFoundText().endsWith(QStringLiteral("the login shell's PATH")), read);
        // Retried because an ended process may take a moment to vanish. Rows that start no sleeper
        // have a count of 0 from the outset.
        QTRY_COMPARE(test::processesWith(sleeper), 0);
    }

    // A start holds the login shell until its first window is out: a look-up
    // meanwhile runs no shell, and one that waits gets the shell's answer once
    // the hold ends.
    void heldLoginShell() {
        Sandbox box;
        const ToolLocator locator = ToolLocator::claude();
        if (const QString real = test::ToolSandbox::installedOutsideHome(locator); !real.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a real tool is installed at ") + real));
        const QString installed = box.tools.fileAt(QStringLiteral("login"), QStringLiteral("claude"));
        writeFile(installed, "#!/bin/sh\n", true);
        const QString ran = box.env.tempDir() + QStringLiteral("/shell-ran");
        // The script first leaves a mark, at $MARK if set and otherwise at the shell-ran path. The
        // empty loop then leaves the last argument, the command to run, in $last, and /bin/sh runs
        // it with the login folder in PATH.
        box.tools.setShell("touch \"${MARK:-" + ran.toUtf8() + "}\"\nfor last; do :; done\nPATH='" +
                           box.tools.loginFolder.toUtf8() + ":/usr/bin:/bin' exec /bin/sh -c \"$last\"\n");
        ToolLocator::holdLoginShell();
        // Ends the hold if a check fails midway, so it can't reach into the tests that follow.
        auto release = qScopeGuard([] { ToolLocator::releaseLoginShell(); });

        // The tool lies only in the login folder, which is not known yet, so find() has nothing to
        // give.
        QVERIFY(!locator.find().has_value());
        std::optional<QString> found;
        bool answered = false;
        // Connected instead of waited for: the hold ends further down in this same function, so a
        // blocking wait here would never get there.
        QCoro::connect(locator.locate(), qApp, [&](std::optional<QString> path) {
            found = std::move(path);
            answered = true;
        });
        // A shell that ran anyway would have marked its file by the time the
        // same shell, started here with a mark of its own, has.
        const QString own = box.env.tempDir() + QStringLiteral("/own-run");
        QProcess same;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends this run's mark to another file, so shell-ran can still only come from the
        // locator's shell.
        environment.insert(QStringLiteral("MARK"), own);
        same.setProcessEnvironment(environment);
        same.start(box.tools.shell, {QStringLiteral("-c"), QStringLiteral("true")});
        QVERIFY(same.waitForFinished(30000));
        QVERIFY(QFile::exists(own));
        // Delivers events already queued, so an answer given too early would show in the next
        // check.
        QCoreApplication::processEvents();
        QVERIFY(!answered);
        QVERIFY(!QFile::exists(ran));

        // The guard is dropped first so that the one hold is matched by one release.
        release.dismiss();
        ToolLocator::releaseLoginShell();
        QTRY_VERIFY(answered);
        QCOMPARE(found, std::optional<QString>(installed));
        QVERIFY(QFile::exists(ran));
        // The answer is kept: find() now gives the path without waiting.
        QCOMPARE(locator.find(), std::optional<QString>(installed));
    }

    void notFoundText_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("claudeCLI"); // CLAUDE_CLI, when set
        QTest::addColumn<bool>("shellAnswers");
        QTest::addColumn<QString>("text");
        QTest::newRow("claude")
            << "claude" << QByteArray() << true
            << "claude CLI not found in ~/.local/bin, ~/.claude/local, /opt/homebrew/bin, /usr/local/bin, "
               "/usr/bin, ~/.npm-global/bin, PATH or the login shell's PATH";
        // With the shell's PATH unread, its entry drops out and "or" moves in front of PATH.
        QTest::newRow("claude, login shell unreadable")
            << "claude" << QByteArray() << false
            << "claude CLI not found in ~/.local/bin, ~/.claude/local, /opt/homebrew/bin, /usr/local/bin, /usr/bin, "
               "~/.npm-global/bin or PATH";
        // The path from CLAUDE_CLI is listed first, ahead of the usual folders, which are still
        // searched.
        QTest::newRow("claude, CLAUDE_CLI elsewhere")
            << "claude" << QByteArray("/opt/tools/claude-dev") << true
            << "claude CLI not found in /opt/tools/claude-dev, ~/.local/bin, ~/.claude/local, /opt/homebrew/bin, "
               "/usr/local/bin, /usr/bin, ~/.npm-global/bin, PATH or the login shell's PATH";
        QTest::newRow("cursor-agent")
            << "cursor-agent" << QByteArray() << true
            << "cursor-agent CLI not found in ~/.local/bin, ~/.local/bin/agent, /opt/homebrew/bin, "
               "/usr/local/bin, /usr/bin, ~/.npm-global/bin, PATH or the login shell's PATH";
    }
    // What the setup check shows: a run of the runner the app builds when the
    // tool is nowhere.
    void notFoundText() {
        QFETCH(QString, tool);
        QFETCH(QByteArray, claudeCLI);
        QFETCH(bool, shellAnswers);
        QFETCH(QString, text);
        Sandbox box;
        if (const QString real = test::ToolSandbox::installedOutsideHome(locatorOf(tool)); !real.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a real tool is installed at ") + real));
        if (!claudeCLI.isEmpty())
            box.tools.fake.set("CLAUDE_CLI", claudeCLI);
        if (!shellAnswers)
            box.tools.setShell("exit 1\n");
        const QString executable = defaultExecutableOf(tool);
        // No login shell has been read at this point, so the default is the fallback, the state in
        // which a runner is built at the start.
        QCOMPARE(executable, locatorOf(tool).fallback);
        const LLMError error =
            tool == QLatin1String("claude")
                ? expectLLMError(
                      ClaudeCLI(box.env.runner(), executable, "haiku", "haiku", 30, 30).run("hi", LLMMode::Fast))
                : expectLLMError(
                      CursorCLI(box.env.runner(), executable, std::nullopt, "auto").run("hi", LLMMode::Fast));
        QCOMPARE(error.kind(), LLMError::Kind::NotFound);
        // The payload carries the executable as given to the runner; only the description lists
        // the places searched.
        QCOMPARE(error.payload(), executable);
        QCOMPARE(error.description(), text);
    }

    // A runner built before the login shell's PATH was read looks again when it runs.
    void runnerLooksAgain_data() {
        QTest::addColumn<QString>("tool");
        QTest::newRow("claude") << "claude";
        QTest::newRow("cursor-agent") << "cursor-agent";
    }
    void runnerLooksAgain() {
        QFETCH(QString, tool);
        Sandbox box;
        const QString installed = box.tools.fileAt(QStringLiteral("login"), tool);
        QVERIFY(QFile::link(test::fakeProgram(tool), installed));
        box.tools.fake.set("FAKE_SCENARIO", "echo");
        // The runner gets the fallback although the tool is installed, so a reply can only come if
        // the runner looks it up itself.
        const QString fallback = locatorOf(tool).fallback;
        const QString reply =
            tool == QLatin1String("claude")
                ? doduvadiv::waitFor(
                      ClaudeCLI(box.env.runner(), fallback, "haiku", "haiku", 30, 30).run("ping", LLMMode::Fast))
                : doduvadiv::waitFor(
                      CursorCLI(box.env.runner(), fallback, std::nullopt, "auto").run("ping", LLMMode::Fast));
        QCOMPARE(reply, QStringLiteral("ping\n"));
        // The run has read the login shell's PATH, so the default now names the installed file
        // without a wait.
        QCOMPARE(defaultExecutableOf(tool), installed);

        // A path of the caller's own that is missing is reported as it stands.
        const QString missing = box.env.tempDir() + QStringLiteral("/elsewhere/") + tool;
        // The tool has been found by now, yet a path that isn't the fallback must not be swapped
        // for it.
        const LLMError error =
            tool == QLatin1String("claude")
                ? expectLLMError(
                      ClaudeCLI(box.env.runner(), missing, "haiku", "haiku", 30, 30).run("ping", LLMMode::Fast))
                : expectLLMError(CursorCLI(box.env.runner(), missing, std::nullopt, "auto").run("ping", LLMMode::Fast));
        QCOMPARE(error.description(), QStringLiteral("claude CLI not found at ") + missing);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestToolLocator)
#include "tst_toollocator.moc"
