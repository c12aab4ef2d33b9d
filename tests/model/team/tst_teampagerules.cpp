/*
 * Checks the rules that turn team data into what a page shows: initials, hues, summary lines, row
 * order, department groups, a height and captions. Qt Test runs each private slot as a test, and a
 * slot ending in _data first fills the table whose rows the slot of the same name then fetches one
 * at a time. Small builders make the members, recaps and org people. The order and filter tests
 * put a view on a KeyedRows list, update that list and read the view again, so the list has to
 * outlive the view.
 */
#include "support/TestMain.h"
#include "model/team/TeamPageModels.h"
#include "model/team/TeamPageRules.h"

#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::TeamPageRules;

namespace tst_teampagerules {

Teams::Member member(const QString &email, const QString &name, bool you = false) {
    return Teams::Member{email, name, Teams::Role::Member, you};
}

Shares::Listed recap(const QString &id, bool mine) {
    Shares::Listed r;
    r.id = id;
    r.title = "Recap " + id;
    r.mine = mine;
    return r;
}

OrgChart::Member org(const QString &name, std::optional<QString> department) {
    OrgChart::Member m;
    m.name = name;
    m.department = std::move(department);
    return m;
}

class TestTeamPageRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initials_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letters");
        QTest::newRow("two words") << "ann lee" << "AL";
        QTest::newRow("three words: the first two") << "Mary Ann Lee" << "MA";
        QTest::newRow("blanks around and between") << "  ann   lee " << "AL";
        QTest::newRow("one word") << "ann" << "A";
        // The @ decides before the blank does: split into words, this text would give "BS".
        QTest::newRow("an address: its first character") << "bob smith@corp.test" << "B";
        QTest::newRow("tabs do not separate") << "ann\tlee" << "A";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("all blanks") << "   " << "";
        // Upper-casing can lengthen the text, ß becoming SS, so the result may hold more than two
        // letters and its length must not be relied on.
        QTest::newRow("sharp s upper-cases to two letters") << "ßen ole" << "SSO";
        // The accent is a code point of its own; taking single code units would lose it and give
        // "EZ".
        QTest::newRow("combining accent kept whole") << QString("e\u0301mile zola") << QString("E\u0301Z");
        // This emoji takes two UTF-16 units, so taking one unit would leave half a surrogate pair.
        QTest::newRow("emoji stays one character") << QString("\U0001F600 Ann") << QString("\U0001F600A");
        QTest::newRow("markup is just letters") << "<b>bold</b> x" << "<X";
    }
    void initials() {
        QFETCH(QString, text);
        QFETCH(QString, letters);
        // The slot has the same name as the function and hides it, hence the qualified call.
        QCOMPARE(TeamPageRules::initials(text), letters);
    }

    void hueIsStableAndInRange() {
        for (const QString name : {"", "Ann", "a much longer name with spaces", "\U0001F600"}) {
            const double h = hue(name);
            QVERIFY2(h >= 0 && h < 1, qPrintable(name));
            QCOMPARE(hue(name), h);
            // A hue of 0.25 is 90 degrees and comes back as 0.25; 0.251 would be 90.36 degrees,
            // round to 90 and fail.
            QCOMPARE(std::round(h * 360) / 360, h); // a whole number of degrees
        }
        // Two names may share one of the 360 hues, so the check fails only when all three names
        // get the same one.
        QVERIFY(hue("Ann") != hue("Bob") || hue("Ann") != hue("Cid"));
    }

    void pulse_data() {
        QTest::addColumn<qint64>("members");
        QTest::addColumn<qint64>("notes");
        QTest::addColumn<std::optional<QString>>("top");
        QTest::addColumn<QString>("line");
        QTest::newRow("no sharer: three parts") << qint64(3) << qint64(0) << std::optional<QString>()
                                                << "3 members  \u00B7  0 notes shared this week  \u00B7  12 team terms";
        QTest::newRow("counts of one, a sharer")
            << qint64(1) << qint64(1) << std::optional<QString>("Ann")
            << "1 member  \u00B7  1 note shared this week  \u00B7  12 team terms  \u00B7  Top sharer: Ann";
        // Text inserted by one arg() call is searched again by the next, so a name holding %1
        // would be overwritten if the line were built by chained calls.
        QTest::newRow("a sharer named like a placeholder")
            << qint64(0) << qint64(2) << std::optional<QString>("%1 %2")
            << "0 members  \u00B7  2 notes shared this week  \u00B7  12 team terms  \u00B7  Top sharer: %1 %2";
    }
    void pulse() {
        QFETCH(qint64, members);
        QFETCH(qint64, notes);
        QFETCH(std::optional<QString>, top);
        QFETCH(QString, line);
        QCOMPARE(pulseLine(members, TeamActivity::Pulse{notes, top}, 12), line);
    }

    void memberOrder() {
        // The user first even when last by name; upper case before lower; equal names keep their order.
        KeyedRows<Teams::Member> rows([](const Teams::Member &m) { return m.email; },
                                      [](const Teams::Member &m) { return m.displayName(); });
        rows.update({member("z@x", "zed", true), member("b@x", "bob"), member("a@x", "Bob"), member("c@x", ""),
                     member("d@x", "bob"), member("e@x", "\U0001F600 smile"), member("f@x", "\uFF21 wide")});
        MemberOrder order(&rows);
        QStringList emails;
        for (int r = 0; r < order.rowCount(); ++r)
            emails << order.member(r).email;
        // "c@x" shows its address; U+FF21 sorts below U+1F600 by code point though not by UTF-16 unit.
        QCOMPARE(emails, QStringList({"z@x", "a@x", "b@x", "d@x", "c@x", "f@x", "e@x"}));
        // Only the name of c@x changes, to "aaa", and the same order object must sort again: "Bob"
        // stays ahead because B sorts below a, and c@x moves from row 4 to row 2.
        rows.update({member("z@x", "zed", true), member("b@x", "bob"), member("a@x", "Bob"), member("c@x", "aaa"),
                     member("d@x", "bob"), member("e@x", "\U0001F600 smile"), member("f@x", "\uFF21 wide")});
        QCOMPARE(order.member(1).email, QString("a@x"));
        QCOMPARE(order.member(2).email, QString("c@x"));
    }

    void orgGroupsCountAndCut() {
        std::vector<OrgChart::Member> members;
        for (int i = 0; i < 400; ++i)
            members.push_back(org("e" + QString::number(i), "Engineering"));
        // A missing department is listed as "Other"; groups of equal size come out in the order in
        // which they first appear in the chart.
        members.push_back(org("x", std::nullopt));
        members.push_back(org("y", QString("Other")));
        members.push_back(org("z", QString("")));
        // These four bring the distinct groups to eight, so the limit of six has something to cut.
        for (const char *d : {"A", "B", "C", "D"})
            members.push_back(org(d, QString(d)));
        const auto groups = orgGroups(OrgChart(members, "hr.csv", {}), 6);
        QCOMPARE(groups.size(), size_t(6));
        QCOMPARE(groups[0], std::make_pair(QString("Engineering"), qint64(400)));
        // No department and a department literally named "Other" stay two groups.
        QCOMPARE(groups[1], std::make_pair(QString("Other"), qint64(1)));
        QCOMPARE(groups[2], std::make_pair(QString("Other"), qint64(1)));
        QCOMPARE(groups[3], std::make_pair(QString(""), qint64(1)));
        QVERIFY(orgGroups(OrgChart({}, "hr.csv", {}), 6).empty());
    }

    void inviteHeight_data() {
        QTest::addColumn<qsizetype>("entries");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<int>("height");
        QTest::newRow("nothing listed") << qsizetype(0) << false << 210;
        // Each entry adds 32 to the base of 210: 210 + 5 * 32 = 370. A problem adds 56 more,
        // giving the 426 of the next row.
        QTest::newRow("five entries") << qsizetype(5) << false << 370;
        QTest::newRow("five and a problem") << qsizetype(5) << true << 426;
        // 210 + 10 * 32 + 56 would be 586, so the cap of 520 takes over.
        QTest::newRow("ten and a problem: the cap") << qsizetype(10) << true << 520;
        QTest::newRow("one entry") << qsizetype(1) << false << 242;
    }
    void inviteHeight() {
        QFETCH(qsizetype, entries);
        QFETCH(bool, problem);
        QFETCH(int, height);
        QCOMPARE(TeamPageRules::inviteHeight(entries, problem), height);
        // At 32 an entry, 2^40 entries come to 2^45, which a 32-bit int cannot hold, so the cap
        // has to be applied before the sum is narrowed.
        QCOMPARE(TeamPageRules::inviteHeight(qsizetype(1) << 40, false), 520);
    }

    void titles() {
        QCOMPARE(Teams::title(Teams::Role::Owner), QString("Owner"));
        QCOMPARE(Teams::title(Teams::Role::Admin), QString("Admin"));
        QCOMPARE(Teams::title(Teams::Role::Member), QString("Member"));
        QCOMPARE(triggerTitle(TeamTools::Trigger::RecapShared), QString("A recap is shared with the team"));
        QCOMPARE(triggerTitle(TeamTools::Trigger::ItemAssigned), QString("An action item is assigned"));
        TeamTools::Run run;
        run.subject = "Standup";
        run.ok = true;
        // The detail of a successful run must not show up in the text.
        run.detail = "x";
        QCOMPARE(lastRunText(run), QString("Last run: Standup"));
        run.ok = false;
        run.detail = "No channel";
        QCOMPARE(lastRunText(run), QString("Last run failed: No channel"));
        Discussion::Assigned item;
        item.shareId = "s";
        // The %2 in the title must survive: filling the caption in steps could put the address in
        // its place.
        item.title = "Plan %2";
        item.item = "x";
        // With an empty name the address is shown instead.
        item.assignedBy = {"ann@x", ""};
        QCOMPARE(assignedCaption(item), QString("From \u201CPlan %2\u201D \u00B7 assigned by ann@x"));
    }

    void recapFilter() {
        KeyedRows<Shares::Listed> rows([](const Shares::Listed &r) { return r.id; },
                                       [](const Shares::Listed &r) { return r.title; });
        rows.update({recap("1", true), recap("2", false), recap("3", true)});
        RecapFilter filter(&rows);
        QCOMPARE(filter.rowCount(), 3);
        filter.setFilter(NotesFilter::Teammates);
        QCOMPARE(filter.rowCount(), 1);
        QCOMPARE(filter.recap(0).id, QString("2"));
        filter.setFilter(NotesFilter::Mine);
        // Filtered rows are numbered anew: recaps 1 and 3 are mine, so row 1 of the filter is
        // recap 3.
        QCOMPARE(filter.recap(1).id, QString("3"));
        rows.update({recap("1", true), recap("2", false)}); // a reload: the filter follows
        QCOMPARE(filter.rowCount(), 1);
        QCOMPARE(emptyNotesText(NotesFilter::Mine), QString("Open a meeting and press Share to send its recap to the team."));
        QCOMPARE(emptyNotesText(NotesFilter::Teammates),
                 QString("Nothing shared yet. Recaps your teammates share show up here."));
    }
};

} // namespace tst_teampagerules

using tst_teampagerules::TestTeamPageRules;
DODUVADIV_TEST_GUILESS_MAIN(TestTeamPageRules)
#include "tst_teampagerules.moc"
