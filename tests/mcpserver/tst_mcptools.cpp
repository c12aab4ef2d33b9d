// The eight tools of the MCP server: what each one filters, orders, limits and
// writes, run in process over loaders that return fixed records.
#include "support/TestMain.h"
#include "McpTestSupport.h"

#include "base/Clock.h"
#include "base/JSON.h"
#include "mcpserver/DoduvadivMCP.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QtTest>
#include <ctime>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// Times are built in UTC, and runMcptools sets the process to UTC as well, so an hour passed here
// is the hour that the tool texts show: at(3, 2, 9, 15) prints as "Mar 2, 2026, 9:15 AM".
QDateTime at(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
}

const QString kBudgetID = QStringLiteral("0B0E1C2D-3A4B-4C5D-8E6F-708192A3B4C5");
const QString kStandupID = QStringLiteral("1C1F2D3E-4B5C-4D6E-9F70-8192A3B4C5D6");
const QString kBareID = QStringLiteral("2D203E4F-5C6D-4E7F-A081-92A3B4C5D6E7");
const QString kSpaceA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString kSpaceB = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");

Hint hint(const QString &term, const QString &explanation) {
    Hint h;
    h.id = JSON::newUUID();
    h.term = term;
    h.explanation = explanation;
    return h;
}

// The meeting with people, transcript, terms, recap and answers, on which many exact texts below
// rest. Changing a value here changes the expected strings of list_meetings, get_meeting,
// search_meetings and get_glossary.
MeetingRecord budgetReview() {
    // From 9:15 to 9:59 makes 44 min. In the transcript, 75.9 seconds is cut to [1:15], not
    // rounded to 1:16, and 3725 seconds shows as [62:05], since minutes don't roll over into
    // hours. "You" in the third field prints as it is, while "Dana" in the fourth prints as "Dana
    // (probably)".
    MeetingRecord m(kBudgetID, QStringLiteral("Budget review"), QStringLiteral("zoom"), at(3, 2, 9, 15), at(3, 2, 9, 59),
                    {QStringLiteral("Dana Whitfield"), QStringLiteral("Sam")},
                    {{0, QStringLiteral("Welcome everyone"), std::nullopt, std::nullopt},
                     {75.9, QStringLiteral("The marketing budget is over"), std::nullopt, QStringLiteral("Dana")},
                     {130, QStringLiteral("I'll send the forecast"), QStringLiteral("You"), std::nullopt},
                     {3725, QStringLiteral("Thanks, bye"), std::nullopt, std::nullopt}},
                    {hint(QStringLiteral("OKR"), QStringLiteral("Objectives and key results")),
                     hint(QStringLiteral("ARR"), QStringLiteral("Annual recurring revenue"))},
                    MeetingSummary{QStringLiteral("Budget is tight. Marketing will cut spend."),
                                   {QStringLiteral("Q3 spend frozen")},
                                   {QStringLiteral("You: send forecast"), QStringLiteral("Dana: review vendors")},
                                   {},
                                   std::nullopt},
                    std::nullopt);
    m.spaceID = kSpaceA;
    // One answer for each of three states. get_meeting writes the ready one; the drafting and
    // failed ones must not show up in its questions section.
    m.answers = std::vector<SuggestedAnswer>{
        SuggestedAnswer(JSON::newUUID(), QStringLiteral("Can we cut the travel budget?"), QStringLiteral("Yes, by a third."),
                        {QStringLiteral("Flights are 40%"), QStringLiteral("Hotels are flat")}, {},
                        SuggestedAnswer::Status::Ready, 90),
        SuggestedAnswer(JSON::newUUID(), QStringLiteral("Still drafting?"), QStringLiteral("…"), {}, {},
                        SuggestedAnswer::Status::Drafting, 100),
        SuggestedAnswer(JSON::newUUID(), QStringLiteral("Failed one?"), QString(), {}, {},
                        SuggestedAnswer::Status::Failed, 110)};
    return m;
}

MeetingRecord standup() {
    // An empty title reads as "Untitled meeting". For the recap "..." list_meetings leaves the
    // recap line out, while search_meetings still prints "Recap: ...". The meeting has no space,
    // which makes it the match for an unknown space name.
    MeetingRecord m(kStandupID, QString(), QStringLiteral("manual"), at(3, 3, 10), at(3, 3, 10, 15), {}, {}, {},
                    MeetingSummary{QStringLiteral("..."), {}, {}, {}, std::nullopt}, std::nullopt);
    return m;
}

