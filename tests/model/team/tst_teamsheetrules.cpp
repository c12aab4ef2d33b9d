/*
 * Checks the rules behind a team's org chart, statistics, connected tools, automation rules and
 * single sign-on form. For the org chart, tangled() builds a small chart of awkward cases and
 * random() a large seeded one; OrgIndex answers with positions in chart.members, and these are
 * compared with the chart's own look-ups or with expected names. The typing test also drives a row
 * model and a filter through a run of changing texts. The remaining slots pass small values to
 * free functions and compare the text, numbers or flags that come back, often from rows supplied
 * by a _data slot.
 */
#include "support/TestMain.h"
#include "model/team/OrgChartRows.h"
#include "model/team/TeamSheetRules.h"

#include <QRandomGenerator>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::TeamSheetRules;

namespace tst_teamsheetrules {

using Opt = std::optional<QString>;

OrgChart::Member person(const QString &name, Opt email = {}, Opt manager = {}, Opt managerEmail = {},
                        Opt title = {}, Opt department = {}, Opt team = {}) {
    OrgChart::Member m;
    m.name = name;
    m.email = email;
    m.manager = manager;
    m.managerEmail = managerEmail;
    m.title = title;
    m.department = department;
    m.team = team;
    return m;
}

// Cycles, managers named only, addresses in other cases, an address that
// finds no one (the name is tried), a blank manager, a name twice.
OrgChart tangled() {
    // Tests refer to these people by position, such as 0 for Ada, 2 for the first Cy, 5 for Fay
    // and 9 for the second Cy, so a new person belongs at the end of the list.
    return OrgChart({
                        person("Ada Boss", "ada@x.test"),
                        person("bob", "bob@x.test", "Ada Boss", "ADA@x.test"),
                        person("Cy", {}, "ada boss."),                      // by name only
                        person("Dee", "dee@x.test", "Eve", "eve@x.test"),   // Dee and Eve manage each other
                        person("Eve", "eve@x.test", "Dee", "dee@x.test"),
                        person("Fay", {}, "Ada Boss", "gone@x.test"),       // address finds no one: the name does
                        person("Gus", "gus@x.test", "", {}),                // a blank manager is none
                        person("Hal", {}, "Cy"),
                        person("Ivy", {}, "Cy"),
                        person("Cy", "cy2@x.test"),                         // a second Cy, with an address
                        person("Jo", {}, "Cy", "cy2@x.test"),
                        person("Ken", "ken@x.test", "Ken"),                 // manages himself
                    },
                    "HR", QDateTime());
}

// Many people, a handful of names, addresses now and then: every rule meets every other.
OrgChart random(int n, quint32 seed) {
    // A fixed seed gives the same run of numbers each time, so a failing chart can be built again.
    QRandomGenerator g(seed);
    const QStringList names{"Ann", "ann", "Bo", "Cid", "Dot", "Eli", "Bo."};
    std::vector<OrgChart::Member> members;
    for (int i = 0; i < n; ++i) {
        const QString name = names[g.bounded(names.size())];
        // The chance is a percentage: with 50, draws 0 to 49 keep the value and 50 to 99 leave the
        // field absent.
        const auto pick = [&](int chance, const QString &v) { return g.bounded(100) < chance ? Opt(v) : Opt(); };
        members.push_back(person(name, pick(50, name.toLower() + QString::number(g.bounded(4)) + "@x.test"),
                                 pick(70, names[g.bounded(names.size())]),
                                 pick(40, names[g.bounded(names.size())].toUpper() + QString::number(g.bounded(4)) +
                                              "@X.test")));
    }
    return OrgChart(std::move(members), "HR", QDateTime());
}

// Keeps the order of the positions, so comparing the names also checks the sorting. Each position
// must lie inside chart.members, since operator[] does not check it.
QStringList namesOf(const OrgChart &chart, const std::vector<qsizetype> &at) {
    QStringList out;
    for (qsizetype i : at)
        out << chart.members[size_t(i)].name;
    return out;
}

Teams::Member teamMember(const QString &email, const QString &name) {
    return Teams::Member{email, name, Teams::Role::Member, false};
}

// Shared and active counts are derived from the meetings so that the metrics can be told apart: 3
// meetings give 6 shared recaps and 4 active members. The totals keep their defaults.
TeamInsights::Report report(std::vector<std::pair<QString, qint64>> weeks) {
    TeamInsights::Report r;
    for (const auto &[key, meetings] : weeks) {
        TeamInsights::Report::Week w;
        w.week = key;
        w.meetings = meetings;
        w.shared = meetings * 2;
        w.activeMembers = meetings + 1;
        r.weekly.push_back(w);
    }
    return r;
}

class TestTeamSheetRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The index answers exactly as the chart's own look-ups.
    void indexAgreesWithChart_data() {
        // Fixture 0 is the hand-made chart; the other numbers serve as the seed of a random one.
        QTest::addColumn<int>("fixture");
        QTest::newRow("tangled") << 0;
        QTest::newRow("random 1") << 1;
        QTest::newRow("random 2") << 2;
    }
    void indexAgreesWithChart() {
        QFETCH(int, fixture);
        const OrgChart chart = fixture == 0 ? tangled() : random(400, quint32(fixture));
        const OrgIndex index(chart);
        for (size_t i = 0; i < chart.members.size(); ++i) {
            const OrgChart::Member &m = chart.members[i];
            const std::optional<OrgChart::Member> boss = chart.manager(m);
            const std::optional<qsizetype> at = index.manager(qsizetype(i));
            // Both sides must agree on having a manager before either is read. QCOMPARE leaves the
            // slot on a mismatch, so *boss below is read only when it holds a value.
            QCOMPARE(at.has_value(), boss.has_value());
            if (at)
                QCOMPARE(chart.members[size_t(*at)], *boss);
            // The index gives positions and the chart gives members, so the positions are turned
            // into members first. Comparing the vectors also compares their order.
            std::vector<OrgChart::Member> found;
            for (qsizetype r : index.reports(qsizetype(i)))
                found.push_back(chart.members[size_t(r)]);
            QCOMPARE(found, chart.reports(m));
        }
    }

