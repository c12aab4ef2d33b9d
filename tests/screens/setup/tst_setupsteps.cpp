// The setup steps' own content, offscreen, on a real app model: the memory
// tool's card and switch with the fake npm and mirn as real child processes,
// the sources step's bodies, the profile fields, and the system-audio check
// on the real sound server.
#include "support/TestMain.h"
#include "SetupRig.h"

#include "memory/MirnRig.h"
#include "screens/setup/MemoryStep.h"
#include "widgets/CursorSourcesInfo.h"
#include "widgets/MirnInstallCard.h"
#include "widgets/MirnToggle.h"
#include "screens/setup/PermissionsStep.h"
#include "widgets/SetupParts.h"
#include "screens/setup/SourcesStep.h"
#include "screens/setup/WelcomeStep.h"
#include "screens/sources/MCPSourcesView.h"
#include "widgets/SourceRow.h"

#include "support/TestEnv.h"
#include "widgets/ScreenTable.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;
using Step = SetupView::Step;

namespace tst_setupsteps {

// The texts of the visible labels under a widget, in creation order.
QStringList shownTexts(const QWidget *root) {
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
            out << label->text();
    return out;
}

MCPSource source(const QString &name, MCPSource::Status status, bool enabled) {
    MCPSource s;
    s.name = name;
    s.status = status;
    s.enabled = enabled;
    s.tools = {QStringLiteral("mcp__") + name + QStringLiteral("__search")};
    return s;
}

class TestSetupSteps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void welcomeStepTexts() {
        test::SetupRig rig;
        auto model = rig.build();
        WelcomeStep step(*model);
        step.resize(600, 560);
        step.show();
        const QStringList texts = shownTexts(&step);
        QVERIFY(texts.contains("Welcome to Doduvadiv"));
        QVERIFY(texts.contains("Connect the AI you already use: OpenAI, Gemini, Anthropic, OpenRouter, Ollama, Cursor "
                               "or Claude Code"));
        QVERIFY(texts.contains("Allow system audio. Transcription runs on your computer"));
        QCOMPARE(WelcomeStep::lines().size(), 5);
        // Every line's symbol is drawn: none is a blank square.
        for (const auto &[symbol, text] : WelcomeStep::lines())
            QVERIFY2(!SetupParts::symbol(symbol, 16, Qt::black).isNull(), qPrintable(symbol));
    }

    // npm found: "Install mirn" gives "Installing mirn…" and holds the
    // footer's Continue back (Back stays), then the switch "Also use mirn",
    // on, and the memory hint goes.
    void installFromTheMemoryStep() {
        test::MirnRig tools; // before the model's environment, which stays on top
        const QString npm = tools.place(QStringLiteral("npm"), QStringLiteral(".local/bin/npm"));
        tools.set("FAKE_NPM", "install")
            .set("FAKE_NPM_PREFIX", QFileInfo(npm).absolutePath().toUtf8())
            .set("FAKE_MIRN_PROGRAM", test::fakeProgram(QStringLiteral("mirn")).toUtf8());
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 3);
        Settings::setValue(QStringLiteral("useMirn"), false);
        auto model = rig.build();
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        auto *step = qobject_cast<MemoryStep *>(view.stepView());
        QVERIFY(step);
        MirnInstallCard *card = step->toggle()->card();
        QVERIFY(card && card->nodeFound());
        QVERIFY(card->installButton()->isVisible());
        QCOMPARE(view.footerHint()->text(), SetupView::memoryHint);
        test::shootBoth(&view, QStringLiteral("setup-memory-install"));

        QTest::mouseClick(card->installButton(), Qt::LeftButton);
        QVERIFY(model->memory()->installingMirn());
        QVERIFY(card->installingRow()->isVisible());
        QVERIFY(!card->installButton()->isVisible());
        QVERIFY(!view.forwardButton()->isEnabled());
        QVERIFY(view.backButton()->isEnabled());
        test::shootBoth(&view, QStringLiteral("setup-memory-installing"));

        QTRY_VERIFY_WITH_TIMEOUT(model->memory()->mirn().has_value(), 30000);
        QTRY_VERIFY(!model->memory()->installingMirn());
        QVERIFY(!step->toggle()->card());
        QVERIFY(step->toggle()->useSwitch()->isChecked());
        QVERIFY(model->settings()->useMirn());
        QVERIFY(!view.footerHint()->isVisible());
        QVERIFY(view.forwardButton()->isEnabled());
        test::shootBoth(&view, QStringLiteral("setup-memory-installed"));

