/*
 * Runs the UI check on real widgets and compares its report line by line, then tests the helpers
 * that turn menus, strings and the folder choice into what the report needs. The long test points
 * an AppModel at a loopback service, hands it to the shared TextActions, starts the check and
 * polls the report file until it is complete. Settings have to be written before the model is
 * built, and the shared TextActions has to let go of the model before the test ends.
 */
#include "devmodes/UICheck.h"
#include "richtext/MenuTextView.h"
#include "richtext/TextActions.h"
#include "screens/settings/CalendarSettings.h"
#include "support/TestMain.h"

#include "base/AppPaths.h"
#include "support/AppModelRig.h"
#include "support/DesktopTestMain.h"
#include "support/LoopbackServer.h"
#include "support/UiShots.h"

#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_uicheck_x11_integration {

// Handed to runOnDesktop() at the bottom and looked at by the desktop requirement at the start of
// the widget test.
test::XvfbDisplay *g_display = nullptr;

// Gives an empty list while the file cannot be opened, so a caller can poll from before the report
// exists. Empty parts are kept by the split, so a final line break would count as one more line.
QStringList reportLines(const QString &dir) {
    QFile file(dir + QStringLiteral("/ui-check.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

class TestUICheck : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The whole check on real widgets of a real display, translating through
    // an OpenAI-compatible service on loopback.
    void reportOnTheHarness() {
        DODUVADIV_REQUIRE_DESKTOP(g_display);
        test::AppModelRig rig;
        test::LoopbackServer service;
        QByteArray asked;
        service.setHandler([&asked](const test::ReceivedRequest &r) {
            // Keeps the body of the latest request only; the source text is looked up in it after
            // the report is complete.
            asked = r.body;
            // The answer comes in two pieces that have to be joined to "Hello team, the sandbox is
            // ready", the text expected in the report's last line; the [DONE] event closes the
            // stream.
            return test::ScriptedResponse::events(
                {"data: {\"choices\":[{\"delta\":{\"content\":\"Hello team, the sandbox \"}}]}\n\n",
                 "data: {\"choices\":[{\"delta\":{\"content\":\"is ready\"}}]}\n\n", "data: [DONE]\n\n"});
        });
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), service.url(QStringLiteral("/v1")).toString());
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("loop-1"));
        AppServices services = rig.services();
        // Clears the runner supplied by the rig, so the model takes one from the settings above
        // and the translation really goes over HTTP to the loopback service.
        services.runnerOverride = {};
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        QVERIFY(test::started(*model));
        // The callback below is stored in a shared object that outlives this test. The QPointer
        // turns null when the model is destroyed, and the callback then throws instead of using a
        // dead model.
        QPointer<AppModel> weak(model.get());
        TextActions::ModelAccess access;
        // Text and language are taken by value because the coroutine may be resumed after the
        // caller's own strings are gone; its frame keeps the copies.
        access.translation = [weak](QString text, QString language) -> QCoro::Task<QString> {
            if (!weak)
                throw Error(QStringLiteral("gone"));
            co_return co_await weak->translator()->translation(text, language);
        };
        TextActions::shared().setModel(model.get(), access);

        QTemporaryDir out;
        UICheck::run(out.path());
        QVERIFY(UICheck::window());
        // The check goes on after run() returns. The count has to be exactly 24, one line for each
        // label below, so a new report line needs a change both here and in the list.
        QTRY_VERIFY_WITH_TIMEOUT(reportLines(out.path()).size() == 24, 60000);
        const QStringList lines = reportLines(out.path());
        // Printed before the comparisons, so that a failing run shows the whole report and not
        // just the first line that differs.
        qInfo().noquote() << lines.join(QLatin1Char('\n'));
        test::saveShot(UICheck::window(), QStringLiteral("uicheck_harness"));

        // In the order of the report, and matched by position: a line that moves fails even if its
        // text is right.
        const QStringList labels{"read-only text views: ",
                                 "range ",
                                 "answer menu: ",
                                 "actions: ",
                                 "answer selection kept after menu: ",
                                 "whole-answer action runs: ",
                                 "answer has no Cut/Paste: ",
                                 "copy is plain text: ",
                                 "answer has no '>' markers: ",
                                 "answer is read-only: ",
                                 "selection kept with popover open: ",
                                 "replace refused in read-only answer: ",
                                 "draft card holds only the message: ",
                                 "composer menu: ",
                                 "composer selection kept after menu: ",
                                 "composer menu, no selection: ",
                                 "paste at cursor: ",
                                 "shift-return adds a new line: ",
                                 "return sends: ",
                                 "composer text unchanged with popover open: ",
                                 "replace refused when the text changed: ",
                                 "replace in composer: ",
                                 "undo restores: ",
                                 "translation ("};
        for (int i = 0; i < labels.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(labels.at(i)),
                     qPrintable(QString::number(i + 1) + QStringLiteral(": ") + lines.at(i)));
        // The checks report their result as a word, so one whole word "false" in any line is a
        // failure. The word boundaries keep longer words that contain it from counting.
        const QRegularExpression falseWord(QStringLiteral("\\bfalse\\b"));
        for (const QString &line : lines)
            QVERIFY2(!line.contains(falseWord), qPrintable(line));
        // The walk finds every text view of ours: bubble, the answer's texts and card, composer.
        QCOMPARE(lines.at(0), QStringLiteral("read-only text views: ") +
                                  QString::number(UICheck::window()->findChildren<MenuTextView *>().size()));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("range {")) &&
                     lines.at(1).contains(QStringLiteral(", 15} set {")),
                 qPrintable(lines.at(1)));
        // The arrow marks an entry with a submenu. An ampersand would mean that a mnemonic marker
        // was left in the title.
        QVERIFY2(lines.at(2).contains(QStringLiteral("Translate\u25b8")) && !lines.at(2).contains(QLatin1Char('&')),
                 qPrintable(lines.at(2)));
        QVERIFY2(lines.at(3).startsWith(QStringLiteral("actions: copy:, -, -[translate: translate: translate:]")),
                 qPrintable(lines.at(3)));
        QCOMPARE(lines.at(7), QStringLiteral("copy is plain text: true types=[\"text/plain\"]"));
        QVERIFY2(lines.at(13).startsWith(QStringLiteral("composer menu: Cut, Copy, Paste, |, Translate\u25b8")),
                 qPrintable(lines.at(13)));
        QVERIFY2(lines.at(15).startsWith(QStringLiteral("composer menu, no selection: Cut(off), Copy(off), Paste,")),
                 qPrintable(lines.at(15)));
        // The line break is shown escaped, as backslash and n before the closing quote, which
        // keeps this result on a single report line.
        QCOMPARE(lines.at(17), QStringLiteral("shift-return adds a new line: true (t\u00e1 listox\\n\")"));
        // "Hola" has become "Hello", and the selection now covers the new word: 5 characters from
        // position 0.
        QCOMPARE(lines.at(21), QStringLiteral("replace in composer: true \u2192 Hello equipo selected {0, 5}"));
        // The time differs from run to run, so only its form is fixed, digits with one decimal, as
        // in "(0.3s)"; the translated text has to match exactly.
        QVERIFY2(QRegularExpression(QStringLiteral("^translation \\(\\d+\\.\\ds\\): Hello team, the sandbox is ready$"))
                     .match(lines.at(23))
                     .hasMatch(),
                 qPrintable(lines.at(23)));
        // The body is compared as raw UTF-8 bytes, in which \xc3\xa1 is the accented a of the
        // source text.
        QVERIFY(asked.contains("Hola equipo, el sandbox ya est\xc3\xa1 listo"));
        // The check tries both shift-return and return, and only one message may have gone out.
        QCOMPARE(UICheck::sent(), 1);
        QVERIFY(UICheck::wholeCopied());
        QCOMPARE(UICheck::window()->windowTitle(), QStringLiteral("UI check"));

        UICheck::showCalendarSettings(*model);
        QWidget *calendars = UICheck::calendarWindow();
        QVERIFY(calendars);
        QTRY_VERIFY(calendars->isVisible());
        QCOMPARE(calendars->windowTitle(), QStringLiteral("Calendars check"));
        QCOMPARE(calendars->findChildren<CalendarSettings *>().size(), 1);
        test::saveShot(calendars, QStringLiteral("uicheck_calendars"));
        calendars->close();
        UICheck::window()->close();
        // The shared object lives on after this test, while the model is destroyed when the
        // function returns, so the pointer to it has to be cleared first.
        TextActions::shared().setModel(nullptr);
    }

    void menuTexts() {
        QMenu menu;
        // Has to come out as "Copy": the mnemonic marker and the shortcut after the tab are both
        // left out. A doubled ampersand, as in the submenu's title below, stands for one real
        // ampersand.
        menu.addAction(QStringLiteral("&Copy\tCtrl+C"))->setObjectName(QStringLiteral("edit-copy"));
        QAction *paste = menu.addAction(QStringLiteral("Paste"));
        paste->setObjectName(QStringLiteral("edit-paste"));
        paste->setEnabled(false);
        menu.addSeparator();
        QMenu *sub = menu.addMenu(QStringLiteral("Fish && Chips"));
        sub->addSeparator();
        // After the separator above, the first three items are the separator, "translate:" and the
        // unnamed one, so only "translate:" is listed. The two later names lie beyond the third
        // item and must not show up.
        for (const char *name : {"translate:", "", "runMessageAction:", "askAboutSelection:"})
            sub->addAction(QStringLiteral("item"))->setObjectName(QString::fromLatin1(name));
        menu.addAction(QStringLiteral("Select &All"))->setObjectName(QStringLiteral("select-all"));
        menu.addAction(QStringLiteral("Nameless"));
        // Paste was disabled by hand and is still expected as "(off)" afterwards, so this call
        // must not switch it on again.
        UICheck::validate(&menu);
        QCOMPARE(UICheck::titles(&menu),
                 QStringLiteral("Copy, Paste(off), |, Fish & Chips\u25b8, Select All, Nameless"));
        // Of the submenu's first three items (a separator among them), those with an action.
        QCOMPARE(UICheck::actions(&menu), QStringLiteral("copy:, paste:, -, -[translate:], selectAll:, -"));
        // A menu without entries gives an empty text in both forms, with no stray separator or
        // dash.
        QMenu empty;
        QCOMPARE(UICheck::titles(&empty), QString());
        QCOMPARE(UICheck::actions(&empty), QString());
    }

    void quoting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "listo"
                               << "\"listo\"";
        QTest::newRow("quotes and backslashes") << "say \"a\\b\""
                                                << "\"say \\\"a\\\\b\\\"\"";
        // Line breaks have to be escaped because the report is read back by splitting at them; a
        // raw one would shift the lines after it.
        QTest::newRow("line breaks, tab, return") << "a\nb\tc\r"
                                                  << "\"a\\nb\\tc\\r\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
    }
    void quoting() {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(UICheck::quoted(text), quoted);
    }

    void reportFolder() {
        QCOMPARE(UICheck::folder(QStringLiteral("/some/where")), QStringLiteral("/some/where"));
        // With no folder given, the report goes to the app's private temporary folder and not to
        // the /tmp shared by all users.
        const QString fallback = UICheck::folder(QString());
        QCOMPARE(fallback, AppPaths::privateTempDirectory());
        QVERIFY(fallback != QStringLiteral("/tmp"));
    }
};

int runUICheckX11Integration(int argc, char **argv) {
    return test::runOnDesktop<TestUICheck>(argc, argv, 1400, 950, g_display);
}

} // namespace tst_uicheck_x11_integration

using tst_uicheck_x11_integration::runUICheckX11Integration;
DODUVADIV_TEST_FUNCTION(runUICheckX11Integration)

#include "tst_uicheck_x11_integration.moc"
