// The meeting screens' copies on a real X display (Xvfb with openbox), read
// back by another program (xclip): the follow-up card's Copy and
// Ctrl+Shift+C offer plain text, HTML and RTF with the bold run kept; the
// transcript's Copy is plain text with the speakers' prefixes.
#include "support/TestMain.h"
#include "MeetingsRig.h"

#include "screens/meetings/MeetingDetailView.h"
#include "support/DesktopTestMain.h"
#include "screens/meetings/FollowUpCard.h"
#include "richtext/FormattedMessageEditor.h"
#include "widgets/ScreenTable.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_meetings_x11 {

// Null until the test run begins. It is passed to the desktop runner at the bottom, and init()
// dereferences it with no null check, so it must be set before the first test starts.
test::XvfbDisplay *g_display = nullptr;

// What xclip reads from the clipboard. It runs beside our event loop, which
// has to answer it: this process owns the selection.
QString clipboard(const QString &target) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", target, "-o"});
    if (!p.waitForStarted(10000))
        return {};
    // waitForFinished() would block the event loop, and xclip would then wait for a selection this
    // process could not deliver. qWait() keeps handling events between the state checks. After 30
    // seconds the loop gives up and returns whatever has arrived, possibly nothing, so the
    // callers' contains() checks fail rather than hang.
    QDeadlineTimer deadline(30000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Qt Test finds the private slots through the meta-object, which is why the .moc file is included
// at the end of this source. init() runs before each test slot.
class TestMeetingsX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        if (g_display->display().isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", qPrintable(g_display->problem()));
        if (QStandardPaths::findExecutable("xclip").isEmpty())
            DODUVADIV_SKIP_UNLESS_PROMISED("desktop", "xclip is not installed");
    }

    void followUpCopiesFormattedText() {
        test::MeetingsRig rig;
        rig.seeded();
        MeetingRecord m = *rig.model->meetings()->find(test::MeetingsRig::plain);
        m.followUp = FollowUpDraft{FollowUpDraft::Style::Email, "Hi all,\n\n**Decided:** hold prices.", test::MeetingsRig::now};
        rig.model->meetings()->upsert(m);
        FollowUpCard card(*rig.model, m);
        card.resize(640, 420);
        card.show();
        // The shortcut further down needs keyboard focus in the editor, which requires an active
        // window and not merely a visible one.
        card.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        QCOMPARE(card.state(), FollowUpCard::State::Ready);

        card.copyButton()->click();
        QVERIFY(card.copied());
        const QString targets = clipboard("TARGETS");
        for (const char *type : {"text/plain", "text/html", "text/rtf"})
            QVERIFY2(targets.contains(type), qPrintable(targets));
        const QString html = clipboard("text/html");
        // Bold can be written as a tag or as a style, so any of the three spellings passes.
        QVERIFY2(html.contains("Decided:") && (html.contains("<b>") || html.contains("<strong>") || html.contains("font-weight")),
                 qPrintable(html));
        QVERIFY(clipboard("text/plain").contains("hold prices"));

        // The shortcut, from inside the editor.
        QApplication::clipboard()->setText("something else");
        // Replaces the button's copy and waits until xclip sees the replacement. Without this, the
        // checks below could pass on the old contents. Plain text offers no text/rtf, so its
        // return shows that the shortcut copied.
        QTRY_COMPARE(clipboard("text/plain"), "something else");
        card.editor()->setFocus();
        QTest::keyClick(card.editor(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(clipboard("TARGETS").contains("text/rtf"), 30000);
        QVERIFY(clipboard("text/plain").contains("hold prices"));
    }

    void transcriptCopiesEveryLineWithItsSpeaker() {
        test::MeetingsRig rig;
        rig.seeded();
        MeetingDetailView view(*rig.model, rig.nav, test::MeetingsRig::plain, ScreenTable::desktop());
        view.resize(900, 700);
        view.show();
        // Exposure is enough here, since click() is called directly and no key is sent.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectTab(MeetingDetailView::Tab::Transcript);
        // Of the three lines checked below, only Bob's contains "nine". The other two must still
        // be copied, so an active search must not narrow the copy.
        view.transcriptSearch()->setText("nine");
        view.copyTranscriptButton()->click();
        const QString text = clipboard("text/plain");
        QVERIFY2(text.contains("You: Morning, shall we start with the canary?"), qPrintable(text));
        QVERIFY(text.contains("Bob (probably): The Canary went out at nine."));
        QVERIFY(text.contains("Anything else before we close?"));
    }
};

} // namespace tst_meetings_x11

using tst_meetings_x11::TestMeetingsX11;

namespace {
int runMeetingsX11(int argc, char **argv) {
    return test::runOnDesktop<TestMeetingsX11>(argc, argv, 1280, 900, tst_meetings_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runMeetingsX11)

#include "tst_meetings_x11_integration.moc"
