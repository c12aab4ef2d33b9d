/*
 * Tests two parts of the team settings tab, single sign-on and automations, against a fake account
 * server. The Rig makes the user an owner of two teams; the Screen builds the model and the tab
 * and opens the team a test asks for. The sections then load their own data, so a test waits for a
 * section and its first state before using it. Most steps follow one pattern: act on a widget,
 * wait until the server's reply shows in it, then compare the body that was sent. Server records
 * edited midway reach the tab only with the next reply.
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"
#include "screens/teamsettings/SSOSettings.h"
#include "screens/teamsettings/TeamSettings.h"
#include "screens/teamsettings/WorkflowSettings.h"

#include "support/UiShots.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamtools_ui {

using test::FakeAccountServer;
using TeamSheetRules::SSOFace;

// Milliseconds before a QTRY check fails.
constexpr int wait = 30000;

struct Rig : test::TeamModelRig {
    // The id of the second team, used to switch teams and to reach its record on the server.
    QString beta;
    Rig() {
        // Alpha comes with the base rig; it is given a domain here to match the user's address.
        FakeAccountServer::Team &t = *server.team(alpha);
        t.domain = "team.test";
        // The name matters: the Slack caption later reads "connected by Me", not the email.
        server.accounts["me@team.test"] = QJsonObject{{"email", "me@team.test"}, {"name", "Me"}};
        beta = server.addTeam("Beta", "me@team.test", QString("beta.test")).id;
    }
    // Read it once the request is known to have arrived, for example after its reply has changed
    // the widgets.
    QJsonObject lastBody(const QString &path) const { return lastTo(path).json(); }
};

// As members are destroyed in reverse order, the scroll area deletes the tab while the model it
// refers to is still alive.
struct Screen {
    std::unique_ptr<AppModel> model;
    QScrollArea scroll;
    TeamSettings *tab;
    Screen(const Rig &rig, const QString &open) : model(rig.build()) {
        tab = new TeamSettings(*model, ScreenTable::desktop());
        scroll.setWidgetResizable(true);
        scroll.setWidget(tab);
        scroll.resize(680, 1400);
        scroll.show();
        // Blocks until the team is open, so tests start with an open team. What the sections load
        // for themselves may still be on its way.
        QCoro::waitFor(model->teams()->openWorkspace(open));
    }
};

// Selecting first makes the typed text replace the old. Key events are used instead of setText so
// that the field counts as edited by the user.
void type(QLineEdit *field, const QString &text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Picks an entry as a user would: setCurrentIndex moves the box but does not emit activated, so
// that follows by hand, after the index is right. A missing entry marks the test failed, but
// QVERIFY2 returns only from here and the calling test goes on.
void choose(QComboBox *box, const QString &text) {
    const int at = box->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    box->setCurrentIndex(at);
    Q_EMIT box->activated(at);
}

class TestTeamTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void singleSignOnFromFormToRequired() {
        Rig rig;
        Screen s(rig, rig.alpha);
        QTRY_VERIFY_WITH_TIMEOUT(s.tab->sso(), wait);
        // The reference can be kept for the whole test because the same team stays open and its
        // section lives on.
        SSOSettings &sso = *s.tab->sso();
        QTRY_COMPARE_WITH_TIMEOUT(sso.face(), SSOFace::NewForm, wait);
        // With nothing saved there is nothing to go back to, so a new form has no Cancel; the edit
        // form below has one.
        QVERIFY(!sso.cancelButton());
        QVERIFY(sso.secretField()->placeholderText().isEmpty());
        QVERIFY(!sso.saveButton()->isEnabled());
        type(sso.issuerField(), " https://id.team.test\t");
        type(sso.clientField(), "app");
        QVERIFY(!sso.saveButton()->isEnabled()); // a new provider needs its secret
        type(sso.secretField(), " s3cret");
        QVERIFY(sso.saveButton()->isEnabled());
        QVERIFY(!test::saveShot(&s.scroll, "teamtools-sso-form").isEmpty());
        QTest::mouseClick(sso.saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sso.face(), SSOFace::ProveDomain, wait);
        const QString path = "workspaces/" + rig.alpha + "/sso";
        // The blank before the issuer is cut, but the one before the secret is kept, since a space
        // can be part of a secret. A new provider starts as not required.
        QCOMPARE(rig.lastBody(path), (QJsonObject{{"issuer", "https://id.team.test"}, {"clientId", "app"},
                                                 {"clientSecret", " s3cret"}, {"required", false}}));

        // The TXT record, copied as received; the switch waits for proof and a sign-in.
        const QString record = rig.server.team(rig.alpha)->sso->dnsRecord;
        QTest::mouseClick(sso.copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), record);
        QCOMPARE(sso.copyButton()->text(), QString("Copied"));
        QVERIFY(!sso.requireSwitch()->isEnabled());
        QVERIFY(!test::saveShot(&s.scroll, "teamtools-sso-prove-domain").isEmpty());
        QTest::mouseClick(sso.checkButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo(path + "/verify"), qsizetype(1), wait);
        // The button comes back on with the reply. Without this wait the next check could pass
        // merely because no answer had arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(sso.checkButton()->isEnabled(), wait);
        QCOMPARE(sso.face(), SSOFace::ProveDomain); // not published yet
        // Plays the part of DNS: from now on the server finds the record, and the same click
        // succeeds.
        rig.server.publishedTXT.insert(record);
        QTest::mouseClick(sso.checkButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sso.face(), SSOFace::NotTried, wait);
        QVERIFY(sso.statusText().contains("Sign in with SSO once"));
        // The domain is proven but nobody has signed in, and the switch needs both.
        QVERIFY(!sso.requireSwitch()->isEnabled());

        // Edit keeps the saved secret when left blank; the reply says someone signed in meanwhile.
        rig.server.team(rig.alpha)->sso->verified = true;
        QTest::mouseClick(sso.editButton(), Qt::LeftButton);
        QCOMPARE(sso.face(), SSOFace::EditForm);
        QCOMPARE(sso.issuerField()->text(), QString("https://id.team.test"));
        QVERIFY(sso.secretField()->text().isEmpty());
        QCOMPARE(sso.secretField()->placeholderText(), QString("Leave blank to keep the saved one"));
        QVERIFY(sso.cancelButton());
        // A blank secret is accepted here because one is already saved; in the new form the same
        // blank kept Save off.
        QVERIFY(sso.saveButton()->isEnabled());
        QTest::mouseClick(sso.saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sso.face(), SSOFace::Working, wait);
        // The key is left out altogether, which differs from sending an empty secret.
        QVERIFY(!rig.lastBody(path).contains("clientSecret"));
        QVERIFY(sso.requireSwitch()->isEnabled());

        // The switch snaps back on a refusal and turns only with the server's reply.
        rig.server.script("POST", path, FakeAccountServer::refusal(400, "<i>Not now</i>"));
        sso.requireSwitch()->click();
        // Checked right after the click, before any reply can have been handled.
        QVERIFY(!sso.requireSwitch()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(sso.problemText(), QString("<i>Not now</i>"), wait);
        QVERIFY(!sso.requireSwitch()->isChecked());
        sso.requireSwitch()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sso.requireSwitch()->isChecked(), wait);
        // The switch sends the whole setup again with required set, but not the secret.
        QCOMPARE(rig.lastBody(path), (QJsonObject{{"issuer", "https://id.team.test"}, {"clientId", "app"}, {"required", true}}));
        // A change that succeeds clears the earlier refusal.
        QVERIFY(sso.problemText().isEmpty());
        QVERIFY(!test::saveShot(&s.scroll, "teamtools-sso-working").isEmpty());
        s.scroll.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&s.scroll, "teamtools-sso-working-dark").isEmpty());
        s.scroll.setPalette(QPalette());

        // The form's Save turns the requirement off again; Remove brings back a new form.
        QTest::mouseClick(sso.editButton(), Qt::LeftButton);
        QTest::mouseClick(sso.saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sso.face(), SSOFace::Working, wait);
        // The switch was on before this Save, so the false comes from the form and not from the
        // old value.
        QCOMPARE(rig.lastBody(path).value("required").toBool(), false);
        QTest::mouseClick(sso.removeButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sso.face(), SSOFace::NewForm, wait);
    }

    // Each team gets its own sections: nothing of the last team acts on the next.
    void sectionsFollowTheOpenTeam() {
        Rig rig;
        Screen s(rig, rig.alpha);
        QTRY_VERIFY_WITH_TIMEOUT(s.tab->sso() && s.tab->workflow(), wait);
        // Turns null when the section is deleted, which is how the test later sees that the old
        // team's section is truly gone.
        QPointer<SSOSettings> first = s.tab->sso();
        QCOMPARE(first->state()->workspace(), rig.alpha);
        // Waits for the first load, so that its reply cannot come after the typing and replace the
        // form.
        QTRY_VERIFY_WITH_TIMEOUT(first->face() == SSOFace::NewForm, wait);
        type(first->issuerField(), "https://typed");
        // The same team updated keeps what is typed.
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.alpha));
        QCOMPARE(s.tab->sso(), first.data());
        QCOMPARE(first->issuerField()->text(), QString("https://typed"));
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.beta));
        // Waits for the deletion, as the old section may go only when the event loop next runs.
        QTRY_VERIFY_WITH_TIMEOUT(!first, wait);
        QVERIFY(s.tab->sso());
        QCOMPARE(s.tab->sso()->state()->workspace(), rig.beta);
        QCOMPARE(s.tab->workflow()->state()->workspace(), rig.beta);
        // The empty field would prove little before Beta's own state has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(s.tab->sso()->face() == SSOFace::NewForm, wait);
        QVERIFY(s.tab->sso()->issuerField()->text().isEmpty());

        // A plain member sees neither.
        rig.server.team(rig.beta)->members[0].second = "member";
        // Leaves the team with an owner after the user is turned into a member.
        rig.server.team(rig.beta)->members.append(QPair<QString, QString>("own@beta.test", "owner"));
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.beta));
        QTRY_VERIFY_WITH_TIMEOUT(!s.tab->sso() && !s.tab->workflow(), wait);
        QVERIFY(!s.tab->section("Connected tools"));
    }

    void automationsToolsAndRules() {
        Rig rig;
        FakeAccountServer::Team &t = *rig.server.team(rig.alpha);
        // The caption is made of both the channel in the config and the last value, the person who
        // connected it.
        t.connections.append({"slack", QJsonObject{{"channel", "sales"}}, "hook", "me@team.test"});
        // The two rules cover both ways to run: r1 by the workspace and switched on, r2 by each
        // member and switched off.
        t.rules.append(QJsonObject{{"id", "r1"}, {"trigger", "recap_shared"}, {"action", "slack_post"},
                                   {"options", QJsonObject{}}, {"enabled", true}, {"via", "workspace"}});
        t.rules.append(QJsonObject{{"id", "r2"}, {"trigger", "item_assigned"}, {"action", "jira_issue"},
                                   {"options", QJsonObject{}}, {"enabled", false}, {"via", "member"}});
        // Twelve runs are more than the eight lines shown at first, so the toggle has something to
        // reveal. Even ones succeed and odd ones fail.
        for (int i = 0; i < 12; ++i)
            t.runs.append(QJsonObject{{"id", "run" + QString::number(i)}, {"rule", "r1"},
                                      {"subject", "Recap <b>" + QString::number(i) + "</b>"}, {"ok", i % 2 == 0},
                                      {"detail", "detail " + QString::number(i)}, {"created", "2026-12-14T09:00:00Z"}});
        Screen s(rig, rig.alpha);
        QTRY_VERIFY_WITH_TIMEOUT(s.tab->workflow(), wait);
        WorkflowSettings &w = *s.tab->workflow();
        QTRY_COMPARE_WITH_TIMEOUT(w.ruleRows().size(), 2, wait);
        QCOMPARE(w.connectionCaption(TeamTools::Kind::Slack), QString("#sales · connected by Me"));
        QCOMPARE(w.connectionButton(TeamTools::Kind::Slack)->text(), QString("Disconnect"));
        // A tool that is not connected shows what it is for in place of who connected it.
        QCOMPARE(w.connectionCaption(TeamTools::Kind::Linear), QString("Create issues from action items"));
        QVERIFY(w.connectionButton(TeamTools::Kind::Linear)->isEnabled());
        // A row reads "action|trigger"; a rule run by members adds whose account it uses.
        QCOMPARE(w.ruleRows(), QStringList({"Post to Slack|A recap is shared with the team",
                                            "Create Jira issues|An action item is assigned · runs with each member's "
                                            "own Jira"}));
        QCOMPARE(w.runLines().size(), 8);
        QVERIFY(w.runsToggle()->isVisibleTo(&w));
        QTest::mouseClick(w.runsToggle(), Qt::LeftButton);

        // A switch shows the server's word: the old value until the reply.
        w.ruleSwitch(1)->click();
        QVERIFY(!w.ruleSwitch(1)->isChecked());
        // The reply may rebuild the rows, so the switch is fetched and checked for null in each
        // round.
        QTRY_VERIFY_WITH_TIMEOUT(w.ruleSwitch(1) && w.ruleSwitch(1)->isChecked(), wait);
        // Only the changed value is sent, not the whole rule.
        QCOMPARE(rig.lastBody("workspaces/" + rig.alpha + "/rules/r2"), (QJsonObject{{"enabled", true}}));
        // Removes r1, so r2 moves from row 1 to row 0. The refused switch near the end relies on
        // that.
        QTest::mouseClick(w.ruleDelete(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.ruleRows().size(), 1, wait);

        // Slack is connected: the server runs it, no target, no note.
        choose(w.actionPicker(), "Post to Slack");
        QVERIFY(w.targetLabel().isEmpty());
        QVERIFY(w.noteText().isEmpty());
        QVERIFY(w.addButton()->isEnabled());
        QTest::mouseClick(w.addButton(), Qt::LeftButton);
        QCOMPARE(w.actionPicker()->currentIndex(), 0); // the form empties at once
        QTRY_COMPARE_WITH_TIMEOUT(w.ruleRows().size(), 2, wait);
        // No trigger was chosen, so the body also shows that the picker starts on "recap_shared".
        QCOMPARE(rig.lastBody("workspaces/" + rig.alpha + "/rules"),
                 (QJsonObject{{"trigger", "recap_shared"}, {"action", "slack_post"}, {"options", QJsonObject{}},
                              {"via", "workspace"}}));

        // Jira is not: a typed project on each member's computer.
        choose(w.actionPicker(), "Create Jira issues");
        QCOMPARE(w.targetLabel(), QString("Jira project key"));
        // The note has to name the tool twice.
        QCOMPARE(w.noteText().count("Jira"), 2);
        QVERIFY(!w.addButton()->isEnabled());
        QTest::keyClicks(w.targetField(), "  ");
        QVERIFY(!w.addButton()->isEnabled());
        // The field now holds "  #OPS "; the blanks and the # are cut, and the request below
        // carries just "OPS".
        QTest::keyClicks(w.targetField(), "#OPS ");
        QVERIFY(w.addButton()->isEnabled());
        QVERIFY(!test::saveShot(&s.scroll, "teamtools-automations").isEmpty());
        s.scroll.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&s.scroll, "teamtools-automations-dark").isEmpty());
        s.scroll.setPalette(QPalette());
        QTest::mouseClick(w.addButton(), Qt::LeftButton);
        QVERIFY(w.targetField()->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(w.ruleRows().size(), 3, wait);
        QCOMPARE(rig.lastBody("workspaces/" + rig.alpha + "/rules").value("options").toObject(),
                 (QJsonObject{{"project", "OPS"}}));
        // With Jira not connected the server cannot run the rule, so it is stored as one for the
        // members.
        QCOMPARE(rig.lastBody("workspaces/" + rig.alpha + "/rules").value("via").toString(), QString("member"));

        // HubSpot goes when the trigger becomes an assignment.
        choose(w.actionPicker(), "Add a note to the HubSpot company");
        choose(w.triggerPicker(), "An action item is assigned");
        // The chosen action is no longer offered, so the picker falls back to its first entry and
        // does not slip to a neighbour.
        QCOMPARE(w.actionPicker()->currentIndex(), 0);
        QCOMPARE(w.actionPicker()->findText("Add a note to the HubSpot company"), -1);
        // Puts the trigger back, as the Jira rule added below is expected to start from a shared
        // recap.
        choose(w.triggerPicker(), "A recap is shared with the team");

        // Connecting Jira: a refusal stays in the sheet; then the project comes from the server's list.
        QTest::mouseClick(w.connectionButton(TeamTools::Kind::Jira), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.connectSheet() && w.connectSheet()->isVisible(), wait);
        // Good only while the sheet is open; once connectSheet gives null this pointer must not be
        // used.
        ConnectSheet *sheet = w.connectSheet();
        QVERIFY(!sheet->connectButton()->isEnabled());
        // Blanks alone are no token, so Connect stays off.
        sheet->secretField()->setText(" \t ");
        QVERIFY(!sheet->connectButton()->isEnabled());
        sheet->secretField()->setText(" \t tok ");
        QVERIFY(sheet->connectButton()->isEnabled());
        QVERIFY(!test::saveShot(sheet, "teamtools-connect-jira").isEmpty());
        rig.server.script("POST", "workspaces/" + rig.alpha + "/connections",
                          FakeAccountServer::refusal(401, "Jira said no"));
        QTest::mouseClick(sheet->connectButton(), Qt::LeftButton);
        // Seen right after the click: the text changes while the request is under way, before any
        // answer.
        QCOMPARE(sheet->connectButton()->text(), QString("Checking…"));
        QTRY_COMPARE_WITH_TIMEOUT(sheet->problemText(), QString("Jira said no"), wait);
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->connectButton()->isEnabled());
        QVERIFY(w.problemText().isEmpty()); // the sheet's failure stays in the sheet
        // The token is still in the field after the refusal, so Return alone sends it again, and
        // the refusal has been used up.
        QTest::keyClick(sheet->secretField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!w.connectSheet(), wait);
        // The token is trimmed from " \t tok " to "tok"; site and email were left empty and are
        // sent all the same.
        QCOMPARE(rig.lastBody("workspaces/" + rig.alpha + "/connections"),
                 (QJsonObject{{"kind", "jira"}, {"secret", "tok"}, {"config", QJsonObject{{"site", ""}, {"email", ""}}}}));
        QTRY_COMPARE_WITH_TIMEOUT(w.connectionButton(TeamTools::Kind::Jira)->text(), QString("Disconnect"), wait);
        choose(w.actionPicker(), "Create Jira issues");
        QCOMPARE(w.targetLabel(), QString("Project"));
        // With Jira connected the typed key gives way to a list. Its first entry is not a project
        // that can be added, hence the button below is still off.
        QTRY_COMPARE_WITH_TIMEOUT(w.targetPicker()->count(), 2, wait);
        QVERIFY(!w.addButton()->isEnabled());
        choose(w.targetPicker(), "Operations");
        QVERIFY(w.addButton()->isEnabled());
        QTest::mouseClick(w.addButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.ruleRows().size(), 4, wait);
        // The picker shows "Operations", but the rule is listed by its key, OPS, and a new rule
        // goes to the end.
        QCOMPARE(w.ruleRows().last(), QString("Create Jira issues in OPS|A recap is shared with the team"));

        // A refused change shows until the next change succeeds; a disconnect reloads tools and rules.
        rig.server.script("POST", "workspaces/" + rig.alpha + "/rules/r2", FakeAccountServer::refusal(403, "Admins only"));
        // Row 0 is r2 since r1 was deleted, which is why the refusal was set on the path of r2.
        w.ruleSwitch(0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.problemText(), QString("Admins only"), wait);
        QVERIFY(s.tab->findChild<TeamProblemRow *>());
        QTest::mouseClick(w.connectionButton(TeamTools::Kind::Slack), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.connectionCaption(TeamTools::Kind::Slack),
                                  QString("Post shared recaps and assignments to a channel"), wait);
        QTRY_VERIFY_WITH_TIMEOUT(w.problemText().isEmpty(), wait); // the rules come last
    }

    void connectionsNotReady() {
        // Counted before anything is built, to compare with what is left at the end.
        const QWidgetList before = QApplication::topLevelWidgets();
        {
            // The braces end the lives of the Screen and the Rig before the widgets are counted
            // again.
            Rig rig;
            // Set before the Screen is made, so the very first load already finds the connections
            // not ready.
            rig.server.connectionsReady = false;
            Screen s(rig, rig.alpha);
            QTRY_VERIFY_WITH_TIMEOUT(s.tab->workflow(), wait);
            QTRY_VERIFY_WITH_TIMEOUT(s.tab->workflow()->notReadyShown(), wait);
            QVERIFY(!s.tab->workflow()->connectionRow(TeamTools::Kind::Slack));
        }
        // Nothing the tools built is left behind without a parent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::topLevelWidgets().size(), before.size());
    }
};

} // namespace tst_teamtools_ui

using tst_teamtools_ui::TestTeamTools;
// The moc output included next needs the complete class, as Q_OBJECT is used in a .cpp.
DODUVADIV_TEST_MAIN(TestTeamTools)
#include "tst_teamtools_ui.moc"