// Newest first, as the meetings loader returns them.
std::vector<MeetingRecord> fixtureMeetings() {
    MeetingRecord bare(kBareID, QStringLiteral("Vendor call"), QStringLiteral("teams"), at(2, 20, 14, 0), at(2, 20, 14, 30),
                       {}, {}, {}, std::nullopt, std::nullopt);
    bare.spaceID = kSpaceB;
    // Tests reach into this list by position: index 0 is the stand-up and index 2 is the vendor
    // call. Keep the order when adding a meeting.
    return {standup(), budgetReview(), bare};
}

std::vector<Space> fixtureSpaces() {
    return {Space{kSpaceA, QStringLiteral("Finance"), QStringLiteral("Budgets and forecasts"), QStringLiteral("blue")},
            Space{kSpaceB, QStringLiteral("Vendors"), QString(), QStringLiteral("green")}};
}

ArchiveItem document(const QString &id, const QString &title, ArchiveItem::Kind kind, const QDateTime &created,
                     const QString &markdown) {
    ArchiveItem d;
    d.id = id;
    d.title = title;
    d.kind = kind;
    d.createdAt = created;
    d.markdown = markdown;
    return d;
}

// Holds the records that the loaders return. A test edits these fields and then calls; since
// call() builds a new server each time, an edit takes effect with the next call.
struct Fixture {
    std::vector<MeetingRecord> meetings = fixtureMeetings();
    std::vector<WorkItem> tasks;
    std::vector<ArchiveItem> documents;
    std::vector<Space> spaces = fixtureSpaces();
    UserProfile profile;

    // Each loader owns a copy of its records, taken when the server is built, so the server
    // doesn't refer back to the fixture.
    DoduvadivMCP server() const {
        return DoduvadivMCP(
            QStringLiteral("1.0"), [m = meetings] { return m; }, [t = tasks] { return t; },
            [d = documents] { return d; }, [s = spaces] { return s; }, [p = profile] { return p; });
    }
    QString call(const QString &name, const QJsonObject &arguments = {}) const { return server().call(name, arguments); }
};

// Gives the message of the ToolError that the call throws. A call that succeeds gives "(no
// error)", so the comparison in the test fails with a readable text. Exceptions of other types
// pass through and fail the test.
QString toolError(const Fixture &f, const QString &name, const QJsonObject &arguments) {
    try {
        f.call(name, arguments);
    } catch (const DoduvadivMCP::ToolError &e) {
        return e.description();
    }
    return QStringLiteral("(no error)");
}

// Builds meetings newest first, one hour apart and ten minutes long. With a count of 30, the first
// starts 30 hours after midnight on January 1 and the last starts one hour after it. `word` stands
// in both the title and the one transcript line, so a search for it can match each of them.
std::vector<MeetingRecord> manyMeetings(int count, const QString &word) {
    std::vector<MeetingRecord> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(JSON::newUUID(), word + QStringLiteral(" sync %1").arg(i), QStringLiteral("zoom"),
                         at(1, 1, 0).addSecs(qint64(count - i) * 3600), at(1, 1, 0).addSecs(qint64(count - i) * 3600 + 600),
                         QStringList(), std::vector<MeetingRecord::Line>{{1, word + QStringLiteral(" talk"), std::nullopt, std::nullopt}},
                         std::vector<Hint>{}, std::nullopt, std::nullopt);
    }
    return out;
}

// Counts the entries of a tool text by how their first line starts. Recap and context lines are
// indented by two spaces, so the prefix "- " doesn't count them.
qsizetype countLines(const QString &text, const QString &prefix) {
    qsizetype n = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

class TestMcpTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function and each data row. The
    // fixed time, noon on March 10, 2026, gives a meeting without an end a known length.
    void init() { Clock::setShared(std::make_shared<ManualClock>(at(3, 10, 12))); }
    void cleanup() { Clock::setShared(nullptr); }

    void listMeetingsLines();
    void listMeetingsFilters_data();
    void listMeetingsFilters();
    void listMeetingsLimits_data();
    void listMeetingsLimits();
    void listMeetingsOfAnUnfinishedMeeting();

    void getMeetingInFull();
    void getMeetingMinimal();
    void getMeetingIdentifiers_data();
    void getMeetingIdentifiers();
    void getMeetingTranscriptIsCut();

    void searchMeetings();
    void searchMeetingsArguments();
    void searchMeetingsReadsTheQueryToItsCap();

    void listTasks();
    void listTasksFilters_data();
    void listTasksFilters();

    void getGlossary();
    void getGlossaryLimits();

    void listDocumentsAndGetDocument();
    void listSpaces();
};

