// A real MCP client that no one here wrote, the TypeScript SDK's, starts
// "doduvadiv --mcp" over stdio on a fixture data folder, lists the tools and
// calls each one. The SDK is installed with npm from tests/peers (version and
// lock file pinned) by scripts/install-peers; without npm or the registry this
// test fails, it never skips.
#include "support/TestMain.h"
#include "McpTestSupport.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "records/ArchiveItem.h"
#include "records/JSONListStore.h"
#include "records/MeetingRecord.h"
#include "records/MeetingStore.h"
#include "records/Space.h"
#include "records/WorkItem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// The ids are fixed because the calls and the expected texts both use them. This one is in upper
// case: get_meeting is asked for it in lower case, while list_meetings must print it as written
// here.
const QString kMeetingID = QStringLiteral("5E0F2A1B-3C4D-4E5F-8A9B-0C1D2E3F4A5B");
const QString kDocumentID = QStringLiteral("6F1A2B3C-4D5E-4F60-9A1B-2C3D4E5F6A7B");

// Writes one meeting with a hint, one task, one document and one space into the data folder. The
// texts compared at the end of the test derive from these literals, so a change here needs the
// matching change there. It has to run before the client starts the server.
void writeFixture(const TestEnv &env) {
    // From 15:30 to 16:00 gives the "3:30 PM" and "30 min" expected later. The offsets 12 and 40
    // come back as [0:12] and [0:40] in the search result. Just the second line names a speaker,
    // so the transcript shows "You: " in front of that line alone.
    MeetingRecord m(kMeetingID, QStringLiteral("Pricing sync"), QStringLiteral("zoom"),
                    QDateTime(QDate(2026, 4, 7), QTime(15, 30), Qt::UTC), QDateTime(QDate(2026, 4, 7), QTime(16, 0), Qt::UTC),
                    {QStringLiteral("Priya")},
                    {{12, QStringLiteral("The enterprise pricing tier needs a discount floor"), std::nullopt, std::nullopt},
                     {40, QStringLiteral("Send the pricing sheet by Friday"), QStringLiteral("You"), std::nullopt}},
                    {}, MeetingSummary{QStringLiteral("Agreed a discount floor. Sheet due Friday."), {}, {}, {}, std::nullopt},
                    std::nullopt);
    // get_glossary takes its entry from this hint on the meeting; no glossary file is written.
    Hint h;
    h.id = JSON::newUUID();
    h.term = QStringLiteral("MSRP");
    h.explanation = QStringLiteral("List price before discounts");
    m.hints.push_back(h);
    MeetingStore(env.path(QStringLiteral("meetings"))).save(m);

    // The due text is free text, not a date, and is listed as it stands. The meeting title
    // supplies the "from" part of the listing, and the detail becomes its second line.
    const WorkItem task(JSON::newUUID(), QStringLiteral("Send the pricing sheet"), QStringLiteral("Promised to Priya"),
                        QStringLiteral("Friday"), WorkItem::Priority::Normal, kMeetingID, QStringLiteral("Pricing sync"),
                        std::nullopt, QDateTime(QDate(2026, 4, 7), QTime(16, 0), Qt::UTC), false, std::nullopt);
    JSONListStore<WorkItem>(env.root(), QStringLiteral("tasks.json")).save({task});

    ArchiveItem doc;
    doc.id = kDocumentID;
    doc.title = QStringLiteral("Pricing brief");
    doc.kind = ArchiveItem::Kind::Document;
    // JSON writers must escape the line break and may escape the slash, so the exact comparison of
    // get_document's text also shows that both survive the trip.
    doc.markdown = QStringLiteral("# Pricing brief\nFloor at 20% / tier");
    doc.createdAt = QDateTime(QDate(2026, 4, 8), QTime(9, 0), Qt::UTC);
    JSONListStore<ArchiveItem>(env.root(), QStringLiteral("archive.json")).save({doc});

    JSONListStore<Space>(env.root(), QStringLiteral("spaces.json"))
        .save({Space{JSON::newUUID(), QStringLiteral("Sales"), QStringLiteral("Deals and pricing"), QStringLiteral("blue")}});
}

} // namespace

class TestSdkPeer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sdkClientUsesEveryTool();
};

