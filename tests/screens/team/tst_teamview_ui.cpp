/*
 * Tests the team page as an owner, a member, a signed-out user and a user without a team see it,
 * along with its invite sheet and the sidebar badge that leads to it. Rig fills the fake server
 * first; Screen then builds a model from it and shows a TeamView, which loads by itself. Data
 * arrives in several independent replies, so tests wait for the part they need before comparing.
 * Changes to the server made after that reach the page only through another load or request.
 * Clicks are then checked on both sides, in the widgets and in the requests the server received.
 */
#include "support/TestMain.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/TeamModelRig.h"
#include "model/team/TeamPageModels.h"
#include "widgets/ClampedText.h"
#include "widgets/LazyRows.h"
#include "screens/teamsettings/InviteTeamSheet.h"
#include "widgets/TeamParts.h"
#include "screens/team/TeamSections.h"
#include "screens/team/TeamView.h"
#include "screens/teamsettings/InvitePeopleRows.h"
#include "window/MainView.h"
#include "window/SidebarRow.h"

#include "base/Settings.h"
#include "support/UiShots.h"
#include "widgets/FacePile.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/ScreenTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamview_ui {

using test::FakeAccountServer;

constexpr int wait = 30000;

// The team "Alpha" of the rig, filled: members, terms, a rule and its run,
// two shared recaps (one the user's), two notices (one unread).
struct Rig : test::TeamModelRig {
    // myRole replaces the role of the signed-in user, which decides whether the manager actions
    // show. Without a team the body returns early and the role has no effect, since there is
    // nothing on the server to fill.
    explicit Rig(const QString &myRole = "owner", bool signedIn = true, bool withTeam = true)
        : TeamModelRig(signedIn, withTeam) {
        if (!withTeam)
            return;
        FakeAccountServer::Team &t = *server.team(alpha);
        // The first member is the user, put there by the base rig. The lines below append, so this
        // index stays right.
        t.members[0].second = myRole;
        server.accounts["me@team.test"] = QJsonObject{{"email", "me@team.test"}, {"name", "Zoe Me"}};
        server.accounts["ann@team.test"] = QJsonObject{{"email", "ann@team.test"}, {"name", "Ann Lee"}};
        // Markup in a name has to appear as typed, and a face made from it starts with "<".
        server.accounts["bob@team.test"] = QJsonObject{{"email", "bob@team.test"}, {"name", "<b>Bob</b>"}};
        t.members.append(QPair<QString, QString>("ann@team.test", "admin"));
        t.members.append(QPair<QString, QString>("bob@team.test", "member"));
        t.members.append(QPair<QString, QString>("dee@team.test", "member")); // no name: the address shows
        t.invites.append(QPair<QString, QString>("new@team.test", "member"));
        // The address in a term is turned into a name through the accounts above, which is how the
        // chip's help comes to say "Added by Ann Lee".
        t.glossary.append(FakeAccountServer::Team::Term{"t1", "ARR", "Annual recurring revenue", "ann@team.test", "ann@team.test"});
        t.glossary.append(FakeAccountServer::Team::Term{"t2", "QBR", "Quarterly business review", "me@team.test", "me@team.test"});
        t.rules.append(QJsonObject{{"id", "r1"}, {"trigger", "recap_shared"}, {"action", "linear_issue"},
                                   {"options", QJsonObject{{"teamName", "Platform"}}}, {"enabled", true},
                                   {"via", "workspace"}});
        // Switched off, so the section counts "1 on" out of two rules. The failed run below
        // belongs to this rule and is shown all the same.
        t.rules.append(QJsonObject{{"id", "r2"}, {"trigger", "item_assigned"}, {"action", "slack_post"},
                                   {"options", QJsonObject{}}, {"enabled", false}, {"via", "workspace"}});
        t.runs = QJsonArray{QJsonObject{{"id", "run1"}, {"rule", "r2"}, {"subject", "Standup"}, {"ok", false},
                                        {"detail", "The channel is archived"}, {"created", "2026-12-14T09:00:00Z"}}};
        addShare("sh1", QJsonObject{{"email", "ann@team.test"}, {"name", "Ann Lee"}}, "Pricing review",
                 "2026-12-13T10:00:00Z");
        addShare("sh2", server.me, "Weekly standup", "2026-12-12T10:00:00Z");
        // The fourth argument is the read flag: n1 is unread and n2 read, which gives the "1
        // unread" in the header and the badge of 1 in the sidebar.
        server.notices = QJsonArray{notice("n1", "comment", alpha, false), notice("n2", "mention", alpha, true, "Bob")};
    }
    // Also called by tests that need more recaps, before the Screen is built. The start is passed
    // on as plain text, so a caller can hand in one that is no date at all.
    void addShare(const QString &id, const QJsonObject &owner, const QString &title, const QString &started) {
        FakeAccountServer::Share s;
        s.id = id;
        s.owner = owner;
        s.meetingId = id.toUpper();
        s.workspace = alpha;
        s.recap = QJsonObject{{"title", title}, {"startedAt", started}, {"summary", "x"}};
        server.shares.append(s);
    }
};