void TestMcpTools::listMeetingsLines() {
    const Fixture f;
    // The recap line holds just the first sentence of the summary: "Budget is tight." and not the
    // part about marketing. The other two meetings get no such line, one because its summary is
    // "..." and one because it has none.
    QCOMPARE(f.call(QStringLiteral("list_meetings")),
             QStringLiteral("- Untitled meeting · Mar 3, 2026, 10:00 AM · 15 min · id: %1\n"
                            "- Budget review · Mar 2, 2026, 9:15 AM · 44 min · id: %2\n"
                            "  Budget is tight.\n"
                            "- Vendor call · Feb 20, 2026, 2:00 PM · 30 min · id: %3")
                 .arg(kStandupID, kBudgetID, kBareID));
}

void TestMcpTools::listMeetingsFilters_data() {
    QTest::addColumn<QJsonObject>("arguments");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("query in capitals") << QJsonObject{{"query", "MARKETING"}} << QStringList{"Budget review"};
    QTest::newRow("attendee only") << QJsonObject{{"query", "whitfield"}} << QStringList{"Budget review"};
    QTest::newRow("app call title") << QJsonObject{{"query", "untitled"}} << QStringList{"Untitled meeting"};
    // The query is looked for as one piece of text. Budget review has "Budget is tight" but not
    // "budget tight", so nothing is found.
    QTest::newRow("query not split") << QJsonObject{{"query", "budget tight"}} << QStringList{};
    QTest::newRow("query not trimmed") << QJsonObject{{"query", " call"}} << QStringList{"Vendor call"};
    QTest::newRow("query not text") << QJsonObject{{"query", 5}}
                                    << QStringList{"Untitled meeting", "Budget review", "Vendor call"};
    QTest::newRow("space exact") << QJsonObject{{"space", "finance"}} << QStringList{"Budget review"};
    // Case, blanks and punctuation around the name don't count, and a part of the name is enough:
    // " Vend! " comes down to "vend", which begins "Vendors".
    QTest::newRow("space part and punctuation") << QJsonObject{{"space", " Vend! "}} << QStringList{"Vendor call"};
    // A name that fits no space selects the meetings that belong to none, and the stand-up is the
    // one without a space. It doesn't give an error or an empty list.
    QTest::newRow("space unknown") << QJsonObject{{"space", "Legal"}} << QStringList{"Untitled meeting"};
    QTest::newRow("space empty") << QJsonObject{{"space", ""}}
                                 << QStringList{"Untitled meeting", "Budget review", "Vendor call"};
    // Finance leaves Budget review. Its action item "Dana: review vendors" contains the query, yet
    // the result is empty, so action items aren't among the texts that list_meetings searches.
    QTest::newRow("space and query") << QJsonObject{{"space", "Finance"}, {"query", "vendor"}} << QStringList{};
}

void TestMcpTools::listMeetingsFilters() {
    QFETCH(QJsonObject, arguments);
    QFETCH(QStringList, titles);
    const QString text = Fixture().call(QStringLiteral("list_meetings"), arguments);
    if (titles.isEmpty()) {
        QCOMPARE(text, QStringLiteral("No meetings found."));
        return;
    }
    QStringList got;
    // Recap lines start with blanks and are skipped. From "- Vendor call · Feb 20, 2026", mid(2)
    // drops the dash and section() keeps what stands before the first " · ".
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("- ")))
            got.append(line.mid(2).section(QStringLiteral(" · "), 0, 0));
    }
    QCOMPARE(got, titles);
}