    void treeOfTangledChart() {
        const OrgChart chart = tangled();
        const OrgIndex index(chart);
        // Roots: the second Cy (three reports), Ada (two), Gus (a blank manager is none); Dee, Eve
        // and Ken are in cycles.
        QCOMPARE(namesOf(chart, index.roots()), QStringList({"Cy", "Ada Boss", "Gus"}));
        QCOMPARE(namesOf(chart, index.children(0)), QStringList({"Cy", "bob"})); // capitals first
        // Fay's manager address finds no one, so her manager is Ada by name, yet Ada's
        // address is not the one Fay names: she hangs under no one in the tree.
        QCOMPARE(index.manager(5), std::optional<qsizetype>(0));
        // The iterators come from separate calls, so reports() has to refer to the same stored
        // list each time; a fresh copy per call would make comparing them invalid.
        QVERIFY(std::find(index.reports(0).begin(), index.reports(0).end(), 5) == index.reports(0).end());
        // The second Cy has an address: only Jo names it; Hal and Ivy name "Cy" without one.
        QCOMPARE(namesOf(chart, index.reports(9)), QStringList({"Hal", "Ivy", "Jo"}));
        // The first Cy has no address, so the name alone decides, and Jo is listed here too
        // although Jo gives the other Cy's address.
        QCOMPARE(namesOf(chart, index.reports(2)), QStringList({"Hal", "Ivy", "Jo"}));
    }

