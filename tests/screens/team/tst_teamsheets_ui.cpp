/*
 * Drives the organisation chart and the analytics sheet against a fake account server, first as
 * widgets of their own and once through the buttons of the team page. A test builds a Rig, which
 * fills the server's team, and passes it to openModel, which returns a model with that team active
 * and one meeting on record. Charts come in as CSV files, while analytics come from reportJson,
 * put on the server before the sheet asks for them. The model refers to the rig's server, so the
 * rig is declared first and outlives it. Chart rows are laid out lazily, so tests force a layout
 * before reading lines.
 */
#include "support/TestMain.h"
#include "model/people/PeopleNotes.h"
#include "model/navigation/MainNavigation.h"
#include "model/team/AnalyticsPeopleRows.h"
#include "model/team/TeamModelRig.h"
#include "screens/team/OrgChartSheet.h"
#include "screens/team/TeamAnalyticsView.h"
#include "widgets/TeamParts.h"
#include "screens/team/TeamSections.h"
#include "screens/team/TeamView.h"

#include "support/UiShots.h"
#include "widgets/HomeSectionHeader.h"
#include "widgets/LazyRows.h"
#include "widgets/ScreenTable.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QPointer>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_teamsheets_ui {

using test::FakeAccountServer;

constexpr int wait = 30000;

// Small cases packed into one chart. Walter is named as manager by name alone, with the address
// column empty, and has two reports, while Alex sits a level deeper under Dana. Dana's address is
// in capitals, to be matched with the lower-case one of the team. Cig and Deep Throat name each
// other by address, a loop with no top. Pat has neither manager nor reports. Cig's name mixes
// markup, right-to-left letters and a character outside the basic plane, and must come through
// unchanged.
const QByteArray chartCSV = "name,title,email,department,team,manager,manageremail\n"
                            "Walter Skinner,Director,walter@acme.test,Engineering,,,\n"
                            "fox Mulder,Platform lead,fox@acme.test,Engineering,Platform,Walter Skinner,\n"
                            "Dana Scully,Staff engineer,DANA@acme.test,Engineering,Platform,Walter Skinner,\n"
                            "Alex Krycek,Engineer,alex@acme.test,Engineering,Platform,Dana Scully,\n"
                            "<b>Cig</b> \u05E9\u05DC\u05D5\u05DD \U0001F6AC,Smoker,cig@acme.test,Sales,,Deep Throat,throat@acme.test\n"
                            "Deep Throat,Source,throat@acme.test,Sales,,,cig@acme.test\n"
                            "Pat Solo,Recruiter,pat@acme.test,People,,,\n";

