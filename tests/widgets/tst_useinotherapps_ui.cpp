// Adding this program to other AI applications: the real installer on a
// private home, the fake coding-assistant tool, and the clipboard.
#include "support/TestMain.h"
#include "widgets/UseInOtherApps.h"

#include "mcpserver/MCPInstall.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

// A private home and configuration folder, and the fake coding-assistant tool's MCP commands.
struct Homes {
    // The destructor body runs before the members are destroyed, so the variables are put back
    // while this folder still exists; only then is it removed.
    QTemporaryDir dir;
    // These copies are taken by the member initialisers, before the constructor body overwrites
    // the three variables. Moving the reads below the qputenv calls would save the private values
    // instead.
    QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME"), claude = qgetenv("CLAUDE_CLI");
    Homes() {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("CLAUDE_CLI", test::fakeProgram(QStringLiteral("claude-mcp")).toUtf8());
    }
    ~Homes() {
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
        // qgetenv gives an empty array for an unset variable, so an empty copy is undone by
        // unsetting.
        claude.isEmpty() ? qunsetenv("CLAUDE_CLI") : qputenv("CLAUDE_CLI", claude);
    }
    void write(const QString &path, const QByteArray &text) const {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

// Texts in the order appButtons() gives them, so comparing the whole list checks count and order
// as well as wording.
QStringList labels(const UseInOtherApps &view) {
    QStringList out;
    for (QPushButton *b : view.appButtons())
        out << b->text();
    return out;
}

// Looks up by object name because the text changes, as from "Add to Claude Code" to "Claude Code
// ✓". The tests use the result at once, so the id has to match exactly; an unknown one gives
// nullptr.
QPushButton *button(const UseInOtherApps &view, const QString &id) {
    for (QPushButton *b : view.appButtons())
        if (b->objectName() == id)
            return b;
    return nullptr;
}

} // namespace

class TestUseInOtherApps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Builds three views over one home: before either settings file is written, after both are,
    // and after the clicks. Each new view shows what can be read back from the home alone.
    void addsToEachApp() {
        Homes homes;
        const QString runIn = homes.dir.path() + QStringLiteral("/run");
        QDir().mkpath(runIn);
        UseInOtherApps fresh{ProcessRunner(runIn)};
        QCOMPARE(labels(fresh), (QStringList{"Add to Claude Desktop", "Add to Claude Code", "Add to Cursor"}));
        QCOMPARE(button(fresh, QStringLiteral("Cursor"))->toolTip(), QStringLiteral("Adds Doduvadiv to Cursor's MCP servers"));

        // Claude Desktop already names this program; Cursor's file is broken.
        homes.write(*MCPInstall::configFile(MCPInstall::App::ClaudeDesktop),
                    R"({"mcpServers":{"doduvadiv":{"command":"/old/doduvadiv","args":["--mcp"]}}})");
        // The broken file does not show in the labels: the button still offers to add Cursor, and
        // the failure appears only after the click.
        homes.write(*MCPInstall::configFile(MCPInstall::App::Cursor), "{ not json");
        UseInOtherApps view{ProcessRunner(runIn)};
        view.resize(640, view.sizeHint().height());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(labels(view), (QStringList{"Claude Desktop ✓", "Add to Claude Code", "Add to Cursor"}));
        QCOMPARE(button(view, QStringLiteral("Claude Desktop"))->toolTip(),
                 QStringLiteral("Already added; click to update the path"));

        QTest::mouseClick(button(view, QStringLiteral("Cursor")), Qt::LeftButton);
        // The outcome may come after the click returns, so the message and label are read only
        // once working() is false, with up to 20 seconds allowed.
        QTRY_VERIFY_WITH_TIMEOUT(!view.working(), 20000);
        QVERIFY2(view.message()->text().startsWith(QStringLiteral("Couldn't update ")), qPrintable(view.message()->text()));
        // A failed update must not earn the tick.
        QCOMPARE(button(view, QStringLiteral("Cursor"))->text(), QStringLiteral("Add to Cursor"));

        QTest::mouseClick(button(view, QStringLiteral("Claude Code")), Qt::LeftButton);
        // The tool runs as a child process: every button waits for it.
        QVERIFY(view.working());
        for (QPushButton *b : view.appButtons())
            QVERIFY(!b->isEnabled());
        // Copying stays possible while the tool runs; only the application buttons are locked.
        QVERIFY(view.copyButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!view.working(), 20000);
        QCOMPARE(view.message()->text(), QStringLiteral("Added to Claude Code. Restart it to see Doduvadiv's tools."));
        QCOMPARE(button(view, QStringLiteral("Claude Code"))->text(), QStringLiteral("Claude Code ✓"));
        test::saveShot(&view, QStringLiteral("useinotherapps"));
        // Updating the desktop assistant writes the current command over the old one.
        QTest::mouseClick(button(view, QStringLiteral("Claude Desktop")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view.working(), 20000);
        QFile desktop(*MCPInstall::configFile(MCPInstall::App::ClaudeDesktop));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        // The file was seeded with /old/doduvadiv, which does not contain the current path, so
        // finding that path proves the entry was rewritten.
        QVERIFY(desktop.readAll().contains(UseInOtherApps::commandPath().toUtf8()));
        // The command-line tool cannot be asked: a new view forgets it.
        UseInOtherApps again{ProcessRunner(runIn)};
        QCOMPARE(button(again, QStringLiteral("Claude Code"))->text(), QStringLiteral("Add to Claude Code"));
    }

    void copiesTheSettings() {
        Homes homes;
        UseInOtherApps view{ProcessRunner(homes.dir.path())};
        QTest::mouseClick(view.copyButton(), Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, MCPInstall::snippet(UseInOtherApps::commandPath()));
        // The comparison above would also hold if both texts were empty; this makes sure that the
        // snippet has content.
        QVERIFY(copied.contains(QStringLiteral("\"mcpServers\"")));
        QCOMPARE(view.message()->text(), QStringLiteral("Copied the settings for mcpServers."));
        // Never the desktop process's own file: the entry program.
        QVERIFY(UseInOtherApps::commandPath().endsWith(QStringLiteral("/bin/doduvadiv")));
        QVERIFY(UseInOtherApps::commandPath() != QCoreApplication::applicationFilePath());
    }
};

DODUVADIV_TEST_MAIN(TestUseInOtherApps)
#include "tst_useinotherapps_ui.moc"