// The order of the members matters: the view holds references to the model and nav, and members
// are destroyed in reverse, so the view goes first. The rig must in turn outlive the whole Screen.
struct Screen {
    std::unique_ptr<AppModel> model;
    MainNavigation nav;
    std::unique_ptr<TeamView> view;
    explicit Screen(const Rig &rig) : model(rig.build()) {
        view = std::make_unique<TeamView>(*model, nav, ScreenTable::desktop());
        // Sized before it is shown, so the first layout already has the wide header. The
        // constructor does not wait for data; that is left to the test.
        view->resize(1100, 960);
        view->show();
    }
};

QStringList noticeHeadlines(NeedsYouSection *s) {
    QStringList out;
    for (QWidget *w : s->notices()->liveWidgets())
        out << static_cast<NoticeRow *>(w)->headlineText();
    return out;
}

class TestTeamView : public QObject {
    Q_OBJECT

private Q_SLOTS:

    void ownerSeesTheWholePage() {
        Rig rig;
        Screen s(rig);
        TeamView &v = *s.view;
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // Recaps, rules and the team come in separate replies, so one of them being there says
        // nothing about the others. Loading is checked as well, so that the comparisons below see
        // a settled page.
        QTRY_COMPARE_WITH_TIMEOUT(v.state()->recaps()->rowCount(), 2, wait);
        QTRY_COMPARE_WITH_TIMEOUT(v.state()->rules()->rowCount(), 2, wait);
        QTRY_VERIFY_WITH_TIMEOUT(!v.state()->loading(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(v.team().has_value(), wait);
        QCOMPARE(v.face(), TeamView::Face::Page);
        QCOMPARE(v.titleText(), QString("Alpha"));
        // Ann and the user have shared one recap each, so this also pins down how a tie comes out:
        // Ann is named.
        QTRY_COMPARE_WITH_TIMEOUT(v.pulseText(), QString("4 members  \u00B7  2 notes shared this week  \u00B7  2 team terms  "
                                                         "\u00B7  Top sharer: Ann Lee"),
                                  wait);
        // Two words give two initials and a single word gives one. Dee has no name, so her letter
        // is taken from the address. The faces come in the order the rig holds the members.
        QCOMPARE(v.facePile()->faceTexts(), QStringList({"ZM", "AL", "<", "D"}));
        QVERIFY(v.inviteButton()->isVisibleTo(&v));
        QVERIFY(v.analyticsButton()->isVisibleTo(&v));

        // People: the user first, names in code-point order, the address for a nameless member.
        PeopleSection *people = v.peopleSection();
        // Counts members only; the open invitation has its own line, checked below.
        QCOMPARE(people->header()->trailing(), std::optional<QString>("4"));
        QVERIFY(people->header()->link());
        QCOMPARE(people->rows()->rowCount(), 4);
        QCOMPARE(people->pendingText(), QString("1 invite pending"));
        QVERIFY(people->inviteLink()->isVisibleTo(people));

        // Glossary chips with who added them; the rule rows and the failed last run.
        QCOMPARE(v.glossarySection()->chipTexts(), QStringList({"ARR", "QBR"}));
        QCOMPARE(v.glossarySection()->chipHelp().first(), QString("Annual recurring revenue\nAdded by Ann Lee"));
        QCOMPARE(v.glossarySection()->header()->trailing(), std::optional<QString>("2 terms"));
        QCOMPARE(v.automationsSection()->header()->trailing(), std::optional<QString>("1 on"));
        QCOMPARE(v.automationsSection()->rows()->rowCount(), 2);
        QCOMPARE(v.automationsSection()->lastRunText(), QString("Last run failed: The channel is archived"));
        QVERIFY(v.orgSection()->importShown());

        // Needs you: the two notices, one unread.
        NeedsYouSection *needs = v.needsYou();
        QTRY_COMPARE_WITH_TIMEOUT(needs->notices()->rowCount(), 2, wait);
        QCOMPARE(needs->header()->trailing(), std::optional<QString>("1 unread"));
        QVERIFY(!needs->caughtUpShown());
        QVERIFY(!needs->showAllButton()->isVisibleTo(needs));

        // Shared notes and their filter.
        SharedNotesSection *notes = v.sharedNotes();
        QCOMPARE(notes->rows()->rowCount(), 2);
        // The static_cast checks nothing, so it relies on this section filling its list with
        // RecapRow widgets. If the row type changes, the casts in this file must change with it.
        auto *first = static_cast<RecapRow *>(notes->rows()->widgetForRow(0));
        QCOMPARE(first->titleText(), QString("Pricing review"));
        QCOMPARE(first->sharedByText(), QString("Shared by Ann Lee"));
        QCOMPARE(static_cast<RecapRow *>(notes->rows()->widgetForRow(1))->sharedByText(), QString("Shared by you"));
        QVERIFY(!test::saveShot(&v, "team-page").isEmpty());
        v.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&v, "team-page-dark").isEmpty());
        v.setPalette(QPalette());

        // Ann and the user own one recap each, so both filters leave one row. The count alone
        // can't tell them apart, which is why the id is compared after the second click.
        QTest::mouseClick(notes->segment(TeamView::NotesFilter::Mine), Qt::LeftButton);
        QCOMPARE(notes->rows()->rowCount(), 1);
        QTest::mouseClick(notes->segment(TeamView::NotesFilter::Teammates), Qt::LeftButton);
        QCOMPARE(notes->rows()->rowCount(), 1);
        QCOMPARE(static_cast<RecapRow *>(notes->rows()->widgetForRow(0))->recap().id, QString("sh1"));

        // A notice opens its recap as the only pushed page and is marked read on the server.
        const qsizetype reads = rig.requestsTo("notifications/read");
        auto *unread = static_cast<NoticeRow *>(needs->notices()->widgetForRow(0));
        QCOMPARE(unread->notice().id, QString("n1"));
        QTest::mouseClick(unread, Qt::LeftButton, {}, unread->rect().center());
        // The path holds the id of the recap the notice is about, not the notice's own id; the
        // read request below carries the latter.
        QCOMPARE(v.path(), QStringList({"share-n1"}));
        QVERIFY(v.pushedPage());
        // The page is pushed at once but the request goes out on its own, so it is waited for.
        // Comparing with the count taken before the click leaves out earlier requests.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo("notifications/read"), reads + 1, wait);
        QCOMPARE(rig.lastTo("notifications/read").json().value("ids").toArray(), QJsonArray({"n1"}));
        // Back: the page again.
        QTest::mouseClick(v.pushedPage()->findChild<QPushButton *>("back"), Qt::LeftButton);
        QVERIFY(v.path().isEmpty());

        // A tapped notification's recap replaces whatever is pushed, once.
        v.setPath({"sh2"});
        // Works as a one-time request: the page takes the id, puts it in place of "sh2" rather
        // than on top of it, and clears the value. If it stayed set, the same recap could open
        // again uncalled for.
        s.model->inbox()->setOpenSharedRecap(QString("sh1"));
        QCOMPARE(v.path(), QStringList({"sh1"}));
        QCOMPARE(s.model->inbox()->openSharedRecap(), std::nullopt);
    }

