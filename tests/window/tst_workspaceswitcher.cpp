/*
 * Works the workspace menu by triggering its entries and then looks at the stored list, the host's
 * model and the dialogs. The host makes a model for each data folder through the factory it is
 * given, and a switcher is built for the model the host has at that moment. After a switch the rig
 * therefore needs rebuild() before the new workspace's badge and menu can be read. Problems and
 * the rename dialog arrive through the problemShown signal, which a case connects before it
 * triggers the entry.
 */
#include "support/TestMain.h"
#include "window/WorkspaceSwitcher.h"

#include "host/AppHost.h"
#include "model/workspace/LocalWorkspaces.h"

#include "base/AppPaths.h"
#include "support/MenuTexts.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using doduvadiv::test::menuTexts;
using doduvadiv::test::menuAction;

namespace {
// The factory captures this rig's address, so the rig has to stay where it was built. The
// environment and the recorder are declared first and outlast the host that uses them.
struct SwitcherRig {
    test::TestEnv env;
    std::shared_ptr<test::WindowRecorder> recorder = std::make_shared<test::WindowRecorder>();
    std::unique_ptr<AppHost> host;
    MainNavigation nav;
    std::unique_ptr<WorkspaceSwitcher> switcher;
    SwitcherRig() {
        host = std::make_unique<AppHost>([this](const DataFolder &folder) { return new AppModel(folder, test::recordedServices(recorder)); });
        rebuild();
    }
    // The switcher goes first because it was given the host's model; the host follows while the
    // recorder and the environment still exist.
    ~SwitcherRig() {
        switcher.reset();
        host.reset();
    }
    void rebuild() {
        // The new switcher is complete before the assignment destroys the old one, so for a moment
        // both exist on the same navigation.
        switcher = std::make_unique<WorkspaceSwitcher>(host->model(), &nav);
        switcher->resize(186, 40);
    }
};
} // namespace

class TestWorkspaceSwitcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstRunMenu() {
        SwitcherRig rig;
        QCOMPARE(menuTexts(rig.switcher->workspaceMenu()),
                 (QStringList{"Personal", "--", "Add Workspace…", "Rename “Personal”…"}));
        QVERIFY(!menuAction(rig.switcher->workspaceMenu(), "Personal")->icon().isNull());
        QCOMPARE(rig.switcher->toolTip(), QStringLiteral("Switch workspace"));
        QCOMPARE(rig.switcher->badgeText(), QStringLiteral("P"));
        QCOMPARE(rig.switcher->accountLine(), QStringLiteral("Not signed in"));
        test::saveShot(rig.switcher.get(), QStringLiteral("workspaceswitcher"));
        // popup() returns at once, where exec() would block, so the open menu can be photographed
        // and then hidden.
        rig.switcher->workspaceMenu()->popup(QPoint(0, 0));
        test::saveShot(rig.switcher->workspaceMenu(), QStringLiteral("workspaceswitcher-menu"));
        rig.switcher->workspaceMenu()->hide();
    }

    void entriesShowTheirAddress() {
        SwitcherRig rig;
        LocalWorkspaces::setAll({{.id = {}, .name = "me@x.org", .email = "me@x.org", .autoName = true},
                                 {.id = "0123456789abcdef", .name = "work", .email = "a@b.c", .autoName = true},
                                 {.id = "fedcba9876543210", .name = "", .email = {}, .autoName = true},
                                 {.id = "00000000000000aa", .name = "R&D", .email = {}, .autoName = true}});
        // The list was written behind the switcher's back; raising the revision tells it to read
        // the entries again.
        rig.host->model()->settings()->bumpWorkspaceRevision();
        // Only the first four texts are the workspaces; the commands come after them.
        QCOMPARE(menuTexts(rig.switcher->workspaceMenu()).mid(0, 4), (QStringList{"me@x.org", "work · a@b.c", "", "R&D"}));
        // Qt takes a single & in a menu text for a shortcut mark, so it is doubled to appear as
        // one. The helper's texts above show it as the user sees it.
        QCOMPARE(rig.switcher->workspaceMenu()->actions()[3]->text(), QStringLiteral("R&&D"));
        QCOMPARE(rig.switcher->accountLine(), QStringLiteral("me@x.org"));
        // Choosing the active entry does nothing.
        AppModel *model = rig.host->model();
        menuAction(rig.switcher->workspaceMenu(), "me@x.org")->trigger();
        // A switch would have put another model into the host, so the same pointer means that
        // nothing happened.
        QCOMPARE(rig.host->model(), model);
        QVERIFY(!rig.switcher->problem());
    }

    void choosingAnotherEntrySwitches() {
        SwitcherRig rig;
        LocalWorkspaces::add();
        // Adding straight to the list does not go through the switcher, so the menu is rebuilt by
        // hand before its new entry is looked up.
        rig.switcher->rebuildMenu();
        AppModel *model = rig.host->model();
        menuAction(rig.switcher->workspaceMenu(), "New workspace")->trigger();
        QVERIFY(rig.host->model() != model);
        QCOMPARE(LocalWorkspaces::active().name, QStringLiteral("New workspace"));
        // The switcher was made for the former model; a new one is needed to read the badge and
        // the rename entry of the workspace now active.
        rig.rebuild();
        QCOMPARE(rig.switcher->badgeText(), QStringLiteral("N"));
        QVERIFY(menuAction(rig.switcher->workspaceMenu(), "Rename “New workspace”…"));
    }

    void addWorkspaceAddsAnEntry() {
        SwitcherRig rig;
        QPointer<WorkspaceSwitcher> old = rig.switcher.get();
        menuAction(rig.switcher->workspaceMenu(), "Add Workspace…")->trigger();
        QCOMPARE(LocalWorkspaces::all().size(), 2);
        QCOMPARE(LocalWorkspaces::active().name, QStringLiteral("New workspace"));
        QVERIFY(!rig.switcher->problem());
    }

    void refusalDuringAMeetingIsShown() {
        test::TestEnv env;
        // This case builds its own host because it needs a meeting that really runs: a configured
        // provider and the live services, where the rig has only recorded ones.
        test::configureProvider();
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::liveServices(recorder)); });
        MainNavigation nav;
        WorkspaceSwitcher switcher(host.model(), &nav);
        host.model()->live()->startLive(QStringLiteral("manual"));
        QTRY_VERIFY(host.model()->live()->isActive());
        QWidget *shown = nullptr;
        connect(&switcher, &WorkspaceSwitcher::problemShown, this, [&](QWidget *w) { shown = w; });
        // The refusal must not block: trigger() returns with the alert still open, and the lines
        // below examine it.
        menuAction(switcher.workspaceMenu(), "Add Workspace…")->trigger();
        QCOMPARE(switcher.problem(), AppHost::refusal);
        auto *alert = qobject_cast<QMessageBox *>(shown);
        QVERIFY(alert);
        QCOMPARE(alert->text(), AppHost::refusal);
        QCOMPARE(alert->buttons().size(), 1);
        // A style may put a shortcut mark into the button's text, so it is removed before the
        // comparison.
        QCOMPARE(alert->buttons().first()->text().remove('&'), QStringLiteral("OK"));
        test::saveShot(alert, QStringLiteral("workspaceswitcher-refused"));
        // The refusal has to come before anything is added, so the list still has its one entry.
        QCOMPARE(LocalWorkspaces::all().size(), 1);
        alert->buttons().first()->click();
        QTRY_VERIFY(!switcher.problem());
        // Ends the meeting before the switcher and the host are destroyed.
        host.model()->live()->stop(QStringLiteral("Stopped manually"), false, false);
    }

    void renameTrimsAndIgnoresEmptyNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("autoName");
        QTest::newRow("trimmed") << " \tacme\t " << "acme" << false;
        QTest::newRow("inner blanks kept") << "my  work" << "my  work" << false;
        // A name that is empty after trimming is ignored, so the old name stays and the last
        // column expects it still to count as automatic.
        QTest::newRow("empty") << "" << "Personal" << true;
        QTest::newRow("only blanks") << " \t " << "Personal" << true;
    }
    void renameTrimsAndIgnoresEmptyNames() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(bool, autoName);
        SwitcherRig rig;
        QWidget *shown = nullptr;
        connect(rig.switcher.get(), &WorkspaceSwitcher::problemShown, this, [&](QWidget *w) { shown = w; });
        menuAction(rig.switcher->workspaceMenu(), "Rename “Personal”…")->trigger();
        auto *dialog = qobject_cast<QDialog *>(shown);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename workspace"));
        auto *field = dialog->findChild<QLineEdit *>();
        QCOMPARE(field->placeholderText(), QStringLiteral("Name"));
        QCOMPARE(field->text(), QStringLiteral("Personal"));
        field->setText(typed);
        if (typed == QLatin1String("my  work"))
            test::saveShot(dialog, QStringLiteral("workspaceswitcher-rename"));
        QPushButton *rename = nullptr;
        // The button is found by its text; should none match, the check after the loop stops the
        // case before the click.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Rename"))
                rename = b;
        QVERIFY(rename);
        const qint64 revision = rig.host->model()->settings()->workspaceRevision();
        rename->click();
        QCOMPARE(LocalWorkspaces::active().name, name);
        QCOMPARE(LocalWorkspaces::active().autoName, autoName);
        // The revision must rise exactly when the name was taken. "acme" raises it and clears
        // autoName, while blanks alone leave both as they were.
        QCOMPARE(rig.host->model()->settings()->workspaceRevision() > revision, !autoName);
    }

    void badgeUpperCasesTheFirstCharacter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::newRow("lower case") << "acme" << "A";
        QTest::newRow("empty") << "" << "";
        // The flag is one visible character made of two code points, four UTF-16 units in all.
        // Taking just the first QChar would leave half a surrogate pair, so the badge has to cut
        // at whole characters.
        QTest::newRow("flag") << "🇫🇷 Paris" << "🇫🇷";
    }
    void badgeUpperCasesTheFirstCharacter() {
        QFETCH(QString, name);
        QFETCH(QString, badge);
        SwitcherRig rig;
        // Replaces the whole list with one entry. The badge is asked for directly afterwards, with
        // no revision raised and no rebuild in between.
        LocalWorkspaces::setAll({{.id = {}, .name = name, .email = {}, .autoName = false}});
        QCOMPARE(rig.switcher->badgeText(), badge);
    }
};

DODUVADIV_TEST_MAIN(TestWorkspaceSwitcher)
#include "tst_workspaceswitcher.moc"