    void rootsByReportsThenChartOrder() {
        // C has two reports, B one and A none, the reverse of their order in the chart, so a
        // result left in chart order would fail.
        const OrgChart chart({person("A"), person("B"), person("b1", {}, "B"), person("C"), person("c1", {}, "C"),
                              person("c2", {}, "C")},
                             "HR", QDateTime());
        QCOMPARE(namesOf(chart, OrgIndex(chart).roots()), QStringList({"C", "B", "A"}));
        const OrgChart ties({person("x"), person("y"), person("z")}, "HR", QDateTime());
        QCOMPARE(namesOf(ties, OrgIndex(ties).roots()), QStringList({"x", "y", "z"}));
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Bea names Ada as her manager and still is not found, so a manager's name is not
        // searched.
        QTest::newRow("name, any case") << "ADA" << QStringList{"Ada"};
        // Finds part of "Staff Engineer" and of "Sales engineer", whatever the case, and lists the
        // people in chart order.
        QTest::newRow("title") << "engineer" << QStringList{"Ada", "Bea"};
        // Bea has the word in both title and department but is listed once.
        QTest::newRow("department") << "sales" << QStringList{"Bea"};
        QTest::newRow("team") << "Platform" << QStringList{"Ada"};
        QTest::newRow("e-mail not searched") << "corp.test" << QStringList{};
        QTest::newRow("location not searched") << "Berlin" << QStringList{};
        // The leading blank counts as part of the search, and no field contains " Ada".
        QTest::newRow("untrimmed") << " Ada" << QStringList{};
        QTest::newRow("html as text") << "<b>" << QStringList{"<b>Cal</b>"};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        OrgChart::Member ada = person("Ada", "ada@corp.test", {}, {}, "Staff Engineer", "R&D", "Platform");
        ada.location = "Berlin";
        const OrgChart chart({ada, person("Bea", "bea@corp.test", "Ada", {}, "Sales engineer", "Sales"),
                              person("<b>Cal</b>")},
                             "HR", QDateTime());
        QCOMPARE(namesOf(chart, OrgIndex(chart).search(text)), found);
    }

    void searchFilterFollowsTyping() {
        // Lengthening, shortening and replacing the text, then another chart under the same text:
        // the rows are always what a fresh search finds.
        auto chart = std::make_shared<const IndexedOrgChart>(random(400, 7));
        // The filter is given the address of these rows, so they are declared first and destroyed
        // after it.
        OrgMemberRows members;
        members.setChart(chart);
        OrgSearchFilter filter(&members);
        // Reads the chart position held by each visible row, the same numbering that
        // index.search() returns, so the two lists can be compared directly.
        const auto shown = [&] {
            std::vector<qsizetype> out;
            for (int r = 0; r < filter.rowCount(); ++r)
                out.push_back(filter.index(r, 0).data(OrgRowRole::Member).toLongLong());
            return out;
        };
        // Going from "ann" back to "an" must bring rows back, and "n" does not continue "an", so a
        // filter that only narrowed its last result would miss rows.
        for (const char *text : {"a", "An", "ann", "an", "n", "bo", "bo.", "", "o"}) {
            filter.setSearch(text);
            // Empty text shows no rows rather than all members.
            const std::vector<qsizetype> expected = QString(text).isEmpty() ? std::vector<qsizetype>{}
                                                                             : chart->index.search(text);
            QCOMPARE(shown(), expected);
        }
        chart = std::make_shared<const IndexedOrgChart>(random(250, 8));
        members.setChart(chart);
        // The text is still "o" while the rows now belong to the chart of 250 people, so positions
        // found in the former chart would be wrong here.
        filter.invalidate();
        QCOMPARE(shown(), chart->index.search("o"));
        // No generated name contains "ow", so this result is empty, and the "bo" that follows must
        // find its rows afresh instead of narrowing an empty list.
        filter.setSearch("ow");
        QCOMPARE(shown(), chart->index.search("ow"));
        filter.setSearch("bo");
        QCOMPARE(shown(), chart->index.search("bo"));
    }

