/*
 * Checks how a meeting record moves between memory and JSON, and the values derived from it. Most
 * read tests start from the minimal test record's JSON, change one key, and pass the result to
 * MeetingRecord::fromJson; the refusal and clamping tests also give the same JSON as bytes to the
 * separate file readers, so that these agree with it. The remaining tests fill records in memory
 * and check titles, transcript text, duration, the lines around a hint and the user's own reply.
 * Each test builds its own records, so their order does not matter, but the duration test replaces
 * the shared clock.
 */
#include "support/TestMain.h"
#include "base/Clock.h"
#include "records/MeetingDecoder.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"
#include "records/RecordJSON.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;
using test::at;
using test::line;

namespace {
// The minimal record's JSON with one key replaced by `value` (JSON text) or removed ("-").
QJsonObject mutated(const QString &key, const QByteArray &value) {
    // Starting from a readable record means a refusal can only come from the one changed key.
    QJsonObject o = test::minimalRecord().toJson();
    if (value == "-")
        o.remove(key);
    else
        o.insert(key, QJsonDocument::fromJson("[" + value + "]").array().at(0));
    return o;
}

// A hint that reads without error as it stands. "70", "ready" and the time each occur once, so a
// replace in a test row touches just the intended field.
const QByteArray kHint = R"({"id":"2F1A4B6C-0000-4000-8000-00000000000A","term":"SLA","explanation":"e","unfamiliarity":70,
    "reason":"r","status":"ready","time":3})";
// An answer with no optional keys; rows add askedTo or progress to it.
const QByteArray kAnswer = R"({"id":"2F1A4B6C-0000-4000-8000-00000000000B","question":"q","opener":"o","points":[],
    "sources":[],"status":"ready","time":3})";