// Whole numbers are kept within 1 to 100: 0 and -4 become 1, and 500 becomes 100. Other values
// fall back to the default of 20, as with 7.5, "7" and true, and so does 1e300, which is whole but
// far beyond the range of an integer. 7.0 equals 7, since JSON has one number type.
void TestMcpTools::listMeetingsLimits_data() {
    QTest::addColumn<QJsonValue>("limit");
    QTest::addColumn<int>("count");
    QTest::newRow("absent") << QJsonValue() << 20;
    QTest::newRow("zero") << QJsonValue(0) << 1;
    QTest::newRow("negative") << QJsonValue(-4) << 1;
    QTest::newRow("seven") << QJsonValue(7) << 7;
    QTest::newRow("seven as 7.0") << QJsonValue(7.0) << 7;
    QTest::newRow("fraction") << QJsonValue(7.5) << 20;
    QTest::newRow("text") << QJsonValue(QStringLiteral("7")) << 20;
    QTest::newRow("bool") << QJsonValue(true) << 20;
    QTest::newRow("500") << QJsonValue(500) << 100;
    QTest::newRow("huge") << QJsonValue(1e300) << 20;
}

void TestMcpTools::listMeetingsLimits() {
    QFETCH(QJsonValue, limit);
    QFETCH(int, count);
    Fixture f;
    // With 130 meetings the list is longer than the cap of 100, so the count that comes out is set
    // by the limit and not by the supply.
    f.meetings = manyMeetings(130, QStringLiteral("Weekly"));
    QJsonObject arguments;
    if (!limit.isUndefined() && !limit.isNull())
        arguments.insert(QStringLiteral("limit"), limit);
    QCOMPARE(countLines(f.call(QStringLiteral("list_meetings"), arguments), QStringLiteral("- ")), qsizetype(count));
}

void TestMcpTools::listMeetingsOfAnUnfinishedMeeting() {
    Fixture f;
    // The meeting has a start but no end, so its length runs to the present: 11:30 to the fixed
    // clock's 12:00 makes 30 min.
    MeetingRecord live(kBareID, QStringLiteral("Live now"), QStringLiteral("zoom"), at(3, 10, 11, 30), std::nullopt, {}, {},
                       {}, std::nullopt, std::nullopt);
    f.meetings = {live};
    QCOMPARE(f.call(QStringLiteral("list_meetings")),
             QStringLiteral("- Live now · Mar 10, 2026, 11:30 AM · 30 min · id: ") + kBareID);
}

void TestMcpTools::getMeetingInFull() {
    const Fixture f;
    const QString text =
        f.call(QStringLiteral("get_meeting"), {{"id", kBudgetID}, {"include_transcript", true}});
    // The text is compared whole, so line breaks count. Recap, questions, terms and transcript
    // start after a blank line; key points and action items follow the recap without one. The text
    // ends without a line feed.
    QCOMPARE(text, QStringLiteral("# Budget review\n"
                                  "Mar 2, 2026, 9:15 AM, 44 min, zoom\n"
                                  "Attendees: Dana Whitfield, Sam\n"
                                  "\n## Recap\nBudget is tight. Marketing will cut spend.\n"
                                  "## Key points\n- Q3 spend frozen\n"
                                  "## Action items\n- You: send forecast\n- Dana: review vendors\n"
                                  "\n## Questions the user was asked\n"
                                  "- Can we cut the travel budget?\n  Suggested: Yes, by a third.\n    - Flights are 40%\n    - Hotels are flat\n"
                                  "\n## Terms explained\n- OKR: Objectives and key results\n- ARR: Annual recurring revenue\n"
                                  "\n## Transcript\n"
                                  "Welcome everyone\nDana (probably): The marketing budget is over\nYou: I'll send the forecast\nThanks, bye"));
    // Only the JSON value true asks for the transcript.
    const QString without = f.call(QStringLiteral("get_meeting"), {{"id", kBudgetID}, {"include_transcript", "true"}});
    QVERIFY(!without.contains(QStringLiteral("## Transcript")));
    QVERIFY(without.endsWith(QStringLiteral("- ARR: Annual recurring revenue")));
}

void TestMcpTools::getMeetingMinimal() {
    Fixture f;
    QCOMPARE(f.call(QStringLiteral("get_meeting"), {{"id", kBareID}}),
             QStringLiteral("# Vendor call\nFeb 20, 2026, 2:00 PM, 30 min, teams"));
    MeetingRecord withPeople = f.meetings[2];
    withPeople.attendees = {QStringLiteral("Ann"), QStringLiteral("Bo")};
    // Answers that are all drafting or failed give no questions section.
    withPeople.answers = std::vector<SuggestedAnswer>{
        SuggestedAnswer(JSON::newUUID(), QStringLiteral("Q?"), QString(), {}, {}, SuggestedAnswer::Status::Failed, 1)};
    f.meetings = {withPeople};
    QCOMPARE(f.call(QStringLiteral("get_meeting"), {{"id", kBareID}}),
             QStringLiteral("# Vendor call\nFeb 20, 2026, 2:00 PM, 30 min, teams\nAttendees: Ann, Bo"));
}