    void linesAndPeople() {
        // An absent part takes its separator with it: title, department and manager are joined by
        // two dots, while a department alone has none.
        QCOMPARE(orgSubtitle(person("A", {}, {}, {}, "CTO", "R&D"), QString("Ann")), QString("CTO · R&D · reports to Ann"));
        QCOMPARE(orgSubtitle(person("A", {}, {}, {}, {}, "R&D"), std::nullopt), QString("R&D"));
        QCOMPARE(orgSubtitle(person("A"), std::nullopt), QString());
        QCOMPARE(reportsLabel(1), QString("1 report"));
        QCOMPARE(reportsLabel(12), QString("12 reports"));

        const QSet<QString> emails = teamEmails({teamMember("Ann@Team.test", "Ann")});
        QVERIFY(onTeam(person("Ann", "ann@team.test"), emails));
        // A person without an address is not on the team, even when the name matches.
        QVERIFY(!onTeam(person("Ann"), emails));

        Person known{"ann@team.test", "Ann Lee", QString("ann@team.test"), {}, {}, {}};
        Person nameOnly{"bo", "Bo  ", std::nullopt, {}, {}, {}};
        const PersonLookup lookup({nameOnly, known});
        // The address alone decides: neither the differing name "X" nor the capitals get in the
        // way.
        QCOMPARE(lookup.personID(person("X", "ANN@team.test")), Opt("ann@team.test"));
        // With an address, the name is never tried.
        QCOMPARE(lookup.personID(person("Bo", "bo@team.test")), Opt());
        // Blanks, case and the closing mark are ignored, so " bo!" meets the stored "Bo  ".
        QCOMPARE(lookup.personID(person(" bo!")), Opt("bo"));

        const std::vector<Teams::Member> team{teamMember("ann@t.test", "Ann"), teamMember("dee@t.test", "")};
        QCOMPARE(matchingMembers(team, "").size(), size_t(2));
        // The second member has no name, so the address is what shows and what is searched, in any
        // case.
        QCOMPARE(matchingMembers(team, "DEE").size(), size_t(1));
        QCOMPARE(matchingMembers(team, "t.test").size(), size_t(1)); // Ann shows by name only
    }

    void trend_data() {
        QTest::addColumn<double>("trend");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter up") << 0.25 << "25%";
        QTest::newRow("zero") << 0.0 << "0%";
        QTest::newRow("quarter down") << -0.25 << "-25%";
        // -0.001 is -0.1 percent, which rounds to a negative zero in floating point; its sign must
        // not reach the text.
        QTest::newRow("tiny down is no minus zero") << -0.001 << "0%";
        // 1e13 * 100 is 1e15, beyond a 32-bit int, and it is written out without exponent or
        // grouping.
        QTest::newRow("huge") << 1e13 << "1000000000000000%";
    }
    void trend() {
        QFETCH(double, trend);
        QFETCH(QString, text);
        QCOMPARE(trendText(trend, QLocale::c()), text);
    }

    void tilesOfReport() {
        // The last week has 3 meetings and the earlier ones 2 each, so the expected trend is (3 -
        // 2) / 2 = 0.5.
        TeamInsights::Report r = report({{"2026-11-23", 2}, {"2026-11-30", 2}, {"2026-12-07", 3}});
        r.totals.members = 7;
        r.totals.activeMembers = 6; // the period's: not what the tile shows
        r.totals.meetings = 1'000'000'000'000'000;
        r.totals.meetingsPerMember = 2.46;
        r.totals.shared = 12;
        r.totals.actionItems = 9;
        r.totals.actionItemsDone = 4;
        // German groups digits with dots and writes a decimal comma: the big count must still come
        // out ungrouped, while 2.46 becomes "2,5".
        const std::vector<Tile> t = tiles(r, QLocale(QLocale::German));
        QCOMPARE(t.size(), size_t(5));
        QCOMPARE(t[0], (Tile{"Meetings recorded", "1000000000000000", 0.5}));
        // The 4 is the last week's active count, 3 + 1 as set by report(), and the 7 is the member
        // total.
        QCOMPARE(t[1], (Tile{"Active this week", "4 / 7", std::nullopt}));
        QCOMPARE(t[2].value, QString("2,5"));
        QCOMPARE(t[3].value, QString("12"));
        QCOMPARE(t[4].value, QString("4 / 9"));
        // One week, or earlier weeks without meetings: no trend.
        QCOMPARE(tiles(report({{"2026-12-07", 5}}), QLocale::c())[0].trend, std::optional<double>());
        // A rise from zero has no ratio, so the trend is absent instead of infinite.
        QCOMPARE(tiles(report({{"2026-11-30", 0}, {"2026-12-07", 5}}), QLocale::c())[0].trend, std::optional<double>());
        // Without weeks there is no last week to read, and the tile falls back to zero.
        QCOMPARE(tiles(TeamInsights::Report(), QLocale::c())[1].value, QString("0 / 0"));
        // One decimal at most is shown, and a whole number loses its ".0".
        QCOMPARE(oneDecimal(3.0, QLocale::c()), QString("3"));
        QCOMPARE(oneDecimal(90.0 / 60, QLocale::c()), QString("1.5"));
        // 1e15 / 60 is about 16666666666666.67; it is rounded to one decimal and kept out of
        // exponent form.
        QCOMPARE(oneDecimal(1e15 / 60, QLocale::c()), QString("16666666666666.7"));
    }