        // Switching it off changes the setting only.
        step->toggle()->useSwitch()->click();
        QVERIFY(!model->settings()->useMirn());
        QVERIFY(model->memory()->mirn().has_value());
    }

    // A failed installation shows npm's text in orange under the button; the
    // next click clears it before trying again.
    void failedInstallShowsWhy() {
        test::MirnRig tools;
        tools.place(QStringLiteral("npm"), QStringLiteral(".local/bin/npm"));
        tools.set("FAKE_NPM", "fail");
        test::SetupRig rig;
        auto model = rig.build();
        MirnToggle toggle(*model);
        toggle.resize(560, 200);
        toggle.show();
        MirnInstallCard *card = toggle.card();
        QSignalSpy finished(card, &MirnInstallCard::installFinished);
        card->install();
        QVERIFY(finished.wait(30000));
        QVERIFY(card->problem());
        QVERIFY2(card->problem()->startsWith("npm couldn't install mirn: "), qPrintable(*card->problem()));
        auto *problem = card->findChild<ToneLabel *>(QStringLiteral("problem"));
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), *card->problem());
        QCOMPARE(problem->tone(), NamedColor::Orange);
        QVERIFY(card->installButton()->isVisible());
        test::shootBoth(&toggle, QStringLiteral("setup-mirn-failed"));

        card->install();
        QVERIFY(!card->problem());
        QVERIFY(!problem->isVisible());
        QVERIFY(finished.wait(30000));
        QVERIFY(card->problem());
    }

    // npm hanging: the card shows the installation running, the window stays
    // usable, and the time-out ends it with npm's failure.
    void hangingNpmDoesNotHangTheCard() {
        test::MirnRig tools;
        tools.place(QStringLiteral("npm"), QStringLiteral(".local/bin/npm"));
        tools.set("FAKE_NPM", "hang");
        MirnBridgeTestSeam::setTimeScale(0.02); // npm's 30 s and 300 s become 0.6 s and 6 s
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 3);
        auto model = rig.build();
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        MirnInstallCard *card = qobject_cast<MemoryStep *>(view.stepView())->toggle()->card();
        QSignalSpy finished(card, &MirnInstallCard::installFinished);
        card->install();
        QTest::qWait(200);
        QVERIFY(card->installingRow()->isVisible());
        // The user moves on and back meanwhile: the new card shows the installation still running.
        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QCOMPARE(view.step(), Step::Sources);
        QVERIFY(!view.forwardButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!model->memory()->installingMirn(), 30000);
        QVERIFY(view.forwardButton()->isEnabled());
        QTest::mouseClick(view.forwardButton(), Qt::LeftButton);
        card = qobject_cast<MemoryStep *>(view.stepView())->toggle()->card();
        QVERIFY(card->installButton()->isVisible());
        QVERIFY(!card->problem()); // the old card's outcome went with it
        QVERIFY(rig.log(*model).contains(QStringLiteral("mirn install: npm couldn't install mirn: ")));
    }

    // Without npm the card says so; "Check again" after Node.js arrived
    // installs at once.
    void checkAgainInstallsOnItsOwn() {
        test::MirnRig tools;
        const QString npm = tools.place(QStringLiteral("npm"), QStringLiteral(".local/bin/npm"));
        tools.set("FAKE_NPM_PREFIX", QFileInfo(npm).absolutePath().toUtf8())
            .set("FAKE_MIRN_PROGRAM", test::fakeProgram(QStringLiteral("mirn")).toUtf8());
        test::SetupRig rig;
        auto model = rig.build();
        bool nodeThere = false;
        MirnInstallCardTestSeam::findNpm([&]() -> std::optional<QString> {
            return nodeThere ? std::optional<QString>(npm) : std::nullopt;
        });
        MirnToggle toggle(*model);
        toggle.resize(560, 200);
        toggle.show();
        MirnInstallCard *card = toggle.card();
        QVERIFY(!card->nodeFound());
        QVERIFY(card->checkAgainButton()->isVisible());
        QVERIFY(!card->installButton()->isVisible());
        QVERIFY(shownTexts(card).contains(MirnInstallCard::noNodeText));
        test::shootBoth(&toggle, QStringLiteral("setup-mirn-no-node"));

        QTest::mouseClick(card->checkAgainButton(), Qt::LeftButton);
        QVERIFY(!model->memory()->installingMirn());
        QVERIFY(card->checkAgainButton()->isVisible());

        nodeThere = true;
        QTest::mouseClick(card->checkAgainButton(), Qt::LeftButton);
        QVERIFY(model->memory()->installingMirn());
        QTRY_VERIFY_WITH_TIMEOUT(toggle.useSwitch(), 30000);
        QVERIFY(toggle.useSwitch()->isChecked());
    }

    // The sources step's body follows the back end: the coding assistant's
    // sources with their switches, Cursor's servers, or nothing of its own.
    void claudeSourcesList() {
        test::SetupRig rig;
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        auto model = rig.build();
        // The start's refresh of the empty list ends first: its look-up of
        // the tool waits for the login shell's PATH.
        QTRY_VERIFY_WITH_TIMEOUT(!model->servers()->refreshingSources(), 30000);
        model->servers()->setSources({source("wiki", MCPSource::Status::Connected, false),
                                      source("tickets", MCPSource::Status::Connected, true),
                                      source("sheets", MCPSource::Status::NeedsAuth, true),
                                      source("chat", MCPSource::Status::Connected, false),
                                      source("mail", MCPSource::Status::Failed, false)});
        SourcesStep step(*model, ScreenTable::desktop());
        step.resize(600, 500);
        step.show();
        auto *list = qobject_cast<ClaudeSourcesList *>(step.body());
        QVERIFY(list);
        QVERIFY(!model->servers()->refreshingSources()); // it had sources: no refresh
        QCOMPARE(list->statusText()->text(), QStringLiteral("1 in use"));
        QStringList names;
        for (SourceRow *row : list->rows())
            names << row->name();
        QCOMPARE(names, (QStringList{"wiki", "tickets", "chat"}));
        QVERIFY(list->moreCaption()->isVisible());
        QCOMPARE(list->moreCaption()->text(),
                 QStringLiteral("2 more need signing in. Connect them in Claude, then press Refresh."));
        QVERIFY(!list->noneCaption()->isVisible());
        test::shootBoth(&step, QStringLiteral("setup-sources-claude"));

        // Switching off the one in use: the count follows and the list file keeps it.
        SourceRow *pressed = list->rows().at(1);
        pressed->toggle()->click();
        QCOMPARE(list->statusText()->text(), QStringLiteral("0 in use"));
        const QList<MCPSource> saved = model->servers()->catalog().load();
        QCOMPARE(saved.size(), 5);
        QVERIFY(!saved.at(1).enabled);
        QVERIFY(saved.at(2).enabled); // the one needing sign-in is untouched
        QCOMPARE(list->rows().at(1), pressed); // the pressed row stays, switched off
        QVERIFY(!pressed->toggle()->isChecked());

        // One signed in elsewhere comes in at its place; the other rows stay as they are.
        const QList<SourceRow *> before = list->rows();
        QList<MCPSource> signedIn = model->servers()->sources();
        signedIn[2].status = MCPSource::Status::Connected;
        model->servers()->setSources(signedIn);
        names.clear();
        for (SourceRow *row : list->rows())
            names << row->name();
        QCOMPARE(names, (QStringList{"wiki", "tickets", "sheets", "chat"}));
        QCOMPARE(list->rows().at(0), before.at(0));
        QCOMPARE(list->rows().at(3), before.at(2));
        QVERIFY(list->rows().at(2)->toggle()->isChecked());
        QCOMPARE(list->statusText()->text(), QStringLiteral("1 in use"));
        QCOMPARE(list->moreCaption()->text(),
                 QStringLiteral("1 more need signing in. Connect them in Claude, then press Refresh."));

        // Back to another back end: the body changes.
        model->providers()->setProvider(AIProvider(AIProvider::OpenAI));
        auto *servers = qobject_cast<MCPSourcesView *>(step.body());
        QVERIFY(servers);
        QVERIFY(servers->state()->compact());
        model->providers()->setProvider(AIProvider(AIProvider::Cursor));
        QVERIFY(qobject_cast<CursorSourcesInfo *>(step.body()));
    }

    // With no sources known, coming on screen asks for one refresh; while it
    // runs the row says so and Refresh waits.
    void emptyClaudeListRefreshesOnce() {
        // The coding assistant lists no servers.
        test::MirnRig tools; // before the model's environment, which stays on top
        tools.set("CLAUDE_CLI", test::fakeProgram(QStringLiteral("claude")).toUtf8()).set("FAKE_MCP_LIST", "");
        test::SetupRig rig;
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        auto model = rig.build();
        // The start-up reads them once for this back end.
        QTRY_VERIFY_WITH_TIMEOUT(!model->servers()->refreshingSources(), 30000);
        QVERIFY(model->servers()->sources().isEmpty());
        SourcesStep step(*model, ScreenTable::desktop());
        auto *list = qobject_cast<ClaudeSourcesList *>(step.body());
        QSignalSpy refreshing(model->servers(), &SourcesAndServers::refreshingSourcesChanged);
        step.show();
        QCOMPARE(refreshing.count(), 1);
        QVERIFY(model->servers()->refreshingSources());
        QCOMPARE(list->statusText()->text(), ClaudeSourcesList::readingText);
        QVERIFY(!list->noneCaption()->isVisible()); // not before the reading has answered
        QVERIFY(!list->refreshButton()->isEnabled());
        test::shootBoth(&step, QStringLiteral("setup-sources-claude-reading"));
        // Another appearance during the refresh starts none and shows it running.
        SourcesStep again(*model, ScreenTable::desktop());
        again.show();
        QCOMPARE(refreshing.count(), 1);
        QCOMPARE(qobject_cast<ClaudeSourcesList *>(again.body())->statusText()->text(), ClaudeSourcesList::readingText);
        QTRY_VERIFY_WITH_TIMEOUT(!model->servers()->refreshingSources(), 30000);
        QCOMPARE(refreshing.count(), 2);
        QVERIFY(list->refreshButton()->isEnabled());
        QCOMPARE(list->statusText()->text(), QStringLiteral("0 in use"));
        QVERIFY(list->rows().isEmpty());
        QVERIFY(!list->moreCaption()->isVisible());
        // Nothing came back: the step says why its list is empty and what to do.
        QVERIFY(list->noneCaption()->isVisible());
        QCOMPARE(list->noneCaption()->text(), ClaudeSourcesList::noneText);
        test::shootBoth(&step, QStringLiteral("setup-sources-claude-none"));
    }

    void cursorServers_data() {
        QTest::addColumn<QByteArray>("config"); // empty: no file
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("none") << QByteArray() << QStringList();
        QTest::newRow("not JSON") << QByteArray("{mcpServers") << QStringList();
        QTest::newRow("two, listed by name") << QByteArray(R"({"mcpServers":{"zeta":{},"alpha":{}}})")
                                             << QStringList{"alpha", "zeta"};
    }
    void cursorServers() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, chips);
        test::MirnRig home; // a private home folder
        if (!config.isEmpty()) {
            QDir().mkpath(home.home.filePath(".cursor"));
            QFile f(home.home.filePath(".cursor/mcp.json"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(config);
        }
        CursorSourcesInfo info;
        info.resize(560, 160);
        info.show();
        QCOMPARE(info.names(), chips);
        QCOMPARE(shownTexts(&info).contains(CursorSourcesInfo::noServers), chips.isEmpty());
        QVERIFY(shownTexts(&info).contains(CursorSourcesInfo::explanation));
        test::shootBoth(&info, QStringLiteral("setup-sources-cursor-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    }

    // Each keystroke stores the whole profile; the answer-mode switch is the
    // panel's, on the same setting.
    void profileStoresEveryKeystroke() {
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 4);
        auto model = rig.build();
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        auto *step = qobject_cast<ProfileStep *>(view.stepView());
        QVERIFY(step);
        QCOMPARE(step->roleField()->placeholderText(), ProfileStep::rolePlaceholder);
        QTest::keyClicks(step->nameField(), QStringLiteral("Zo"));
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ë"));
        QApplication::sendEvent(step->nameField(), &typed);
        QCOMPARE(model->data()->profile().name, QStringLiteral("Zoë"));
        QVERIFY(rig.env.readFile(QStringLiteral("profile.json")).contains("Zo\xc3\xab"));
        QTest::keyClick(step->nameField(), Qt::Key_Backspace);
        QCOMPARE(model->data()->profile().name, QStringLiteral("Zo"));
        QTest::keyClicks(step->roleField(), QStringLiteral(" Backend engineer "));
        QCOMPARE(model->data()->profile().role, QStringLiteral(" Backend engineer ")); // nothing trimmed
        QVERIFY(rig.env.readFile(QStringLiteral("profile.json")).contains("\" Backend engineer \""));
        // Return in a field presses Continue.
        QTest::keyClick(step->roleField(), Qt::Key_Return);
        QCOMPARE(view.step(), Step::Permissions);
        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        step = qobject_cast<ProfileStep *>(view.stepView());
        QCOMPARE(step->nameField()->text(), QStringLiteral("Zo"));

        auto *answerMode = qobject_cast<AnswerModeToggle *>(step->answerModeToggle());
        QVERIFY(answerMode);
        const bool before = model->settings()->answerMode();
        answerMode->toggle()->click();
        QCOMPARE(model->settings()->answerMode(), !before);
        test::shootBoth(&view, QStringLiteral("setup-profile-filled"));
    }

    // The system-audio check on the real sound server: the button waits while
    // it runs; success in green; a server that cannot be reached gives its
    // text in orange, kept in view while the next check runs.
    void permissionsCheckOnTheSoundServer() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER") && !test::servicePromised(QStringLiteral("pulse")))
            QSKIP("no sound server (run under scripts/with-services)");
        test::SetupRig rig;
        Settings::setValue(SetupView::stepKey, 5);
        auto model = rig.buildWithSound();
        SetupView view(*model, ScreenTable::desktop(), {});
        view.show();
        auto *step = qobject_cast<PermissionsStep *>(view.stepView());
        QVERIFY(step);
        QVERIFY(!step->result());
        // A button as wide as its title, not the whole row.
        QCOMPARE(step->allowButton()->width(), step->allowButton()->sizeHint().width());
        QSignalSpy checked(step, &PermissionsStep::checked);
        QTest::mouseClick(step->allowButton(), Qt::LeftButton);
        QCOMPARE(step->allowButton()->text(), PermissionsStep::askingTitle);
        QVERIFY(!step->allowButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 20000);
        QCOMPARE(step->result(), std::optional<QString>(PermissionsStep::allowed));
        QVERIFY(step->ok());
        QCOMPARE(step->allowButton()->text(), PermissionsStep::allowTitle);
        QVERIFY(step->allowButton()->isEnabled());
        QVERIFY(rig.recorder->permissions.contains(qMakePair(QStringLiteral("system_audio"), true)));
        test::shootBoth(&view, QStringLiteral("setup-permissions-allowed"));

        // No sound server reachable: the capture's own reason.
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        step->test();
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 2, 20000);
        QVERIFY(!step->ok());
        const std::optional<QString> refused = step->result();
        QVERIFY(refused && !refused->isEmpty() && *refused != PermissionsStep::allowed);
        QCOMPARE(step->resultLine()->text(), *refused);
        QVERIFY(!step->resultLine()->ok());
        test::shootBoth(&view, QStringLiteral("setup-permissions-refused"));
        if (server.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", server);
        // Pressed again: the refusal stays in view until the new outcome replaces it.
        step->test();
        QVERIFY(step->checking());
        QCOMPARE(step->resultLine()->text(), *refused);
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 3, 20000);
        QCOMPARE(step->resultLine()->text(), PermissionsStep::allowed);
        QVERIFY(step->resultLine()->ok());

        // The auto-start switch writes its setting; nothing starts before setup is done.
        const bool before = model->settings()->autoDetect();
        step->autoStart()->click();
        QCOMPARE(model->settings()->autoDetect(), !before);
        QCOMPARE(Settings::value(QStringLiteral("autoDetect")).toString(), before ? QStringLiteral("false") : QStringLiteral("true"));
    }
};

} // namespace tst_setupsteps

using tst_setupsteps::TestSetupSteps;
DODUVADIV_TEST_MAIN(TestSetupSteps)
#include "tst_setupsteps.moc"