// Appends one "key":value pair to an object's JSON text. The object must end in its closing brace
// and already hold a member, as the comma is added unconditionally. It is taken by value, so the
// shared constants stay unchanged.
QByteArray withField(QByteArray object, const QByteArray &field) {
    object.chop(1);
    return object + "," + field + "}";
}
} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once per row;
// QFETCH names and types must match the columns. As the Q_OBJECT class is defined in a .cpp file,
// the moc output has to be included after it at the end.
class TestMeetingRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullRecordRoundTrips() {
        const MeetingRecord m = test::fullRecord();
        // Going through bytes rather than handing the object straight back also covers what JSON
        // text does to numbers and strings.
        const QByteArray bytes = QJsonDocument(m.toJson()).toJson();
        QCOMPARE(MeetingRecord::fromJson(QJsonDocument::fromJson(bytes)), m);
        // Field order is irrelevant to readers; the values and keys are what count.
        const QJsonObject o = m.toJson();
        QCOMPARE(o.value("startedAt").toString(), QStringLiteral("2026-03-02T09:00:00Z"));
        QCOMPARE(o.value("transcript").toArray().at(1).toObject().value("speaker").toString(), QStringLiteral("You"));
        QCOMPARE(o.value("answers").toArray().at(0).toObject().value("progress").toObject().keys(),
                 QStringList({"maxSteps", "sources", "step"}));
    }

    void absentOptionalsAreLeftOut() {
        const QJsonObject o = test::minimalRecord().toJson();
        // keys() returns its names sorted, so the expected list is alphabetical. The empty hints
        // list is still written, because a record without that key is unreadable.
        QCOMPARE(o.keys(), QStringList({"app", "attendees", "hints", "id", "startedAt", "title", "transcript"}));
        const QJsonObject h = test::hint("SLA", 1).toJson();
        QVERIFY(!h.contains("source") && !h.contains("heardAs") && !h.contains("research"));
        SuggestedAnswer a = test::answer("q", 1);
        QVERIFY(!a.toJson().contains("trail"));
        a.trail = QStringList();
        // An absent trail and an empty one are different states: no value leaves the key out, an
        // empty list is written as [].
        QCOMPARE(a.toJson().value("trail"), QJsonValue(QJsonArray()));
        QCOMPARE(line(1, "x").toJson().keys(), QStringList({"text", "time"}));
    }

    // Each row breaks one rule of the format. A broken hint, answer or chat message makes the
    // whole record unreadable instead of being skipped.
    void unreadableRecords_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("no attendees") << "attendees" << QByteArray("-");
        QTest::newRow("no hints") << "hints" << QByteArray("-");
        QTest::newRow("no transcript") << "transcript" << QByteArray("-");
        QTest::newRow("no startedAt") << "startedAt" << QByteArray("-");
        QTest::newRow("null title") << "title" << QByteArray("null");
        QTest::newRow("id not a UUID") << "id" << QByteArray(R"("../../etc/passwd")");
        QTest::newRow("startedAt not a date") << "startedAt" << QByteArray(R"("yesterday")");
        QTest::newRow("startedAt a number") << "startedAt" << QByteArray("794000000");
        QTest::newRow("attendees hold a number") << "attendees" << QByteArray(R"(["Ana", 3])");
        QTest::newRow("line without text") << "transcript" << QByteArray(R"([{"time": 1}])");
        QTest::newRow("line time as text") << "transcript" << QByteArray(R"([{"time": "1", "text": "x"}])");
        QTest::newRow("line not an object") << "transcript" << QByteArray(R"(["hello"])");
        // replace() edits in place, so each row works on its own copy of the constant.
        QTest::newRow("hint without status") << "hints" << "[" + QByteArray(kHint).replace(R"("status":"ready",)", "") + "]";
        QTest::newRow("hint status unknown") << "hints" << "[" + QByteArray(kHint).replace("ready", "shown") + "]";
        // Unfamiliarity has to be a whole number: 70 reads, 70.5 does not.
        QTest::newRow("hint fractional unfamiliarity") << "hints" << "[" + QByteArray(kHint).replace("70", "70.5") + "]";
        QTest::newRow("hint research not an object") << "hints" << "[" + withField(kHint, R"("research":"x")") + "]";
        QTest::newRow("answer askedTo You") << "answers" << "[" + withField(kAnswer, R"("askedTo":"You")") + "]";
        QTest::newRow("answer askedTo someone") << "answers" << "[" + withField(kAnswer, R"("askedTo":"someone")") + "]";
        QTest::newRow("answer progress lacks step")
            << "answers" << "[" + withField(kAnswer, R"("progress":{"maxSteps":4,"sources":[]})") + "]";
        QTest::newRow("summary not an object") << "summary" << QByteArray(R"("We met")");
        QTest::newRow("spaceID not a UUID") << "spaceID" << QByteArray(R"("inbox")");
        QTest::newRow("interrupted as text") << "interrupted" << QByteArray(R"("true")");
        QTest::newRow("chat role unknown")
            << "liveChat"
            << QByteArray(R"([{"id":"2F1A4B6C-0000-4000-8000-00000000000C","role":"system","text":"t","date":"2026-03-02T09:00:00Z"}])");
        QTest::newRow("follow-up style unknown")
            << "followUp" << QByteArray(R"({"style":"letter","text":"t","createdAt":"2026-03-02T09:00:00Z"})");
    }
    void unreadableRecords() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        const QJsonObject o = mutated(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodeError, MeetingRecord::fromJson(o));
        // Both file readers refuse it.
        const QByteArray bytes = QJsonDocument(o).toJson();
        // The file readers report the failure as an empty result; a DecodeError escaping from them
        // would fail the test.
        QVERIFY(!MeetingDecoder::decode(bytes));
        QVERIFY(!MeetingDecoder::outline(bytes));
        QVERIFY(!MeetingStore::decode(bytes));
    }

    // Times in a meeting are held to a sane range when read, so nothing later
    // converts 1e300 or a negative time into a nonsense stamp.
    void timesAreClampedWhenRead_data() {
        // The time is kept as JSON text so that it goes through the parser just as a stored number
        // would.
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<double>("expected");
        QTest::newRow("ordinary") << QByteArray("12.5") << 12.5;
        QTest::newRow("zero") << QByteArray("0") << 0.0;
        QTest::newRow("negative") << QByteArray("-5") << 0.0;
        QTest::newRow("huge") << QByteArray("1e300") << RecordJSON::maxMeetingTime;
        QTest::newRow("hugely negative") << QByteArray("-1e300") << 0.0;
        // 366 days of 86400 seconds make 31622400, so this is one second more and has to come back
        // as the cap.
        QTest::newRow("just over a year") << QByteArray("31622401") << RecordJSON::maxMeetingTime;
    }
    void timesAreClampedWhenRead() {
        QFETCH(QByteArray, time);
        QFETCH(double, expected);
        const QJsonObject o = mutated("transcript", R"([{"time": )" + time + R"(, "text": "x"}])");
        QJsonObject withOthers = o;
        // The same time goes into a transcript line, a hint and an answer, since each of them
        // carries its own time and must be clamped.
        withOthers.insert("hints", QJsonDocument::fromJson("[" + QByteArray(kHint).replace(R"("time":3)", "\"time\":" + time) + "]").array());
        withOthers.insert("answers",
                          QJsonDocument::fromJson("[" + QByteArray(kAnswer).replace(R"("time":3)", "\"time\":" + time) + "]").array());
        const MeetingRecord m = MeetingRecord::fromJson(withOthers);
        QCOMPARE(m.transcript.at(0).time, expected);
        QCOMPARE(m.hints.at(0).time, expected);
        QCOMPARE(m.answers->at(0).time, expected);
        const std::optional<MeetingRecord> fast = MeetingDecoder::decode(QJsonDocument(withOthers).toJson());
        QVERIFY(fast);
        QCOMPARE(fast->transcript.at(0).time, expected);
        QCOMPARE(fast->hints.at(0).time, expected);
    }

    // Null counts as absent for optional keys, in the record and inside a hint, and an unknown key
    // is ignored.
    void optionalKeysMayBeMissingOrNull() {
        QJsonObject o = test::minimalRecord().toJson();
        for (const char *key : {"endedAt", "summary", "answers", "endReason", "interrupted", "spaceID", "personal",
                                "reviews", "answerScore", "liveChat", "followUp", "suggestedWorkspace"})
            o.insert(QLatin1String(key), QJsonValue::Null);
        o.insert("hints", QJsonDocument::fromJson("[" + withField(kHint, R"("source":null,"heardAs":null,"research":null)") + "]").array());
        o.insert("extraKeyFromANewerVersion", 5);
        const MeetingRecord m = MeetingRecord::fromJson(o);
        QVERIFY(!m.endedAt && !m.summary && !m.answers && !m.interrupted && !m.followUp && !m.suggestedWorkspace);
        QCOMPARE(m.hints.size(), size_t(1));
        QVERIFY(!m.hints[0].source && !m.hints[0].heardAs && !m.hints[0].research);
        // A lower-case identifier is the same UUID.
        o.insert("id", "2f1a4b6c-0000-4000-8000-00000000000d");
        // Identifiers are brought to upper case on reading, so two spellings of one UUID compare
        // equal as strings.
        QCOMPARE(MeetingRecord::fromJson(o).id, QStringLiteral("2F1A4B6C-0000-4000-8000-00000000000D"));
    }

    // Inside a summary a field of the wrong type falls back to empty instead of throwing, unlike
    // the record's own fields. The summary itself must still be an object.
    void summaryReadsLeniently() {
        const MeetingSummary s = MeetingSummary::fromJson(test::jsonObject(
            R"({"summary":"We met","keyPoints":"one point","actionItems":["Bo: plan", 3],"topics":["a"],
                "deadlines":[{"what":"Launch","date":"2026-04-01"}, "soon"]})"));
        QCOMPARE(s.summary, QStringLiteral("We met"));
        QVERIFY(s.keyPoints.isEmpty());
        // One wrong element drops the whole list: the 3 takes "Bo: plan" with it.
        QVERIFY(s.actionItems.isEmpty());
        QCOMPARE(s.topics, QStringList{"a"});
        // "soon" is not an object, so the valid Launch entry goes too and there are no deadlines
        // at all.
        QVERIFY(!s.deadlines);
        const MeetingSummary empty = MeetingSummary::fromJson(QJsonObject());
        QVERIFY(empty.summary.isEmpty() && empty.keyPoints.isEmpty() && !empty.deadlines);
        const MeetingSummary d = MeetingSummary::fromJson(test::jsonObject(R"({"deadlines":[{"what":5,"kind":"customer"}]})"));
        QCOMPARE(d.deadlines->size(), size_t(1));
        // Within a deadline the fallback is per field: the number under "what" becomes an empty
        // string while "customer" is kept.
        QCOMPARE(d.deadlines->at(0), (Deadline{"", "", QStringLiteral("customer"), std::nullopt}));
    }

    void displayTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("expected");
        QTest::newRow("titled") << "Weekly sync" << "zoom" << "Weekly sync";
        QTest::newRow("call app") << "" << "zoom" << "zoom call";
        QTest::newRow("manual") << "" << "manual" << "Untitled meeting";
        QTest::newRow("replay") << "" << "replay" << "Untitled meeting";
        // Only an empty title is replaced; a blank one is not trimmed and shows as it is.
        QTest::newRow("single space") << " " << "manual" << " ";
    }
    void displayTitle() {
        QFETCH(QString, title);
        QFETCH(QString, app);
        QFETCH(QString, expected);
        MeetingRecord m = test::minimalRecord();
        m.title = title;
        m.app = app;
        QCOMPARE(m.displayTitle(), expected);
    }

    void transcriptTextAndWords() {
        MeetingRecord m = test::minimalRecord();
        // The four lines cover each prefix case: you wins over a guess, a named speaker without a
        // guess gets no prefix, a guess alone is marked as probable, and a blank line keeps its
        // spaces.
        m.transcript = {line(1, "Hello  there", MeetingRecord::Line::you, QStringLiteral("Ana")),
                        line(2, "Fine", QStringLiteral("Bo")), line(3, "Right", std::nullopt, QStringLiteral("Ana")),
                        line(4, "   ")};
        QCOMPARE(m.transcriptText(), QStringLiteral("You: Hello  there\nFine\nAna (probably): Right\n   "));
        // Hello, there, Fine and Right: the double space, the blank line and the speaker prefixes
        // add no words.
        QCOMPARE(m.wordCount(), qint64(4));
        QVERIFY(m.hasYourVoice());
        m.transcript[0].speaker = QStringLiteral("you");
        // The speaker must match exactly, so lower-case "you" is somebody else.
        QVERIFY(!m.hasYourVoice());
    }

    void durationOfALiveRecordFollowsTheClock() {
        test::TestEnv env;
        // The test keeps its own pointer to the clock it shares, so advancing it moves the time
        // that duration() reads.
        auto clock = std::make_shared<ManualClock>(at(9, 0, 30));
        Clock::setShared(clock);
        MeetingRecord m = test::minimalRecord(at(9));
        QCOMPARE(m.duration(), 30.0);
        clock->advance(60);
        QCOMPARE(m.duration(), 90.0);
        m.endedAt = at(9, 45);
        // Once an end is set the clock no longer counts: 9:00 to 9:45 is 45 × 60 = 2700 seconds,
        // although the clock stands at 9:01:30.
        QCOMPARE(m.duration(), 2700.0);
    }

    void contextAroundAHint() {
        MeetingRecord m = test::minimalRecord();
        m.transcript = {line(0, "a"), line(10, "b"), line(20, "c", MeetingRecord::Line::you), line(30, "d"), line(30.5, "e")};
        // The window is 20 ± 10 with both ends included, so the lines at 10 and 30 are in and the
        // one at 30.5 is out. Texts are joined without speaker prefixes.
        QCOMPARE(m.context(test::hint("x", 20), 10), QStringLiteral("b c d"));
        QCOMPARE(m.context(test::hint("x", 100), 10), QString());
    }

    // A reply is made of your own lines from one second before the question until the next answer,
    // or until 180 seconds after it, leaving out echoes of the question, one-word lines and near
    // repeats.
    void yourReply() {
        MeetingRecord m = test::minimalRecord();
        const SuggestedAnswer asked = test::answer("When does the migration start?", 100);
        const QString you = MeetingRecord::Line::you;
        m.transcript = {
            line(98.9, "Too early to count", you),                          // before t - 1
            line(99.5, "  Planned kickoff happens Monday  ", you),        // half a second before: inside
            line(101, "When does the migration start exactly?", QStringLiteral("Ana")),
            line(102, "When does the migration start exactly?", you),       // echo of the question
            line(110, "Yes", you),                                          // one word
            line(120, "Planned kickoff happens Monday morning", you),     // near duplicate
            line(130, "Cutover weekend follows afterwards", you),
            line(150, "Budget review comes next quarter", you),             // after the next answer
            line(280, "Timeline stays unchanged overall", you),             // t + 180
        };
        m.answers = std::vector<SuggestedAnswer>{asked, test::answer("Budget?", 140)};
        // The next answer at 140 closes the window, which keeps the line at 130 and drops the one
        // at 150. The first text comes back trimmed.
        QCOMPARE(m.yourReply(asked), QStringList({"Planned kickoff happens Monday", "Cutover weekend follows afterwards"}));
        m.answers = std::vector<SuggestedAnswer>{asked};
        // With no later answer the window reaches 100 + 180 = 280 with that end excluded, so the
        // line at 150 joins the two above and the one at 280 stays out.
        QCOMPARE(m.yourReply(asked).size(), 3);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingRecord)
#include "tst_meetingrecord.moc"