    void chartSkipsJunkWeeks() {
        // Text that is no date and a date with month 13 are both skipped, so the points close up
        // and index 1 is the week of 7 December with its 3 meetings.
        const TeamInsights::Report r = report({{"2026-11-30", 2}, {"junk", 9}, {"2026-13-01", 9}, {"2026-12-07", 3}});
        const std::vector<ChartPoint> meetings = chartPoints(r, Metric::Meetings);
        QCOMPARE(meetings.size(), size_t(2));
        // A week's key becomes midnight UTC, so the point does not depend on the time zone of the
        // machine.
        QCOMPARE(meetings[0].week, QDateTime(QDate(2026, 11, 30), QTime(0, 0), Qt::UTC));
        QCOMPARE(meetings[1].value, qint64(3));
        QCOMPARE(chartPoints(r, Metric::Shared)[1].value, qint64(6));
        QCOMPARE(chartPoints(r, Metric::Active)[1].value, qint64(4));
        QCOMPARE(rawValue(Metric::Active), QString("active"));
        QCOMPARE(title(Metric::Shared), QString("Recaps shared"));
    }

    void footnoteAgrees_data() {
        QTest::addColumn<qint64>("members");
        QTest::addColumn<qint64>("reporting");
        QTest::addColumn<QString>("phrase");
        // The number is members less reportingMembers, here 4 - 4 = 0. Zero takes the plural, and
        // only one takes the singular with "doesn't".
        QTest::newRow("none") << qint64(4) << qint64(4) << "0 people don't share them.";
        QTest::newRow("one") << qint64(4) << qint64(3) << "1 person doesn't share them.";
        QTest::newRow("two") << qint64(4) << qint64(2) << "2 people don't share them.";
    }
    void footnoteAgrees() {
        QFETCH(qint64, members);
        QFETCH(qint64, reporting);
        QFETCH(QString, phrase);
        TeamInsights::Report::Totals t;
        t.members = members;
        t.reportingMembers = reporting;
        const QString text = footnote(t);
        QVERIFY2(text.contains(phrase), qPrintable(text));
        QVERIFY(text.startsWith("Meeting counts come from each member's computer"));
    }

    void connectionTexts() {
        TeamTools::Connection c;
        c.kind = TeamTools::Kind::Jira;
        // The scheme is dropped from the site, and with an empty name the address stands for the
        // person.
        c.config = {{"site", "https://acme.atlassian.net"}};
        c.addedBy = Teams::Person{"ann@t.test", ""};
        QCOMPARE(summary(c), QString("acme.atlassian.net · connected by ann@t.test"));
        // The config still holds just a site, which this kind does not show, so the text begins
        // with the separator.
        c.kind = TeamTools::Kind::Linear; // no "workspace"
        c.addedBy.name = "Ann";
        QCOMPARE(summary(c), QString(" · connected by Ann"));
        // Slack and Jira each take only their own fields, and a blank value still gets its key, so
        // the channel is present and empty rather than left out.
        QCOMPARE(connectConfig(TeamTools::Kind::Slack, "", "s", "e"), (QMap<QString, QString>{{"channel", ""}}));
        QCOMPARE(connectConfig(TeamTools::Kind::Jira, "c", "", ""), (QMap<QString, QString>{{"site", ""}, {"email", ""}}));
        QVERIFY(connectConfig(TeamTools::Kind::Linear, "c", "s", "e").isEmpty());
        QVERIFY(connectConfig(TeamTools::Kind::Hubspot, "c", "s", "e").isEmpty());
        // Blanks and tabs go from both ends, but the newline stops the trimming, unlike
        // QString::trimmed(), which would remove it too.
        QCOMPARE(trimmedBlanks(" \tkey\n \t"), QString("key\n"));
    }

