/*
 * Drives the team settings tab through an AppModel that talks to a fake account server, and checks
 * both what the tab shows and what the server was asked. Each test seeds teams in a Rig, then
 * builds a Screen from it, so the Rig is destroyed last and its server outlasts the model. Input
 * goes in as clicks, keys or signals; the QTRY checks then run the event loop until a request is
 * counted or a reply has changed the widgets. As a reply can replace widgets, the tests fetch them
 * from the tab again or hold them in a QPointer.
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"
#include "screens/teamsettings/InvitePeopleRows.h"
#include "screens/teamsettings/TeamSettings.h"
#include "screens/teamsettings/WorkspaceDetail.h"

#include "support/UiShots.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/ScreenTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamsettings_ui {

using test::FakeAccountServer;

// Milliseconds until a QTRY check gives up. The check returns as soon as its condition holds, so a
// passing run does not wait this long.
constexpr int wait = 30000;

// "Alpha" (the user's), "Beta" inviting the user, "Gamma" open to the user's domain by request.
struct Rig : test::TeamModelRig {
    // The server's ids, copied out so that tests can build request paths and compare teams without
    // keeping the references addTeam returns.
    QString beta, gamma;
    explicit Rig(bool signedIn = true) : TeamModelRig(signedIn) {
        // The name holds a tag, so that a label which reads server text as rich text gives itself
        // away in the pictures.
        FakeAccountServer::Team &b = server.addTeam("Beta <i>", "ann@team.test");
        // Email first, then role, the same order as in a team's members. Who sent the invite is
        // kept apart, keyed by the invited address.
        b.invites.append(QPair<QString, QString>("me@team.test", "admin"));
        b.invitedBy["me@team.test"] = "ann@team.test";
        beta = b.id;
        // The last argument is the team's domain. It matches the user's own address, which is why
        // Gamma is offered under "At team.test" and not among the user's teams.
        FakeAccountServer::Team &g = server.addTeam("Gamma", "carl@team.test", QString("team.test"));
        g.domainJoin = "request";
        gamma = g.id;
    }
};

// Member order matters: members are destroyed in reverse, so the scroll area and the tab inside it
// go before the model the tab refers to.
struct Screen {
    std::unique_ptr<AppModel> model;
    QScrollArea scroll;
    // Owned by the scroll area once setWidget has taken it, so it must not be deleted here.
    TeamSettings *tab;
    explicit Screen(const Rig &rig) : model(rig.build()) {
        tab = new TeamSettings(*model, ScreenTable::desktop());
        scroll.setWidgetResizable(true);
        scroll.setWidget(tab);
        scroll.resize(640, 1200);
        scroll.show();
    }
};

// POSTs to a path: creating a team shares "workspaces" with reading the list.
qsizetype posts(const test::TeamModelRig &rig, const QString &path) {
    // Paths are compared without a leading slash: the segments "invites" and "accept" join to
    // "invites/accept".
    qsizetype n = 0;
    // The conditional applies to the whole && expression, so a GET to the same path adds 0.
    for (const test::AccountRequest &r : rig.server.requests())
        n += r.method == "POST" && r.segments.join('/') == path ? 1 : 0;
    return n;
}

// Searches from the newest request back, so after creating "New Co" and then "Taken" it gives the
// body for "Taken". With no match it returns an empty object, whose values read as empty strings;
// a QTRY check on a value can therefore start before the request has gone out.
QJsonObject lastPost(const test::TeamModelRig &rig, const QString &path) {
    for (qsizetype i = rig.server.requests().size() - 1; i >= 0; --i)
        if (rig.server.requests()[i].method == "POST" && rig.server.requests()[i].segments.join('/') == path)
            return rig.server.requests()[i].json();
    return {};
}

// The tab's picture once the layouts asked for by the last changes are done:
// a detail built just now has not been laid out yet.
QString shot(QWidget *widget, const char *name) {
    for (int pass = 0; pass < 3; ++pass) // nested sections ask again as their children settle
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The tests treat an empty string as a picture that could not be saved.
    return test::saveShot(widget, name);
}

// Gives the first button below the widget with exactly this text that is not hidden inside it, or
// null. Tests use the null to show that a button has gone. The widget itself must not be null, so
// a section has to exist before it is searched.
QPushButton *button(QWidget *in, const QString &text) {
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(in))
            return b;
    return nullptr;
}

// Qt Test runs each private slot as a test. The class has no fields: every slot makes its own Rig
// and Screen, so teams seeded on one server do not reach the next test.
class TestTeamSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signedOutShowsOnlySignIn() {
        Rig rig(false);
        Screen s(rig);
        // Gives the model a problem to show, so that the checks below prove the tab holds it back
        // while signed out and not merely that there was none.
        s.model->teams()->setTeamProblem(QString("left from before"));
        QVERIFY(s.tab->section("Team"));
        QVERIFY(!s.tab->section("Your teams"));
        // The section without a header is the one that carries the problem row, as the refused
        // create in the next test shows.
        QVERIFY(!s.tab->section(QString()));
        // The row may be missing or just hidden; either will do.
        QVERIFY(!s.tab->findChild<TeamProblemRow *>() || !s.tab->findChild<TeamProblemRow *>()->isVisibleTo(s.tab));
        QVERIFY(!shot(&s.scroll, "teamsettings-signed-out").isEmpty());
    }

    void memberOfTeamsAnswersAndCreates() {
        Rig rig;
        Screen s(rig);
        TeamSettings &tab = *s.tab;
        QTRY_VERIFY_WITH_TIMEOUT(tab.section("Invites"), wait);
        // waitFor runs the event loop until the coroutine ends, so the open team is settled before
        // the next checks.
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.alpha));
        QVERIFY(tab.section("At team.test"));
        // A row reads "name|caption". Alpha stands alone because Beta is still an invite and Gamma
        // can only be asked to let the user in.
        QCOMPARE(tab.teamRows(), QStringList({"Alpha|1 person \u00B7 Owner"}));
        QVERIFY(tab.section("Notifications"));
        QTRY_VERIFY_WITH_TIMEOUT(tab.detail() && tab.detail()->findChild<InvitePeopleRows *>(), wait); // the owner's open team
        QVERIFY(tab.section("Invites")->findChildren<QLabel *>().size() >= 2);
        QVERIFY(!shot(&s.scroll, "teamsettings-owner").isEmpty());
        s.scroll.setPalette(test::darkPalette());
        QVERIFY(!shot(&s.scroll, "teamsettings-owner-dark").isEmpty());
        // A default palette drops the dark one, so the later steps run with the normal colours.
        s.scroll.setPalette(QPalette());

        // A blank name creates nothing, by button or Return.
        tab.newNameField()->setText(" \t ");
        // Spaces and tabs count as blank, so the button stays off.
        QVERIFY(!tab.createButton()->isEnabled());
        QTest::keyClick(tab.newNameField(), Qt::Key_Return);
        // Return does not pass through the button, so a disabled button alone would not prove that
        // nothing was sent.
        QCOMPARE(posts(rig, "workspaces"), qsizetype(0));
        QLineEdit *field = tab.newNameField();
        field->setText("\tNew Co  ");
        QVERIFY(tab.createButton()->isEnabled());
        QTest::mouseClick(tab.createButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(posts(rig, "workspaces"), qsizetype(1), wait);
        // The tab and the spaces around the typed name are cut before sending: "\tNew Co  " goes
        // out as "New Co".
        QCOMPARE(lastPost(rig, "workspaces").value("name").toString(), QString("New Co"));
        // Success empties the field. The refused create below leaves its text, so the two outcomes
        // can be told apart.
        QTRY_VERIFY_WITH_TIMEOUT(field->text().isEmpty(), wait);
        QCOMPARE(tab.newNameField(), field); // the field lived through the reload
        // Alpha and the new team.
        QTRY_COMPARE_WITH_TIMEOUT(tab.teamRows().size(), 2, wait);
        // Rows made while the tab is on screen show too.
        for (QAbstractButton *row : tab.teamButtons())
            QVERIFY(row->isVisibleTo(&tab));

        // A refused create keeps the name and shows the server's text.
        rig.server.script("POST", "workspaces", FakeAccountServer::refusal(409, "That <b>name</b> is taken"));
        field->setText("Taken");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(tab.section(QString()), wait);
        QCOMPARE(tab.section(QString())->findChild<TeamProblemRow *>()->problem(), QString("That <b>name</b> is taken"));
        QCOMPARE(field->text(), QString("Taken"));

        // Accepting an invite joins and opens that team; asking to join a domain team waits.
        QTest::mouseClick(button(tab.section("Invites"), "Accept"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(posts(rig, "invites/accept"), qsizetype(1), wait);
        // The request names the team by its id, not by its name.
        QCOMPARE(lastPost(rig, "invites/accept").value("workspace").toString(), rig.beta);
        QTRY_VERIFY_WITH_TIMEOUT(!tab.section("Invites"), wait);
        // The test never opens Beta itself; accepting has to do it.
        QTRY_COMPARE_WITH_TIMEOUT(s.model->teams()->openTeam()->id, rig.beta, wait);
        QPushButton *ask = button(tab.section("At team.test"), "Ask to Join");
        QVERIFY(ask);
        QTest::mouseClick(ask, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("workspaces/" + rig.gamma + "/join"), 1, wait);
        // Looks the button up afresh in every round, because the reply may have replaced the row
        // and deleted the one clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!button(tab.section("At team.test"), "Ask to Join"), wait);

        // Every switch off: the footer says so; the preference is the model's.
        for (int i = 0; i < 5; ++i)
            tab.notifySwitch(i)->setChecked(false);
        // setChecked does not emit clicked, so this holds only if the tab saves on the change of
        // state itself. No reply is awaited: the preference is local and set at once.
        QVERIFY(s.model->settings()->notifyPrefs().allOff());
        QCOMPARE(tab.section("Notifications")->footer()->text(),
                 QString("Desktop notifications from your team are off. Everything still shows on the Team page."));
        // Switch 2 is the one for assignments, as the next check shows; one switch on is enough to
        // bring back the usual footer.
        tab.notifySwitch(2)->setChecked(true);
        QVERIFY(s.model->settings()->notifyPrefs().assignments);
        QVERIFY(tab.section("Notifications")->footer()->text().startsWith("Shown as desktop notifications"));
    }

    void teamDetailActsOnItsOwnTeam() {
        Rig rig;
        // The server's records are filled in before the Screen exists, so the first fetch already
        // has all three people.
        FakeAccountServer::Team &a = *rig.server.team(rig.alpha);
        // Names come from the accounts, looked up by email. The second owner gets no account, so
        // that a row without a name is covered too.
        rig.server.accounts["me@team.test"] = QJsonObject{{"email", "me@team.test"}, {"name", "Me"}};
        rig.server.accounts["ann@team.test"] = QJsonObject{{"email", "ann@team.test"}, {"name", "Ann"}};
        a.members.append(QPair<QString, QString>("ann@team.test", "member"));
        a.members.append(QPair<QString, QString>("own2@team.test", "owner"));
        // A team where the user is a plain member, for the second half of the test.
        FakeAccountServer::Team &e = rig.server.addTeam("Epsilon", "carl@team.test");
        e.members.append(QPair<QString, QString>("me@team.test", "member"));
        const QString epsilon = e.id;
        Screen s(rig);
        TeamSettings &tab = *s.tab;
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.alpha));
        QTRY_VERIFY_WITH_TIMEOUT(tab.detail() && tab.detail()->space().id == rig.alpha, wait);
        // A QPointer turns null when the detail is deleted. A later comparison with the tab's
        // detail thus proves it is the same object, not a new one that happens to have the same
        // address.
        QPointer<WorkspaceDetail> d = tab.detail();
        QCOMPARE(d->teamSection()->header()->text(), QString("Alpha \u00B7 3 people"));
        // A row reads "title|second line|role". Without a name the email moves up to the title and
        // the second line stays empty, as in the last row.
        QCOMPARE(d->memberRows(), QStringList({"Me (you)|me@team.test|Owner", "Ann|ann@team.test|Member",
                                               "own2@team.test||Owner"}));
        // Only Ann's row has a menu: not the user's own, not another owner's.
        const QList<QToolButton *> menus = d->findChildren<QToolButton *>("memberMenu");
        QCOMPARE(menus.size(), 1);
        QStringList items;
        for (QAction *act : menus[0]->menu()->actions())
            items << act->text();
        // The empty entry is an action without text, as a separator has.
        QCOMPARE(items, QStringList({"Make Admin", "Make Owner", "", "Remove from Team"}));
        // One button serves both cases: it deletes for an owner and leaves for a plain member, as
        // Epsilon shows below.
        QCOMPARE(d->leaveOrDelete()->text(), QString("Delete Team…"));
        QVERIFY(!shot(&s.scroll, "teamsettings-detail-owner").isEmpty());

        const QString role = "workspaces/" + rig.alpha + "/members/role";
        // Fires "Make Admin" without opening the menu, whose own event loop could block the test.
        menus[0]->menu()->actions().first()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo(role), 1, wait);
        QCOMPARE(lastPost(rig, role), (QJsonObject{{"email", "ann@team.test"}, {"role", "admin"}}));
        // The reply updates the same detail in place.
        QTRY_COMPARE_WITH_TIMEOUT(tab.detail()->memberRows().value(1), QString("Ann|ann@team.test|Admin"), wait);
        QCOMPARE(tab.detail(), d.data());
        // findChildren also sees old buttons still in the tree, so a single match shows the row
        // was not doubled by the update.
        QCOMPARE(d->findChildren<QToolButton *>("memberMenu").size(), 1);

        // The joining picker shows the server's choice until the reply brings the new one.
        QComboBox *join = tab.detail()->joinPicker();
        QVERIFY(join);
        QCOMPARE(join->currentIndex(), 0);
        // Emitted by hand because setCurrentIndex does not emit activated; that signal stands for
        // a choice by the user. Index 2 is "auto", as the request below shows.
        Q_EMIT join->activated(2);
        QCOMPARE(join->currentIndex(), 0);
        // The joining rule and the name are both posted to the team's own path, so lastPost tells
        // them apart only by being the newest.
        const QString path = "workspaces/" + rig.alpha;
        QTRY_COMPARE_WITH_TIMEOUT(lastPost(rig, path).value("domainJoin").toString(), QString("auto"), wait);
        QTRY_COMPARE_WITH_TIMEOUT(tab.detail()->joinPicker()->currentIndex(), 2, wait);

        tab.detail()->nameField()->setText("  Alpha 2");
        QTest::keyClick(tab.detail()->nameField(), Qt::Key_Return);
        // The name goes out as typed, leading spaces included. The delete question further down
        // reads "Alpha 2" without them.
        QTRY_COMPARE_WITH_TIMEOUT(lastPost(rig, path).value("name").toString(), QString("  Alpha 2"), wait);
        tab.detail()->countsToggle()->setChecked(true);
        QVERIFY(s.model->settings()->shareMeetingCounts());

        // A plain member leaves; the detail goes with the open team.
        QCoro::waitFor(s.model->teams()->openWorkspace(epsilon));
        QTRY_VERIFY_WITH_TIMEOUT(tab.detail() && tab.detail()->space().id == epsilon, wait);
        // The accessors give null when the control is not there, which is how a member's view
        // differs from an owner's.
        QVERIFY(!tab.detail()->nameField());
        QVERIFY(!tab.detail()->joinPicker());
        QVERIFY(tab.detail()->findChildren<QToolButton *>("memberMenu").isEmpty());
        QCOMPARE(tab.detail()->leaveOrDelete()->text(), QString("Leave Team"));
        QTest::mouseClick(tab.detail()->leaveOrDelete(), Qt::LeftButton);
        // Leaving is sent as the removal of a member, and one click is enough: no question comes
        // first, unlike with deleting.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("workspaces/" + epsilon + "/members/remove"), 1, wait);
        // The reload may open the next team of the list: never the one left.
        QTRY_VERIFY_WITH_TIMEOUT(!tab.detail() || tab.detail()->space().id != epsilon, wait);
        // Lets the reload after leaving finish, so that it cannot compete with the next
        // openWorkspace.
        QTRY_VERIFY_WITH_TIMEOUT(!s.model->teams()->teamWorking(), wait);

        // The owner deletes, after saying so.
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.alpha));
        QTRY_VERIFY_WITH_TIMEOUT(tab.detail() && tab.detail()->space().id == rig.alpha, wait);
        // A reload still under way holds the button back (and may build the detail again).
        QTRY_VERIFY_WITH_TIMEOUT(!s.model->teams()->teamWorking() && tab.detail()->leaveOrDelete()->isEnabled(), wait);
        QTest::mouseClick(tab.detail()->leaveOrDelete(), Qt::LeftButton);
        QPointer<QMessageBox> ask;
        // The assignment inside the condition is meant: it is repeated in every round until the
        // box exists.
        QTRY_VERIFY_WITH_TIMEOUT(ask = tab.findChild<QMessageBox *>("deleteTeam"), wait);
        QCOMPARE(ask->text(), QString("Delete Alpha 2?"));
        // Nothing may be sent before the user has confirmed.
        QCOMPARE(rig.requestsTo("workspaces/" + rig.alpha + "/delete"), 0);
        // The button is found by its text, so the order of the box's buttons does not matter.
        for (QAbstractButton *b : ask->buttons())
            if (b->text() == "Delete Team")
                b->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("workspaces/" + rig.alpha + "/delete"), 1, wait);
        QTRY_VERIFY_WITH_TIMEOUT(!tab.detail() || tab.detail()->space().id != rig.alpha, wait);
    }

    // The account is refreshed (at start-up, at the end of each meeting)
    // while the user types: what they typed stays, and a newer record of the
    // open team still shows in the other fields.
    void aRefreshKeepsWhatIsTyped() {
        Rig rig;
        rig.server.accounts["me@team.test"] = QJsonObject{{"email", "me@team.test"}, {"name", "Me"}};
        Screen s(rig);
        TeamSettings &tab = *s.tab;
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.alpha));
        QTRY_VERIFY_WITH_TIMEOUT(tab.detail() && tab.detail()->space().id == rig.alpha, wait);
        QPointer<WorkspaceDetail> d = tab.detail();
        // QPointers again: a field that is rebuilt, even with its text copied over, would lose the
        // cursor, and the null would show it.
        QPointer<QLineEdit> rename = d->nameField();
        QPointer<QLineEdit> invite = d->findChild<InvitePeopleRows *>()->emailField();
        QPointer<QLineEdit> newName = tab.newNameField();
        QTRY_VERIFY_WITH_TIMEOUT(rig.requestsTo("account") >= 1, wait); // the start-up's own refresh

        // Holds the reply back until release, which opens a sure gap for typing between the
        // request and its answer.
        rig.server.hold("GET", "account");
        // The start-up may have asked more than once, so the test counts one request on from here
        // and not from zero.
        const qsizetype asked = rig.requestsTo("account");
        s.model->account()->refreshAccount();
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("account"), asked + 1, wait);
        QTest::keyClicks(rename, " Labs");
        QTest::keyClicks(invite, "ann@team.test");
        QTest::keyClicks(newName, "Side project");
        // Must exist before the reply is released, or the signal could be missed.
        QSignalSpy refreshed(s.model->account(), &AccountSession::refreshed);
        QVERIFY(rig.server.release("account"));
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, wait);
        QCOMPARE(tab.detail(), d.data());
        QVERIFY(rename && invite && newName);
        // The keys land after the existing name: "Alpha" and " Labs".
        QCOMPARE(rename->text(), QString("Alpha Labs"));
        QCOMPARE(invite->text(), QString("ann@team.test"));
        QCOMPARE(newName->text(), QString("Side project"));

        // The team changes on the server; its new record comes while the user types.
        FakeAccountServer::Team &a = *rig.server.team(rig.alpha);
        a.members.append(QPair<QString, QString>("ann@team.test", "member"));
        a.domainJoin = "auto";
        const QString path = "workspaces/" + rig.alpha;
        rig.server.hold("GET", path);
        const qsizetype fetched = rig.requestsTo(path);
        // Not awaited yet: the task runs up to the held request, and the test needs that pause to
        // type "!".
        QCoro::Task<void> opening = s.model->teams()->openWorkspace(rig.alpha);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo(path), fetched + 1, wait);
        QTest::keyClicks(rename, "!");
        QVERIFY(rig.server.release(path));
        QCoro::waitFor(std::move(opening));
        QCOMPARE(tab.detail(), d.data());
        // The title follows the server's record, so it still says "Alpha" while the field says
        // otherwise.
        QCOMPARE(d->teamSection()->header()->text(), QString("Alpha \u00B7 2 people"));
        QCOMPARE(d->memberRows(), QStringList({"Me (you)|me@team.test|Owner", "ann@team.test||Member"}));
        QCOMPARE(d->findChildren<QToolButton *>("memberMenu").size(), 1);
        QCOMPARE(d->joinPicker()->currentIndex(), 2);
        QCOMPARE(rename->text(), QString("Alpha Labs!"));
        QCOMPARE(invite->text(), QString("ann@team.test"));
        QCOMPARE(newName->text(), QString("Side project"));
        QVERIFY(!shot(&s.scroll, "teamsettings-typing-kept").isEmpty());

        // A field the user left alone shows the server's name.
        rename->setText("Alpha");
        rename->setModified(false);
        a.name = "Alpha Co";
        QCoro::waitFor(s.model->teams()->openWorkspace(rig.alpha));
        QCOMPARE(tab.detail(), d.data());
        QCOMPARE(rename->text(), QString("Alpha Co"));
    }

    void teamRulesAskBeforeRunningHere() {
        Rig rig;
        Screen s(rig);
        TeamSettings &tab = *s.tab;
        // The list of teams is empty as an optional until the first reply, and the row checked
        // below prints the team's name.
        QTRY_VERIFY_WITH_TIMEOUT(s.model->teams()->teams().has_value(), wait);
        QVERIFY(!tab.section(TeamSettings::optInHeader));
        TeamTools::Rule rule;
        rule.id = "rule-9";
        rule.action = TeamTools::Action::JiraIssue;
        rule.options = {{"project", "OPS"}, {"issueType", "Task"}};
        // A member rule runs on the member's own computer, hence the need to ask; one run by the
        // workspace is the server's affair.
        rule.via = TeamTools::Rule::Via::Member;
        // The rule has not been allowed yet, so running it has to bring up the question.
        s.model->memberRules()->runMemberRules({rule}, rig.alpha,
                                               MemberRules::Event("Standup", "Me", "summary", {"Ship it"}));
        QTRY_VERIFY_WITH_TIMEOUT(tab.section(TeamSettings::optInHeader), wait);
        FormSection *optIn = tab.section(TeamSettings::optInHeader);
        QVERIFY(button(optIn, "Don't Allow"));
        QVERIFY(optIn->footer() && optIn->footer()->isVisibleTo(&tab));
        bool named = false;
        // The row is named by the action, the project "OPS" from the options and the team; the
        // issue type is left out.
        for (QLabel *l : optIn->findChildren<QLabel *>())
            named = named || l->text() == "Create Jira issues in OPS \u00B7 Alpha";
        QVERIFY(named);
        QVERIFY(!shot(&s.scroll, "teamsettings-optin").isEmpty());
        QTest::mouseClick(button(optIn, "Allow"), Qt::LeftButton);
        QVERIFY(s.model->memberRules()->isAllowed(rule));
        // The section is fetched anew in each round because allowing may rebuild it, so optIn is
        // not used after the click.
        QTRY_VERIFY_WITH_TIMEOUT(tab.section(TeamSettings::optInHeader) &&
                                     button(tab.section(TeamSettings::optInHeader), "Stop Allowing"),
                                 wait);
        QTest::mouseClick(button(tab.section(TeamSettings::optInHeader), "Stop Allowing"), Qt::LeftButton);
        QVERIFY(!s.model->memberRules()->isAllowed(rule));
        // Withdrawing removes the row for good; it does not turn back into a question until the
        // rule runs again.
        QTRY_VERIFY_WITH_TIMEOUT(!tab.section(TeamSettings::optInHeader), wait);
    }
};

} // namespace tst_teamsettings_ui

using tst_teamsettings_ui::TestTeamSettings;
// Q_OBJECT stands in a .cpp here, so the moc output is included below, after the full class
// definition.
DODUVADIV_TEST_MAIN(TestTeamSettings)
#include "tst_teamsettings_ui.moc"
