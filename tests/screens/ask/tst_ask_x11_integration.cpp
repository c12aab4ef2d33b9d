// "Copy as image" on a real X display (Xvfb with openbox), read back by
// another program (xclip) as a PNG 1120 pixels wide; "Copy answer" as the
// Markdown source.
#include "support/TestMain.h"
#include "screens/ask/AskRig.h"

#include "model/ask/ChatLineModel.h"
#include "screens/ask/AnswerActions.h"
#include "screens/ask/ChatRows.h"
#include "support/DesktopTestMain.h"
#include "widgets/LazyRows.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_ask_x11 {

// Checks the copy buttons from outside the process: the test clicks them on an answer bubble, and
// a separate xclip process then asks the X server for what was put on the clipboard. runAskX11
// hands this shared pointer to the desktop runner, and init reads it before each test to skip when
// there is no display, so it must point to a display before the first test starts.
test::XvfbDisplay *g_display = nullptr;

// What xclip reads from the clipboard; our event loop keeps running to answer it.
QByteArray clipboard(const QString &target) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", target, "-o"});
    if (!p.waitForStarted(10000))
        return {};
    QDeadlineTimer deadline(30000);
    // On X11 the program that owns the clipboard delivers the data when asked, so a blocking wait
    // here would leave xclip waiting for this very process. Short qWait turns keep the event loop
    // serving it. After 30 seconds whatever has arrived is returned, possibly nothing.
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return p.readAllStandardOutput();
}

class TestAskX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
        if (QStandardPaths::findExecutable("xclip").isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "xclip is not installed");
    }

    void answerCopiesAsImageAndText() {
        test::AskRig rig;
        AppModel &m = rig.seeded();
        const QString answer = QStringLiteral("# Launch\n\n- Book the **venue**\n\n| A | B |\n|---|---|\n| 1 | 2 |");
        m.askChat()->setChat({test::AskRig::line(ChatLine::Role::User, "Plan it"),
                              test::AskRig::line(ChatLine::Role::Assistant, answer)});
        ChatView &v = rig.show();
        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        v.conversation()->layoutNow();
        auto *bubble = qobject_cast<AnswerBubble *>(v.conversation()->widgetForRow(1));
        QVERIFY(bubble);

        bubble->actions()->imageButton()->click();
        // Each try starts a new xclip. TARGETS lists the formats on offer, so the image is fetched
        // only once PNG is among them.
        QTRY_VERIFY_WITH_TIMEOUT(clipboard("TARGETS").contains("image/png"), 30000);
        const QImage image = QImage::fromData(clipboard("image/png"), "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), 1120);
        QCOMPARE(QColor(image.pixel(3, 3)), QColor(Qt::white));

        bubble->actions()->copyButton()->click();
        // The text must still hold the heading, bold and table marks, not the rendered words.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(clipboard("text/plain")), answer, 30000);
    }
};

} // namespace tst_ask_x11

using tst_ask_x11::TestAskX11;

namespace {
int runAskX11(int argc, char **argv) {
    return test::runOnDesktop<TestAskX11>(argc, argv, 1280, 900, tst_ask_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runAskX11)

#include "tst_ask_x11_integration.moc"
