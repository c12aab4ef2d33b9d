#include "support/TestMain.h"
#include "window/LiveStatus.h"
#include "window/MainView.h"
#include "widgets/ScreenTable.h"
#include "widgets/SidebarColors.h"
#include "window/SidebarRow.h"
#include "model/settings/AppVersion.h"

#include "support/ShellRig.h"
#include "support/TestEnv.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Section = MainNavigation::Section;

namespace {
// Used as a meeting identifier. The frame's meeting page shows the identifier as its label text,
// so no stored meeting is needed to tell that the right page opened.
const QString uuid = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

using doduvadiv::test::darkPalette;

// The title of the placeholder page a section shows until its screen comes.
QString detailTitle(const MainView &view) {
    // The detail page is asked for anew at each call because a section switch replaces it. A page
    // without the label gives an empty string, so a comparison fails with a readable message and
    // no null pointer is used.
    auto *title = view.detail()->findChild<QLabel *>(QStringLiteral("sectionTitle"));
    return title ? title->text() : QString();
}

// The frame alone: no section has a screen, a meeting's page is its
// identifier, the splash and the space switcher are empty.
ScreenTable frameOnly() {
    ScreenTable t;
    // The label with the identifier is the one label on this page, which lets the meeting case
    // find it as the last QLabel below the detail widget. There is no "sectionTitle" here, so
    // detailTitle() is empty while a meeting shows.
    t.meetingPage = [](const ScreenTable &, AppModel &, MainNavigation &, const QString &id, QWidget *parent) {
        auto *page = new QWidget(parent);
        new QLabel(id, page);
        return page;
    };
    t.signInSplash = [](AppModel &, QWidget *parent) {
        auto *splash = new QWidget(parent);
        // An empty widget has nothing to click, so it lets mouse events through to whatever lies
        // beneath it.
        splash->setAttribute(Qt::WA_TransparentForMouseEvents);
        return splash;
    };
    t.spaceSwitcher = [](const ScreenTable &, AppModel &, MainNavigation &, QWidget *parent) { return new QWidget(parent); };
    return t;
}

// Member order matters. The environment comes before the model, which asks for the data folder as
// it is built. Model, navigation and table come before the view, which is handed all three; since
// members are destroyed in reverse, the view is gone before any of them.
struct ViewRig {
    test::TestEnv env;
    std::shared_ptr<test::WindowRecorder> recorder = std::make_shared<test::WindowRecorder>();
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), test::recordedServices(recorder));
    MainNavigation nav;
    ScreenTable screens;
    MainView view{model.get(), &nav, screens};
    // The table is moved into screens before the view's initializer reads it, because screens is
    // declared first. The model is started only once the view exists, so here the view has to
    // follow the start; the cases that build their own model do it the other way round.
    explicit ViewRig(ScreenTable table = frameOnly()) : screens(std::move(table)) {
        test::started(*model);
        // The size is set before the show so that the first layout already works with it; the
        // check of the sidebar's width is made at this size.
        view.resize(1040, 700);
        view.show();
    }
};
} // namespace