void TestMcpTools::getMeetingIdentifiers_data() {
    QTest::addColumn<QJsonObject>("arguments");
    QTest::addColumn<bool>("found");
    QTest::newRow("upper case") << QJsonObject{{"id", kBudgetID}} << true;
    QTest::newRow("lower case") << QJsonObject{{"id", kBudgetID.toLower()}} << true;
    // Braces are a form that QUuid::fromString() accepts, so a look-up that relied on that parser
    // alone would find the meeting here.
    QTest::newRow("braces") << QJsonObject{{"id", "{" + kBudgetID + "}"}} << false;
    QTest::newRow("malformed") << QJsonObject{{"id", "0B0E1C2D-3A4B"}} << false;
    QTest::newRow("unknown") << QJsonObject{{"id", "99999999-3A4B-4C5D-8E6F-708192A3B4C5"}} << false;
    QTest::newRow("missing") << QJsonObject{} << false;
    QTest::newRow("number") << QJsonObject{{"id", 12}} << false;
}

void TestMcpTools::getMeetingIdentifiers() {
    QFETCH(QJsonObject, arguments);
    QFETCH(bool, found);
    const Fixture f;
    if (found)
        QVERIFY(f.call(QStringLiteral("get_meeting"), arguments).startsWith(QStringLiteral("# Budget review\n")));
    else
        QCOMPARE(toolError(f, QStringLiteral("get_meeting"), arguments),
                 QStringLiteral("No meeting with that id. Use list_meetings or search_meetings."));
}

void TestMcpTools::getMeetingTranscriptIsCut() {
    Fixture f;
    MeetingRecord m = f.meetings[2];
    // Each line is 99 letters and a line feed; the cut counts user-perceived characters.
    for (int i = 0; i < 700; ++i)
        m.transcript.push_back({double(i), QString(98, QLatin1Char('x')) + QStringLiteral("é"), std::nullopt, std::nullopt});
    f.meetings = {m};
    // 700 lines of 98 letters "x", one "é" and a line feed between lines come to 69,999
    // characters. The cut at 60,000 falls right after the 600th line feed, which is why the text
    // ends in "é\n". Counting UTF-8 bytes, with two for each "é", would cut earlier.
    const QString text = f.call(QStringLiteral("get_meeting"), {{"id", kBareID}, {"include_transcript", true}});
    const QString transcript = text.section(QStringLiteral("\n## Transcript\n"), 1);
    QCOMPARE(transcript.size(), 60000);
    QVERIFY(transcript.endsWith(QStringLiteral("é\n")));
}

void TestMcpTools::searchMeetings() {
    const Fixture f;
    // The first and last transcript lines hold no query word; they are listed because they stand
    // next to a line that does. Unlike in list_meetings, the recap is given in full, and each
    // transcript line carries its time.
    QCOMPARE(f.call(QStringLiteral("search_meetings"), {{"query", "marketing forecast"}}),
             QStringLiteral("## Budget review · Mar 2, 2026, 9:15 AM · id: %1\n"
                            "Recap: Budget is tight. Marketing will cut spend.\n"
                            "Matching lines:\n"
                            "[0:00] Welcome everyone\n[1:15] The marketing budget is over\n"
                            "[2:10] I'll send the forecast\n[62:05] Thanks, bye")
                 .arg(kBudgetID));
    // Recency words give the newest meetings, whatever their words.
    const QString latest = f.call(QStringLiteral("search_meetings"), {{"query", "what happened in the latest one"}, {"limit", 2}});
    QCOMPARE(countLines(latest, QStringLiteral("## ")), qsizetype(2));
    QVERIFY(latest.startsWith(QStringLiteral("## Untitled meeting · Mar 3, 2026, 10:00 AM · id: ") + kStandupID +
                              QStringLiteral("\nRecap: ...\nMatching lines:\n(no matching lines)\n\n## Budget review")));
    QCOMPARE(f.call(QStringLiteral("search_meetings"), {{"query", "kubernetes"}}), QStringLiteral("No meetings matched."));
}

