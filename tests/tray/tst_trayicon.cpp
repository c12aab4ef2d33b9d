/*
 * These tests fill the tray menu from an app model, trigger its items by their text, and check
 * what reaches the model, the window recorder, the settings or the opened links. Others put a tray
 * icon over a host and check its name, its pixels and the symbolic files behind it. A filled menu
 * shows the model as it was at that moment, so the tests fill it again after a change before they
 * read it. Each test sets up its environment before it builds a model or a host.
 */
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "tray/MenuContent.h"
#include "tray/TrayIcon.h"

#include "host/AppHost.h"
#include "model/settings/AppVersion.h"

#include "base/AppPaths.h"
#include "base/Settings.h"
#include "support/MenuTexts.h"
#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"
#include "widgets/Symbols.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace doduvadiv;
using namespace doduvadiv::app;
using doduvadiv::test::menuTexts;
using doduvadiv::test::menuAction;

namespace {
// The members stand in the order they depend on each other: the environment comes before the model
// that works in it, and the menu after the model it was filled from. Destruction runs the other
// way, so the menu goes first and the environment last.
struct MenuRig {
    test::TestEnv env;
    std::shared_ptr<test::WindowRecorder> recorder = std::make_shared<test::WindowRecorder>();
    QList<QUrl> opened;
    std::unique_ptr<AppModel> model;
    QMenu menu;
    MenuRig() {
        AppServices services = test::recordedServices(recorder);
        // Captures the rig itself, so the rig must stay where it was built for as long as the
        // model lives.
        services.openURL = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(*model);
        // Drops whatever starting the model recorded. itemsCallTheModel compares the whole list of
        // calls, so one left over from the start would fail it.
        recorder->calls.clear();
        MenuContent::fill(&menu, model.get());
    }
};

// The source folder has to be a string literal, since it is joined to the rest when compiled. The
// name "doduvadiv-symbolic" gives a path ending in /../app/resources/doduvadiv-symbolic.svg.
QString symbolicFile(const QString &themeName) {
    return QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/../app/resources/%1.svg").arg(themeName);
}

// An installed copy as a desktop sees it: the symbolic files in a hicolor
// folder of their own (as under /usr/local/share/icons), the system's theme
// around them. Put back as it was at the end.
struct InstalledIcons {
    QTemporaryDir root;
    // The search paths and the theme are read here, before the constructor's body replaces them,
    // so the destructor has the earlier values to put back.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    InstalledIcons() {
        const QString apps = root.path() + QStringLiteral("/hicolor/scalable/apps");
        QDir().mkpath(apps);
        for (const QString &picture : {QStringLiteral("MenuBarIcon"), QStringLiteral("MenuBarIconActive")}) {
            // The file is stored under its theme name, since an icon theme finds a picture by its
            // file name: MenuBarIcon is looked up as doduvadiv-symbolic.
            const QString name = TrayIcon::themeName(picture);
            QFile::copy(symbolicFile(name), apps + QLatin1Char('/') + name + QStringLiteral(".svg"));
        }
        // This replaces the whole list, so copies installed elsewhere for the user are not found.
        // The temporary folder comes first.
        QIcon::setThemeSearchPaths({root.path(), QStringLiteral("/usr/share/icons")});
        // The theme is Adwaita, yet the files lie in hicolor: icon lookup falls back to hicolor
        // when the chosen theme lacks a name, and this is the way an app's own icon is found.
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    // The body runs before the members are destroyed, so the search paths no longer name the
    // temporary folder when it is removed.
    ~InstalledIcons() {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(theme);
    }
};
} // namespace

class TestTrayIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void idleMenuReadsTopToBottom() {
        MenuRig rig;
        // The whole list is compared, so an item added, dropped or moved fails here. The positions
        // used below count from it: 0 is the status, 4 is "Meetings & settings…".
        QCOMPARE(menuTexts(&rig.menu), (QStringList{AppModel::waitingStatus, "--", "Start listening now", "Show hints panel",
                                                "Meetings & settings…", "Start automatically in meetings",
                                                "Answer mode", "--", "Test", "--", AppVersion::label(), "Send Feedback…",
                                                "Quit Doduvadiv"}));
        // Without a model back end there is no sample to try.
        QVERIFY(!menuAction(&rig.menu, "Try a Sample Meeting"));
        // The status, like the version further down, is there to be read, so it must not be
        // clickable.
        QVERIFY(!rig.menu.actions()[0]->isEnabled());
        // Shown as written, not as a mnemonic.
        QCOMPARE(rig.menu.actions()[4]->text(), QStringLiteral("Meetings && settings…"));
        QVERIFY(!menuAction(&rig.menu, AppVersion::label())->isEnabled());
        for (QAction *action : rig.menu.actions())
            QVERIFY(action->shortcut().isEmpty());
        // popup() returns at once, where exec() would wait for a choice and hold up the test.
        rig.menu.popup(QPoint(0, 0));
        test::saveShot(&rig.menu, QStringLiteral("traymenu-idle"));
        rig.menu.hide();
    }

    void itemsCallTheModel() {
        MenuRig rig;
        // Set first, so that the check after the trigger proves the item cleared it and not that
        // it was never set.
        Settings::setValue("panelMinimized", true);
        menuAction(&rig.menu, "Show hints panel")->trigger();
        QVERIFY(!Settings::boolean("panelMinimized"));
        menuAction(&rig.menu, "Meetings & settings…")->trigger();
        QCOMPARE(rig.recorder->calls, (QStringList{"panel.show", "main.show -"}));

        // Each switch is read before its item is triggered and then compared with the opposite, so
        // the test holds whichever way the default stands.
        const bool autoDetect = rig.model->settings()->autoDetect();
        menuAction(&rig.menu, "Start automatically in meetings")->trigger();
        QCOMPARE(rig.model->settings()->autoDetect(), !autoDetect);
        const bool answerMode = rig.model->settings()->answerMode();
        menuAction(&rig.menu, "Answer mode")->trigger();
        QCOMPARE(rig.model->settings()->answerMode(), !answerMode);
        // The next filling shows the switches as they are now.
        MenuContent::fill(&rig.menu, rig.model.get());
        QCOMPARE(menuAction(&rig.menu, "Answer mode")->isChecked(), !answerMode);

        menuAction(&rig.menu, "Send Feedback…")->trigger();
        QCOMPARE(rig.opened.size(), 1);
        QCOMPARE(rig.opened[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(rig.opened[0].path(), MenuContent::supportAddress);
        // Fully decoded, because the spaces in the subject may be percent-encoded in the link
        // while the expected text is plain.
        const QString subject = QUrlQuery(rig.opened[0]).queryItemValue("subject", QUrl::FullyDecoded);
        QCOMPARE(subject, QStringLiteral("Doduvadiv feedback (%1, %2)").arg(AppVersion::shortVersion(), QSysInfo::prettyProductName()));
    }

    // The sample is offered while it can play; the "Test" items bring the app
    // forward, then replay what was picked, and a cancelled pick starts nothing.
    void sampleAndTestItems() {
        test::TestEnv env;
        // The provider is configured before the model is built and started. The menu test above
        // expects no sample without one.
        test::configureProvider();
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppServices services = test::recordedServices(recorder);
        int activated = 0;
        services.activate = [&activated] { ++activated; };
        AppModel model(AppPaths::dataFolder(std::nullopt), std::move(services));
        QVERIFY(test::started(model));
        QList<MenuContent::FileKind> asked;
        // Empty stands for a cancelled pick. The picker below captures it by reference, so
        // assigning a path later changes what the same picker returns.
        std::optional<QString> picked;
        const MenuContent::Picker pick = [&](MenuContent::FileKind kind) {
            asked << kind;
            return picked;
        };
        QMenu menu;
        MenuContent::fill(&menu, &model, pick);
        // Entries 3 to 5 of the menu: the sample sits between two items that are neighbours in the
        // menu without a provider.
        QCOMPARE(menuTexts(&menu).mid(3, 3), (QStringList{"Show hints panel", "Try a Sample Meeting", "Meetings & settings…"}));
        QMenu *test = menuAction(&menu, "Test")->menu();
        QVERIFY(test);
        QCOMPARE(menuTexts(test), (QStringList{"Replay a transcript…", "Transcribe an audio file…"}));
        menu.popup(QPoint(0, 0));
        test->popup(QPoint(menu.width(), 0));
        test::saveShot(test, QStringLiteral("traymenu-test"));
        test->hide();
        menu.hide();

        // Nothing is picked yet. Both items still ask for their kind of file and bring the app
        // forward, hence two activations, but no session may start.
        menuAction(test, "Replay a transcript…")->trigger();
        menuAction(test, "Transcribe an audio file…")->trigger();
        QCOMPARE(asked, (QList<MenuContent::FileKind>{MenuContent::FileKind::PlainText, MenuContent::FileKind::Audio}));
        QCOMPARE(activated, 2);
        QVERIFY(!model.live()->isActive());

        QTemporaryDir files;
        picked = files.path() + "/standup.txt";
        QFile transcript(*picked);
        QVERIFY(transcript.open(QIODevice::WriteOnly));
        // The stamps lie 600 seconds apart, which is 150 seconds at 4x. The checks below count on
        // the replay being still under way.
        transcript.write("[00:00] Hello.\n[10:00] Later.\n");
        // Closed before the replay is triggered, so that the buffered text is in the file when it
        // is read.
        transcript.close();
        menuAction(test, "Replay a transcript…")->trigger();
        QCOMPARE(model.live()->current()->app, QStringLiteral("replay"));
        QCOMPARE(model.live()->status(), QStringLiteral("Replaying standup.txt at 4x"));
        // A replay counts as a session to save. The sample at the end of this test has a status
        // that says it is not saved.
        QVERIFY(model.live()->saveSession());
        QVERIFY(!model.live()->playingSample());
        // No sample while a meeting is under way.
        MenuContent::fill(&menu, &model, pick);
        QVERIFY(!menuAction(&menu, "Try a Sample Meeting"));
        picked = files.path() + "/call.wav";
        // The submenu is looked up again because the menu has been refilled, so the earlier
        // pointer need not be the one it holds now.
        menuAction(menuAction(&menu, "Test")->menu(), "Transcribe an audio file…")->trigger();
        QCOMPARE(model.live()->status(), QStringLiteral("Transcribing call.wav…"));
        // The sample is offered again only after this stop, so it has to come before the next
        // filling.
        model.live()->stop(QStringLiteral("Stopped manually"), false, true);

        MenuContent::fill(&menu, &model, pick);
        menuAction(&menu, "Try a Sample Meeting")->trigger();
        QVERIFY(model.live()->playingSample());
        QCOMPARE(model.live()->status(), QStringLiteral("Playing a sample meeting (not saved)"));
        model.live()->stop(QStringLiteral("Stopped manually"), false, true);
    }

    void liveMeetingChangesIconAndMenu() {
        test::TestEnv env;
        test::configureProvider();
        auto recorder = std::make_shared<test::WindowRecorder>();
        // Set up before the tray, so the symbolic names can already be found when the tray picks
        // its icon.
        InstalledIcons installed;
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::liveServices(recorder)); });
        TrayIcon tray(&host);
        QCOMPARE(tray.icon()->icon().name(), QStringLiteral("doduvadiv-symbolic"));
        // Kept to compare pixels later: a new name alone would not prove that the picture changed.
        const QImage idle = tray.icon()->icon().pixmap(32).toImage();
        MenuContent::fill(tray.menu(), host.model());
        menuAction(tray.menu(), "Start listening now")->trigger();
        // Polled with a timeout, since listening need not have begun when trigger() returns. The
        // icon is waited for on its own in the same way.
        QTRY_VERIFY(host.model()->live()->isActive());
        QTRY_COMPARE(tray.iconName(), QStringLiteral("MenuBarIconActive"));
        QCOMPARE(tray.icon()->icon().name(), QStringLiteral("doduvadiv-active-symbolic"));
        QVERIFY(tray.icon()->icon().pixmap(32).toImage() != idle);
        MenuContent::fill(tray.menu(), host.model());
        QVERIFY(!menuAction(tray.menu(), "Start listening now"));
        tray.menu()->popup(QPoint(0, 0));
        test::saveShot(tray.menu(), QStringLiteral("traymenu-live"));
        tray.menu()->hide();
        menuAction(tray.menu(), "Stop and save meeting")->trigger();
        QTRY_VERIFY(!host.model()->live()->isActive());
        QTRY_COMPARE(tray.iconName(), QStringLiteral("MenuBarIcon"));
        QCOMPARE(tray.icon()->icon().name(), QStringLiteral("doduvadiv-symbolic"));
        // Stopped by hand, with a recap.
        host.model()->log().flush();
    }

    // The tray's picture stands out on a light panel and on a dark one.
    void iconReadsOnLightAndDarkPanels_data() {
        QTest::addColumn<QColor>("panel");
        QTest::newRow("light panel") << QColor(Qt::white);
        QTest::newRow("dark panel") << QColor(Qt::black);
        // The grey row is the strict one: 96 levels away from 128 means at most 32 or at least
        // 224. Black alone fails on the dark panel and white alone on the light one, so the glyph
        // needs both tones to pass all three rows.
        QTest::newRow("mid-grey panel") << QColor(0x80, 0x80, 0x80);
    }
    void iconReadsOnLightAndDarkPanels() {
        QFETCH(QColor, panel);
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::recordedServices(recorder)); });
        TrayIcon tray(&host);
        QImage shown(22, 22, QImage::Format_ARGB32);
        shown.fill(panel);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&shown);
            painter.drawPixmap(0, 0, tray.icon()->icon().pixmap(22));
        }
        // Pixels far from the panel's colour: enough of them to make out the glyph.
        int standingOut = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qAbs(qGray(shown.pixel(x, y)) - qGray(panel.rgb())) >= 96)
                    ++standingOut;
        // With whole numbers, 484 / 10 gives 48, so at least 48 of the 484 pixels must stand out.
        QVERIFY2(standingOut >= 22 * 22 / 10, qPrintable(QString::number(standingOut)));
    }

    // A status notifier host gets the theme's name only where a theme has the
    // files (else it would look for a picture that is not there); the picture
    // Qt draws itself (an XEmbed tray) is our drawing either way.
    void iconNamesTheInstalledSymbolicFile() {
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::recordedServices(recorder)); });
        QImage drawing;
        {
            // This tray lives only inside the block. The second one is built after the files are
            // installed, so it chooses its icon afresh.
            TrayIcon tray(&host);
            // A precondition: on a machine whose own theme already has the file, the test stops
            // here.
            QVERIFY(!QIcon::hasThemeIcon(QStringLiteral("doduvadiv-symbolic")));
            QCOMPARE(tray.icon()->icon().name(), QString());
            drawing = tray.icon()->icon().pixmap(22).toImage();
        }
        InstalledIcons installed;
        TrayIcon tray(&host);
        QCOMPARE(tray.icon()->icon().name(), QStringLiteral("doduvadiv-symbolic"));
        // Only the name may change with installation; the pixels at 22 must stay the same.
        QCOMPARE(tray.icon()->icon().pixmap(22).toImage(), drawing);
    }

    // The installed symbolic files show the tray's own glyph, made of filled
    // shapes only: a desktop recolours a symbolic icon by painting every
    // shape's fill in its text colour, which would fill an outline drawn with
    // strokes into a solid block.
    void symbolicFilesAreTheGlyphInFills_data() {
        QTest::addColumn<QString>("picture");
        QTest::newRow("idle") << QStringLiteral("MenuBarIcon");
        QTest::newRow("live") << QStringLiteral("MenuBarIconActive");
    }
    void symbolicFilesAreTheGlyphInFills() {
        QFETCH(QString, picture);
        QFile file(symbolicFile(TrayIcon::themeName(picture)));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray svg = file.readAll();
        // A plain search of the file's text, so the word fails the test wherever it stands, also
        // in "stroke-width" or in a comment.
        QVERIFY(!svg.contains("stroke"));
        QVERIFY(!svg.contains("fill=\"none\""));
        const int size = 48;
        // Both pictures get the same format, so their pixels can be compared one by one. Only
        // alpha is compared below, which leaves colour out of it.
        const QImage installed = QIcon(file.fileName()).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage bundled = Symbols::pixmap(picture, size, Qt::black).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(installed.size(), bundled.size());
        int covered = 0;
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // A comparison adds 0 or 1, so this counts the pixels that are more than half
                // opaque.
                covered += qAlpha(bundled.pixel(x, y)) > 128;
                differing += qAbs(qAlpha(installed.pixel(x, y)) - qAlpha(bundled.pixel(x, y))) > 96;
            }
        // More than 230 of the 2304 pixels must be covered. Without this, two empty pictures would
        // count as a match.
        QVERIFY(covered > size * size / 10);
        // Up to 23 pixels may differ strongly, which leaves room for edges that two renderings
        // smooth differently.
        QVERIFY2(differing <= size * size / 100, qPrintable(QString::number(differing)));
    }

    void iconFollowsTheHostsModel() {
        test::TestEnv env;
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppHost host([&](const DataFolder &folder) { return new AppModel(folder, test::recordedServices(recorder)); });
        TrayIcon tray(&host);
        QCOMPARE(tray.iconName(), QStringLiteral("MenuBarIcon"));
        QVERIFY(!tray.icon()->icon().isNull());
        QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Doduvadiv"));

        // A new model: the menu fills from it.
        QCOMPARE(host.switchTo(QStringLiteral("0123456789abcdef")), std::nullopt);
        // Set after the switch, on the model the host has now, so a menu still tied to the earlier
        // model could not show this text.
        host.model()->live()->setStatus(QStringLiteral("New workspace status"));
        // QMenu sends this signal just before it opens. Sending it by hand makes the tray fill the
        // menu without putting it on screen.
        Q_EMIT tray.menu()->aboutToShow();
        QCOMPARE(tray.menu()->actions().first()->text(), QStringLiteral("New workspace status"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included below it.
DODUVADIV_TEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