    // In a narrow page the faces and buttons go under the team's name, so the
    // name and its figures show whole; in a wide one they stand beside it.
    void theHeaderKeepsTheNameWhole_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("smallest window") << 560 << true;
        QTest::newRow("wide") << 1100 << false;
    }
    // Runs once per row of the _data function above, with a fresh rig each time.
    void theHeaderKeepsTheNameWhole() {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        Rig rig;
        // Renamed before the Screen is built, so that the first load brings the long name. It is
        // long enough to test the narrow header, where a shorter one might fit in either
        // arrangement.
        rig.server.team(rig.alpha)->name = QStringLiteral("Payments platform team");
        Screen s(rig);
        TeamView &v = *s.view;
        v.resize(width, 700);
        QTRY_VERIFY_WITH_TIMEOUT(v.team().has_value(), wait);
        // The top sharer is the last part of the line, so once it is there the text has its full
        // length. Checking for clipping any earlier could pass on a shorter text.
        QTRY_VERIFY_WITH_TIMEOUT(v.pulseText().contains(QStringLiteral("Top sharer")), wait);
        // Layout changes caused by the new text are posted events; they have to be delivered
        // before positions and clipping mean anything.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        test::saveShot(&v, QStringLiteral("team-header-") + QString::number(width));
        auto *title = v.findChild<ClampedText *>(QStringLiteral("teamTitle"));
        auto *pulse = v.findChild<ClampedText *>(QStringLiteral("pulse"));
        QVERIFY(title && pulse);
        QCOMPARE(title->text(), QStringLiteral("Payments platform team"));
        QVERIFY(!title->clipped());
        QVERIFY(!pulse->clipped());
        // Both points are translated to the view's coordinates, since the title and the button may
        // have different parents. Stacked means that the button starts at or below the title's
        // bottom edge; side by side, it starts above it.
        const int titleBottom = title->mapTo(&v, QPoint(0, title->height())).y();
        const int inviteTop = v.inviteButton()->mapTo(&v, QPoint()).y();
        QCOMPARE(inviteTop >= titleBottom, stacked);
    }

    void inviteSheet() {
        Rig rig;
        Screen s(rig);
        TeamView &v = *s.view;
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QTRY_VERIFY_WITH_TIMEOUT(v.team().has_value() && v.inviteButton()->isVisibleTo(&v), wait);
        // Planted so that the check after opening proves something: without an earlier problem,
        // the sheet would look clean even if it never cleared one.
        s.model->teams()->setTeamProblem(QString("an earlier failure"));
        QTest::mouseClick(v.inviteButton(), Qt::LeftButton);
        auto *sheet = qobject_cast<InviteTeamSheet *>(v.inviteSheet());
        QVERIFY(sheet);
        QVERIFY(!s.model->teams()->teamProblem()); // the sheet starts clean
        InvitePeopleRows *rows = sheet->rows();
        QVERIFY(rows);
        // One pending invite: at most the rule's height, no band left empty above the buttons.
        QCOMPARE(sheet->width(), 540);
        // The upper bound comes from the page's own rule for one invitation and no problem, the
        // lower one from the layout, so the sheet is neither taller than planned nor too small for
        // its contents.
        QVERIFY(sheet->height() <= TeamPageRules::inviteHeight(1, false));
        QVERIFY(sheet->height() >= sheet->layout()->totalMinimumSize().height());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->moreButton()->geometry().top() - rows->geometry().bottom() < 40, wait);
        QVERIFY(!rows->inviteButton()->isEnabled());
        QTest::keyClicks(rows->emailField(), "x.test");
        // Return in the field would send the form just as the button does, so the disabled button
        // alone doesn't prove that nothing goes out; the request count below does.
        QTest::keyClick(rows->emailField(), Qt::Key_Return);
        QVERIFY(!rows->inviteButton()->isEnabled()); // no "@": nothing sent
        QCOMPARE(rig.requestsTo(QString("workspaces/%1/invites").arg(rig.alpha)), 0);
        // Several addresses go out in one request, as the text was typed, not as one request per
        // address.
        rows->emailField()->setText("a@x.test, b@x.test");
        rows->roleChoice()->setCurrentIndex(1);
        QVERIFY(rows->inviteButton()->isEnabled());
        QTest::mouseClick(rows->inviteButton(), Qt::LeftButton);
        const QString path = QString("workspaces/%1/invites").arg(rig.alpha);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsTo(path), 1, wait);
        QCOMPARE(rig.lastTo(path).json().value("emails").toString(), QString("a@x.test, b@x.test"));
        QCOMPARE(rig.lastTo(path).json().value("role").toString(), QString("admin"));
        // The field is emptied only when the server has accepted. Together with the refusal below,
        // which keeps its text, this makes sure that no address is lost on a failure.
        QTRY_VERIFY_WITH_TIMEOUT(rows->emailField()->text().isEmpty(), wait);
        QCOMPARE(rows->roleChoice()->currentIndex(), 1); // the role stays chosen
        // The rig starts with one pending invitation, so more than one row means that the list was
        // loaded again after sending.
        QTRY_VERIFY_WITH_TIMEOUT(rows->invites()->rowCount() > 1, wait);
        QVERIFY(!test::saveShot(sheet, "team-invite-sheet").isEmpty());

        // A refusal: the text stays, the problem shows and the sheet grows.
        rig.server.script("POST", path, FakeAccountServer::refusal(403, "Only <i>admins</i> may invite"));
        rows->emailField()->setText("c@x.test");
        // Measured after the successful round has settled and before the refusal, so the growth
        // checked below is due to the problem row.
        const int before = sheet->height();
        QTest::mouseClick(rows->inviteButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->problemRow()->isVisibleTo(sheet), wait);
        QCOMPARE(sheet->problemRow()->problem(), QString("Only <i>admins</i> may invite"));
        QCOMPARE(rows->emailField()->text(), QString("c@x.test"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->height() > before, wait);
        QVERIFY(sheet->height() <= 520);
        QVERIFY(!test::saveShot(sheet, "team-invite-sheet-problem").isEmpty());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!v.inviteSheet(), wait);
    }

    // The same team seen with the role "member". The pending invitation is still mentioned, but
    // the links and buttons to invite or to open the analytics are gone.
    void memberSeesNoManagerActions() {
        Rig rig("member");
        Screen s(rig);
        TeamView &v = *s.view;
        QTRY_VERIFY_WITH_TIMEOUT(v.team().has_value(), wait);
        QTRY_COMPARE_WITH_TIMEOUT(v.peopleSection()->rows()->rowCount(), 4, wait);
        QVERIFY(!v.peopleSection()->header()->link());
        QVERIFY(!v.peopleSection()->inviteLink()->isVisibleTo(v.peopleSection()));
        QCOMPARE(v.peopleSection()->pendingText(), QString("1 invite pending"));
        // isHidden looks at the button's own flag, so it tells a button that was hidden on purpose
        // from one that merely sits in a parent not yet shown.
        QVERIFY(v.inviteButton()->isHidden());
        QVERIFY(v.analyticsButton()->isHidden());
    }

    void emptyFaces_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("title");
        QTest::newRow("signed out") << false << "Work with your team";
        QTest::newRow("no team yet") << true << "No team yet";
    }
    void emptyFaces() {
        QFETCH(bool, signedIn);
        QFETCH(QString, title);
        // The last argument leaves the team out for both rows, so being signed in is the only
        // difference between the two faces.
        Rig rig("owner", signedIn, false);
        Screen s(rig);
        TeamView &v = *s.view;
        QTRY_COMPARE_WITH_TIMEOUT(v.face(), signedIn ? TeamView::Face::NoTeam : TeamView::Face::SignedOut, wait);
        QCOMPARE(v.findChild<ClampedText *>("panelTitle")->text(), title);
        QVERIFY(v.settingsButton()->isVisibleTo(&v));
        QVERIFY(!test::saveShot(&v, signedIn ? "team-no-team" : "team-signed-out").isEmpty());
        // Another tab is stored first, so the "team" read back below can only have come from the
        // click.
        Settings::setValue(QStringLiteral("settingsTab"), QStringLiteral("about"));
        QTest::mouseClick(v.settingsButton(), Qt::LeftButton);
        QCOMPARE(Settings::value(QStringLiteral("settingsTab")).toString(), QString("team"));
        QCOMPARE(s.nav.section(), std::optional(MainNavigation::Section::Settings));
    }

    void sharedNotesCutAndEmptyTexts() {
        Rig rig;
        // Five recaps on top of the rig's two make seven, one more than the six the section shows
        // before "Show all". The empty owner name and the unreadable start are there for the
        // fallbacks tested further down.
        for (int i = 0; i < 5; ++i)
            rig.addShare("x" + QString::number(i), QJsonObject{{"email", "ann@team.test"}, {"name", ""}},
                         "Recap " + QString::number(i), "not a date");
        Screen s(rig);
        SharedNotesSection *notes = s.view->sharedNotes();
        QTRY_COMPARE_WITH_TIMEOUT(s.view->state()->recaps()->rowCount(), 7, wait);
        QCOMPARE(notes->rows()->rowCount(), 6);
        QCOMPARE(notes->showAllButton()->text(), QString("Show all 7"));
        QTest::mouseClick(notes->showAllButton(), Qt::LeftButton);
        QCOMPARE(notes->rows()->rowCount(), 7);
        QVERIFY(!notes->showAllButton()->isVisibleTo(notes));
        // One of the five added here: with an empty name the owner's address stands in, and the
        // start that can't be parsed leaves the date blank rather than showing a made-up one.
        auto *nameless = static_cast<RecapRow *>(notes->rows()->widgetForRow(2));
        QCOMPARE(nameless->sharedByText(), QString("Shared by ann@team.test"));
        QCOMPARE(nameless->dateText(), QString()); // an unreadable start: no date
        // Every recap is a teammate's but one; none left after the server forgets them.
        rig.server.shares.clear();
        // Clearing the server changes nothing on the page by itself; the load brings the empty
        // list, and waiting for it lets the texts be compared directly.
        QCoro::waitFor(s.view->load());
        QCOMPARE(notes->emptyText(), QString("Nothing shared yet. Recaps your teammates share show up here."));
        // The empty text depends on the filter: for the user's own notes it explains how to share
        // one, instead of pointing to teammates.
        notes->setFilter(TeamView::NotesFilter::Mine);
        QCOMPARE(notes->emptyText(), QString("Open a meeting and press Share to send its recap to the team."));
    }

    void sidebarBadgeAndSection() {
        Rig rig;
        std::unique_ptr<AppModel> model = rig.build();
        MainNavigation nav;
        // Declared after the model and nav it points to, so it is destroyed before them.
        MainView main(model.get(), &nav, ScreenTable::desktop());
        main.resize(1200, 800);
        main.show();
        QCoro::waitFor(model->inbox()->loadInbox());
        QTRY_COMPARE_WITH_TIMEOUT(main.badge(MainNavigation::Section::Team), 1, wait);
        // The unread notice counts for the team's row alone and must not turn up on Home too.
        QCOMPARE(main.badge(MainNavigation::Section::Home), 0);
        QTest::mouseClick(main.row(MainNavigation::Section::Team), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TeamView *>(main.detail()), wait);
        // Passing no ids stands for the whole inbox, and the badge has to follow without the page
        // being opened again.
        model->inbox()->markNoticesRead(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(main.badge(MainNavigation::Section::Team), 0, wait);
    }
};

} // namespace tst_teamview_ui

using tst_teamview_ui::TestTeamView;
DODUVADIV_TEST_MAIN(TestTeamView)
#include "tst_teamview_ui.moc"