// Hands a JSON list of calls to a Node script, which runs the app as its server and prints one
// JSON object with the server's identity, its tools, its stderr and the call results. All checks
// after the process ends read that object.
void TestSdkPeer::sdkClientUsesEveryTool() {
    const QString peers = peersDirectory();
    QVERIFY2(QFile::exists(peers + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json")),
             "the MCP peers are not installed (ctest fixture peers_install, scripts/install-peers)");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node is not installed");

    TestEnv env;
    writeFixture(env);

    // The position in this list is the index given to text() and failed() below: 0 to 7 must
    // succeed and 8 must fail. A call added anywhere but at the end shifts those numbers.
    // get_document appears twice, once with an unknown id.
    const QJsonArray calls{
        QJsonObject{{"name", "list_meetings"}},
        QJsonObject{{"name", "get_meeting"}, {"arguments", QJsonObject{{"id", kMeetingID.toLower()}, {"include_transcript", true}}}},
        QJsonObject{{"name", "search_meetings"}, {"arguments", QJsonObject{{"query", "pricing sheet"}}}},
        QJsonObject{{"name", "list_tasks"}},
        QJsonObject{{"name", "get_glossary"}},
        QJsonObject{{"name", "list_documents"}},
        QJsonObject{{"name", "get_document"}, {"arguments", QJsonObject{{"id", kDocumentID}}}},
        QJsonObject{{"name", "list_spaces"}},
        QJsonObject{{"name", "get_document"}, {"arguments", QJsonObject{{"id", "not-an-id"}}}},
    };
    const QString callsFile = env.tempDir() + QStringLiteral("/calls.json");
    {
        // The block closes the file, which flushes it to disk before the client process reads it.
        QFile f(callsFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(calls).toJson());
    }

    QProcess client;
    client.setProcessEnvironment(mcpEnvironment());
    client.setWorkingDirectory(peers);
    // The script comes first, then the file of calls, then the command line of the server.
    client.start(node, {peers + QStringLiteral("/mcp-sdk-client.mjs"), callsFile, appProgram(), QStringLiteral("--mcp")});
    // The minute covers the start of Node and of the server as well as all nine calls. A client
    // that could not be started gives false here too.
    QVERIFY(client.waitForFinished(60000));
    const QByteArray err = client.readAllStandardError();
    QVERIFY2(client.exitCode() == 0, err.constData());
    const QJsonObject out = QJsonDocument::fromJson(client.readAllStandardOutput()).object();

    // The whole object is compared, so an additional field fails as well as a missing one.
    QCOMPARE(out.value("serverVersion").toObject(),
             QJsonObject({{"name", "doduvadiv"}, {"title", "Doduvadiv"}, {"version", DODUVADIV_VERSION}}));
    QVERIFY(out.value("capabilities").toObject().contains("tools"));
    QVERIFY(out.value("instructions").toString().endsWith("Read-only."));
    QCOMPARE(out.value("serverStderr").toString(), QString());
    QStringList names;
    for (const QJsonValue &t : out.value("tools").toArray()) {
        names.append(t.toObject().value("name").toString());
        QCOMPARE(t.toObject().value("annotations").toObject().value("readOnlyHint"), QJsonValue(true));
    }
    // List comparison includes order, so the server must announce its tools in this sequence.
    QCOMPARE(names, QStringList({"list_meetings", "get_meeting", "search_meetings", "list_tasks", "get_glossary",
                                 "list_documents", "get_document", "list_spaces"}));

    const QJsonArray results = out.value("results").toArray();
    // Stops the test on a short list, because at() in the helpers below requires a valid index.
    QCOMPARE(results.size(), calls.size());
    auto text = [&](int i) { return results.at(i).toObject().value("content").toArray().at(0).toObject().value("text").toString(); };
    // A result without isError reads as false, which matches the protocol, where the field is
    // optional.
    auto failed = [&](int i) { return results.at(i).toObject().value("isError").toBool(); };
    for (int i = 0; i < 8; ++i)
        QVERIFY2(!failed(i), qPrintable(text(i)));
    // The stored summary has two sentences, and the listing must show just the first.
    QCOMPARE(text(0), QStringLiteral("- Pricing sync · Apr 7, 2026, 3:30 PM · 30 min · id: %1\n  Agreed a discount floor.").arg(kMeetingID));
    QVERIFY(text(1).startsWith(QStringLiteral("# Pricing sync\nApr 7, 2026, 3:30 PM, 30 min, zoom\nAttendees: Priya\n")));
    QVERIFY(text(1).endsWith(QStringLiteral("\n## Transcript\nThe enterprise pricing tier needs a discount floor\nYou: Send the pricing sheet by Friday")));
    QVERIFY(text(2).startsWith(QStringLiteral("## Pricing sync · Apr 7, 2026, 3:30 PM · id: ") + kMeetingID));
    // The query is "pricing sheet", yet the line at 0:12 contains only "pricing": one matching
    // word is enough for a line to be quoted. The speaker is left out here, unlike in the
    // transcript.
    QVERIFY(text(2).endsWith(QStringLiteral("Matching lines:\n[0:12] The enterprise pricing tier needs a discount floor\n[0:40] Send the pricing sheet by Friday")));
    QCOMPARE(text(3), QStringLiteral("- [To do] Send the pricing sheet · due Friday · from “Pricing sync”\n  Promised to Priya"));
    QVERIFY2(text(4).startsWith(QStringLiteral("- MSRP: List price before discounts")), qPrintable(text(4)));
    QCOMPARE(text(5), QStringLiteral("- Pricing brief (document, Apr 8, 2026, 9:00 AM) id: ") + kDocumentID);
    QCOMPARE(text(6), QStringLiteral("# Pricing brief\nFloor at 20% / tier"));
    QCOMPARE(text(7), QStringLiteral("- Sales: Deals and pricing"));
    // An unknown id comes back as a tool result with isError set and a text naming the tool to use
    // next, so this call still has its entry in the results.
    QVERIFY(failed(8));
    QCOMPARE(text(8), QStringLiteral("Error: No document with that id. Use list_documents."));
}

DODUVADIV_TEST_GUILESS_MAIN(TestSdkPeer)
#include "tst_sdkpeer_integration.moc"