// Qt Test runs each private slot as one case, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no members, so nothing carries over from one case to the
// next.
class TestMainView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sidebarHoldsTheThreeGroups() {
        ViewRig rig;
        // Each row must exist before its position is asked for below, where the pointer is used
        // unchecked.
        for (Section section : MainNavigation::allSections())
            QVERIFY(rig.view.row(section));
        // Rows top to bottom follow the groups.
        QList<int> tops;
        // Positions are gathered in group order and then compared with their sorted copy. Tops of
        // 10, 70, 40 would sort to 10, 40, 70 and fail. Mapping to the view gives all rows one
        // common origin, whichever parent they have.
        for (const auto &group : MainNavigation::groups())
            for (Section section : group)
                tops << rig.view.row(section)->mapTo(&rig.view, QPoint()).y();
        QList<int> sorted = tops;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(tops, sorted);
        QVERIFY(rig.view.row(Section::Home)->selected());
        QCOMPARE(detailTitle(rig.view), QStringLiteral("Home"));
        QCOMPARE(rig.view.splitter()->sizes().first(), MainView::sidebarIdealWidth);
        test::saveShot(&rig.view, QStringLiteral("mainview-light"));
    }

    void rowsSelectSections() {
        ViewRig rig;
        // The click must go through the navigation: the section is checked first, then the
        // selection on both the new and the old row, so two rows lit at once would fail.
        QTest::mouseClick(rig.view.row(Section::Customers), Qt::LeftButton);
        QCOMPARE(rig.nav.section(), Section::Customers);
        QVERIFY(rig.view.row(Section::Customers)->selected());
        QVERIFY(!rig.view.row(Section::Home)->selected());
        // The page is waited for, while section and selection are read at once. The title is
        // "Accounts" although the section is called Customers, so titles cannot be derived from
        // the enumerator.
        QTRY_COMPARE(detailTitle(rig.view), QStringLiteral("Accounts"));
        // No section at all counts as Home, both for the selected row and for the page.
        rig.nav.setSection(std::nullopt);
        QVERIFY(rig.view.row(Section::Home)->selected());
        QCOMPARE(detailTitle(rig.view), QStringLiteral("Home"));
    }

    // In a window too short for the list, the selected row shows whole,
    // highlight and all: the list scrolls to it, and follows it back up.
    void aShortWindowScrollsToTheSelectedRow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(760, 480);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void aShortWindowScrollsToTheSelectedRow() {
        QFETCH(QSize, size);
        ViewRig rig;
        rig.view.resize(size);
        auto whole = [&](Section section) {
            SidebarRow *row = rig.view.row(section);
            // The visible region is clipped by the scrolling list, so its bounds equal the row's
            // own rectangle only when no edge is cut off. A row 30 pixels high with 10 scrolled
            // out of view has bounds of 20 and does not count as whole.
            return row->visibleRegion().boundingRect() == row->rect();
        };
        // Layout and scrolling may need the event loop after a resize or a selection, so each
        // check is retried until it holds.
        QTRY_VERIFY(whole(Section::Home));
        rig.nav.setSection(Section::Settings);
        QTRY_VERIFY(whole(Section::Settings));
        rig.nav.setSection(Section::Home);
        QTRY_VERIFY(whole(Section::Home));
        // Shrunk with the last row selected: still whole.
        rig.nav.setSection(Section::Settings);
        // The width stays and only the height drops, from 480 to 420 in the "smallest" row. No
        // selection changes here, so the resize alone has to bring the row back into view.
        rig.view.resize(size.width(), size.height() - 60);
        QTRY_VERIFY(whole(Section::Settings));
    }

    void meetingsFollowThePath() {
        ViewRig rig;
        // Opening a meeting goes straight to its page, without a click on the Meetings row first.
        rig.nav.openMeeting(uuid);
        QVERIFY(rig.view.detail()->findChildren<QLabel *>().last()->text() == uuid);
        // Leaves Meetings and comes back through the sidebar. If the old path survived this, the
        // identifier page would show again and the title would be empty.
        QTest::mouseClick(rig.view.row(Section::Tasks), Qt::LeftButton);
        QTest::mouseClick(rig.view.row(Section::Meetings), Qt::LeftButton);
        // The list, not the meeting opened before.
        QCOMPARE(detailTitle(rig.view), QStringLiteral("Meetings"));
    }

    void tableScreensAreBuiltAfreshPerSection() {
        // Declared before the rig because the factory keeps a reference to it and can run as long
        // as the view lives.
        int built = 0;
        ScreenTable table = frameOnly();
        table.sections[Section::Glossary] = [&built](const ScreenTable &, AppModel &, MainNavigation &, QWidget *parent) {
            ++built;
            auto *screen = new QLabel(QStringLiteral("glossary screen"), parent);
            screen->setObjectName(QStringLiteral("glossaryScreen"));
            return screen;
        };
        // The rig takes the table by value, so the factory has to be in it by now; a later change
        // to the local table would not reach the view.
        ViewRig rig(table);
        rig.nav.setSection(Section::Glossary);
        QCOMPARE(rig.view.detail()->objectName(), QStringLiteral("glossaryScreen"));
        rig.nav.setSection(Section::Home);
        rig.nav.setSection(Section::Glossary);
        // Glossary is opened twice with Home in between: one build for each visit makes 2. A
        // screen kept and shown again would leave the count at 1.
        QCOMPARE(built, 2);
    }

    // A row with the keyboard focus that opens another section (Ask's
    // recents open an artifact so): the focus goes on to the new screen, not
    // to the next widget of the chain, and Space there keeps the sidebar.
    void focusStaysWithTheScreensAcrossASwitch() {
        ScreenTable table = frameOnly();
        table.sections[Section::Ask] = [](const ScreenTable &, AppModel &, MainNavigation &nav, QWidget *parent) {
            auto *screen = new QWidget(parent);
            auto *recent = new QPushButton(QStringLiteral("Pricing one-pager"), screen);
            recent->setObjectName(QStringLiteral("recent"));
            // The section changes while the button's own clicked signal is still running, so the
            // page that holds the focused button is replaced in the middle of its key handling.
            // The navigation is the connection's context, so the handler ends with it.
            QObject::connect(recent, &QPushButton::clicked, &nav, [&nav] { nav.setSection(Section::Archive); });
            return screen;
        };
        table.sections[Section::Archive] = [](const ScreenTable &, AppModel &, MainNavigation &, QWidget *parent) {
            auto *screen = new QWidget(parent);
            screen->setObjectName(QStringLiteral("artifacts"));
            return screen;
        };
        ViewRig rig(table);
        // A widget has the keyboard focus only in an active window, so every focus check below
        // depends on this wait.
        rig.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.view));
        rig.nav.setSection(Section::Ask);
        auto *recent = rig.view.detail()->findChild<QPushButton *>(QStringLiteral("recent"));
        QVERIFY(recent);
        recent->setFocus();
        QTRY_VERIFY(recent->hasFocus());
        // A push button clicks when Space is released; keyClick sends both press and release, and
        // the switch is done when it returns.
        QTest::keyClick(recent, Qt::Key_Space);
        QCOMPARE(rig.view.detail()->objectName(), QStringLiteral("artifacts"));
        QVERIFY(!rig.view.hideSidebarButton()->hasFocus());
        QCOMPARE(QApplication::focusWidget(), rig.view.detail());
        // Space goes to whichever widget really has the focus. Had that been the hide button, this
        // key would have closed the sidebar and the next check would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(rig.view.sidebarVisible());
    }

    void exactlyOneSidebarButtonShows() {
        ViewRig rig;
        // isVisible() is also false when a parent is hidden, so these checks hold whether a button
        // is hidden itself or along with its surroundings.
        QVERIFY(rig.view.hideSidebarButton()->isVisible());
        QVERIFY(!rig.view.showSidebarButton()->isVisible());
        QCOMPARE(rig.view.hideSidebarButton()->toolTip(), QStringLiteral("Hide sidebar"));
        QTest::mouseClick(rig.view.hideSidebarButton(), Qt::LeftButton);
        QVERIFY(!rig.view.sidebarVisible());
        QVERIFY(rig.view.showSidebarButton()->isVisible());
        QCOMPARE(rig.view.showSidebarButton()->toolTip(), QStringLiteral("Show sidebar"));
        // Delivers the waiting layout requests so that the saved picture shows the view already
        // laid out without its sidebar; the checks above do not need it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        test::saveShot(&rig.view, QStringLiteral("mainview-sidebar-hidden"));
        QTest::mouseClick(rig.view.showSidebarButton(), Qt::LeftButton);
        QVERIFY(rig.view.sidebarVisible());
        QVERIFY(!rig.view.showSidebarButton()->isVisible());
    }

    void liveStatusWhenIdle() {
        ViewRig rig;
        LiveStatus *status = rig.view.liveStatus();
        QCOMPARE(status->stateLabel()->text(), QStringLiteral("Idle"));
        QCOMPARE(status->button()->text(), QStringLiteral("Listen"));
        QVERIFY(status->versionLabel()->text().startsWith(QStringLiteral("Doduvadiv ")));
        // The test binary does not run from an installed place.
        QVERIFY(status->versionLabel()->text().endsWith(QStringLiteral(" (development build)")));
        QCOMPARE(status->versionLabel()->toolTip(), QCoreApplication::applicationDirPath());
    }

    // A copy outside the install prefix names its folder in the version
    // line's tooltip, except in demo mode, which shows neither that nor the suffix.
    void versionLine_data() {
        QTest::addColumn<bool>("demo");
        QTest::newRow("development build") << false;
        QTest::newRow("demo mode") << true;
    }
    void versionLine() {
        QFETCH(bool, demo);
        test::TestEnv env;
        AppServices services = test::recordedServices(std::make_shared<test::WindowRecorder>());
        // The flag has to be set before the model is built from these services.
        services.demo = demo;
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        MainNavigation nav;
        // Model, navigation and table are declared before the view so that they outlive it, as in
        // the rig.
        const ScreenTable screens = frameOnly();
        MainView view(&model, &nav, screens);
        const QLabel *version = view.liveStatus()->versionLabel();
        // With a short version of 1.2 the line reads "Doduvadiv 1.2 (development build)", and in
        // demo mode just "Doduvadiv 1.2".
        QCOMPARE(version->text(), "Doduvadiv " + AppVersion::shortVersion() + (demo ? "" : " (development build)"));
        QCOMPARE(version->toolTip(), demo ? QString() : QCoreApplication::applicationDirPath());
    }

    void listenWithoutSetupOpensSetup() {
        ViewRig rig;
        // Drops what was recorded while the rig started, so the call found below can only come
        // from the click. No provider is configured here, unlike in the listening case further
        // down, and that is why Listen leads to the setup.
        rig.recorder->calls.clear();
        QTest::mouseClick(rig.view.liveStatus()->button(), Qt::LeftButton);
        QVERIFY(rig.recorder->calls.contains(QStringLiteral("setup.show 0")));
        QVERIFY(!rig.model->live()->isActive());
        QCOMPARE(rig.view.liveStatus()->stateLabel()->text(), QStringLiteral("Idle"));
    }

    void hoverFollowsThePointer() {
        ViewRig rig;
        SidebarRow *row = rig.view.row(Section::Tasks);
        // Taken before the pointer arrives, to show both that hovering changes the painting and
        // that leaving restores it exactly.
        const QImage plain = row->grab().toImage();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The event is sent directly, so the real pointer's place does not matter and the row has
        // handled it when the call returns.
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->hovered());
        QVERIFY(row->grab().toImage() != plain);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->hovered());
        QCOMPARE(row->grab().toImage(), plain);
    }

    void liveStatusFollowsTheMeeting() {
        test::TestEnv env;
        // Configured before the model is built, so that Listen can start a meeting and does not
        // open the setup.
        test::configureProvider();
        auto recorder = std::make_shared<test::WindowRecorder>();
        AppModel model(AppPaths::dataFolder(std::nullopt), test::liveServices(recorder));
        QVERIFY(test::started(model));
        MainNavigation nav;
        const ScreenTable screens = frameOnly();
        MainView view(&model, &nav, screens);
        view.resize(1040, 700);
        LiveStatus *status = view.liveStatus();
        QTest::mouseClick(status->button(), Qt::LeftButton);
        // Starting and stopping take time, so the model is waited for first and the label after
        // it. The same button does both, and its text tells which comes next.
        QTRY_VERIFY(model.live()->isActive());
        QTRY_COMPARE(status->stateLabel()->text(), QStringLiteral("Listening"));
        QCOMPARE(status->button()->text(), QStringLiteral("Stop"));
        test::saveShot(&view, QStringLiteral("mainview-listening"));
        QTest::mouseClick(status->button(), Qt::LeftButton);
        QTRY_VERIFY(!model.live()->isActive());
        QTRY_COMPARE(status->stateLabel()->text(), QStringLiteral("Idle"));
        QCOMPARE(status->button()->text(), QStringLiteral("Listen"));
    }

    void signInSplashRule_data() {
        QTest::addColumn<bool>("showing");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<bool>("shown");
        // The one row where the splash shows; each row after it flips a single input: signed in,
        // then setup incomplete, then not offered. Each input is thereby shown to be enough to
        // keep the splash away.
        QTest::newRow("offered") << true << false << true << true;
        QTest::newRow("signed in") << true << true << true << false;
        QTest::newRow("before setup") << true << false << false << false;
        QTest::newRow("not offered") << false << false << true << false;
    }
    void signInSplashRule() {
        QFETCH(bool, showing);
        QFETCH(bool, signedIn);
        QFETCH(bool, setupComplete);
        QFETCH(bool, shown);
        QCOMPARE(MainView::showsSignInSplash(showing, signedIn, setupComplete), shown);
    }

    void rowsPaintAfterTheirState_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowsPaintAfterTheirState() {
        QFETCH(bool, dark);
        const QPalette palette = dark ? darkPalette() : QApplication::palette();
        // Comparing the equality with the flag checks both directions: the dark palette must give
        // exactly this colour, and the light one must give a different colour.
        QCOMPARE(SidebarColors::color(SidebarColor::Icon, palette) == QColor(0x7E, 0x82, 0x90), dark);
        QCOMPARE(SidebarColors::color(SidebarColor::Label, palette) == QColor(0xA4, 0xA7, 0xB2), dark);

        ViewRig rig;
        rig.view.setPalette(palette);
        rig.view.setAutoFillBackground(true);
        // Team and Tasks differ in their count, 12 against 0, so the right end of one row serves
        // as the counterpart to the other.
        rig.view.row(Section::Team)->setBadge(12);
        rig.view.row(Section::Tasks)->setBadge(0);
        const QImage team = rig.view.row(Section::Team)->grab().toImage();
        const QImage tasks = rig.view.row(Section::Tasks)->grab().toImage();
        // A count draws its capsule at the right end; 0 draws none.
        auto rightEndInk = [](const QImage &image) {
            int ink = 0;
            // Looks at the 22 columns from 30 to 9 pixels before the right edge; in an image 200
            // wide that is x from 170 to 191. A pixel counts as ink if it is not transparent and
            // differs from the one at (2, 2), taken as the row's background.
            for (int x = image.width() - 30; x < image.width() - 8; ++x)
                for (int y = 0; y < image.height(); ++y)
                    ink += qAlpha(image.pixel(x, y)) > 0 && image.pixelColor(x, y) != image.pixelColor(2, 2);
            return ink;
        };
        // More than 20 pixels are asked for so that a few stray ones cannot pass as a capsule,
        // while the row with 0 must have none.
        QVERIFY(rightEndInk(team) > 20);
        QCOMPARE(rightEndInk(tasks), 0);
        test::saveShot(&rig.view, dark ? QStringLiteral("mainview-dark") : QStringLiteral("mainview-light-badge"));
    }
};

DODUVADIV_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
