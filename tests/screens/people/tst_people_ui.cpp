/*
 * Tests the people screen in two layers. The first slots call PeopleRules on hand-made people,
 * chart members and notes, with no window; the later ones seed a PeopleRig, open the real page and
 * drive it through clicks, typing, imports and focus requests. Selection, the search text and the
 * current space together decide which person the detail shows, and many checks follow that path.
 * Row widgets, imports and look-ups arrive through the event loop, so tests wait for them with the
 * QTRY macros before reading on.
 */
#include "support/TestMain.h"
#include "screens/people/PeopleRig.h"

#include "model/people/PeopleList.h"
#include "model/people/PeopleRules.h"
#include "richtext/MenuTextView.h"
#include "richtext/SelectableText.h"
#include "screens/people/NoteSections.h"
#include "screens/people/OrgRows.h"
#include "widgets/PersonAvatar.h"
#include "widgets/PersonChip.h"
#include "screens/people/PersonDetail.h"
#include "widgets/TaskRow.h"
#include "screens/people/PersonRow.h"
#include "widgets/Fonts.h"
#include "widgets/LazyRows.h"

#include "support/LayoutCheck.h"
#include "support/ModelDoubles.h"

#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QScrollArea>
#include <QMessageBox>
#include <QPushButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_people_ui {

using test::PeopleRig;

// Keeps the order of the list, so comparing the result checks the sorting as well as who is there.
QStringList names(const std::vector<Person> &people) {
    QStringList out;
    for (const Person &p : people)
        out << p.name;
    return out;
}

// The id is the address when there is one, else the name in small letters: "B" without an address
// gets the id "b". The meeting ids are just "0", "1" and so on, since the rules tested with these
// people only need their number.
Person person(const QString &name, std::optional<QString> email, int meetings) {
    Person p;
    p.name = name;
    p.email = std::move(email);
    p.id = p.email.value_or(name.toLower());
    for (int i = 0; i < meetings; ++i)
        p.meetingIDs << QString::number(i);
    return p;
}

// A title left out and an empty title are different inputs: nullopt means the chart has none,
// while QString() is a title that is present but blank. Several checks below depend on the
// difference.
OrgChart::Member member(const QString &name, std::optional<QString> title = std::nullopt,
                        std::optional<QString> email = std::nullopt) {
    OrgChart::Member m;
    m.name = name;
    m.title = std::move(title);
    m.email = std::move(email);
    return m;
}

