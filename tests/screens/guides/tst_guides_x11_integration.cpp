// The guide sheets on a real X display (Xvfb with openbox): keys typed with
// xdotool reach the sheet the window manager focused, Return presses its
// default button and Escape cancels; a click on the desktop notification of
// a written draft (dunst on a private bus) opens the draft's review.
#include "support/TestMain.h"
#include "screens/guides/GuidesRig.h"

#include "AppDelegate.h"
#include "screens/guides/GuideDraftSheets.h"
#include "screens/guides/GuideEditor.h"
#include "screens/guides/GuideSheet.h"
#include "window/MainWindowController.h"

#include "DesktopNotifications.h"
#include "base/AppPaths.h"
#include "richtext/MarkdownView.h"
#include "support/DesktopTestMain.h"
#include "support/NotificationRig.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_guides_x11 {

using test::GuidesRig;
using test::xdotool;

// Handed to runOnDesktop at the end and checked by init(), so it has to outlive the test object.
test::XvfbDisplay *g_display = nullptr;
constexpr int wait = GuidesRig::wait;

// Asks the X server through xdotool instead of Qt, and gives the window id as decimal text. The
// timeout text can't equal an id, so showActive simply tries again.
QString activeWindow() {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!p.waitForFinished(10000))
        return QStringLiteral("(timed out)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Shown and asked for the focus until the window manager grants it.
bool showActive(QWidget &window) {
    window.show();
    const QString id = QString::number(window.winId());
    // Both views must agree: the window manager may have moved the focus before Qt has handled the
    // event. The request is repeated on each poll, since a single early one can be ignored.
    return QTest::qWaitFor(
        [&] {
            if (activeWindow() == id && QApplication::activeWindow() == &window)
                return true;
            window.activateWindow();
            return false;
        },
        wait);
}

// The key goes to whichever window holds the X focus, so showActive must have succeeded first.
void key(const char *name) { xdotool({QStringLiteral("key"), QString::fromLatin1(name)}); }

class TestGuidesX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // Qt Test calls this before each test function, so the desktop requirement is checked in one
    // place.
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void writerReturnWritesThenCloses() {
        GuidesRig rig;
        rig.configureProvider();
        rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        // The delayed reply leaves time for the second Return while the run is still going. It is
        // on the fast list because searching the sources isn't switched on.
        rig.runner->state->fast.push_back(test::Reply::ok("# Welcome aboard\nRead this.", 3000));
        auto model = rig.build();
        QTRY_VERIFY_WITH_TIMEOUT(model->teams()->activeTeamID().has_value(), wait);
        doduvadiv::waitFor(model->glossary()->loadTeamGlossary());
        GuideWriterSheet sheet(*model);
        QVERIFY(showActive(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.focusField()->hasFocus(), wait);
        xdotool({"type", "--delay", "20", "new AE"});
        // xdotool's keys arrive through the X server after a delay, so the whole text must be in
        // the field before Return is sent.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.focusField()->text(), QString("new AE"), wait);
        // Return in the field: Write Guide.
        key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(sheet.started(), wait);
        QVERIFY(model->guides()->writingGuides().contains(rig.alpha));
        // Return again: Close (or the writing ended first and closed it); the draft still comes.
        QSignalSpy finished(&sheet, &QDialog::finished);
        key("Return");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, wait);
        // Closing during a run counts as accepted, the same result as when the finished run closes
        // the sheet, so the check holds in either order.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        // The run belongs to the model, not to the sheet, so closing the sheet doesn't stop it.
        QTRY_VERIFY_WITH_TIMEOUT(model->guides()->guideDrafts().contains(rig.alpha), wait);
        QCOMPARE(model->guides()->guideDrafts().value(rig.alpha).focus, QString("new AE"));
    }

    void escapeCancelsTheWriterAndReturnEndsTheViewer() {
        GuidesRig rig;
        rig.addGuide("g1", "Sales onboarding", "# Sales\nHello");
        auto model = rig.build();
        QTRY_COMPARE_WITH_TIMEOUT(model->guides()->teamGuides().size(), size_t(1), wait);
        {
            // The block destroys the writer before the viewer is shown, so the two don't compete
            // for the focus.
            GuideWriterSheet writer(*model);
            QVERIFY(showActive(writer));
            QSignalSpy finished(&writer, &QDialog::finished);
            key("Escape");
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, wait);
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
            QVERIFY(!writer.started());
        }
        GuideSheet viewer(*model, model->guides()->teamGuides().front());
        QVERIFY(showActive(viewer));
        // Return is sent only once the text is showing, so it meets the sheet in its normal
        // reading state.
        QTRY_COMPARE_WITH_TIMEOUT(viewer.content(), GuideSheet::Content::Showing, wait);
        QSignalSpy finished(&viewer, &QDialog::finished);
        key("Return");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, wait);
        // Accepted shows that Return pressed Done; Escape would have ended the dialog as Rejected.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    }

    // Return belongs to the guide's text: a line break, no save; Escape cancels.
    void theReviewKeepsReturnForTheText() {
        GuidesRig rig;
        rig.addDraft("Welcome", "# Welcome");
        auto model = rig.build();
        QTRY_VERIFY_WITH_TIMEOUT(model->teams()->activeTeamID().has_value(), wait);
        GuideReviewSheet review(*model);
        QVERIFY(showActive(review));
        GuideEditor *editor = review.editor();
        QVERIFY(editor);
        editor->textField()->setFocus();
        // The cursor must be at the end for Return and "Hi" to turn "# Welcome" into "#
        // Welcome\nHi".
        editor->textField()->moveCursor(QTextCursor::End);
        QTRY_VERIFY_WITH_TIMEOUT(editor->textField()->hasFocus(), wait);
        key("Return");
        xdotool({"type", "--delay", "20", "Hi"});
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), QString("# Welcome\nHi"), wait);
        // The preview may draw later than the field changes, so it gets a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(editor->preview()->markdown(), QString("# Welcome\nHi"), wait);
        QVERIFY(review.isVisible());
        QSignalSpy finished(&review, &QDialog::finished);
        key("Escape");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, wait);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(rig.lastSave().method, QByteArray()); // nothing shared
        // The edit lived only in the editor; the draft still has the body it was stored with.
        QCOMPARE(model->guides()->guideDrafts().value(rig.alpha).body, QString("# Welcome"));
    }

    // Written in the background, announced on the desktop, clicked there: the
    // main window's Team page with the draft's review open.
    void clickingTheDraftNotificationOpensTheReview() {
        test::NotificationRig bus;
        // The notification daemon is started only if the private bus came up, and bus.problem()
        // gives the reason when either fails.
        if (!bus.startBus() || !bus.startDunst())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(bus.problem()));
        GuidesRig rig;
        rig.configureProvider();
        rig.server.team(rig.alpha)->glossary.append({"t1", "Kafka", "a log", "me@team.test", "me@team.test"});
        rig.runner->state->fast.push_back(test::Reply::ok("# Welcome aboard\nRead this."));
        auto controller = std::make_shared<MainWindowController>(ScreenTable::desktop());
        auto notifications = std::make_shared<DesktopNotifications>(bus.bus(), rig.clock);
        // Takes the rig's services but puts in the real window controller and desktop notifier.
        // This must happen before the model is built from them.
        AppServices services = rig.services();
        services.mainWindow = controller;
        services.notifier = notifications;
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(*model));
        // The controller is part of the services the model is built from, so it can be given the
        // model only afterwards.
        controller->setModel(model.get());
        AppModel *m = model.get();
        // With the model as context object, Qt drops the connection when the model is destroyed,
        // so the lambda can't run on a dead pointer.
        connect(notifications.get(), &DesktopNotifications::clicked, m,
                [m](const QVariantMap &info) { AppDelegate::routeNotification(m, info); });
        QTRY_VERIFY_WITH_TIMEOUT(model->teams()->activeTeamID().has_value(), wait);
        doduvadiv::waitFor(model->glossary()->loadTeamGlossary());

        // Started on the model with no writer sheet open, so the notification is the way the user
        // learns of the draft.
        model->guides()->startGuide(QString(), false);
        QTRY_VERIFY_WITH_TIMEOUT(model->guides()->guideDrafts().contains(rig.alpha), wait);
        QTRY_COMPARE_WITH_TIMEOUT(bus.displayed(), 1, wait);
        // Invokes the notification's first action, as a click on it would; the result 0 means that
        // the command succeeded.
        QCOMPARE(bus.dunstctl({"action", "0"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(controller->window() && controller->window()->isVisible(), wait);
        QCOMPARE(controller->navigation().section(), MainNavigation::Section::Team);
        GuideReviewSheet *review = nullptr;
        // The search is repeated because the review may be created after the window shows. The
        // assignment inside the condition leaves the found sheet in review for the lines below.
        QTRY_VERIFY_WITH_TIMEOUT((review = controller->window()->findChild<GuideReviewSheet *>()) && review->isVisible(),
                                 wait);
        QCOMPARE(review->editor()->title(), QString("Welcome aboard"));
        QVERIFY(!model->guides()->reviewGuideDraft());
        test::saveShot(controller->window(), "guides-review-from-notification");
        // Takes things down from the outside in: the review, then its window, and the model last,
        // while nothing on screen still needs it.
        review->reject();
        controller->window()->close();
        model->retire();
    }
};

} // namespace tst_guides_x11

// The tests go through runOnDesktop, not the plain test main, because they need the display behind
// g_display, which starts out null.
int runGuidesX11Integration(int argc, char **argv) {
    return doduvadiv::test::runOnDesktop<tst_guides_x11::TestGuidesX11>(argc, argv, 1400, 950,
                                                                        tst_guides_x11::g_display);
}

DODUVADIV_TEST_FUNCTION(runGuidesX11Integration)

#include "tst_guides_x11_integration.moc"