void TestMcpTools::searchMeetingsArguments() {
    Fixture f;
    for (const QJsonObject &arguments : {QJsonObject{}, QJsonObject{{"query", ""}}, QJsonObject{{"query", 3}}})
        QCOMPARE(toolError(f, QStringLiteral("search_meetings"), arguments), QStringLiteral("query is required"));
    f.meetings = manyMeetings(30, QStringLiteral("Roadmap"));
    // The 30 meetings exceed the cap of 20, so 50 is seen to be lowered. The default without a
    // limit is 5, and 0 is raised to 1.
    QCOMPARE(countLines(f.call(QStringLiteral("search_meetings"), {{"query", "roadmap"}, {"limit", 50}}), QStringLiteral("## ")),
             qsizetype(20));
    QCOMPARE(countLines(f.call(QStringLiteral("search_meetings"), {{"query", "roadmap"}}), QStringLiteral("## ")), qsizetype(5));
    QCOMPARE(countLines(f.call(QStringLiteral("search_meetings"), {{"query", "roadmap"}, {"limit", 0}}), QStringLiteral("## ")),
             qsizetype(1));
}

void TestMcpTools::searchMeetingsReadsTheQueryToItsCap() {
    const Fixture f;
    // Words past the first 10,000 characters are not read; words inside are.
    const QString filler = QString(DoduvadivMCP::maxQueryCharacters - 9, QLatin1Char('x')) + QLatin1Char(' ');
    // The filler takes 9,991 letters and a blank, which leaves 8 of the 10,000 characters.
    // "marketing" has 9 and is cut to "marketin", which matches nothing; "forecast" has exactly 8
    // and is read whole. A change to the 9 in the filler breaks this balance.
    QCOMPARE(f.call(QStringLiteral("search_meetings"), {{"query", filler + QStringLiteral("marketing")}}),
             QStringLiteral("No meetings matched."));
    QVERIFY(f.call(QStringLiteral("search_meetings"), {{"query", filler + QStringLiteral("forecast")}})
                .startsWith(QStringLiteral("## Budget review")));
    // A query of millions of characters is searched by its start.
    const QString huge = QStringLiteral("marketing ") + QString(20'000'000, QLatin1Char('a'));
    QVERIFY(f.call(QStringLiteral("search_meetings"), {{"query", huge}}).startsWith(QStringLiteral("## Budget review")));
}

namespace {
// `done` and `stage` are set independently, so a task can be done while its stage says otherwise.
// A done task is finished one day after it was created, so done tasks finish in the order in which
// they were created.
WorkItem task(const QString &title, const QString &context, std::optional<QString> due, WorkItem::Priority priority,
              std::optional<QString> meetingTitle, std::optional<QString> spaceID, const QDateTime &created, bool done,
              std::optional<WorkItem::Status> stage) {
    WorkItem t(JSON::newUUID(), title, context, std::move(due), priority, std::nullopt, std::move(meetingTitle),
               std::move(spaceID), created, done, done ? std::optional<QDateTime>(created.addDays(1)) : std::nullopt);
    t.stage = stage;
    return t;
}

std::vector<WorkItem> fixtureTasks() {
    // The tasks stand in an order that differs from the one expected in the output, so the test
    // sees the sorting. Of the done ones, "Ship it" is finished on March 4 and "Old done" on
    // January 6, so "Ship it" must come first.
    return {task(QStringLiteral("Old done"), QString(), std::nullopt, WorkItem::Priority::Normal, std::nullopt, std::nullopt,
                 at(1, 5, 9), true, WorkItem::Status::Done),
            task(QStringLiteral("Send forecast"), QStringLiteral("Dana asked for it"), QStringLiteral("Friday"),
                 WorkItem::Priority::Normal, QStringLiteral("Budget review"), kSpaceA, at(3, 2, 10), false, std::nullopt),
            task(QStringLiteral("Fix vendor list"), QString(), QString(), WorkItem::Priority::High, std::nullopt, kSpaceB,
                 at(3, 1, 10), false, WorkItem::Status::InReview),
            task(QStringLiteral("Ship it"), QString(), std::nullopt, WorkItem::Priority::Normal, std::nullopt, std::nullopt,
                 at(3, 3, 10), true, WorkItem::Status::InProgress),
            task(QStringLiteral("Write notes"), QString(), std::nullopt, WorkItem::Priority::Normal, std::nullopt, std::nullopt,
                 at(3, 4, 10), false, WorkItem::Status::InProgress)};
}
} // namespace