// Three levels linked by name: Alex reports to Dana, and Dana and Fox report to Walter, who has
// neither team nor manager. Dana's address is in capitals, so she matches the Dana of the meetings
// only if case is ignored.
const QByteArray chartCSV = "name,title,email,department,team,manager\n"
                            "Walter Skinner,Director,walter@acme.test,Engineering,,\n"
                            "Dana Scully,Staff engineer,DANA@acme.test,Engineering,Platform,Walter Skinner\n"
                            "Fox Mulder,Platform lead,fox@acme.test,Engineering,Platform,Walter Skinner\n"
                            "Alex Krycek,Engineer,alex@acme.test,Engineering,Platform,Dana Scully\n";

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of the slot with the same name plus _data.
class TestPeople : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // ---- rules ----

    void styled_data() {
        // A source runs from a "[" to the first "]" after it, brackets included. In "A [x [y] z]"
        // that gives the source "[x [y]" and leaves " z]" as text; a "[" that never closes stays
        // part of the text around it.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("pieces"); // sources marked with a leading "§"
        QTest::newRow("plain") << "Runs the platform" << QStringList{"Runs the platform"};
        QTest::newRow("text then source") << "Leads platform [Slack]" << QStringList{"Leads platform ", "§[Slack]"};
        QTest::newRow("only a source") << "[Linear]" << QStringList{"§[Linear]"};
        QTest::newRow("two sources") << "A [x] B [y]" << QStringList{"A ", "§[x]", " B ", "§[y]"};
        QTest::newRow("no nesting") << "A [x [y] z]" << QStringList{"A ", "§[x [y]", " z]"};
        QTest::newRow("unclosed stays text") << "A [x" << QStringList{"A [x"};
        QTest::newRow("unclosed after a pair") << "A [x] B [y" << QStringList{"A ", "§[x]", " B [y"};
        QTest::newRow("markdown in a source stays") << "T [*a*]" << QStringList{"T ", "§[*a*]"};
    }
    void styled() {
        QFETCH(QString, item);
        QFETCH(QStringList, pieces);
        // Putting the mark in front of the text lets one list comparison check where the item was
        // split and which pieces are sources.
        QStringList got;
        for (const PeopleRules::Piece &p : PeopleRules::styled(item))
            got << (p.source ? QStringLiteral("§") : QString()) + p.text;
        QCOMPARE(got, pieces);
    }

    // Walks down the order in which a subtitle is chosen: the role from the note, then the title
    // from the chart, then the team, and last the number of meetings.
    void subtitleAndLines() {
        const Person one = person("Walter Skinner", QStringLiteral("walter@acme.test"), 1);
        QCOMPARE(PeopleRules::subtitle(one, std::nullopt, std::nullopt), QString("1 meeting together"));
        QCOMPARE(PeopleRules::subtitle(person("Fox", std::nullopt, 3), std::nullopt, std::nullopt),
                 QString("3 meetings together"));
        // The title here is present but empty, and the result is empty too: the rule asks whether
        // there is a title, not whether it has text.
        OrgChart chart({member("Walter Skinner", QString(), QStringLiteral("walter@acme.test"))}, "hr.csv", QDateTime());
        QCOMPARE(PeopleRules::subtitle(one, std::nullopt, chart), QString()); // an empty title wins
        // The role is taken without its source and the full stop after it, so "Director [HR]."
        // becomes "Director".
        const PersonNote note("walter@acme.test", "Walter", "Role: Director [HR].", QDateTime());
        QCOMPARE(PeopleRules::subtitle(one, note, chart), QString("Director"));
        Person owes = one;
        // With no open tasks the line is empty, not "0 tasks"; one task and two check the singular
        // and the plural.
        QCOMPARE(PeopleRules::owedLine(owes), QString());
        owes.openTaskIDs = {"a"};
        QCOMPARE(PeopleRules::owedLine(owes), QString("You owe Walter 1 task"));
        owes.openTaskIDs << "b";
        QCOMPARE(PeopleRules::owedLine(owes), QString("You owe Walter 2 tasks"));
        QCOMPARE(PeopleRules::countLine(one, "yesterday"), QString("1 meeting together \u00B7 last yesterday"));
        // Someone from the chart not met yet: their title, else their team, else no meetings yet.
        const Person unmet = person("Alex Krycek", QStringLiteral("alex@acme.test"), 0);
        OrgChart::Member alex = member("Alex Krycek", QStringLiteral("Engineer"), QStringLiteral("alex@acme.test"));
        QCOMPARE(PeopleRules::subtitle(unmet, std::nullopt, OrgChart({alex}, "hr.csv", QDateTime())), QString("Engineer"));
        // Removes the title altogether, unlike the empty one above, and only then does the
        // subtitle move on to the team.
        alex.title.reset();
        alex.department = QStringLiteral("Engineering");
        alex.team = QStringLiteral("Platform");
        QCOMPARE(PeopleRules::subtitle(unmet, std::nullopt, OrgChart({alex}, "hr.csv", QDateTime())),
                 QString("Engineering \u203A Platform"));
        QCOMPARE(PeopleRules::subtitle(unmet, std::nullopt, std::nullopt), QString("No meetings yet"));
        QCOMPARE(PeopleRules::countLine(unmet, QString()), QString("No meetings yet"));
        // The font is 0.38 of the avatar's size: 52 * 0.38 = 19.76 and 30 * 0.38 = 11.4.
        QCOMPARE(PeopleRules::avatarFontSize(52), 19.76);
        QCOMPARE(PeopleRules::avatarFontSize(30), 11.4);
    }

    void orgTexts() {
        // An empty title still brings its separator, so the label ends in a dot and a blank; after
        // reset() the name stands alone.
        OrgChart::Member m = member("Dana", QString());
        QCOMPARE(PeopleRules::memberLabel(m), QString("Dana \u00B7 "));
        m.title.reset();
        QCOMPARE(PeopleRules::memberLabel(m), QString("Dana"));
        m.department = QStringLiteral("Engineering");
        // An empty team is treated like a missing one here, unlike the empty title above: no arrow
        // follows the department.
        m.team = QString();
        QCOMPARE(PeopleRules::teamText(m), QString("Engineering"));
        m.team = QStringLiteral("Platform");
        QCOMPARE(PeopleRules::teamText(m), QString("Engineering \u203A Platform"));
        m.department.reset();
        QCOMPARE(PeopleRules::teamText(m), QString("Platform"));
        // An address written with capitals in the chart still finds the person.
        const std::vector<Person> met{person("Someone Else", QStringLiteral("dana@acme.test"), 1),
                                      person("Fox Mulder", std::nullopt, 1)};
        // The names differ, so the match can only come from the address.
        QCOMPARE(PeopleRules::personFor(member("D. Scully", {}, QStringLiteral("DANA@acme.test")), met)->name,
                 QString("Someone Else"));
        // Names match without regard to case, blanks around them or a full stop at the end.
        QCOMPARE(PeopleRules::personFor(member(" fox mulder."), met)->name, QString("Fox Mulder"));
        QVERIFY(!PeopleRules::personFor(member("Nobody"), met));
    }

    // Turns a selected id into a row of the list. No selection, or one that isn't in the list,
    // gives row 0, and an empty list gives -1, so a caller has to check for that before using the
    // row.
    void detailRow() {
        const std::vector<Person> shown{person("A", {}, 1), person("B", {}, 1)};
        QCOMPARE(PeopleRules::detailRow(shown, std::nullopt), 0);
        QCOMPARE(PeopleRules::detailRow(shown, QString("b")), 1);
        QCOMPARE(PeopleRules::detailRow(shown, QString("gone")), 0);
        QCOMPARE(PeopleRules::detailRow({}, QString("a")), -1);
    }

    // ---- the page ----

    void listSearchAndDetail() {
        PeopleRig rig;
        rig.seeded();
        auto v = rig.view();
        QCOMPARE(v->titleText(), QString("People"));
        QCOMPARE(names(v->shown()->shown()), QStringList({"Dana Scully", "Fox Mulder", "Walter", "alex krycek"}));
        // The list makes its row widgets lazily, so they have to exist before widgetForRow() is
        // used below.
        QTRY_COMPARE(v->list()->liveWidgets().size(), 4);
        auto *dana = static_cast<PersonRow *>(v->list()->widgetForRow(0));
        QCOMPARE(dana->subtitleText(), QString("2 meetings together"));
        QCOMPARE(dana->badgeText(), QString("2"));
        QCOMPARE(dana->badgeToolTip(), QString("Open tasks that mention Dana"));
        auto *fox = static_cast<PersonRow *>(v->list()->widgetForRow(1));
        // Fox has a gathered note, so his role replaces the number of meetings.
        QCOMPARE(fox->subtitleText(), QString("Platform lead"));
        QCOMPARE(fox->badgeText(), QString());
        QCOMPARE(static_cast<PersonRow *>(v->list()->widgetForRow(2))->subtitleText(), QString("1 meeting together"));

        // Nothing selected: the first person's page.
        QVERIFY(v->detail());
        QCOMPARE(v->detail()->person().name, QString("Dana Scully"));
        QCOMPARE(v->detail()->meetingsHeading(), QString("Meetings together \u00B7 2"));
        // Newest first: the pricing review was yesterday and the standup the day before.
        QCOMPARE(v->detail()->meetingRows(), QStringList({"Pricing review", "Platform standup"}));
        // The second line is the latest meeting's summary; a meeting without one gives a single
        // line.
        QCOMPARE(v->detail()->lastTimeText(), QString("Pricing review \u00B7 yesterday\nPrices hold for Q1."));
        QCOMPARE(v->detail()->owedTasks(), QStringList({"Send Dana the price sheet", "Ask Dana about legal"}));
        // Owed tasks are the tasks page's rows: ticking one here changes the task.
        const QList<TaskRow *> owedRows = v->detail()->findChildren<TaskRow *>();
        QCOMPARE(owedRows.size(), 2);
        QCOMPARE(owedRows[0]->titleLabel()->text(), QString("Send Dana the price sheet"));
        QVERIFY(v->detail()->sourcesText().startsWith("Look Dana up to see their role"));
        test::saveShot(v.get(), "people-light");
        v->setPalette(test::darkPalette());
        QApplication::processEvents();
        test::saveShot(v.get(), "people-dark");

        // Selecting, then searching the person away: the detail falls back, the selection stays.
        QTest::mouseClick(fox, Qt::LeftButton);
        // The selection is kept as the person's id, here the address, and not as a row, so it
        // survives a change of the list.
        QCOMPARE(v->selection(), std::optional<QString>("fox@acme.test"));
        QCOMPARE(v->detail()->person().name, QString("Fox Mulder"));
        QCOMPARE(v->detail()->roleText(), QString("Platform lead"));
        QVERIFY(v->detail()->noteSections());
        QVERIFY(v->detail()->sourcesText().contains("Gathered 3 days ago"));
        QApplication::processEvents(); // the page laid out, as the next frame shows it
        test::saveShot(v.get(), "people-note-dark");
        // Typed in capitals to show that the search ignores case.
        QTest::keyClicks(v->searchField(), "WALT");
        QCOMPARE(names(v->shown()->shown()), QStringList({"Walter"}));
        QCOMPARE(v->detail()->person().name, QString("Walter"));
        QCOMPARE(v->selection(), std::optional<QString>("fox@acme.test"));
        v->searchField()->clear();
        // Fox is back without another click, because the search never changed the selection.
        QCOMPARE(v->detail()->person().name, QString("Fox Mulder"));
        // The note's text is searched too; a blank is a real search.
        QTest::keyClicks(v->searchField(), "canary");
        // The word occurs only in Fox's note, not in his name or address.
        QCOMPARE(names(v->shown()->shown()), QStringList({"Fox Mulder"}));
        v->searchField()->setText(" ");
        // A blank is not trimmed away: it matches those with a blank in their text, and "Walter",
        // a single word, drops out.
        QCOMPARE(names(v->shown()->shown()), QStringList({"Dana Scully", "Fox Mulder", "alex krycek"}));
        v->searchField()->setText("nobody at all");
        // A search that finds nobody and a page with no people at all are separate states, and
        // only the first may show here.
        QVERIFY(v->showsNoMatches());
        QVERIFY(!v->showsNoPeople());
    }

    // Moving to another person fills the same page: every part follows the
    // person shown (none of the last one's rows, summary, tasks or role stay,
    // a meeting row opens the new person's meeting), the page starts at its
    // top, and it is the same after the palette changed.
    void theNextPersonFillsThePage() {
        PeopleRig rig;
        rig.seeded();
        auto v = rig.view();
        // Low enough that Dana's page can't fit, which gives the scroll bar a range for the check
        // that the page returns to its top.
        v->resize(900, 260);
        // Kept for the whole test, since the page is meant to be refilled and not replaced; the
        // comparison with v->detail() in the loop checks that it is still the same object.
        PersonDetail *d = v->detail();
        QCOMPARE(d->person().name, QString("Dana Scully"));
        // Rows that a refill no longer needs may stay as hidden children, so only those visible
        // within the page count.
        auto shownTaskRows = [&] {
            int n = 0;
            for (TaskRow *row : d->findChildren<TaskRow *>())
                n += row->isVisibleTo(d) ? 1 : 0;
            return n;
        };
        // Looks in both kinds of text widget the page uses and skips hidden ones, so a leftover
        // text that nobody sees doesn't count as shown.
        auto showsText = [&](const QString &text) {
            for (QWidget *w : d->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(d))
                    continue;
                if (auto *l = qobject_cast<QLabel *>(w); l && l->text() == text)
                    return true;
                if (auto *t = qobject_cast<SelectableText *>(w); t && t->text() == text)
                    return true;
            }
            return false;
        };
        // Finds the button through the title label inside it and gives null when no visible row
        // has that title, which is how the test shows that an old row is gone.
        auto meetingRow = [&](const QString &title) -> QPushButton * {
            for (QPushButton *b : d->findChildren<QPushButton *>())
                for (QLabel *l : b->findChildren<QLabel *>())
                    if (b->isVisibleTo(d) && l->text() == title)
                        return b;
            return nullptr;
        };
        QCOMPARE(shownTaskRows(), 2);
        QVERIFY(showsText("Prices hold for Q1."));
        QVERIFY(showsText("You owe Dana"));
        // The page sits inside the scroll area's viewport and not directly in the area, so the
        // search goes up through the parents.
        QScrollArea *scroll = nullptr;
        for (QWidget *w = d; w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea *>(w);
        QVERIFY(scroll);
        // The range stays at zero until the layout has run.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Scrolled to the end first; otherwise finding the bar at 0 after the switch would prove
        // nothing.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());

        // The first round runs on the page as opened, the second after the palette change at the
        // end of the first.
        for (int round = 0; round < 2; ++round) {
            v->select(QStringLiteral("walter@acme.test"));
            QCOMPARE(v->detail(), d);
            QCOMPARE(d->person().name, QString("Walter"));
            QCOMPARE(d->meetingRows(), QStringList({"Platform standup"}));
            QVERIFY(!meetingRow("Pricing review"));
            // Nobody's task names Walter, so Dana's two rows have to disappear and not just lose
            // their text.
            QCOMPARE(d->owedTasks(), QStringList());
            QCOMPARE(shownTaskRows(), 0);
            QVERIFY(!showsText("Prices hold for Q1."));
            QVERIFY(!showsText("You owe Dana"));
            QCOMPARE(d->roleText(), QString());
            QVERIFY(showsText("walter@acme.test"));
            QCOMPARE(d->lastTimeText(), QString("Platform standup \u00B7 2 days ago"));
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
            QPushButton *row = meetingRow("Platform standup");
            QVERIFY(row);
            // The old rows could have kept their first target, so the click checks that the
            // refilled row opens the meeting now shown in it.
            row->click();
            QTRY_COMPARE(rig.nav.path(), QStringList({PeopleRig::standup}));
            // Emptied so that the next click is checked against a fresh path and not one that
            // still holds this meeting.
            rig.nav.setPath({});

            v->select(QStringLiteral("dana@acme.test"));
            QCOMPARE(d->meetingRows(), QStringList({"Pricing review", "Platform standup"}));
            QCOMPARE(shownTaskRows(), 2);
            QVERIFY(showsText("Prices hold for Q1."));
            QVERIFY(showsText("You owe Dana"));
            meetingRow("Pricing review")->click();
            QTRY_COMPARE(rig.nav.path(), QStringList({PeopleRig::pricing}));
            rig.nav.setPath({});
            // The same again with the page made anew in the dark palette.
            v->setPalette(test::darkPalette());
            // Waits until the page has its content again before the rows are counted.
            QTRY_VERIFY(showsText("Prices hold for Q1."));
            QCOMPARE(shownTaskRows(), 2);
        }
    }

    void spacesAndNoPeople() {
        PeopleRig rig;
        rig.seeded();
        auto v = rig.view();
        // Changed while the page is open: the title and the list follow at once. Only the pricing
        // review is filed in Acme, and Dana is its only attendee who is neither the user nor a
        // group.
        rig.nav.setSpace(PeopleRig::acme);
        QCOMPARE(v->titleText(), QString("People \u00B7 Acme"));
        QCOMPARE(names(v->shown()->shown()), QStringList({"Dana Scully"}));
        // A space that no longer exists: plain title, only meetings still filed in it.
        rig.nav.setSpace(QStringLiteral("CCCCCCCC-0000-4000-8000-00000000000C"));
        QCOMPARE(v->titleText(), QString("People"));
        QVERIFY(v->showsNoPeople());
        // An empty page still offers the import, since a chart can bring in people before there
        // are any meetings.
        QVERIFY(v->importButton()->isVisible());
        QVERIFY(v->searchField()->isVisible());
    }

    void focusIsTakenOnce() {
        PeopleRig rig;
        AppModel &m = rig.seeded();
        // Set before the page exists, as when another window asks for a person; the page picks it
        // up when it opens and clears it.
        m.people()->setPersonFocus(QStringLiteral("walter@acme.test"));
        auto v = rig.view();
        QCOMPARE(v->selection(), std::optional<QString>("walter@acme.test"));
        QCOMPARE(m.people()->personFocus(), std::nullopt);
        QCOMPARE(v->detail()->person().name, QString("Walter"));
        // While on screen: the search is cleared and the request consumed at once.
        v->searchField()->setText("dana");
        m.people()->setPersonFocus(QStringLiteral("fox@acme.test"));
        QCOMPARE(v->searchField()->text(), QString());
        QCOMPARE(v->selection(), std::optional<QString>("fox@acme.test"));
        QCOMPARE(m.people()->personFocus(), std::nullopt);
        // Someone of another space: selected, but the detail shows the list's first.
        rig.nav.setSpace(PeopleRig::acme);
        m.people()->setPersonFocus(QStringLiteral("walter@acme.test"));
        // The request is honoured even though Acme doesn't list Walter, so the selection and the
        // person in the detail differ here.
        QCOMPARE(v->selection(), std::optional<QString>("walter@acme.test"));
        QCOMPARE(v->detail()->person().name, QString("Dana Scully"));
    }

    void importOrgChart() {
        PeopleRig rig;
        AppModel &m = rig.seeded();
        // Held by reference in the chooser, so giving it a new path changes which file the next
        // import opens. Left empty, it stands for a cancelled dialog.
        QString chosen;
        // Set on the class and not on one page, and the function refers to a local variable, so
        // each test that imports sets its own first.
        PeopleView::setFileChooser([&](QWidget *) { return chosen; });
        auto v = rig.view();
        // Cancelled: nothing.
        v->importOrgChart();
        QVERIFY(!m.people()->orgChart());
        // Capitals in the extension are fine; the rows take the titles.
        chosen = rig.file(QStringLiteral("hr.CSV"), chartCSV);
        v->importButton()->click();
        // The import finishes later, through the event loop, so the chart is not there right after
        // the click.
        QTRY_VERIFY(m.people()->orgChart().has_value());
        // The header line is not counted as a person.
        QCOMPARE(m.people()->orgChart()->members.size(), size_t(4));
        // Row 0 is Dana, found through her address although the chart has it in capitals; her
        // title now replaces the number of meetings.
        QTRY_COMPARE(static_cast<PersonRow *>(v->list()->widgetForRow(0))->subtitleText(), QString("Staff engineer"));
        QVERIFY(rig.logText().contains("org chart imported: 4 people from hr.CSV"));
        // The screen says what came in.
        QTRY_VERIFY(v->importedNotice()->isVisibleTo(v.get()));
        QCOMPARE(v->importedNotice()->text(),
                 QString("Imported 4 people from hr.CSV, for titles, teams and who reports to whom."));
        // Dana's page places her: team, manager as a link (Walter was met), her report.
        QTRY_VERIFY(v->detail()->orgRows());
        OrgRows *org = v->detail()->orgRows();
        // The direct reports are worked out from the others' manager column: only Alex names Dana
        // there.
        QCOMPARE(org->rowTexts(), QStringList({"Team: Engineering \u203A Platform", "Reports to: Walter Skinner \u00B7 Director",
                                               "Direct reports: Alex Krycek \u00B7 Engineer"}));
        // Both were met (Alex's name as the invite wrote it, in small letters).
        QCOMPARE(org->linkedNames(), QStringList({"Walter Skinner \u00B7 Director", "Alex Krycek \u00B7 Engineer"}));
        test::saveShot(v.get(), "people-org-light");
        // True only if there is a link with this text. It opens the person through the same focus
        // request that other windows use.
        QVERIFY(org->openName("Walter Skinner \u00B7 Director"));
        QCOMPARE(m.people()->personFocus(), std::nullopt); // the page on screen took it at once
        QCOMPARE(v->selection(), std::optional<QString>("walter@acme.test"));

        // Two people only: the alert, and the chart stays.
        chosen = rig.file(QStringLiteral("small.json"), R"([{"name":"A","title":"x"},{"name":"B","title":"y"}])");
        v->importOrgChart();
        QTRY_VERIFY(v->alert());
        QCOMPARE(v->alert()->text(), QString("That file doesn't look like an org chart"));
        QCOMPARE(v->alert()->informativeText(),
                 QString("It needs a list of people with their names and titles or managers, as JSON or CSV."));
        v->alert()->accept();
        // A file that is turned down must leave the earlier chart and its notice as they were.
        QCOMPARE(m.people()->orgChart()->members.size(), size_t(4));
        QVERIFY(v->importedNotice()->text().startsWith("Imported 4 people"));
        // The first alert has to be gone, or the wait for the next one could be met by the old
        // one.
        QTRY_VERIFY(!v->alert());

        // Over 20 MB: refused before it is read.
        QByteArray big = chartCSV;
        // A good chart padded with as many blanks as the limit has bytes, so it is over the limit
        // by the length of the chart itself. Its rows are valid, which leaves the size as the
        // reason to refuse it.
        big.append(QByteArray(PeopleNotes::orgChartMaxBytes, ' '));
        chosen = rig.file(QStringLiteral("huge.csv"), big);
        v->importOrgChart();
        QTRY_VERIFY(v->alert());
        v->alert()->accept();
        QCOMPARE(m.people()->orgChart()->source, QString("hr.CSV"));
    }

    // Before any meeting: the import is acknowledged above the empty list.
    void anImportBeforeAnyMeetingSaysWhatCameIn() {
        PeopleRig rig;
        // build() and not seeded(), so there are no meetings, tasks or notes, and whoever is
        // listed comes from the chart.
        AppModel &m = rig.build();
        const QString chosen = rig.file(QStringLiteral("people.csv"), chartCSV);
        PeopleView::setFileChooser([&](QWidget *) { return chosen; });
        auto v = rig.view();
        // The notice exists from the start but stays hidden until an import succeeds.
        QVERIFY(!v->importedNotice()->isVisibleTo(v.get()));
        v->importOrgChart();
        QTRY_VERIFY(m.people()->orgChart().has_value());
        QTRY_VERIFY(v->importedNotice()->isVisibleTo(v.get()));
        QCOMPARE(v->importedNotice()->text(),
                 QString("Imported 4 people from people.csv, for titles, teams and who reports to whom."));
        // The chart's people are listed at once, by name, with their titles.
        QVERIFY(!v->showsNoPeople());
        // Here "Alex Krycek" sorts first: without a meeting his name comes from the chart, with
        // capitals.
        QCOMPARE(names(v->shown()->shown()), QStringList({"Alex Krycek", "Dana Scully", "Fox Mulder", "Walter Skinner"}));
        QStringList subtitles;
        for (int row = 0; row < 4; ++row) {
            // Each row is waited for separately, as the list makes them lazily.
            QTRY_VERIFY(v->list()->widgetForRow(row));
            auto *shown = static_cast<PersonRow *>(v->list()->widgetForRow(row));
            QVERIFY(shown->isVisibleTo(v.get()));
            subtitles << shown->subtitleText();
        }
        QCOMPARE(subtitles, QStringList({"Engineer", "Staff engineer", "Platform lead", "Director"}));
        // The first one's page: the chart's place, no meetings yet, and a look-up to offer.
        PersonDetail *d = v->detail();
        QVERIFY(d);
        QCOMPARE(d->person().name, QString("Alex Krycek"));
        QCOMPARE(d->roleText(), QString("Engineer"));
        QVERIFY(d->orgRows());
        // No third line, because nobody in the chart names Alex as their manager.
        QCOMPARE(d->orgRows()->rowTexts(), QStringList({"Team: Engineering \u203A Platform",
                                                        "Reports to: Dana Scully \u00B7 Staff engineer"}));
        // Dana is in People too now: her name opens her page.
        QCOMPARE(d->orgRows()->linkedNames(), QStringList({"Dana Scully \u00B7 Staff engineer"}));
        QVERIFY(d->noMeetings()->isVisibleTo(d));
        QCOMPARE(d->noMeetings()->text(), QString("No meetings with Alex yet."));
        QVERIFY(d->meetingRows().isEmpty());
        // Without a meeting there is no last time to tell, so the text is empty.
        QVERIFY(d->lastTimeText().isEmpty());
        test::saveShot(v.get(), "people-imported-before-any-meeting");
        QVERIFY(d->orgRows()->openName("Dana Scully \u00B7 Staff engineer"));
        QCOMPARE(v->selection(), std::optional<QString>("dana@acme.test"));
        QTRY_COMPARE(v->detail()->person().name, QString("Dana Scully"));
    }

    // At the smallest window the page fits its column: no sideways scrolling,
    // nothing cut or overlapping, the name whole on one line, the long texts
    // wrapped or elided with their whole text a hover away.
    void fitsTheNarrowestColumn_data() {
        QTest::addColumn<int>("width");
        // The two page widths come to 570 and 590.
        QTest::newRow("smallest window") << 760 - 190;
        QTest::newRow("800 wide") << 800 - 210;
    }
    void fitsTheNarrowestColumn() {
        QFETCH(int, width);
        PeopleRig rig;
        AppModel &m = rig.seeded();
        // Walter's long title makes the "Reports to" line on Fox's page too wide for the column,
        // and Dana reporting to Fox adds a line for his reports.
        const QString chosen = rig.file(
            QStringLiteral("chart.csv"),
            "name,title,email,department,team,manager\n"
            "Walter Skinner,Vice President of Platform Engineering Operations,walter@acme.test,Engineering,,\n"
            "Fox Mulder,Platform lead,fox@acme.test,Engineering,Payments platform,Walter Skinner\n"
            "Dana Scully,Staff engineer,dana@acme.test,Engineering,Payments platform,Fox Mulder\n");
        PeopleView::setFileChooser([&](QWidget *) { return chosen; });
        // Takes the place of the seeded note, with longer source names that have to wrap in the
        // narrow column.
        m.memory()->setPersonNotes({PersonNote(
            QStringLiteral("fox@acme.test"), QStringLiteral("Fox Mulder"),
            QStringLiteral("Role: Platform lead [Slack profile]\nWorks on:\n- the dual-write window before the cutover "
                           "[Notion \u00B7 Keystone migration plan]\n- Beacon rollouts [Confluence \u00B7 Release process]"),
            PeopleRig::now.addDays(-3))});
        // Asked for before the page opens, so that it starts on Fox, who has the long note and the
        // long manager line.
        m.people()->setPersonFocus(QStringLiteral("fox@acme.test"));
        auto v = rig.view(QSize(width, 480));
        v->importOrgChart();
        // Both the chart's rows and the note must be on the page before it is measured, since each
        // adds height and width.
        QTRY_VERIFY(v->detail() && v->detail()->orgRows() && v->detail()->noteSections());
        PersonDetail *d = v->detail();
        QCOMPARE(d->person().name, QString("Fox Mulder"));
        QScrollArea *scroll = nullptr;
        for (QWidget *w = d; w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea *>(w);
        QVERIFY(scroll);
        QStringList faults;
        // One pass over the events may not settle the layout, so it is checked until three passes
        // in a row give the same result as the one before. A fault that shows up only for a moment
        // during layout is not reported, while a lasting one is.
        for (int same = 0; same < 3;) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QStringList now = test::layoutFaults(v.get());
            // Any range at all on this bar means that the content is wider than the column.
            if (scroll->horizontalScrollBar()->maximum() > 0)
                now << QStringLiteral("the page scrolls sideways by %1").arg(scroll->horizontalScrollBar()->maximum());
            same = now == faults ? same + 1 : 0;
            faults = now;
        }
        // Saved before the check, so a failing run still leaves a picture of the faults.
        test::saveShot(v.get(), QStringLiteral("people-narrow-%1").arg(width));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // The name on one line.
        QLabel *name = nullptr;
        // The name may also occur in hidden labels, so only a visible one is taken.
        for (QLabel *l : d->findChildren<QLabel *>())
            if (l->text() == QLatin1String("Fox Mulder") && l->isVisibleTo(d))
                name = l;
        QVERIFY(name);
        // With unlimited width the text needs the height of one line; being exactly that high
        // means that it was not wrapped.
        QCOMPARE(name->height(), name->heightForWidth(QWIDGETSIZE_MAX));
        // The manager's line is cut short with its whole text as the tip.
        QPushButton *manager = nullptr;
        // Found by its tip, because the text on the button itself may be cut short.
        for (QPushButton *b : d->orgRows()->findChildren<QPushButton *>())
            if (b->toolTip().startsWith(QLatin1String("Walter Skinner")))
                manager = b;
        QVERIFY(manager);
        QCOMPARE(manager->toolTip(), QString("Walter Skinner \u00B7 Vice President of Platform Engineering Operations"));
        QVERIFY(manager->width() <= d->orgRows()->width());
    }

    void lookUpFromThePage() {
        PeopleRig rig;
        // The reply has the same form as a stored note, a role and a "Works on" list with
        // bracketed sources, so it can be shown as one.
        rig.llm.setHandler([](const test::ReceivedRequest &) {
            return test::chatCompletionsReply("Role: Director of security [HR]\nWorks on:\n- Audits [Jira]\n- Budgets [Sheets]");
        });
        AppModel &m = rig.seeded();
        m.people()->setPersonFocus(QStringLiteral("walter@acme.test"));
        auto v = rig.view();
        PersonDetail *d = v->detail();
        QVERIFY(d->lookUpButton());
        QCOMPARE(d->lookUpButton()->text(), QString("Look up"));
        QVERIFY(d->lookUpButton()->isEnabled());
        // Walter has no note yet, so this sends a request; the note made from the reply then
        // appears on the page.
        d->lookUpButton()->click();
        QTRY_VERIFY(v->detail()->noteSections());
        // Read again, in case the page was replaced when the note came in.
        d = v->detail();
        QTRY_VERIFY(d->lookUpButton());
        // The same button changes its text once there is a note to renew.
        QCOMPARE(d->lookUpButton()->text(), QString("Refresh"));
        QCOMPARE(d->roleText(), QString("Director of security"));
        QList<MenuTextView *> items = d->noteSections()->items();
        // One role and two list items make three, so the first list item is at index 1; its source
        // stays in the text.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[1]->toPlainText(), QString("Audits [Jira]"));
        test::saveShot(v.get(), "people-lookup-light");
    }

    void chipAndCard() {
        PeopleRig rig;
        AppModel &m = rig.seeded();
        // Parent of the chips, so they are deleted with it, and declared after the rig, so they go
        // before the model they refer to.
        QWidget host;
        auto *unknown = new PersonChip(m, QStringLiteral("nobody@else.test"), &host);
        auto *dana = new PersonChip(m, QStringLiteral("Dana Scully (dana@acme.test)"), &host);
        // Moved down so that the two chips don't lie on top of each other.
        dana->move(0, 40);
        host.resize(400, 300);
        host.show();
        // Made from the part of the address before the "@", with a capital. Nobody in the model
        // has this address, so there is no person and open() shows no card.
        QCOMPARE(unknown->displayName(), QString("Nobody"));
        QVERIFY(!unknown->person());
        unknown->open();
        QVERIFY(!unknown->showing());
        QCOMPARE(dana->displayName(), QString("Dana Scully"));
        QVERIFY(dana->person());
        // The click goes to the widget inside the chip, as a user's would, and not to the chip
        // that holds it.
        QTest::mouseClick(dana->findChild<QWidget *>(), Qt::LeftButton);
        QTRY_VERIFY(dana->showing());
        QCOMPARE(dana->cardTexts(), QStringList({"Dana Scully", "2 meetings together \u00B7 last yesterday",
                                                 "You owe Dana 2 tasks"}));
        QVERIFY(dana->lookUpButton()->isVisible());
        QVERIFY(dana->lookUpButton()->isEnabled());
        test::saveShot(dana->card(), "person-card-light");
        dana->openButton()->click();
        QTRY_VERIFY(!dana->showing());
        // No people page is open in this test, so the request stays in the model where it can be
        // read; an open page would have taken it at once.
        QCOMPARE(m.people()->personFocus(), std::optional<QString>("dana@acme.test"));
        auto *recorder = dynamic_cast<test::WindowRecorder *>(&m.mainWindow());
        QVERIFY(recorder);
        QCOMPARE(recorder->calls.last(), QString("main.show -"));
        // Someone with a note: only "Open in People".
        auto *fox = new PersonChip(m, QStringLiteral("fox@acme.test"), &host);
        fox->open();
        QVERIFY(fox->showing());
        // isHidden() looks at the button's own state, while isVisible() would also be false if
        // only a parent was not shown.
        QVERIFY(fox->lookUpButton()->isHidden());
        QVERIFY(fox->cardTexts().contains("Platform lead"));
        fox->close();
    }

    void avatar() {
        PersonAvatar big(person("Dana Katherine Scully", std::nullopt, 1), 52);
        // Only the first two words count, so the last name gives no letter here. A single name
        // gives one letter, made a capital, and an empty name gives none.
        QCOMPARE(big.initials(), QString("DK"));
        // Compared with a font made in the same way for 19.76, so any rounding inside the font
        // falls on both sides.
        QCOMPARE(big.initialsFont().pointSizeF(), Fonts::system(19.76).pointSizeF());
        QCOMPARE(big.size(), QSize(52, 52));
        PersonAvatar one(person("cher", std::nullopt, 1), 30);
        QCOMPARE(one.initials(), QString("C"));
        PersonAvatar none(person("", std::nullopt, 1), 30);
        QCOMPARE(none.initials(), QString());
    }
};

} // namespace tst_people_ui

using tst_people_ui::TestPeople;
// As the class with Q_OBJECT is declared in this .cpp, its moc output has to be included after it.
DODUVADIV_TEST_MAIN(TestPeople)
#include "tst_people_ui.moc"
