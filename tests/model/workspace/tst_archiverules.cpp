// The Artifacts screens' rules as tables: which artifacts are listed, how
// arrow keys and focus requests move the selection, the source meeting, the
// header, export names and pages, canvas links and posts, the sheet's button;
// and the artifact list model following the archive's row signals.
#include "support/TestMain.h"
#include "support/TestEnv.h"

#include "model/meetings/WorkspaceData.h"
#include "model/workspace/ArchiveListModel.h"
#include "model/workspace/ArchiveRules.h"

#include "agent/Canvas.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
namespace R = doduvadiv::ArchiveRules;

namespace tst_archiverules {

// The two spaces the tables file artifacts and meetings under. Both rules and expectations compare
// these ids as plain text.
const QString spaceA = QStringLiteral("AAAAAAAA-0000-4000-8000-00000000000A");
const QString spaceB = QStringLiteral("BBBBBBBB-0000-4000-8000-00000000000B");
// A fixed instant in UTC, so the header text can be compared word for word: headerAndSpace expects
// "Created Mar 4, 2026" from it.
const QDateTime day(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);

// Builds an artifact from the fields most rows need. Kind, request, page and meeting ids keep
// their defaults, and a test that needs them sets them afterwards. The creation date is the same
// for all, so dates cannot tell two artifacts apart.
ArchiveItem artifact(const QString &id, const QString &title, const QString &markdown = {},
                     std::optional<QString> space = std::nullopt) {
    ArchiveItem a;
    a.id = id;
    a.title = title;
    a.markdown = markdown;
    a.spaceID = std::move(space);
    a.createdAt = day;
    return a;
}

// Plan (space A), Notes (no space), Deck (space B), newest first.
std::vector<ArchiveItem> archive() {
    ArchiveItem plan = artifact("1", "Launch plan", "Ship on Friday.", spaceA);
    // The word "words" stands only in this request and in the page of Notes, not in a title or
    // body. Searching for it therefore shows whether either of those two fields is searched.
    plan.request = "secret request words";
    ArchiveItem notes = artifact("2", "Notes", "The Ledger migration, step by step.");
    notes.kind = ArchiveItem::Kind::Canvas;
    notes.html = "<p>hidden page words</p>";
    ArchiveItem deck = artifact("3", "Board deck", "# Deck\n---\nSlide two", spaceB);
    deck.kind = ArchiveItem::Kind::Presentation;
    return {plan, notes, deck};
}

// The day is fixed and only the hour varies, so the hour alone decides which of two meetings is
// the later one.
MeetingRecord meeting(const QString &id, const QString &title, int hour, std::optional<QString> space = {}) {
    MeetingRecord m(id, title, "zoom", QDateTime(QDate(2026, 3, 1), QTime(hour, 0), Qt::UTC), std::nullopt, {}, {},
                    {}, std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}

const QString m1 = "11111111-0000-4000-8000-000000000001";
const QString m2 = "22222222-0000-4000-8000-000000000002";
const QString m3 = "33333333-0000-4000-8000-000000000003";
const QString m4 = "44444444-0000-4000-8000-000000000004";

// Weekly Ledger sync (9:00), "Roadmap" (7 letters, 10:00), "Pricings" (8, 8:00), Ledger review (9:00).
std::vector<MeetingRecord> meetings() {
    // The first and last meeting both start at 9:00, which gives the source rule a tie to break.
    // Only the first has a space, which headerAndSpace relies on when it takes the front of this
    // list.
    return {meeting(m1, "Weekly Ledger sync", 9, spaceB), meeting(m2, "Roadmap", 10), meeting(m3, "Pricings", 8),
            meeting(m4, "Ledger review", 9)};
}

// Keeps the order of the items, so a comparison with the result checks the order as well as the
// membership.
QStringList idsOf(const std::vector<ArchiveItem> &items) {
    QStringList out;
    for (const ArchiveItem &a : items)
        out << a.id;
    return out;
}

using OptString = std::optional<QString>;

} // namespace tst_archiverules

using namespace tst_archiverules;
// Lets QTest carry optional strings through addColumn and QFETCH, which need a known metatype. The
// macro specializes a Qt template and so has to stand at global scope, after the namespace is
// closed.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestArchiveRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a space filter, a search text and the ids that remain. No space means no
    // filter, and an empty search lets everything through.
    void items_data() {
        QTest::addColumn<OptString>("space");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything, in stored order") << OptString() << "" << QStringList{"1", "2", "3"};
        QTest::newRow("a space drops the others and the unfiled") << OptString(spaceA) << "" << QStringList{"1"};
        QTest::newRow("a space no artifact has") << OptString("CCCC") << "" << QStringList{};
        QTest::newRow("title, any case") << OptString() << "launch PLAN" << QStringList{"1"};
        // Notes has "Ledger" in its body but not in its title, so this row fails if only titles
        // are searched.
        QTest::newRow("body only") << OptString() << "ledger" << QStringList{"2"};
        QTest::newRow("request and page are not searched") << OptString() << "words" << QStringList{};
        // Each of the three artifacts has a space in its title or its body, so all of them match.
        QTest::newRow("a lone space is searched for") << OptString() << " " << QStringList{"1", "2", "3"};
        // Space B leaves only the deck, which does not mention the ledger, while Notes mentions it
        // but has no space. Both conditions must hold at once, so nothing is left.
        QTest::newRow("search inside the space") << OptString(spaceB) << "ledger" << QStringList{};
    }
    void items() {
        QFETCH(OptString, space);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QCOMPARE(idsOf(R::items(archive(), space, search)), expected);
    }