void TestMcpTools::listTasks() {
    Fixture f;
    QCOMPARE(f.call(QStringLiteral("list_tasks")), QStringLiteral("No tasks."));
    f.tasks = fixtureTasks();
    // A task without a stage shows as "To do". An absent due date leaves no trace, whereas the
    // empty one of "Fix vendor list" still prints " · due " with nothing behind it.
    QCOMPARE(f.call(QStringLiteral("list_tasks")),
             QStringLiteral("- [In review] Fix vendor list (high priority) · due \n"
                            "- [In progress] Write notes\n"
                            "- [To do] Send forecast · due Friday · from “Budget review”\n"
                            "  Dana asked for it"));
    // Done tasks come after the open ones, most recently finished first; a
    // task marked done shows "Done" whatever its stage says.
    QCOMPARE(f.call(QStringLiteral("list_tasks"), {{"include_done", true}}),
             QStringLiteral("- [In review] Fix vendor list (high priority) · due \n"
                            "- [In progress] Write notes\n"
                            "- [To do] Send forecast · due Friday · from “Budget review”\n"
                            "  Dana asked for it\n"
                            "- [Done] Ship it\n"
                            "- [Done] Old done"));
}

void TestMcpTools::listTasksFilters_data() {
    QTest::addColumn<QJsonObject>("arguments");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("include_done as text") << QJsonObject{{"include_done", "true"}}
                                          << QStringList{"Fix vendor list", "Write notes", "Send forecast"};
    QTest::newRow("include_done as 1") << QJsonObject{{"include_done", 1}}
                                       << QStringList{"Fix vendor list", "Write notes", "Send forecast"};
    QTest::newRow("space") << QJsonObject{{"space", "FINANCE"}} << QStringList{"Send forecast"};
    QTest::newRow("unknown space") << QJsonObject{{"space", "Legal"}, {"include_done", true}}
                                   << QStringList{"Write notes", "Ship it", "Old done"};
    QTest::newRow("space none left") << QJsonObject{{"space", "vendors"}, {"include_done", false}} << QStringList{"Fix vendor list"};
}

void TestMcpTools::listTasksFilters() {
    QFETCH(QJsonObject, arguments);
    QFETCH(QStringList, titles);
    Fixture f;
    f.tasks = fixtureTasks();
    QStringList got;
    // Context lines lack the "- [" and are skipped. "- [In review] Fix vendor list (high priority)
    // · due " is cut after "] ", then before " (", then before " · ", which leaves "Fix vendor
    // list". A fixture title that holds " (" or " · " would be cut short.
    for (const QString &line : f.call(QStringLiteral("list_tasks"), arguments).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("- [")))
            got.append(line.section(QStringLiteral("] "), 1).section(QStringLiteral(" ("), 0, 0).section(QStringLiteral(" · "), 0, 0));
    }
    QCOMPARE(got, titles);
}

void TestMcpTools::getGlossary() {
    Fixture f;
    // Budget review and the newer stand-up come to share a term, written "OKR" in one and "okr" in
    // the other. They merge into one entry seen 2×: spelling and source come from the newer
    // meeting, and since its explanation is empty, that comes from the older.
    MeetingRecord later = f.meetings[0];
    Hint okr = hint(QStringLiteral("okr"), QString());
    okr.source = QStringLiteral("Confluence / OKRs");
    later.hints = {okr, hint(QStringLiteral("Burn rate"), QStringLiteral("Cash spent per month"))};
    f.meetings[0] = later;
    f.profile.markKnown(QStringLiteral("ARR"));
    QCOMPARE(f.call(QStringLiteral("get_glossary")),
             QStringLiteral("- Burn rate: Cash spent per month · seen 1×\n"
                            "- okr: Objectives and key results (source: Confluence / OKRs) · seen 2×\n"
                            "- ARR: Annual recurring revenue · seen 1× · known"));
    QCOMPARE(f.call(QStringLiteral("get_glossary"), {{"query", "RECURRING"}}),
             QStringLiteral("- ARR: Annual recurring revenue · seen 1× · known"));
    QCOMPARE(f.call(QStringLiteral("get_glossary"), {{"query", "burn"}, {"limit", 0}}),
             QStringLiteral("- Burn rate: Cash spent per month · seen 1×"));
    QCOMPARE(f.call(QStringLiteral("get_glossary"), {{"query", "kubernetes"}}), QStringLiteral("No terms found."));
    f.meetings.clear();
    QCOMPARE(f.call(QStringLiteral("get_glossary")), QStringLiteral("No terms found."));
}