    // The editor: what each choice needs and what the rule carries.
    void editor_data() {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("action"); // -1: none
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("target"); // "id|name", empty for none
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<QString>("options");
        using A = TeamTools::Action;
        QTest::newRow("nothing chosen") << 0 << -1 << false << "" << "" << false << false << false << "";
        QTest::newRow("slack connected: no target") << 0 << int(A::SlackPost) << true << "" << "" << false << false
                                                    << true << "";
        // Every # goes, also the one inside, along with the blanks around: " \t#sa#les " becomes
        // "sales".
        QTest::newRow("slack by member, channel cleaned")
            << 0 << int(A::SlackPost) << false << " \t#sa#les " << "" << true << false << true << "channel=sales";
        // Nothing is left after cleaning, so the rule cannot be added, yet its options still carry
        // the empty channel.
        QTest::newRow("slack by member, blank channel") << 0 << int(A::SlackPost) << false << "  \t" << "" << true
                                                        << false << false << "channel=";
        // For Jira only the picked id is carried; the name "Ops" is left out.
        QTest::newRow("jira connected, project picked")
            << 0 << int(A::JiraIssue) << true << "" << "10001|Ops" << false << true << true << "project=10001";
        // Typed text does not count when the tool is connected: a project has to be picked.
        QTest::newRow("jira connected, nothing picked") << 0 << int(A::JiraIssue) << true << "OPS" << "" << false
                                                        << true << false << "";
        QTest::newRow("linear connected: id and name")
            << 1 << int(A::LinearIssue) << true << "" << "t1|Platform" << false << true << true
            << "team=t1;teamName=Platform";
        // What a member types is a name and not an id, so the options have no "team" key.
        QTest::newRow("linear by member") << 1 << int(A::LinearIssue) << false << " Platform " << "" << true << false
                                          << true << "teamName=Platform";
        QTest::newRow("jira by member") << 0 << int(A::JiraIssue) << false << "OPS" << "" << true << false << true
                                        << "project=OPS";
        QTest::newRow("hubspot by member: no options") << 0 << int(A::HubspotNote) << false << "" << "" << true << false
                                                       << true << "";
    }
    void editor() {
        QFETCH(int, trigger);
        QFETCH(int, action);
        QFETCH(bool, connected);
        QFETCH(QString, typed);
        QFETCH(QString, target);
        QFETCH(bool, member);
        QFETCH(bool, picker);
        QFETCH(bool, canAdd);
        QFETCH(QString, options);
        RuleDraft d;
        d.trigger = TeamTools::Trigger(trigger);
        if (action >= 0)
            d.action = TeamTools::Action(action);
        d.typedTarget = typed;
        // Text before the first bar is the id and the rest is the name, so "10001|Ops" gives 10001
        // and Ops.
        if (!target.isEmpty())
            d.target = TeamTools::Option{target.section('|', 0, 0), target.section('|', 1)};
        std::vector<TeamTools::Kind> kinds;
        // The needed kind stands after Hubspot, so memberRun() has to look through the list rather
        // than at its first entry.
        if (connected && d.action)
            kinds = {TeamTools::Kind::Hubspot, TeamTools::kind(*d.action)};
        // Whether a member runs the rule is settled first, because picksTarget(), canAdd() and
        // ruleOptions() all take the answer.
        const bool byMember = memberRun(d, kinds);
        QCOMPARE(byMember, member);
        QCOMPARE(picksTarget(d, byMember), picker);
        // The fetched variable canAdd hides the function of that name, hence the qualified call.
        QCOMPARE(TeamSheetRules::canAdd(d, byMember), canAdd);
        QStringList pairs;
        const QMap<QString, QString> o = ruleOptions(d, byMember);
        // QMap iterates in key order, so the joined text is predictable, with "team" before
        // "teamName".
        for (auto it = o.begin(); it != o.end(); ++it)
            pairs << it.key() + '=' + it.value();
        QCOMPARE(pairs.join(';'), options);
    }

