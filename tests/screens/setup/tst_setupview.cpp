// The setup window's frame and step flow, offscreen, on a real app model:
// which step a stored "setupStep" opens, the footer on each step, the moves
// and what they report, finishing, and the controller's window.
#include "support/TestMain.h"
#include "SetupRig.h"

#include "screens/setup/AIProviderPicker.h"
#include "screens/setup/SetupWindowController.h"
#include "support/FakeSetup.h"
#include "widgets/ScreenTable.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using app::SetupView;
using Step = SetupView::Step;

namespace tst_setupview {

int litCapsules(const SetupView &view) {
    int lit = 0;
    for (int i = 0; i < SetupView::stepCount; ++i)
        lit += view.progress()->lit(i) ? 1 : 0;
    return lit;
}

// The colour in the middle of a button's left part, clear of its title.
QColor buttonFill(QPushButton *button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(qRound(image.width() * 0.06) + 3, image.height() / 2);
}

// Filled in the accent colour, or grey as a plain button.
bool filled(const QColor &fill) {
    return fill.hsvSaturation() > 100;
}

// The widget lies wholly inside the scroll area's visible part.
bool inView(const QScrollArea *area, const QWidget *widget) {
    const QRect shown(widget->mapTo(area->viewport(), QPoint()), widget->size());
    return area->viewport()->rect().contains(shown);
}

class TestSetupView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepFromStoredValue_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("step");
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("2") << QVariant(2) << 2;
        QTest::newRow("5") << QVariant(5) << 5;
        QTest::newRow("text 3, as the settings file gives it") << QVariant(QStringLiteral("3")) << 3;
        QTest::newRow("6") << QVariant(6) << 0;
        QTest::newRow("9") << QVariant(9) << 0;
        QTest::newRow("99 as text") << QVariant(QStringLiteral("99")) << 0;
        QTest::newRow("negative") << QVariant(-1) << 0;
        QTest::newRow("junk") << QVariant(QStringLiteral("sources")) << 0;
        QTest::newRow("empty text") << QVariant(QString()) << 0;
        QTest::newRow("huge") << QVariant(QStringLiteral("99999999999999999999")) << 0;
    }
    void stepFromStoredValue() {
        QFETCH(QVariant, stored);
        QFETCH(int, step);
        QCOMPARE(int(SetupView::stepFrom(stored)), step);
    }

    // What the footer offers on each step, opened through the stored step;
    // the scroll bar is there only when the step does not fit, from the first frame.
    void footerOfEachStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<bool>("forwardEnabled");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("welcome") << 0 << false << "Get started" << true << false << "" << false;
        // The default Doduvadiv AI shows its sign-in below the cards: taller than the window.
        QTest::newRow("ai, no back end") << 1 << false << "Continue" << false << true
                                         << "Sign in with your email above to use Doduvadiv AI." << true;
        QTest::newRow("ai, configured") << 1 << true << "Continue" << true << true << "" << true;
        // With no back end the step holds the server manager with its catalog: it scrolls.
        QTest::newRow("sources") << 2 << false << "Continue" << true << true << "You can change sources any time." << true;
        QTest::newRow("memory") << 3 << false << "Continue" << true << true
                                << "Optional. You can add it later in Settings." << false;
        QTest::newRow("profile") << 4 << false << "Continue" << true << true << "" << false;
        QTest::newRow("permissions") << 5 << false << "Finish" << true << true << "" << false;
    }
    void footerOfEachStep() {
        QFETCH(int, step);
        QFETCH(bool, configured);
        QFETCH(QString, forward);
        QFETCH(bool, forwardEnabled);
        QFETCH(bool, back);
        QFETCH(QString, hint);
        QFETCH(bool, scrolls);
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, step);
        auto model = rig.build();
        if (configured)
            test::SetupRig::configure(*model);
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        QCOMPARE(int(view.step()), step);
        QCOMPARE(litCapsules(view), step + 1);
        QCOMPARE(view.forwardButton()->text(), forward);
        QCOMPARE(view.forwardButton()->isEnabled(), forwardEnabled);
        QCOMPARE(view.backButton()->isVisible(), back);
        QCOMPARE(view.footerHint()->isVisible() ? view.footerHint()->text() : QString(), hint);
        QVERIFY(view.stepView()->isVisible());
        QCOMPARE(view.stepView()->objectName(), SetupView::name(Step(step)) + QStringLiteral("Step"));
        // The step view sits in the scrolling area.
        QVERIFY(view.scrollArea()->widget()->isAncestorOf(view.stepView()));
        QCOMPARE(view.scrollArea()->verticalScrollBar()->isVisible(), scrolls);
        QCOMPARE(view.scrollArea()->widget()->width(), view.scrollArea()->viewport()->width());
        test::shootBoth(&view, QStringLiteral("setup-") + SetupView::name(Step(step)) +
                                   (configured ? QStringLiteral("-configured") : QString()));
    }

    // Return walks the whole way; each Continue reports the step it leaves,
    // Back reports nothing, and going forward again reports again.
    void walkingTheSteps() {
        test::SetupRig rig;
        rig.configureProvider();
        auto model = rig.build();
        int done = 0;
        SetupView view(*model, ScreenTable::desktop(), [&] { ++done; });
        view.show();
        QSignalSpy moved(&view, &SetupView::stepChanged);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.step(), Step::Permissions);
        QCOMPARE(rig.stepsCompleted(), (QStringList{"welcome", "ai", "sources", "memory", "profile"}));
        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QCOMPARE(view.step(), Step::Memory);
        QCOMPARE(rig.stepsCompleted().size(), 5);
        QTest::mouseClick(view.forwardButton(), Qt::LeftButton);
        QCOMPARE(view.step(), Step::Profile);
        QCOMPARE(rig.stepsCompleted().last(), QStringLiteral("memory"));
        QCOMPARE(moved.count(), 8);
        QCOMPARE(done, 0);
        QVERIFY(!model->settings()->setupComplete());

        // Finish, by Return too: setup is complete and the window's action runs once.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.step(), Step::Permissions);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(done, 1);
        QVERIFY(model->settings()->setupComplete());
        QCOMPARE(Settings::value(QStringLiteral("setupComplete")).toString(), QStringLiteral("true"));
        // The flow never writes the stored step.
        QVERIFY(!Settings::contains(SetupView::stepKey));
    }

    // "Finish & Try a Sample" shows only with an AI set up; it finishes, then the sample plays unsaved.
    void finishAndTryASample() {
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 5);
        auto model = rig.build();
        int done = 0;
        SetupView view(*model, ScreenTable::desktop(), [&] { ++done; });
        view.show();
        QVERIFY(!view.trySampleButton()->isVisible());
        test::SetupRig::configure(*model);
        QVERIFY(view.trySampleButton()->isVisible());
        // The "&" is the title's own, drawn as it is: no shortcut, so nothing underlined.
        QCOMPARE(view.trySampleButton()->text(), QStringLiteral("Finish && Try a Sample"));
        QCOMPARE(QKeySequence::mnemonic(view.trySampleButton()->text()), QKeySequence());
        QVERIFY(view.trySampleButton()->width() >= view.trySampleButton()->sizeHint().width());
        QVERIFY(model->replays()->canPlaySample());
        QTest::mouseClick(view.trySampleButton(), Qt::LeftButton);
        QCOMPARE(done, 1);
        QVERIFY(model->settings()->setupComplete());
        QCOMPARE(model->live()->status(), QStringLiteral("Playing a sample meeting (not saved)"));
        QVERIFY(!model->live()->saveSession());
        model->live()->stop(QStringLiteral("test over"), false, false);
    }

    // Without a back end, the AI step chooses the maker's server and holds
    // Continue back; a back end configured meanwhile enables it by itself.
    // A back end already chosen is left alone.
    void aiStepWaitsForABackEnd() {
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 1);
        auto model = rig.build();
        QVERIFY(!model->providers()->provider());
        {
            SetupView view(*model, ScreenTable::desktop(), {});
            view.show();
            QCOMPARE(model->providers()->provider(), std::optional<AIProvider>(AIProvider::Hosted));
            QVERIFY(!view.forwardButton()->isEnabled());
            QTest::keyClick(&view, Qt::Key_Return);
            QCOMPARE(view.step(), Step::AI);
            QVERIFY(rig.stepsCompleted().isEmpty());
            test::SetupRig::configure(*model);
            QVERIFY(view.forwardButton()->isEnabled());
        }
        model->providers()->setProvider(AIProvider(AIProvider::OpenAI));
        SetupView again(*model, ScreenTable::desktop(), {});
        again.show();
        QCOMPARE(model->providers()->provider(), std::optional<AIProvider>(AIProvider::OpenAI));
    }

    // A held-back Continue looks disabled and the line beside it says what the
    // chosen back end still needs, whole at the window's fixed size; once the
    // back end is usable the button fills and the line goes.
    void heldBackContinueSaysWhy_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Doduvadiv AI, chosen for the user") << ""
                                                           << ""
                                                           << "Sign in with your email above to use Doduvadiv AI.";
        QTest::newRow("Claude Code") << "claudeCode"
                                     << ""
                                     << "Press Check Claude Code to continue.";
        QTest::newRow("Cursor") << "cursor"
                                << ""
                                << "Press Check Cursor to continue.";
        QTest::newRow("OpenAI without a key") << "openai"
                                              << ""
                                              << "Paste your API key, then press Verify & save.";
        QTest::newRow("compatible, no address") << "openaiCompatible"
                                                << ""
                                                << "Enter the service's base URL to continue.";
        QTest::newRow("compatible, no model yet") << "openaiCompatible"
                                                  << "http://127.0.0.1:9/v1"
                                                  << "Press Verify & save to pick the models.";
    }
    void heldBackContinueSaysWhy() {
        QFETCH(QString, provider);
        QFETCH(QString, baseURL);
        QFETCH(QString, reason);
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 1);
        auto model = rig.build();
        if (!provider.isEmpty())
            model->providers()->setProvider(*AIProvider::fromRawValue(provider));
        model->providers()->setCompatibleBaseURL(baseURL);
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QPushButton *forward = view.forwardButton();
        QVERIFY(!forward->isEnabled());
        QLabel *line = view.footerHint();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), reason);
        QCOMPARE(forward->toolTip(), reason);
        // Beside the button, inside the window, and not cut.
        QVERIFY2(line->width() >= line->sizeHint().width(), qPrintable(QString::number(line->width())));
        QVERIFY(view.rect().contains(QRect(line->mapTo(&view, QPoint()), line->size())));
        QVERIFY(line->geometry().right() < forward->geometry().left());
        QVERIFY2(!filled(buttonFill(forward)), qPrintable(buttonFill(forward).name()));
        test::shootBoth(&view, QStringLiteral("setup-ai-waits-") +
                                   QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(','));

        test::SetupRig::configure(*model);
        QVERIFY(forward->isEnabled());
        QVERIFY(!line->isVisible());
        QCOMPARE(forward->toolTip(), QString());
        QVERIFY2(filled(buttonFill(forward)), qPrintable(buttonFill(forward).name()));
    }

    // The result of Check lands below the visible part of the step; it is brought into view.
    void checkResultScrollsIntoView_data() {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("passes") << "answer";
        QTest::newRow("fails") << "fail";
    }
    void checkResultScrollsIntoView() {
        QFETCH(QString, scenario);
        FakeEnv fake;
        fake.set("CLAUDE_CLI", test::fakeProgram("claude").toUtf8()).set("FAKE_SCENARIO", scenario.toUtf8());
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 1);
        auto model = rig.build();
        model->providers()->setProvider(AIProvider(AIProvider::ClaudeCode));
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *picker = view.stepView()->findChild<app::AIProviderPicker *>();
        QPushButton *check = nullptr;
        for (QPushButton *b : picker->findChildren<QPushButton *>(QStringLiteral("check")))
            if (b->isVisibleTo(picker))
                check = b;
        QVERIFY(check);
        QScrollArea *area = view.scrollArea();
        area->ensureWidgetVisible(check, 0, 0);
        QSignalSpy finished(picker, &app::AIProviderPicker::checkFinished);
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QVERIFY(!picker->statusText().isEmpty());
        QLabel *result = nullptr;
        for (QLabel *l : picker->findChildren<QLabel *>())
            if (l->isVisibleTo(picker) && l->text() == picker->statusText())
                result = l;
        QVERIFY(result);
        // Once the step is laid out around the new line (the user sees no earlier state).
        const auto settled = [&] {
            return area->widget()->height() >= area->widget()->heightForWidth(area->viewport()->width());
        };
        QTRY_VERIFY(settled());
        QCoreApplication::processEvents();
        QVERIFY2(inView(area, result), qPrintable(QStringLiteral("result at %1 in a viewport of %2")
                                                      .arg(result->mapTo(area->viewport(), QPoint()).y())
                                                      .arg(area->viewport()->height())));
        QVERIFY(inView(area, check)); // the button pressed stays in sight as well
        QCOMPARE(view.forwardButton()->isEnabled(), scenario == u"answer");
        test::saveShot(&view, QStringLiteral("setup-ai-claudecode-checked-") + scenario);
    }

    // The controller: one window, kept when closed with its step; a show
    // from the start forgets the stored step and opens at the welcome step.
    void controllerKeepsOneWindow() {
        test::SetupRig rig;
        rig.configureProvider();
        Settings::setValue(SetupView::stepKey, 2);
        auto model = rig.build();
        app::SetupWindowController controller(app::ScreenTable::desktop());
        controller.setModel(model.get());
        // Asked for "from the start" before any window exists, the stored step still holds.
        controller.show(true);
        QWidget *window = controller.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Set up Doduvadiv"));
        // 680 by 640, or shorter on a screen without the room (offscreen's is 800 by 600): the
        // window with its title bar fits on the screen, and so does the footer's button.
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        const int titleBar = app::SetupWindowController::titleBarAllowance;
        QCOMPARE(controller.view()->size(), QSize(680, std::min(640, room.height() - titleBar)));
        QVERIFY(room.contains(QRect(window->pos(), window->size() + QSize(0, titleBar))));
        QPushButton *forward = controller.view()->forwardButton();
        QVERIFY(room.contains(QRect(forward->mapToGlobal(QPoint()) + QPoint(0, titleBar), forward->size())));
        QCOMPARE(controller.view()->step(), Step::Sources);
        QCOMPARE(litCapsules(*controller.view()), 3);
        QTest::mouseClick(controller.view()->forwardButton(), Qt::LeftButton);
        QCOMPARE(controller.view()->step(), Step::Memory);

        window->close();
        QVERIFY(!window->isVisible());
        controller.show(false);
        QCOMPARE(controller.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(controller.view()->step(), Step::Memory);

        controller.show(true);
        QCOMPARE(controller.window(), window);
        QCOMPARE(controller.view()->step(), Step::Welcome);
        QVERIFY(!Settings::contains(SetupView::stepKey));

        // Finishing closes the window; it comes back from the start.
        Settings::setValue(SetupView::stepKey, 5);
        controller.show(true);
        QCOMPARE(controller.view()->step(), Step::Welcome);
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(controller.view()->forwardButton(), Qt::LeftButton);
        QTest::mouseClick(controller.view()->forwardButton(), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(model->settings()->setupComplete());
        controller.show(true);
        QVERIFY(window->isVisible());
        QCOMPARE(controller.view()->step(), Step::Welcome);
    }
};

} // namespace tst_setupview

using tst_setupview::TestSetupView;
DODUVADIV_TEST_MAIN(TestSetupView)
#include "tst_setupview.moc"