void TestMcpTools::getGlossaryLimits() {
    Fixture f;
    MeetingRecord m = f.meetings[2];
    m.hints.clear();
    // 260 distinct terms exceed the cap of 200. Padding to three digits gives Term000 to Term259,
    // no two alike, so none are merged and the counts below are set by the limit alone: 50 by
    // default, 200 at most, 120 as asked.
    for (int i = 0; i < 260; ++i)
        m.hints.push_back(hint(QStringLiteral("Term%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Meaning")));
    f.meetings = {m};
    QCOMPARE(countLines(f.call(QStringLiteral("get_glossary")), QStringLiteral("- ")), qsizetype(50));
    QCOMPARE(countLines(f.call(QStringLiteral("get_glossary"), {{"limit", 1000}}), QStringLiteral("- ")), qsizetype(200));
    QCOMPARE(countLines(f.call(QStringLiteral("get_glossary"), {{"limit", 120}}), QStringLiteral("- ")), qsizetype(120));
}

void TestMcpTools::listDocumentsAndGetDocument() {
    Fixture f;
    QCOMPARE(f.call(QStringLiteral("list_documents")), QStringLiteral("No documents yet."));
    const QString canvasID = JSON::newUUID();
    const QString reportID = JSON::newUUID();
    const QString deckID = JSON::newUUID();
    f.documents = {document(reportID, QStringLiteral("Status report"), ArchiveItem::Kind::Document, at(3, 1, 8),
                            QStringLiteral("# Status\nAll green")),
                   document(canvasID, QStringLiteral("Plan board"), ArchiveItem::Kind::Canvas, at(3, 5, 16, 45),
                            QStringLiteral("# Board\n- a / b")),
                   document(deckID, QStringLiteral("Q3 deck"), ArchiveItem::Kind::Presentation, at(3, 3, 7, 5),
                            QStringLiteral("# Deck\n---\n# Two"))};
    f.documents[1].html = QStringLiteral("<html>not returned</html>");
    QCOMPARE(f.call(QStringLiteral("list_documents")),
             QStringLiteral("- Plan board (canvas, Mar 5, 2026, 4:45 PM) id: %1\n"
                            "- Q3 deck (presentation, Mar 3, 2026, 7:05 AM) id: %2\n"
                            "- Status report (document, Mar 1, 2026, 8:00 AM) id: %3")
                 .arg(canvasID, deckID, reportID));
    QCOMPARE(f.call(QStringLiteral("get_document"), {{"id", canvasID.toLower()}}), QStringLiteral("# Board\n- a / b"));
    // The last id is well formed but belongs to a meeting, so it mustn't be found among the
    // documents.
    for (const QJsonObject &arguments : {QJsonObject{}, QJsonObject{{"id", "nope"}}, QJsonObject{{"id", kBudgetID}}})
        QCOMPARE(toolError(f, QStringLiteral("get_document"), arguments),
                 QStringLiteral("No document with that id. Use list_documents."));
}

void TestMcpTools::listSpaces() {
    Fixture f;
    QCOMPARE(f.call(QStringLiteral("list_spaces")), QStringLiteral("- Finance: Budgets and forecasts\n- Vendors"));
    f.spaces.clear();
    QCOMPARE(f.call(QStringLiteral("list_spaces")), QStringLiteral("No spaces yet."));
}

// The environment must be set before the application object exists, because on Unix its
// constructor calls setlocale() and takes the locale from these variables. LC_ALL outranks LANG
// and the other LC_ variables, so a setting from the user's shell can't win.
int runMcptools(int argc, char **argv) {
    // Dates in tool texts follow the locale and time zone: pin both.
    qputenv("TZ", "UTC");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    // Makes the C library read TZ again, in case it had already taken the zone from the old value.
    tzset();
    QCoreApplication app(argc, argv);
    TestMcpTools test;
    return QTest::qExec(&test, argc, argv);
}

DODUVADIV_TEST_FUNCTION(runMcptools)

#include "tst_mcptools.moc"
