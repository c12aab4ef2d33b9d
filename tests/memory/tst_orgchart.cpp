/*
 * Checks how an org chart is read from JSON or CSV bytes, searched for people and reporting lines,
 * turned into short text for a question, and kept on disk. The look-up and store tests share the
 * four people of company() and rely on their order: Ada, Bo, Cy, Di. Import tests mostly go
 * through parse(), which also decides whether a file describes enough people; walk(), fromCSV()
 * and csvFields() are called directly to see one stage alone. The shared clock is fixed at
 * importedAt before the first test, because parse() stamps its charts with that time.
 */
#include "support/TestMain.h"
#include "memory/OrgChart.h"
#include "memory/OrgChartStore.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
using Member = OrgChart::Member;
using Members = std::vector<Member>;

// An argument left out means the field is absent, which is not the same as present but empty:
// managerAndReports() passes an empty manager name on purpose. Department, team and location have
// no parameter and are set afterwards.
Member person(QString name, std::optional<QString> title = {}, std::optional<QString> email = {},
              std::optional<QString> manager = {}, std::optional<QString> managerEmail = {}) {
    Member m;
    m.name = std::move(name);
    m.title = std::move(title);
    m.email = std::move(email);
    m.manager = std::move(manager);
    m.managerEmail = std::move(managerEmail);
    return m;
}

// Has no milliseconds, so the stored form "2026-03-02T09:15:07Z" holds it in full and a saved
// chart can equal the loaded one.
const QDateTime importedAt(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC);

// A small company: Ada heads it; Bo and Cy report to her by e-mail; Di reports
// to Bo by name only.
OrgChart company(QString source = QStringLiteral("people.csv")) {
    // Each person covers a different kind of link. Cy's manager name contradicts his manager's
    // e-mail, so a look-up that trusted names would lose him. Di has no e-mails, and her manager
    // is written "bo chen.", so she is linked only if case and the full stop are ignored.
    Member ada = person("Ada Lovelace", "CEO", "ada@acme.com");
    Member bo = person("Bo Chen", "VP Engineering", "bo@acme.com", "Ada Lovelace", "ada@acme.com");
    bo.department = "Engineering";
    bo.team = "Platform";
    Member cy = person("Cy Twombly", std::nullopt, "cy@acme.com", "Someone Else", "ada@acme.com");
    Member di = person("Di", "Engineer", std::nullopt, "bo chen.");
    return OrgChart({ada, bo, cy, di}, std::move(source), importedAt);
}

// Keeps the order of the members, so comparisons of these lists check the order of results as well
// as who is in them.
QStringList names(const Members &members) {
    QStringList out;
    for (const auto &m : members)
        out << m.name;
    return out;
}

// A value that is neither array nor object would come out as an empty object, because toObject()
// returns one for other types. Callers here pass just arrays and objects.
QByteArray json(const QJsonValue &v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
}
} // namespace

// The env member is one folder for the whole run. Store tests that count files or need a blocked
// path make a local TestEnv instead, so leftovers of another test or row cannot change their
// result.
class TestOrgChart : public QObject {
    Q_OBJECT
    test::TestEnv env;

  private Q_SLOTS:
    void initTestCase() { Clock::setShared(std::make_shared<ManualClock>(importedAt)); }
    void cleanupTestCase() { Clock::setShared(nullptr); }

    // ---- look-ups -------------------------------------------------------------

