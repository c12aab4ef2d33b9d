// The Prep page on a real X display (Xvfb with openbox): an own-words
// question takes the keyboard, so what the user types lands in its field, and
// the keys of the card work from there.
#include "screens/prep/PrepRig.h"
#include "screens/prep/QuestionCard.h"
#include "screens/prep/PracticeBlocks.h"
#include "support/DesktopTestMain.h"
#include "support/TestMain.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_prep_x11 {

using test::clickOn;
using test::xdotool;

test::XvfbDisplay *g_display = nullptr;
constexpr int wait = 30000;

class TestPrepX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
    }

    void theOwnWordsFieldHasTheKeyboard() {
        test::PrepRig rig;
        rig.llm.setHandler([](const test::ReceivedRequest &) {
            return test::chatCompletionsReply(test::PrepRig::gradeReply(75, "Fine."));
        });
        AppModel &m = rig.seeded();
        m.settings()->setQuizMode("explain");
        auto *entries = new GlossaryEntries({m.meetings(), m.data(), m.workspaceItems()}, rig.nav.space());
        QuizView view(m, entries, rig.nav, ScreenTable::desktop());
        view.resize(800, 700);
        view.move(100, 60);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, wait));
        clickOn(view.newRound()->startButton());
        QTRY_VERIFY_WITH_TIMEOUT(view.card() != nullptr, wait);
        QPlainTextEdit *field = view.card()->answerField();
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), wait);
        // Typed on the real keyboard, without clicking the field first.
        xdotool({"type", "--delay", "20", "logs"});
        QTRY_COMPARE_WITH_TIMEOUT(field->toPlainText(), QString("logs"), wait);
        test::saveShot(&view, "prep-x11-typing");
        xdotool({"key", "ctrl+Return"});
        QTRY_VERIFY_WITH_TIMEOUT(view.round()->grade().has_value(), wait);
        QCOMPARE(field->toPlainText(), QString("logs"));
        // Return moves on, and the next question's field has the keyboard again.
        xdotool({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(view.round()->index(), qsizetype(1), wait);
        QTRY_VERIFY_WITH_TIMEOUT(view.card() && view.card()->answerField()->hasFocus(), wait);
    }
};

} // namespace tst_prep_x11

using tst_prep_x11::TestPrepX11;

namespace {
int runPrepX11(int argc, char **argv) {
    return test::runOnDesktop<TestPrepX11>(argc, argv, 1200, 900, tst_prep_x11::g_display);
}
} // namespace

DODUVADIV_TEST_FUNCTION(runPrepX11)

#include "tst_prep_x11_integration.moc"