// "Alpha" with the user, Dana (on the chart, with a meeting the memory
// knows) and Bob (HTML in his name).
struct Rig : test::TeamModelRig {
    // The base rig has already made the team and its first member, so this only appends. Members
    // are pairs of address and role; names live in the accounts, keyed by address, which is why
    // both have to be filled for a name to show.
    Rig() {
        FakeAccountServer::Team &t = *server.team(alpha);
        server.accounts["dana@acme.test"] = QJsonObject{{"email", "dana@acme.test"}, {"name", "Dana Scully"}};
        server.accounts["bob@team.test"] = QJsonObject{{"email", "bob@team.test"}, {"name", "<b>Bob</b>"}};
        t.members.append(QPair<QString, QString>("dana@acme.test", "admin"));
        t.members.append(QPair<QString, QString>("bob@team.test", "member"));
    }
    // The file is closed when f goes out of scope, so its contents are on disk by the time the
    // caller gets the path. It lies in the test environment's temporary directory, apart from the
    // user's own files.
    QString file(const QString &name, const QByteArray &bytes) const {
        const QString path = env.tempDir() + QLatin1Char('/') + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
};

// Blocks until the model is usable by a sheet: the coroutine is waited for first, then the active
// team, then the meeting is added. The rig is only borrowed and must outlive the returned model.
std::unique_ptr<AppModel> openModel(const Rig &rig) {
    std::unique_ptr<AppModel> model = rig.build();
    QCoro::waitFor(model->teams()->openWorkspace(rig.alpha));
    // The sheets ask for the active team, which needs the start-up's list of teams.
    if (!QTest::qWaitFor([&] { return model->teams()->activeTeamID() == rig.alpha; }, wait))
        qFatal("the teams did not load");
    MeetingRecord m;
    m.id = "11111111-0000-4000-8000-000000000001";
    m.title = "Pricing review";
    m.app = "zoom";
    // Counted from the model's clock rather than the machine's, so the meeting stays one day in
    // the past whatever day the test runs.
    m.startedAt = model->now().addDays(-1);
    m.endedAt = m.startedAt.addSecs(1800);
    // This address is what ties the meeting to Dana's row in the chart, and it is the reason her
    // line offers "Open" while fox's does not.
    m.attendees = {"Dana Scully (dana@acme.test)"};
    model->meetings()->upsert(m);
    // Has to follow the upsert, so that the people are worked out again with the new attendee
    // among them.
    model->people()->invalidate();
    return model;
}

// Reads the lines that exist at this moment, in their order on the sheet. After a click or a new
// search, call rows()->layoutNow() first, or the result may describe the previous rows.
QStringList lineNames(const OrgChartSheet &sheet) {
    QStringList out;
    for (OrgLine *l : sheet.lines())
        out << l->nameText();
    return out;
}

// Gives the first line with exactly this name, or null when no line has it. Look a line up again
// after the rows change instead of keeping the pointer, since rebuilding may replace the widgets.
OrgLine *lineNamed(const OrgChartSheet &sheet, const QString &name) {
    for (OrgLine *l : sheet.lines())
        if (l->nameText() == name)
            return l;
    return nullptr;
}

// Builds the server's answer with the application's own report type, so the field names follow
// that type. The n-th string in weeks, valid date or not, gets n meetings, n % 3 shared and 1 + n
// % 3 active members. With eight strings the last week has 8 meetings, 2 shared and 3 active.
QJsonObject reportJson(const QStringList &weeks, qint64 reporting = 2) {
    TeamInsights::Report r;
    r.weeks = weeks.size();
    r.since = "2026-10-19";
    r.totals.members = 3;
    r.totals.reportingMembers = reporting;
    r.totals.activeMembers = 2; // the period's count; the tile shows the last week's
    // The totals are fixed and on purpose not the sums of the weeks: eight weeks add up to 36
    // meetings, not 21. A tile that added up the weeks would therefore show a different number.
    r.totals.meetings = 21;
    r.totals.meetingsPerMember = 7;
    r.totals.shared = 5;
    r.totals.actionItems = 8;
    r.totals.actionItemsDone = 3;
    qint64 n = 1;
    for (const QString &w : weeks) {
        TeamInsights::Report::Week week;
        week.week = w;
        week.meetings = n;
        week.shared = n % 3;
        week.activeMembers = 1 + n % 3;
        r.weekly.push_back(week);
        ++n;
    }
    TeamInsights::Report::Member me;
    me.email = "me@team.test";
    me.name = "Me";
    me.role = Teams::Role::Owner;
    me.sharesMeetingCounts = true;
    me.meetings = 12;
    // Shown in hours: 90 / 60 gives the "1.5" the analytics test expects.
    me.minutes = 90;
    me.shared = 4;
    me.comments = 2;
    me.actionItems = 5;
    me.actionItemsDone = 2;
    me.lastActive = "2026-12-14T09:00:00Z";
    // Three fields are left unset because the table has a fallback for each: without a name the
    // address shows, without a last activity the text is "Never", and without sharesMeetingCounts
    // the meeting columns show dashes.
    TeamInsights::Report::Member quiet;
    quiet.email = "dana@acme.test";
    quiet.role = Teams::Role::Admin;
    quiet.shared = 1;
    quiet.meetings = 9; // not shown: she keeps her counts
    r.members = {me, quiet};
    return r.toJson();
}

class TestTeamSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no chart imported, the sheet shows its note and lists the members it was given as
    // "name|role", here in the order the rig holds them.
    void orgChartWithoutChartListsTheTeam() {
        Rig rig;
        std::unique_ptr<AppModel> model = openModel(rig);
        OrgChartSheet sheet(*model, model->teams()->openTeam()->members);
        sheet.show();
        QVERIFY(sheet.noteShown());
        QCOMPARE(sheet.memberRows(), QStringList({"Me|Owner", "Dana Scully|Admin", "<b>Bob</b>|Member"}));
        QVERIFY(!test::saveShot(&sheet, "orgchart-sheet-no-chart").isEmpty());
        QTest::keyClicks(sheet.searchField(), "BOB");
        QCOMPARE(sheet.memberRows(), QStringList({"<b>Bob</b>|Member"}));
        QTest::keyClicks(sheet.searchField(), "@"); // addresses only count for members without a name
        QCOMPARE(sheet.memberRows(), QStringList());

        // Without a team the note stands alone.
        OrgChartSheet empty(*model, {});
        QVERIFY(empty.noteShown());
        QVERIFY(empty.memberRows().isEmpty());
    }