    void memberLookUp_data() {
        // The e-mail is tried first, without regard to case; the name is used when no e-mail is
        // given or none matches. Names must match whole, apart from case, outer spaces and a full
        // stop. The name "x" in the first row belongs to nobody, so only the e-mail can find Bo.
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("mixed-case e-mail") << std::optional<QString>("BO@Acme.com") << "x"
                                           << "Bo Chen";
        QTest::newRow("name with spaces and a full stop") << std::optional<QString>() << "  bo chen. "
                                                          << "Bo Chen";
        QTest::newRow("first name alone finds nothing") << std::optional<QString>() << "Bo"
                                                        << "";
        QTest::newRow("unknown e-mail falls back to the name")
            << std::optional<QString>("nobody@acme.com") << "Cy Twombly"
            << "Cy Twombly";
        QTest::newRow("a matching e-mail wins over the name") << std::optional<QString>("ada@acme.com") << "Bo Chen"
                                                              << "Ada Lovelace";
    }
    void memberLookUp() {
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, name);
        QFETCH(QString, found);
        const auto m = company().member(email, name);
        // Nobody found becomes a null string, which compares equal to the "" in the table.
        QCOMPARE(m ? m->name : QString(), found);
    }

    void managerAndReports() {
        const OrgChart c = company();
        const Member ada = c.members[0], bo = c.members[1], cy = c.members[2], di = c.members[3];
        QCOMPARE(c.manager(bo)->name, "Ada Lovelace");
        QCOMPARE(c.manager(di)->name, "Bo Chen"); // by name
        Member lost = person("Lost", {}, {}, "Ada Lovelace", "gone@acme.com");
        QCOMPARE(c.manager(lost)->name, "Ada Lovelace"); // e-mail matched nobody: the name
        // A manager name that is present but empty finds nobody, just like Ada's absent one on the
        // next line.
        QVERIFY(!c.manager(person("X", {}, {}, QString())));
        QVERIFY(!c.manager(ada));
        // Cy names another manager, but both e-mails are there and they decide.
        QCOMPARE(names(c.reports(ada)), (QStringList{"Bo Chen", "Cy Twombly"}));
        QCOMPARE(names(c.reports(bo)), (QStringList{"Di"}));
        // Both e-mails present and different: no fall-back to the name.
        Member other = person("Ada Lovelace", {}, "ada@other.com");
        QVERIFY(c.reports(other).empty());
        // Somebody who names himself as manager is listed as his own report. Code that follows
        // reports() downwards therefore cannot count on reaching an end.
        Member self = person("Solo", {}, {}, "Solo");
        QCOMPARE(names(OrgChart({self}, "x", importedAt).reports(self)), (QStringList{"Solo"}));
    }

    // Index is a position in company(). Parts come in a fixed order: name and title, team,
    // manager, direct reports, source. A part without data is left out with its label, as for Ada,
    // who has neither team nor manager.
    void summary_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every part") << 1 << "people.csv"
                                    << "Bo Chen, VP Engineering. Team: Engineering \u203A Platform. Reports to Ada "
                                       "Lovelace (CEO). Direct reports: Di [people.csv org chart]";
        // The words "org chart" are added to the source unless it already holds them in some mix
        // of case; otherwise the line would end in "Org Chart 2026 org chart".
        QTest::newRow("source already says org chart")
            << 0 << "Acme Org Chart 2026"
            << "Ada Lovelace, CEO. Direct reports: Bo Chen, Cy Twombly [Acme Org Chart 2026]";
        QTest::newRow("manager without title") << 3 << "x"
                                               << "Di, Engineer. Reports to Bo Chen (VP Engineering) [x org chart]";
    }
    void summary() {
        QFETCH(int, index);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const OrgChart c = company(source);
        QCOMPARE(c.summary(c.members[size_t(index)]), expected);
    }

    void summaryEdges() {
        Member onlyTeam = person("Eve");
        // Present but empty, unlike an absent department. Both must count as missing, or the line
        // would begin its team part with a lone separator.
        onlyTeam.department = QString();
        onlyTeam.team = "Infra";
        QCOMPARE(OrgChart({onlyTeam}, "s", importedAt).summary(onlyTeam), "Eve. Team: Infra [s org chart]");
        Members many{person("Boss")};
        // One report more than the summary lists. R1 to R12 are named and R13 is dropped without a
        // sign, so the text alone does not show that the list is cut. Boss sits at index 0, which
        // puts R13 at index 13.
        for (int i = 1; i <= 13; ++i)
            many.push_back(person(QStringLiteral("R%1").arg(i), {}, {}, "Boss"));
        const OrgChart big(many, "s", importedAt);
        QCOMPARE(big.summary(many[0]),
                 "Boss. Direct reports: R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12 [s org chart]");
        QCOMPARE(big.summary(many[13]), "R13. Reports to Boss [s org chart]");
    }

    // A full name counts in any case. A first name alone counts when capitalised, because in lower
    // case it may be an ordinary word; a question about the organisation lifts that condition.
    // "Ada's" is compared as one word and so does not equal "Ada".
    void context_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("capitalised first name") << "What did Bo say?" << 6 << QStringList{"Bo Chen"};
        QTest::newRow("lower-case first name") << "what did bo say?" << 6 << QStringList{};
        QTest::newRow("lower case in an org question") << "who does bo report to?" << 6 << QStringList{"Bo Chen"};
        QTest::newRow("full name in any case") << "ask ada lovelace" << 6 << QStringList{"Ada Lovelace"};
        QTest::newRow("possessive is another word") << "Ada's plan" << 6 << QStringList{};
        // The phrase is looked for inside words too, so "leading" is enough to let the lower-case
        // "bo" count.
        QTest::newRow("org phrase inside a word") << "the leading bo idea" << 6 << QStringList{"Bo Chen"};
        // Results follow the chart, not the text: Cy stands before Di in company() although the
        // question names Di first. The limit in the next row is applied to that order and so keeps
        // Cy.
        QTest::newRow("single name as a word") << "Di and Cy" << 6 << QStringList{"Cy Twombly", "Di"};
        QTest::newRow("limit") << "Di and Cy" << 1 << QStringList{"Cy Twombly"};
        QTest::newRow("limit 0") << "Di and Cy" << 0 << QStringList{};
        QTest::newRow("empty text") << "" << 6 << QStringList{};
    }
    void context() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, selected);
        const OrgChart c = company();
        QStringList expected;
        // The expected lines are built with summary() itself, so this test checks who is chosen,
        // the "- " prefix and the joining; the wording is checked in summary(). Each name in the
        // table must exist in company(), as the result is dereferenced.
        for (const QString &n : selected)
            expected << QStringLiteral("- ") + c.summary(*c.member(std::nullopt, n));
        QCOMPARE(c.context(text, limit), expected.join('\n'));
    }

    // A single letter turns up in text too easily to stand for a person. "J" does not select J
    // Smith even when capitalised, and X is not selected although that letter is the whole name.
    void oneLetterFirstNameOnlyByFullName() {
        const OrgChart c({person("J Smith", "Dev"), person("X", "Dev")}, "s", importedAt);
        QCOMPARE(c.context("Did J say that? Who is X?", 6), QString());
        QVERIFY(c.context("ask j smith", 6).startsWith("- J Smith"));
        QCOMPARE(OrgChart({}, "s", importedAt).context("Bo", 6), QString());
    }

    // ---- import: JSON ---------------------------------------------------------

    void jsonEmployeesPlusTree() {
        // A directory export: a flat list without reporting lines plus a tree.
        const QJsonObject file{
            {"employees",
             QJsonArray{QJsonObject{{"displayName", "Ann Ames"}, {"workEmail", "ANN@acme.com"}, {"jobTitle", "CTO"}},
                        QJsonObject{{"displayName", "Ben Burr"}, {"workEmail", "ben@acme.com"}, {"jobTitle", "Dev"}},
                        QJsonObject{{"displayName", "Cal Cole"}, {"workEmail", "cal@acme.com"}},
                        QJsonObject{{"displayName", "Dee Dunn"}, {"jobTitle", "Intern"}}}},
            {"tree", QJsonObject{{"name", "Ann Ames"},
                                 {"email", "ann@acme.com"},
                                 {"manager", "Board"},
                                 {"children", QJsonArray{QJsonObject{{"name", "Ben"}, {"email", "ben@acme.com"}}}}}},
            {"source", "Directory export"}};
        // The list supplies the people and the tree their reporting lines. The tree's "Ben" is
        // joined to "Ben Burr" through the shared e-mail, so there is neither a fifth person nor a
        // shortened name in the result.
        const auto chart = OrgChart::parse(json(file), "dir.json");
        QVERIFY(chart);
        QCOMPARE(chart->source, "Directory export");
        QCOMPARE(chart->importedAt, importedAt);
        QCOMPARE(names(chart->members), (QStringList{"Ann Ames", "Ben Burr", "Cal Cole", "Dee Dunn"}));
        QCOMPARE(chart->members[0].email, "ann@acme.com");
        QCOMPARE(chart->members[0].manager, "Board");
        QCOMPARE(chart->members[0].managerEmail, std::nullopt); // replaced by the tree's (absent)
        QCOMPARE(chart->members[1].manager, "Ann Ames");
        QCOMPARE(chart->members[1].managerEmail, "ann@acme.com");
        QCOMPARE(chart->members[2].manager, std::nullopt); // not in the tree
    }

    // walk() lists a person before the people below and finishes one branch before the next, which
    // gives the order Root, Al, Bea, Cid, Dot. A node without a name adds no member, but its
    // children are still read.
    void jsonNestedTreeWithNamelessNode() {
        const QJsonObject root{
            {"fullName", "Root Person"},
            {"email", "root@x.io"},
            {"title", "CEO"},
            {"reports",
             QJsonArray{QJsonObject{{"firstName", "Al"}, {"lastName", "Ant"}, {"team", "Core"}},
                        QJsonObject{{"children", QJsonArray{QJsonObject{{"first_name", "Bea"}, {"role", "Dev"}}}}},
                        QJsonObject{{"name", "Cid"},
                                    {"manager", QJsonObject{{"name", "Someone"}}},
                                    {"team", QJsonArray{QJsonObject{{"name", "Dot"}, {"title", "QA"}}}}}}}};
        // The second argument is the manager above the starting node; the root has none.
        const Members members = OrgChart::walk(root, std::nullopt);
        QCOMPARE(names(members), (QStringList{"Root Person", "Al Ant", "Bea", "Cid", "Dot"}));
        // The key "team" has two meanings, told apart by type: a string is the team's name, an
        // array holds reports.
        QCOMPARE(members[1].team, "Core");
        QCOMPARE(members[1].manager, "Root Person");
        QCOMPARE(members[1].managerEmail, "root@x.io");
        QCOMPARE(members[2].manager, "Root Person"); // under a nameless node: the manager above it
        // Cid's own "manager" entry gives the name, while the e-mail comes from the node above.
        // The two fields can therefore point to different people, and look-ups let the e-mail
        // decide.
        QCOMPARE(members[3].manager, "Someone");
        QCOMPARE(members[3].managerEmail, "root@x.io");
        QCOMPARE(members[3].team, std::nullopt); // "team" held reports
        QCOMPARE(members[4].manager, "Cid");
        // Cid has no e-mail, so Dot gets none either; Root's is not handed down past a named
        // person.
        QCOMPARE(members[4].managerEmail, std::nullopt);
        // The same object as a whole file is walked as the root.
        QCOMPARE(names(OrgChart::parse(json(root), "t.json")->members), names(members));
    }

    // Three people are the fewest accepted in these rows. The helper p gives each person a title,
    // so rows built with it alone turn on shape and number, not on missing details.
    void jsonShapes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("imported"); // empty: refused
        const auto p = [](const char *n, const char *t) { return QJsonObject{{"name", n}, {"title", t}}; };
        QTest::newRow("plain array") << json(QJsonArray{p("A", "x"), p("B", "y"), p("C", "z")})
                                     << QStringList{"A", "B", "C"};
        // Spreadsheet and directory exports often begin with a byte-order mark.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + json(QJsonArray{p("A", "x"), p("B", "y"), p("C", "z")})
                                         << QStringList{"A", "B", "C"};
        // One element that is not an object refuses the whole array, even though three usable
        // people are left beside it.
        QTest::newRow("a number in the array")
            << json(QJsonArray{p("A", "x"), 5, p("B", "y"), p("C", "z")}) << QStringList{};
        QTest::newRow("two people only") << json(QJsonArray{p("A", "x"), p("B", "y")}) << QStringList{};
        // An empty list does not end the search: the tree is read instead. The root A has no
        // title, but two of its three people do.
        QTest::newRow("empty people, then a tree")
            << json(
                   QJsonObject{{"people", QJsonArray{}},
                               {"tree", QJsonObject{{"name", "A"}, {"reports", QJsonArray{p("B", "y"), p("C", "z")}}}}})
            << QStringList{"A", "B", "C"};
        QTest::newRow("people wins over employees")
            << json(QJsonObject{{"people", QJsonArray{p("A", "x"), p("B", "y"), p("C", "z")}},
                                {"employees", QJsonArray{p("D", "x"), p("E", "y"), p("F", "z")}}})
            << QStringList{"A", "B", "C"};
        // A bare name is not enough to make a list of names an org chart. With one titled person
        // in three the file is refused; in the next row B's manager counts as a detail too, and
        // two in three are accepted.
        QTest::newRow("one of three described")
            << json(QJsonArray{p("A", "x"), QJsonObject{{"name", "B"}}, QJsonObject{{"name", "C"}}}) << QStringList{};
        QTest::newRow("two of three described")
            << json(QJsonArray{p("A", "x"), QJsonObject{{"name", "B"}, {"manager", "A"}}, QJsonObject{{"name", "C"}}})
            << QStringList{"A", "B", "C"};
        QTest::newRow("duplicates by e-mail and by name")
            << json(QJsonArray{QJsonObject{{"name", "A"}, {"email", "a@x.io"}, {"title", "1"}},
                               QJsonObject{{"name", "A2"}, {"email", "A@X.io"}, {"title", "2"}},
                               QJsonObject{{"name", "Bo"}, {"title", "3"}},
                               QJsonObject{{"name", "bo."}, {"title", "4"}}, p("C", "5")})
            << QStringList{"A", "Bo", "C"};
        // Once the bytes are valid JSON, a refusal is final. Trying CSV next could turn the
        // brackets and quotes into columns.
        QTest::newRow("JSON with too few people is not read as CSV")
            << QByteArray("[{\"name\":\"A\"}]") << QStringList{};
        // A name of blanks counts as missing, so the next key, fullName, is used and trimmed to
        // "Al". The entry with just a title is dropped.
        QTest::newRow("blank and odd values are skipped")
            << json(QJsonArray{QJsonObject{{"name", "  "}, {"fullName", " Al "}, {"title", 7}, {"role", "R"}},
                               QJsonObject{{"title", "no name"}}, p("B", "y"), p("C", "z")})
            << QStringList{"Al", "B", "C"};
    }
    void jsonShapes() {
        // A refused file becomes an empty list below, so one column can describe both outcomes.
        QFETCH(QByteArray, file);
        QFETCH(QStringList, imported);
        const auto chart = OrgChart::parse(file, "f.json");
        QCOMPARE(chart ? names(chart->members) : QStringList(), imported);
    }

    // An empty "source" counts as none, and a plain array has no place for one; both fall back to
    // the file's name.
    void sourceFromTheFile() {
        const QJsonArray people{QJsonObject{{"name", "A"}, {"title", "x"}}, QJsonObject{{"name", "B"}, {"title", "x"}},
                                QJsonObject{{"name", "C"}, {"title", "x"}}};
        QCOMPARE(OrgChart::parse(json(QJsonObject{{"people", people}, {"source", ""}}), "mine.json")->source,
                 "mine.json");
        QCOMPARE(OrgChart::parse(json(QJsonObject{{"people", people}, {"source", "HR"}}), "mine.json")->source, "HR");
        QCOMPARE(OrgChart::parse(json(people), "mine.json")->source, "mine.json");
    }

    // Deep trees: as deep as the JSON reader goes, every level is imported; past
    // that the file is refused, without a crash.
    void deepTrees() {
        // Builds P0 above P1 and so on down to one Leaf, so chain(200) holds 201 people and the
        // last one read, Leaf, reports to P199. Each person opens an object and an array: with
        // Leaf's own object that is 401 levels for 200 and 2001 for 1000.
        const auto chain = [](int depth) {
            QByteArray out;
            for (int i = 0; i < depth; ++i)
                out += "{\"name\":\"P" + QByteArray::number(i) + "\",\"title\":\"t\",\"reports\":[";
            out += "{\"name\":\"Leaf\"}";
            for (int i = 0; i < depth; ++i)
                out += "]}";
            return out;
        };
        const auto chart = OrgChart::parse(chain(200), "deep.json");
        QVERIFY(chart);
        QCOMPARE(chart->members.size(), size_t(201));
        QCOMPARE(chart->members.back().manager, "P199");
        QVERIFY(!OrgChart::parse(chain(1000), "deep.json"));
    }

    // ---- import: CSV ----------------------------------------------------------

    void csvFields_data() {
        // A quote switches quoting on or off and is itself dropped, so a""b gives ab, not a"b.
        // Spaces are kept at this stage and trimmed later. There is always at least one field: an
        // empty line gives one empty field.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b , c" << QStringList{"a", "b ", " c"};
        QTest::newRow("quoted comma") << "\"Doe, Jane\",x" << QStringList{"Doe, Jane", "x"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("empty line") << "" << QStringList{""};
        QTest::newRow("doubled quotes copy nothing") << "a\"\"b" << QStringList{"ab"};
        // An open quote hides the commas up to the end of the line, which leaves a single field.
        QTest::newRow("unbalanced quote") << "\"a,b,c" << QStringList{"a,b,c"};
    }
    void csvFields() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(OrgChart::csvFields(line), fields);
    }

    // An HR export as spreadsheets write it: byte-order mark, CRLF, quoted
    // "Last, First" names and human header cells.
    void hrExportCSV() {
        // Six lines follow the header, but three people come out: the empty line, the one of
        // blanks and the one without a name are skipped. Some lines stop before the last column,
        // which must not shift or refuse anything.
        const QByteArray file = "\xEF\xBB\xBF"
                                "Full Name,Job Title,Work Email,Reports To,Manager Email,Office\r\n"
                                "\"Doe, Jane\",CEO,JANE@acme.com,,,  Berlin \r\n"
                                "\r\n"
                                "Kim Lee, CTO ,kim@acme.com,\"Doe, Jane\",jane@acme.com\r\n"
                                "   \t\r\n"
                                ",Ghost,ghost@acme.com\r\n"
                                "Max Mo,,max@acme.com,Kim Lee\r\n";
        const auto chart = OrgChart::parse(file, "hr.csv");
        QVERIFY(chart);
        QCOMPARE(chart->source, "hr.csv");
        QCOMPARE(names(chart->members), (QStringList{"Doe, Jane", "Kim Lee", "Max Mo"}));
        const Member &jane = chart->members[0], &kim = chart->members[1], &max = chart->members[2];
        QCOMPARE(jane.email, "jane@acme.com");
        QCOMPARE(jane.location, "Berlin");
        // An empty cell is stored as absent, not as an empty string, so look-ups and summaries
        // treat it as missing.
        QCOMPARE(jane.manager, std::nullopt);
        QCOMPARE(kim.title, "CTO");
        QCOMPARE(kim.manager, "Doe, Jane");
        QCOMPARE(kim.managerEmail, "jane@acme.com");
        QCOMPARE(max.title, std::nullopt);
        // Max's line ends before this column. With no address to go by, his manager is found by
        // name on the next line.
        QCOMPARE(max.managerEmail, std::nullopt);
        QCOMPARE(chart->manager(max)->name, "Kim Lee");
        // Same bytes without the mark, and with plain line feeds, read the same.
        QByteArray plain = file.mid(3);
        plain.replace("\r\n", "\n");
        // Compares whole members, so a carriage return left in a last cell would show here.
        QCOMPARE(OrgChart::parse(plain, "hr.csv")->members, chart->members);
    }

    void csvShapes_data() {
        // fromCSV() takes decoded text, so the byte-order mark is one character here, not three
        // bytes. It also has no minimum of people: a single row is returned, and the judgement
        // about size is left to parse().
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("imported");
        QTest::newRow("header only") << "Name,Title\n" << QStringList{};
        // Separate first and last name columns are not joined, so nobody has a name and no row is
        // kept.
        QTest::newRow("first and last name columns only") << "First Name,Last Name,Title\nA,B,C\nD,E,F\n"
                                                          << QStringList{};
        // Both columns could hold the name. The importer's own list of headers decides, and it
        // prefers Name although Employee stands further left.
        QTest::newRow("table order, not column order") << "Employee,Name,Title\nx,A,t\ny,B,t\n"
                                                       << QStringList{"A", "B"};
        QTest::newRow("underscore header matches nothing") << "name,job_title\nA,t\n" << QStringList{"A"};
        QTest::newRow("byte-order mark") << QChar(0xFEFF) + QStringLiteral("Name,Title\nA,t\n") << QStringList{"A"};
        // The first data line fills the title column and ends before the name, so it is skipped;
        // the next one still counts.
        QTest::newRow("short lines") << "title,name\nonly\nt,B\n" << QStringList{"B"};
    }
    void csvShapes() {
        QFETCH(QString, text);
        QFETCH(QStringList, imported);
        const Members members = OrgChart::fromCSV(text);
        QCOMPARE(names(members), imported);
        // The list of names cannot show a lost title, so this row looks at the member itself.
        // Index 0 exists, because the comparison above would have ended the test otherwise.
        if (QTest::currentDataTag() == QByteArray("underscore header matches nothing"))
            QCOMPARE(members[0].title, std::nullopt);
    }

    void badFiles() {
        QByteArray binary;
        // 73 is odd, so 256 steps in a row give each byte value once: 11, 84, 157 and so on. The
        // 4096 bytes hold 16 such rounds, with zero bytes and invalid UTF-8 among them, and are
        // the same on each run.
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 73 + 11) % 256));
        QVERIFY(!OrgChart::parse(binary, "x.csv"));
        QVERIFY(!OrgChart::parse(QByteArray(), "x.csv"));
        QVERIFY(!OrgChart::parse("\xEF\xBB\xBF", "x.csv"));
        // The open quotes swallow the commas: csvFields() reads each line as one field, "A,t" or
        // "B,t", so neither row has a title.
        QVERIFY(!OrgChart::parse("name,title\n\"A,t\n\"B,t\n", "x.csv"));
        // 50 MB of sheet imports (not a goal here: it must simply finish).
        QByteArray big = "Name,Title,Email\n";
        const QByteArray row = "Some Person With A Long Name,Senior Staff Engineer,someone";
        int n = 0;
        // The number makes each address different. It has to, because the names are identical and
        // a shared address would merge the rows as duplicates. Since n grows by one per row, it
        // ends as the number of people expected.
        while (big.size() < 50 * 1024 * 1024)
            big += row + QByteArray::number(n++) + "@acme.com\n";
        const auto chart = OrgChart::parse(big, "big.csv");
        QVERIFY(chart);
        QCOMPARE(qsizetype(chart->members.size()), qsizetype(n));
    }

    // ---- store ----------------------------------------------------------------

    void storeRoundTrip() {
        const OrgChartStore store(env.path("org.json"));
        // No file exists yet, and load() reports that as no chart.
        QVERIFY(!store.load());
        OrgChart c = company();
        QVERIFY(store.save(c));
        QCOMPARE(*store.load(), c);
        const QByteArray bytes = env.readFile("org.json");
        // Fixes the format on disk: indented JSON with the time in UTC, marked by the Z.
        QVERIFY(bytes.contains("\n    \"importedAt\": \"2026-03-02T09:15:07Z\""));
        const QJsonObject di = QJsonDocument::fromJson(bytes).object()["members"].toArray()[3].toObject();
        // Di has no e-mail, department or team, and those keys are left out, not written as null.
        // QJsonObject returns its keys sorted, so the order here says nothing about the struct.
        QCOMPARE(di.keys(), (QStringList{"manager", "name", "title"}));
    }

    // A chart without a readable import time counts as damaged, even when its members are intact.
    // The third row keeps just the first 60 bytes, which breaks the JSON itself.
    void storeKeepsAnUnreadableFileAside_data() {
        QTest::addColumn<QByteArray>("damaged");
        QJsonObject noDate = company().toJson();
        noDate.remove("importedAt");
        QJsonObject badDate = company().toJson();
        badDate.insert("importedAt", "last Tuesday");
        QTest::newRow("without importedAt") << QJsonDocument(noDate).toJson();
        QTest::newRow("importedAt not a date") << QJsonDocument(badDate).toJson();
        QTest::newRow("truncated") << QJsonDocument(company().toJson()).toJson().left(60);
    }
    void storeKeepsAnUnreadableFileAside() {
        QFETCH(QByteArray, damaged);
        // A folder of its own for each row, so the count of files set aside below starts from
        // zero.
        test::TestEnv local;
        local.writeFile("org.json", damaged);
        const OrgChartStore store(local.path("org.json"));
        QVERIFY(!store.load());
        // Saving over a damaged file must succeed and still not destroy it: the old bytes are
        // expected, unchanged, under a new name that begins with "org.json.unreadable-".
        QVERIFY(store.save(company()));
        QCOMPARE(*store.load(), company());
        const QStringList aside = QDir(local.root()).entryList({"org.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(local.readFile(aside.first()), damaged);
        // The next save has nothing to keep aside.
        QVERIFY(store.save(company("other")));
        QCOMPARE(QDir(local.root()).entryList({"org.json.unreadable-*"}, QDir::Files).size(), 1);
    }

    void failedSaveIsReported() {
        test::TestEnv local;
        // A regular file holds the place of the folder, so no folder can be made there, whatever
        // rights the test runs with. The failure has to come back as false from save().
        local.writeFile("blocked", "a file where the folder should be");
        const OrgChartStore store(local.path("blocked/org.json"));
        QVERIFY(!store.save(company()));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestOrgChart)
#include "tst_orgchart.moc"