    void actionsOffered() {
        QCOMPARE(offeredActions(TeamTools::Trigger::RecapShared).size(), size_t(4));
        const std::vector<TeamTools::Action> assigned = offeredActions(TeamTools::Trigger::ItemAssigned);
        QCOMPARE(assigned.size(), size_t(3));
        QVERIFY(std::find(assigned.begin(), assigned.end(), TeamTools::Action::HubspotNote) == assigned.end());
        // Before the connections load, every action runs by member.
        QVERIFY(connectedKinds(std::nullopt).empty());
        RuleDraft d;
        d.action = TeamTools::Action::SlackPost;
        QVERIFY(memberRun(d, connectedKinds(std::nullopt)));
    }

    void ssoFaces_data() {
        QTest::addColumn<int>("setup"); // 0 none, 1 no provider, 2 provider
        QTest::addColumn<bool>("problem");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("domainVerified");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("face");
        QTest::newRow("loading") << 0 << false << false << false << false << int(SSOFace::Loading);
        QTest::newRow("load failed") << 0 << true << false << false << false << int(SSOFace::LoadFailed);
        // Once a setup is loaded, a problem does not change the face; in the row above nothing was
        // loaded, so it did.
        QTest::newRow("new") << 1 << true << false << false << false << int(SSOFace::NewForm);
        // Editing wins even over a provider with both proofs in place.
        QTest::newRow("editing") << 2 << false << true << true << true << int(SSOFace::EditForm);
        // An unproven domain is dealt with first, so the provider being verified makes no
        // difference here.
        QTest::newRow("domain not proven") << 2 << false << false << false << true << int(SSOFace::ProveDomain);
        QTest::newRow("not tried") << 2 << false << false << true << false << int(SSOFace::NotTried);
        QTest::newRow("working") << 2 << true << false << true << true << int(SSOFace::Working);
    }
    void ssoFaces() {
        QFETCH(int, setup);
        QFETCH(bool, problem);
        QFETCH(bool, editing);
        QFETCH(bool, domainVerified);
        QFETCH(bool, verified);
        QFETCH(int, face);
        std::optional<TeamTools::SSOSetup> s;
        if (setup > 0) {
            s = TeamTools::SSOSetup{};
            // The provider's fields are positional, with verified before domainVerified, the
            // reverse of the table's columns.
            if (setup == 2)
                s->sso = TeamTools::SSOSetup::Provider{"x.test", "https://id", "c", false, verified, domainVerified, "txt"};
        }
        QCOMPARE(int(ssoFace(s, problem, editing)), face);
        // Both proofs are needed: a row with just one of them must give false.
        if (s && s->sso)
            QCOMPARE(ssoRequireEnabled(*s->sso, false), verified && domainVerified);
    }

    void ssoSaving() {
        QVERIFY(!ssoSaveEnabled(false, "i", "c", "", false)); // a new provider needs its secret
        // With the last argument true, an empty secret is accepted.
        QVERIFY(ssoSaveEnabled(false, "i", "c", "", true));
        QVERIFY(ssoSaveEnabled(false, " ", " ", "s", false)); // untrimmed: blanks count
        // The fields are all filled, so the first argument alone blocks saving.
        QVERIFY(!ssoSaveEnabled(true, "i", "c", "s", false));
        QVERIFY(!ssoSaveEnabled(false, "", "c", "s", true));
        TeamTools::SSOSetup saved;
        saved.sso = TeamTools::SSOSetup::Provider{"x.test", "https://saved", "client", true, true, true, "txt"};
        // The switch sends the saved provider without a secret; the form sends its fields, trimmed but the secret.
        QCOMPARE(ssoValues(saved, false, "typed", "typed", "s"), (SSOValues{"https://saved", "client", ""}));
        QCOMPARE(ssoValues(saved, true, " \thttps://new ", " id\t", " s "), (SSOValues{"https://new", "id", " s "}));
        // Without a saved provider the typed fields are used, even though the second argument is
        // false.
        QCOMPARE(ssoValues(TeamTools::SSOSetup{}, false, " a ", "b", "s"), (SSOValues{"a", "b", "s"}));
    }
};

} // namespace tst_teamsheetrules

using tst_teamsheetrules::TestTeamSheetRules;
// The moc output is included below because a class with Q_OBJECT is defined in this .cpp file;
// without it the class's meta-object code would be missing at link time.
DODUVADIV_TEST_GUILESS_MAIN(TestTeamSheetRules)
#include "tst_teamsheetrules.moc"