    // Delta is 1 for the down arrow and -1 for up. An expected value without a string means the
    // key was not handled, which differs from a selection that merely stays where it is.
    void step_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<OptString>("selection");
        QTest::addColumn<int>("delta");
        QTest::addColumn<OptString>("expected");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("empty list: not handled") << QStringList{} << OptString("a") << 1 << OptString();
        QTest::newRow("nothing selected, down: first") << abc << OptString() << 1 << OptString("a");
        QTest::newRow("nothing selected, up: last") << abc << OptString() << -1 << OptString("c");
        // An id that the list does not show counts as no selection: down enters at the top, as in
        // the row for nothing selected.
        QTest::newRow("hidden selection, down: first") << abc << OptString("x") << 1 << OptString("a");
        QTest::newRow("down") << abc << OptString("a") << 1 << OptString("b");
        QTest::newRow("up") << abc << OptString("b") << -1 << OptString("a");
        // The ends do not wrap around. The result is still the same id and not an empty value, so
        // the key counts as handled.
        QTest::newRow("down on the last stays") << abc << OptString("c") << 1 << OptString("c");
        QTest::newRow("up on the first stays") << abc << OptString("a") << -1 << OptString("a");
    }
    void step() {
        QFETCH(QStringList, listed);
        QFETCH(OptString, selection);
        QFETCH(int, delta);
        QFETCH(OptString, expected);
        QCOMPARE(R::step(listed, selection, delta), expected);
    }

    // The columns are the requested artifact, the space filter in force, the current selection and
    // the first listed id; then come the selection that must result and whether the filter has to
    // go.
    void focus_data() {
        QTest::addColumn<OptString>("request");
        QTest::addColumn<OptString>("space");
        QTest::addColumn<OptString>("selection");
        QTest::addColumn<OptString>("first");
        QTest::addColumn<OptString>("selected");
        QTest::addColumn<bool>("clearsSpace");
        QTest::newRow("no request selects the first") << OptString() << OptString() << OptString() << OptString("1")
                                                      << OptString("1") << false;
        QTest::newRow("no request keeps a selection") << OptString() << OptString() << OptString("3")
                                                      << OptString("1") << OptString("3") << false;
        QTest::newRow("no request, empty list") << OptString() << OptString() << OptString() << OptString()
                                                << OptString() << false;
        // Artifact 3 is in space B while the filter shows space A. The selected artifact would
        // stay hidden, so the filter is lifted.
        QTest::newRow("artifact of another space lifts the filter")
            << OptString("3") << OptString(spaceA) << OptString("1") << OptString("1") << OptString("3") << true;
        QTest::newRow("unfiled artifact lifts the filter") << OptString("2") << OptString(spaceA) << OptString()
                                                           << OptString("1") << OptString("2") << true;
        QTest::newRow("artifact of that space keeps it") << OptString("1") << OptString(spaceA) << OptString()
                                                         << OptString("1") << OptString("1") << false;
        // No artifact in the archive has the id 9, so there is no space to compare with the
        // filter, which stays. The requested id still replaces the selection 1.
        QTest::newRow("a gone artifact keeps the filter and is selected")
            << OptString("9") << OptString(spaceA) << OptString("1") << OptString("1") << OptString("9") << false;
    }
    void focus() {
        QFETCH(OptString, request);
        QFETCH(OptString, space);
        QFETCH(OptString, selection);
        QFETCH(OptString, first);
        QFETCH(OptString, selected);
        QFETCH(bool, clearsSpace);
        // The request is looked up in the whole archive rather than in the filtered list, since
        // the artifact asked for may be one that the filter hides.
        const R::Focus f = R::focus(request, archive(), space, selection, first);
        QCOMPARE(f.selection, selected);
        QCOMPARE(f.clearSpace, clearsSpace);
        // Search and request are cleared exactly when there was a request, even if its artifact is
        // gone. Without a request the user's search text stays.
        QCOMPARE(f.clearSearch, request.has_value());
        QCOMPARE(f.clearRequest, request.has_value());
    }

    // The ids on the artifact come first, and its text is used only when they give no meeting.
    // Text matching looks for whole meeting titles inside the text.
    void source_data() {
        QTest::addColumn<QStringList>("meetingIDs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptString>("expected");
        QTest::newRow("first id, loaded") << QStringList{m3, m1} << "" << OptString(m3);
        // The second id belongs to a loaded meeting, yet it is not tried after the first one
        // fails. With an empty text nothing is found.
        QTest::newRow("later ids never read") << QStringList{"gone", m1} << "" << OptString();
        QTest::newRow("gone id falls back to the text")
            << QStringList{"gone"} << "from the weekly ledger SYNC" << OptString(m1);
        // "Roadmap" does stand in this text and is a meeting title, but with seven letters it is
        // too short to count. The next row has a title of eight letters and is found.
        QTest::newRow("seven letters are never found") << QStringList{} << "our roadmap" << OptString();
        QTest::newRow("eight letters are") << QStringList{} << "pricings" << OptString(m3);
        // Both titles are in the text. Pricings starts at 8:00 and the sync at 9:00, so the sync
        // wins although it is named second.
        QTest::newRow("the later of two wins") << QStringList{} << "Pricings and Weekly Ledger sync"
                                               << OptString(m1);
        // Both meetings start at 9:00. The order of the meeting list decides, not the order in the
        // text, where the review is named first.
        QTest::newRow("equal start: listed first wins") << QStringList{} << "Ledger review, Weekly Ledger sync"
                                                        << OptString(m1);
        // "Ledger" is part of two meeting titles, but neither full title occurs in this text.
        QTest::newRow("the title is sought in the text, not the other way")
            << QStringList{} << "Ledger" << OptString();
    }
    void source() {
        QFETCH(QStringList, meetingIDs);
        QFETCH(QString, text);
        QFETCH(OptString, expected);
        ArchiveItem a = artifact("1", "Doc", text);
        a.meetingIDs = meetingIDs;
        const std::vector<MeetingRecord> all = meetings();
        // The result is a position in the list that was passed in, so that same list has to be
        // kept to turn it into a meeting.
        const auto found = R::source(a, all);
        // Compares ids instead of positions, so the rows stay readable and a missing source
        // compares as an empty value.
        QCOMPARE(found ? OptString(all[*found].id) : OptString(), expected);
    }

    void sourceTextReadsRequestAndPage() {
        ArchiveItem a = artifact("1", "Doc", "body");
        a.request = "about Pricings";
        // Request, body and page are joined by line breaks in this order. The missing page adds an
        // empty last part, which is why the text ends in a break.
        QCOMPARE(R::sourceText(a), "about Pricings\nbody\n");
        a.request.clear();
        // With the request emptied, only the page still names the meeting, so a match proves that
        // the page is read.
        a.html = "<p>Pricings</p>";
        const std::vector<MeetingRecord> all = meetings();
        QCOMPARE(all[*R::source(a, all)].id, m3);
    }

    void headerAndSpace() {
        // The date text depends on the locale and the time zone, so both are fixed before it is
        // made. The call to tzset makes the C library take up the changed variable.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TZ", "UTC");
        tzset();
        const QString created = R::created(day);
        QCOMPARE(created, "Created Mar 4, 2026");
        const MeetingRecord m = meetings().front(); // in space B
        ArchiveItem own = artifact("1", "Doc", {}, spaceA);
        // The artifact's own space goes before that of its source meeting. The next two lines take
        // the meeting's space when the artifact has none, and nothing when there is no meeting
        // either.
        QCOMPARE(R::spaceOf(own, &m), OptString(spaceA));
        QCOMPARE(R::spaceOf(artifact("2", "Doc"), &m), OptString(spaceB));
        QCOMPARE(R::spaceOf(artifact("2", "Doc"), nullptr), OptString());

        // The parts come in the order date, source, space, and only the source carries a link.
        const QList<Canvas::MetaPart> all = R::canvasMeta(created, &m, QStringLiteral("Acme"));
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].text, created);
        QVERIFY(!all[0].link);
        QCOMPARE(all[1].text, "Source: Weekly Ledger sync");
        // This is the form of address that canvasLink reads back as a meeting, so the two rules
        // have to change together.
        QCOMPARE(all[1].link, OptString("doduvadiv://meeting/" + m1));
        QCOMPARE(all[2].text, "Acme");
        QVERIFY(!all[2].link);
        // Without a meeting and a space name their parts are left out, not kept as empty ones.
        QCOMPARE(R::canvasMeta(created, nullptr, std::nullopt).size(), 1);

        QCOMPARE(R::pageTitle(std::nullopt), "Artifacts");
        QCOMPARE(R::pageTitle(QStringLiteral("Acme")), QString::fromUtf8("Artifacts · Acme"));
    }

    // Only a first-level heading on the first line that is not blank is removed. In all other
    // cases the Markdown must come back unchanged.
    void withoutTitle_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first-level heading dropped") << "# Plan\nBody" << "Body";
        // Only the heading's own line goes. The blank lines before it stay, including the spaces
        // and the tab in the second one.
        QTest::newRow("after blank lines") << "\n  \t\n# Plan\nBody" << "\n  \t\nBody";
        QTest::newRow("second level stays") << "## Plan\nBody" << "## Plan\nBody";
        QTest::newRow("no space after the sign stays") << "#Plan\nBody" << "#Plan\nBody";
        QTest::newRow("indented stays") << "  # Plan\nBody" << "  # Plan\nBody";
        QTest::newRow("not first stays") << "Intro\n# Plan" << "Intro\n# Plan";
        QTest::newRow("blank only") << "\n \n" << "\n \n";
    }
    void withoutTitle() {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(R::withoutTitle(markdown), expected);
    }

    // A slash would split the name into folders, so it becomes a hyphen. Colons, question marks
    // and outer spaces are kept as typed.
    void exportNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash") << "Q3/Q4 plan" << "md" << "Q3-Q4 plan.md";
        QTest::newRow("web page") << "Q3/Q4 plan" << "html" << "Q3-Q4 plan.html";
        QTest::newRow("the rest stays") << " Why? 10:30 " << "md" << " Why? 10:30 .md";
        // There is no fallback name: an empty title leaves only the dot and the extension.
        QTest::newRow("empty") << "" << "html" << ".html";
        QTest::newRow("only a slash") << "/" << "md" << "-.md";
    }
    void exportNames() {
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(R::exportName(title, extension), expected);
    }

    void exportContent() {
        // The name is made of the first eight characters of the id in upper case, so both
        // spellings of an id give the same file name.
        QCOMPARE(R::browserCopyName("0A1B2C3D-0000-4000-8000-000000000001"), "0A1B2C3D.html");
        QCOMPARE(R::browserCopyName("0a1b2c3d-0000-4000-8000-000000000001"), "0A1B2C3D.html");
        const std::vector<ArchiveItem> all = archive();
        const ArchiveItem &canvas = all[1];
        QCOMPARE(R::exportContent(canvas, "md"), canvas.markdown);
        // A canvas with a page exports that page in its sealed form, which the next line checks
        // for the absence of the save script's opening.
        QCOMPARE(R::exportContent(canvas, "html"), Canvas::sealed(*canvas.html));
        QVERIFY(!R::exportContent(canvas, "html").contains(Canvas::saveScriptOpening()));
        // A canvas without a page and every other kind: the Markdown laid out, heading kept.
        ArchiveItem bare = canvas;
        // Without a page the HTML export has to come from the Markdown, and the body's words show
        // that it did.
        bare.html.reset();
        QVERIFY(R::exportContent(bare, "html").contains("The Ledger migration"));
        const QString deck = R::exportContent(all[2], "html");
        QVERIFY(deck.contains("Slide two"));
        // The same title and Markdown under the default kind must give another page, so the kind
        // takes part in the layout.
        QVERIFY(deck != R::exportContent(artifact("3", "Board deck", "# Deck\n---\nSlide two"), "html"));
        QCOMPARE(R::exportContent(all[2], "md"), all[2].markdown);
    }

    // The kind travels as an int, which spares the enum a metatype declaration of its own. A
    // meeting id is expected only where the link opens a meeting.
    void canvasLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("meeting");
        const int nothing = int(R::CanvasLink::Kind::Nothing), web = int(R::CanvasLink::Kind::Web),
                  opens = int(R::CanvasLink::Kind::Meeting);
        QTest::newRow("meeting, upper case") << "doduvadiv://meeting/" + m1 << opens << m1;
        QTest::newRow("meeting, lower case") << "doduvadiv://meeting/" + m1.toLower() << opens << m1;
        // The host has to be exactly "meeting". A valid id behind another host leads nowhere.
        QTest::newRow("host meetings") << "doduvadiv://meetings/" + m1 << nothing << "";
        QTest::newRow("not an id") << "doduvadiv://meeting/standup" << nothing << "";
        QTest::newRow("id in braces") << "doduvadiv://meeting/{" + m1 + "}" << nothing << "";
        QTest::newRow("https") << "https://example.test/a" << web << "";
        QTest::newRow("http") << "http://example.test/a" << web << "";
        QTest::newRow("mailto") << "mailto:ada@example.test" << nothing << "";
        // Only web addresses and meeting links do something. Every other scheme in these rows ends
        // as Nothing, so a page cannot open local files this way.
        QTest::newRow("file") << "file:///etc/passwd" << nothing << "";
        QTest::newRow("data") << "data:text/html,hi" << nothing << "";
    }
    void canvasLinks() {
        QFETCH(QString, url);
        QFETCH(int, kind);
        QFETCH(QString, meeting);
        const R::CanvasLink link = R::canvasLink(QUrl(url));
        QCOMPARE(int(link.kind), kind);
        QCOMPARE(link.meetingID, meeting);
    }

    void postLimit() {
        // The limit is exclusive: 1,999,999 characters pass and 2,000,000 do not.
        QVERIFY(R::acceptsPost(QString(1'999'999, 'x')));
        QVERIFY(!R::acceptsPost(QString(2'000'000, 'x')));
        // Two code units per character: long in UTF-16, short enough in characters.
        QString emoji;
        // A million emoji take 2,000,000 UTF-16 units, which a check of the string's size would
        // refuse. Counted as characters they are only half the limit.
        for (int i = 0; i < 1'000'000; ++i)
            emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
        QVERIFY(R::acceptsPost(emoji));
    }

    void sheetRules() {
        // Spaces and tabs alone do not count as a description, but any other character around or
        // between them does.
        QVERIFY(!R::canCreate(""));
        QVERIFY(!R::canCreate("  \t "));
        QVERIFY(R::canCreate(" x "));
        QVERIFY(R::canCreate("\n")); // line breaks are not trimmed
        // The flag says whether a space is chosen, and only then does the sentence contain "in
        // this space".
        QCOMPARE(R::explanation(true), "Written from your meetings in this space and connected sources. Missing "
                                       "facts are marked [TBD], never invented.");
        QCOMPARE(R::explanation(false), "Written from your meetings and connected sources. Missing facts are marked "
                                        "[TBD], never invented.");
        QCOMPARE(R::examples(ArchiveItem::Kind::Presentation).first(),
                 "Weekly update on the Ledger v2 migration for leadership");
        QCOMPARE(R::examples(ArchiveItem::Kind::Document).last(), "Brief for my 1:1: decisions, open items and my tasks");
    }

    // The list model and its filter over the workspace's archive, through its row signals.
    void listFollowsTheArchive() {
        // The order of these objects matters: each one uses those above it, and they are destroyed
        // in reverse, so the tester goes before the models it watches.
        test::TestEnv env;
        WorkspaceData data(env.root());
        data.setArchive(archive());
        ArchiveListModel list(&data);
        ArchiveFilter rows(&list);
        // Checks the filter model's consistency at every change below and reports a violation as a
        // failure of this test.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows.ids(), (QStringList{"1", "2", "3"}));
        rows.setSpace(spaceA);
        QCOMPARE(rows.ids(), QStringList{"1"});
        rows.setSpace(std::nullopt);
        rows.setSearch("ledger");
        QCOMPARE(rows.ids(), QStringList{"2"});
        // An empty search shows every row again, so that the insertion below can be seen in the
        // full list.
        rows.setSearch({});

        // The spy listens to the list and not to the filter, so it counts the archive's changes
        // whatever the filter shows.
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        data.insertArtifact(artifact("4", "Fresh ledger notes"));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(rows.ids(), (QStringList{"4", "1", "2", "3"}));
        QCOMPARE(rows.data(rows.index(0, 0)).toString(), "Fresh ledger notes");

        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // A fresh copy of Notes with the same id, so the replacement lands on the existing row.
        ArchiveItem renamed = archive()[1];
        renamed.title = "Renamed";
        data.replaceArtifact(renamed);
        QCOMPARE(changed.size(), 1);
        // Notes was at row 1 and moved to row 2 when artifact 4 was put in front.
        QCOMPARE(changed.first().first().toModelIndex().row(), 2);
        QCOMPARE(rows.item(2).title, "Renamed");

        rows.setSearch("ledger"); // the body still holds it
        // Artifact 4 matches by its title and Notes by its body, as its new title no longer says
        // anything about a ledger.
        QCOMPARE(rows.ids(), (QStringList{"4", "2"}));
        data.removeArtifact("4");
        QCOMPARE(rows.ids(), QStringList{"2"});
        // Rows are counted in the filtered list: Notes is at 0 here although artifact 1 still
        // stands before it in the archive. An id that is not shown gives -1.
        QCOMPARE(rows.rowOf("2"), 0);
        QCOMPARE(rows.rowOf("4"), -1);
        data.setArchive({});
        QCOMPARE(rows.rowCount(), 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestArchiveRules)
#include "tst_archiverules.moc"