    void orgChartTreeSearchAndOpen() {
        Rig rig;
        std::unique_ptr<AppModel> model = openModel(rig);
        OrgChartSheet sheet(*model, model->teams()->openTeam()->members);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(sheet.noteShown());
        // Importing while the sheet is open switches it to the tree.
        QVERIFY(QCoro::waitFor(model->people()->importOrgChart(rig.file("org.csv", chartCSV))).has_value());
        QVERIFY(!sheet.noteShown());
        // The import has only marked the tree for building; this lays the rows out at once so the
        // lines can be read without waiting for the event loop.
        sheet.rows()->layoutNow();
        // Walter (two reports) first, his reports by code points (capitals first); Cig and Deep Throat
        // manage each other and show nowhere in the tree.
        QCOMPARE(lineNames(sheet), QStringList({"Walter Skinner", "Dana Scully", "fox Mulder", "Pat Solo"}));
        OrgLine *dana = lineNamed(sheet, "Dana Scully");
        QVERIFY(dana->badgeShown());                  // on the team, whatever the address's case
        QVERIFY(!lineNamed(sheet, "Walter Skinner")->badgeShown());
        // In the tree the indentation already tells who the manager is. The search results further
        // down are flat, and there the same subtitle gains "reports to".
        QCOMPARE(dana->subtitleText(), QString("Staff engineer · Engineering")); // no manager in the tree
        QCOMPARE(dana->reportsText(), QString("1 report"));
        QCOMPARE(lineNamed(sheet, "Walter Skinner")->reportsText(), QString("2 reports"));
        // No reports gives an empty text, not "0 reports".
        QCOMPARE(lineNamed(sheet, "Pat Solo")->reportsText(), QString());
        // isVisibleTo asks whether the button would show if its line did, so the answer does not
        // depend on the line being scrolled into view.
        QVERIFY(dana->openButton()->isVisibleTo(dana)); // a person the memory knows
        OrgLine *fox = lineNamed(sheet, "fox Mulder");
        QVERIFY(!fox->openButton()->isVisibleTo(fox));
        // A leaf's chevron keeps its place, disabled.
        auto *patNode = qobject_cast<OrgNode *>(lineNamed(sheet, "Pat Solo")->parentWidget());
        QVERIFY(patNode && !patNode->disclosure()->isEnabled());
        // One level of depth is 22 pixels: Pat is at the top and Dana one level below Walter, so
        // Pat's line starts 22 further left. The disabled chevron still takes its room, otherwise
        // the difference would be larger.
        QCOMPARE(patNode->line()->x(), qobject_cast<OrgNode *>(dana->parentWidget())->line()->x() - 22);

        // Opening Dana's node shows Alex one level in; closing hides him again.
        auto *danaNode = qobject_cast<OrgNode *>(dana->parentWidget());
        QCOMPARE(danaNode->disclosure()->angle(), 0.0);
        QTest::mouseClick(danaNode->disclosure(), Qt::LeftButton);
        sheet.rows()->layoutNow();
        QCOMPARE(lineNames(sheet), QStringList({"Walter Skinner", "Dana Scully", "Alex Krycek", "fox Mulder", "Pat Solo"}));
        // The chevron turns to its new state rather than jumping, and the
        // rebuilt rows leave the turn running.
        OrgDisclosure *chevron = qobject_cast<OrgNode *>(lineNamed(sheet, "Dana Scully")->parentWidget())->disclosure();
        QVERIFY(chevron->expanded());
        // Read straight after the click, while the turn from 0 to 90 degrees is still under way.
        // Waiting for events before this line could let it finish and make the check fail.
        QVERIFY(chevron->angle() < 90);
        QTRY_COMPARE_WITH_TIMEOUT(chevron->angle(), 90.0, 10000);
        QVERIFY(!test::saveShot(&sheet, "orgchart-sheet-tree").isEmpty());
        sheet.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&sheet, "orgchart-sheet-tree-dark").isEmpty());
        sheet.setPalette(QPalette());
        // The node is looked up afresh because opening it rebuilt the rows, so danaNode may no
        // longer be the one on the sheet.
        QTest::mouseClick(qobject_cast<OrgNode *>(lineNamed(sheet, "Dana Scully")->parentWidget())->disclosure(),
                          Qt::LeftButton);
        sheet.rows()->layoutNow();
        QCOMPARE(lineNames(sheet).size(), 4);

        // Search: title, department or team in any case, chart order, the manager named; never addresses.
        QTest::keyClicks(sheet.searchField(), "PLATFORM");
        sheet.rows()->layoutNow();
        // Fox matches by title and team, Dana and Alex by team alone. Results follow the order of
        // the CSV, so fox comes before Dana although the tree has them the other way round, and
        // Alex appears although his node is closed.
        QCOMPARE(lineNames(sheet), QStringList({"fox Mulder", "Dana Scully", "Alex Krycek"}));
        QCOMPARE(lineNamed(sheet, "Alex Krycek")->subtitleText(), QString("Engineer · Engineering · reports to Dana Scully"));
        // setText replaces the earlier search, where keyClicks would add to it. The match is
        // someone the tree leaves out, so search is the way to reach people whose managers form a
        // loop.
        sheet.searchField()->setText("smoker");
        sheet.rows()->layoutNow();
        // value(0) gives null for an empty list, so a search without results fails at the QVERIFY
        // below instead of crashing.
        OrgLine *cig = sheet.lines().value(0);
        QVERIFY(cig);
        QCOMPARE(cig->nameText(), QString::fromUtf8("<b>Cig</b> \u05E9\u05DC\u05D5\u05DD \U0001F6AC"));
        QCOMPARE(cig->subtitleText(), QString("Smoker · Sales · reports to Deep Throat"));
        QVERIFY(!test::saveShot(&sheet, "orgchart-sheet-search").isEmpty());
        // Each address in the chart ends in this text, so a single line here would mean that
        // addresses are searched.
        sheet.searchField()->setText("acme.test");
        sheet.rows()->layoutNow();
        QVERIFY(sheet.lines().isEmpty());

        // "Open" closes the sheet and asks People for the person.
        sheet.searchField()->clear();
        sheet.rows()->layoutNow();
        QTest::mouseClick(lineNamed(sheet, "Dana Scully")->openButton(), Qt::LeftButton);
        QVERIFY(!sheet.isVisible());
        // The chart spells the address in capitals, yet the person asked for is in lower case, the
        // form the meeting's attendee has.
        QCOMPARE(model->people()->personFocus(), std::optional<QString>("dana@acme.test"));
    }

    // Goes through the page's own controls to show that they are wired to the sheets, and that a
    // closed sheet is let go: the view's pointer returns to null, after which the next one can be
    // opened.
    void teamPageOpensItsSheets() {
        Rig rig;
        std::unique_ptr<AppModel> model = openModel(rig);
        rig.server.reports[rig.alpha] = reportJson({"2026-11-30", "2026-12-07"});
        MainNavigation nav;
        TeamView view(*model, nav, ScreenTable::desktop());
        view.resize(1100, 900);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.team().has_value(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(view.orgSection()->header()->link(), wait); // the team has members
        QTest::mouseClick(view.orgSection()->header()->link(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.orgChartSheet() && view.orgChartSheet()->isVisible(), wait);
        QTest::keyClick(view.orgChartSheet(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!view.orgChartSheet(), wait);
        QVERIFY(view.analyticsButton()->isVisibleTo(&view));
        QTest::mouseClick(view.analyticsButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.analyticsSheet() && view.analyticsSheet()->isVisible(), wait);
        auto *analytics = qobject_cast<TeamAnalyticsView *>(view.analyticsSheet());
        // The report has to be on screen before Return is pressed, so that closing is tested on a
        // loaded sheet and not in the middle of a request.
        QTRY_COMPARE_WITH_TIMEOUT(analytics->face(), TeamAnalyticsView::Face::Report, wait);
        QTest::keyClick(analytics, Qt::Key_Return); // Done is the default
        QTRY_VERIFY_WITH_TIMEOUT(!view.analyticsSheet(), wait);
    }

    void analyticsShowsTheReport() {
        Rig rig;
        std::unique_ptr<AppModel> model = openModel(rig);
        rig.server.reports[rig.alpha] =
            reportJson({"2026-10-19", "2026-10-26", "junk", "2026-11-02", "2026-11-09", "2026-11-16", "2026-11-23",
                        "2026-11-30"});
        TeamAnalyticsView sheet(*model);
        sheet.show();
        // Holds because no reply can have been handled yet: the event loop has not been waited on
        // since the sheet was shown.
        QCOMPARE(sheet.face(), TeamAnalyticsView::Face::Spinner);
        QCOMPARE(sheet.weeks(), 8);
        QCOMPARE(sheet.subtitleText(), QString("Alpha · how the team uses Doduvadiv"));
        QTRY_COMPARE_WITH_TIMEOUT(sheet.face(), TeamAnalyticsView::Face::Report, wait);
        QCOMPARE(rig.lastTo("workspaces/" + rig.alpha + "/analytics").query.queryItemValue("weeks"), QString("8"));
        // The last week had 8 meetings against a mean of 4 before it; 3 of 3 active in it.
        const QStringList tiles = sheet.tileTexts();
        // The 21 comes from the totals, the trend from the weeks. The seven earlier weeks hold 1
        // to 7 meetings, 28 in all, a mean of 4; the last has 8, and (8 - 4) / 4 is 100%. The junk
        // week counts here although the chart drops it: without its 3 meetings the mean would be
        // 25 / 6 and the trend about 92%.
        QCOMPARE(tiles.value(0), QString("Meetings recorded|21|100% \u2197"));
        QVERIFY(sheet.trendUp());
        // The first 3 is the last week's 1 + 8 % 3, not the 2 in the totals. The second is the
        // number of members, not the 2 who report.
        QCOMPARE(tiles.value(1), QString("Active this week|3 / 3|"));
        QCOMPARE(tiles.value(2), QString("Meetings per person|7|"));
        QCOMPARE(tiles.value(4), QString("Action items done|3 / 8|"));
        QCOMPARE(sheet.chartPointCount(), 7); // the junk week draws nothing
        // Drawn by the charts module, loaded with the first chart.
        auto *view = qobject_cast<QChartView *>(sheet.chartWidget());
        QVERIFY(view);
        QCOMPARE(view->chart()->series().size(), 3);
        // People in the server's order; a member keeping her counts shows dashes and her address.
        AnalyticsPeopleRows *people = sheet.peopleRows();
        QCOMPARE(people->rowCount(), 2);
        QCOMPARE(people->text(0, AnalyticsPeopleRows::Hours), QString("1.5"));
        QCOMPARE(people->text(1, AnalyticsPeopleRows::Name), QString("dana@acme.test"));
        QCOMPARE(people->text(1, AnalyticsPeopleRows::Meetings), QString("\u2014"));
        QCOMPARE(people->text(1, AnalyticsPeopleRows::Hours), QString("\u2014"));
        QCOMPARE(people->index(1, AnalyticsPeopleRows::Meetings).data(Qt::ToolTipRole).toString(),
                 QString("Doesn't share meeting counts"));
        QCOMPARE(people->text(1, AnalyticsPeopleRows::Shared), QString("1"));
        QCOMPARE(people->text(1, AnalyticsPeopleRows::LastActive), QString("Never"));
        // Three members less two reporting leaves one, which takes the singular wording. The
        // second report below has all three reporting and tests "0 people".
        QVERIFY(sheet.footnoteText().contains("1 person doesn't share them."));
        QVERIFY(!test::saveShot(&sheet, "team-analytics").isEmpty());
        sheet.setPalette(test::darkPalette());
        QVERIFY(!test::saveShot(&sheet, "team-analytics-dark").isEmpty());
        sheet.setPalette(QPalette());

        // Another metric only redraws; another period loads while the old report stays.
        const qsizetype asked = rig.requestsTo("workspaces/" + rig.alpha + "/analytics");
        // A QPointer turns null when its object is deleted, which lets the check after the click
        // see whether the old series was really freed.
        QPointer<QLineSeries> outline; // the area's upper line, which the area does not own
        for (QAbstractSeries *s : view->chart()->series())
            if (auto *area = qobject_cast<QAreaSeries *>(s))
                outline = area->upperSeries();
        QVERIFY(outline);
        QTest::mouseClick(sheet.metricButton(TeamAnalyticsView::Metric::Active), Qt::LeftButton);
        QCOMPARE(sheet.metric(), TeamAnalyticsView::Metric::Active);
        QVERIFY(!outline); // freed with the old chart, not kept until exit
        QCOMPARE(rig.requestsTo("workspaces/" + rig.alpha + "/analytics"), asked);
        // The server answers with these two weeks whatever period is asked for, so a change from 7
        // points to 2 shows that the new report has arrived.
        rig.server.reports[rig.alpha] = reportJson({"2026-11-23", "2026-11-30"}, 3);
        QTest::mouseClick(sheet.periodButton(4), Qt::LeftButton);
        // Checked before the reply can come in: the old seven points must still be drawn while the
        // new period loads.
        QCOMPARE(sheet.chartPointCount(), 7);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.chartPointCount(), 2, wait);
        QCOMPARE(rig.lastTo("workspaces/" + rig.alpha + "/analytics").query.queryItemValue("weeks"), QString("4"));
        QVERIFY(sheet.footnoteText().contains("0 people don't share them."));

        // A failed load keeps the report on screen.
        rig.server.script("GET", "workspaces/" + rig.alpha + "/analytics", FakeAccountServer::refusal(500, "down"));
        QTest::mouseClick(sheet.periodButton(12), Qt::LeftButton);
        // The failure has to be recorded before the face is looked at. Without this wait the next
        // line would pass simply because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(model->insights()->teamReportProblem().has_value(), wait);
        QCOMPARE(sheet.face(), TeamAnalyticsView::Face::Report);
    }

    // The counterpart of the failed reload above: with no earlier report to keep, a refusal takes
    // the whole sheet. The server's message must show literally, tags included, so it may not be
    // treated as rich text.
    void analyticsProblemWithoutReport() {
        Rig rig;
        std::unique_ptr<AppModel> model = openModel(rig);
        // Scripted before the sheet exists, so the sheet's very first request meets the refusal.
        rig.server.script("GET", "workspaces/" + rig.alpha + "/analytics",
                          FakeAccountServer::refusal(403, "<b>Owners</b> only"));
        TeamAnalyticsView sheet(*model);
        sheet.show();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.face(), TeamAnalyticsView::Face::Problem, wait);
        QCOMPARE(sheet.problemText(), QString("<b>Owners</b> only"));
        QVERIFY(!test::saveShot(&sheet, "team-analytics-problem").isEmpty());
    }
};

} // namespace tst_teamsheets_ui

using tst_teamsheets_ui::TestTeamSheets;
DODUVADIV_TEST_MAIN(TestTeamSheets)
#include "tst_teamsheets_ui.moc"
