// The MCP server's JSON-RPC handling: in process through handle(), and end to
// end through the real "doduvadiv --mcp" process.
#include "support/TestMain.h"
#include "McpTestSupport.h"

#include "base/JSON.h"
#include "mcpserver/DoduvadivMCP.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QJsonArray>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// Builds a server with a fixed version and callbacks in place of stored data. Without an argument
// every list is empty; with one, there is a single space with that name. The lambda holds its own
// copy of the text because the server calls it after this function has returned.
DoduvadivMCP emptyServer(const QString &tool = {}) {
    return DoduvadivMCP(
        QStringLiteral("9.8.7"), [] { return std::vector<MeetingRecord>(); }, [] { return std::vector<WorkItem>(); },
        [] { return std::vector<ArchiveItem>(); },
        [tool] {
            // A space whose text has a slash and line breaks, to see how replies carry them.
            std::vector<Space> spaces;
            if (!tool.isEmpty())
                spaces.push_back(Space{JSON::newUUID(), tool, QString(), QStringLiteral("blue")});
            return spaces;
        },
        [] { return UserProfile(); });
}

// Text that does not parse gives an empty object, so comparing with a filled one also proves that
// the reply was valid JSON. Order of members and spacing play no part in such a comparison.
QJsonObject parse(const QByteArray &text) {
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(text, &e);
    return d.object();
}

// The id is null because none can be taken from a message that could not be read. Code -32700 is
// JSON-RPC's parse error.
const QByteArray kParseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

} // namespace

// The first group of tests calls handle() directly, which returns one reply or nullopt when the
// message must not be answered. The second group, from emptyInputExitsQuietly on, starts the
// program with runMcp or QProcess and checks what handle() cannot show: splitting the input into
// lines, exit status and error output.
class TestMcpProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replies_data();
    void replies();
    void notificationsGetNoReply_data();
    void notificationsGetNoReply();
    void initializeAnswersTheServer();
    void toolsListHasTheEightTools();
    void replyIsOneLineWithSlashesUnescaped();

    void emptyInputExitsQuietly();
    void mcpArgumentAnywhere_data();
    void mcpArgumentAnywhere();
    void conversationOverStdio();
    void badBytesGetParseErrorsAndTheLoopGoesOn();
    void hugeLines();
    void outputGoneEndsQuietly();
    void helpStillWorks();
};

void TestMcpProtocol::replies_data() {
    QTest::addColumn<QByteArray>("line");
    // An empty value marks a row for which only the shape of the reply is checked.
    QTest::addColumn<QByteArray>("expected");

    // An empty line is answered with an error and not skipped.
    QTest::newRow("empty line") << QByteArray() << kParseError;
    QTest::newRow("blanks") << QByteArray("   ") << kParseError;
    QTest::newRow("not json") << QByteArray("hello") << kParseError;
    // Only the closing brace is missing, and an id of 1 is in plain sight, but the reply still
    // carries a null id: nothing is taken from a message that does not parse as a whole.
    QTest::newRow("truncated") << QByteArray(R"({"id":1,"method":"ping")") << kParseError;
    QTest::newRow("garbage after object") << QByteArray(R"({"id":1,"method":"ping"} x)") << kParseError;
    // Batches are not supported, even when the request inside would be valid on its own.
    QTest::newRow("batch array") << QByteArray(R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])") << kParseError;
    QTest::newRow("bare string") << QByteArray(R"("ping")") << kParseError;
    QTest::newRow("bare number") << QByteArray("7") << kParseError;
    QTest::newRow("null literal") << QByteArray("null") << kParseError;
    // The byte 0xff never occurs in UTF-8. An ordinary string literal is used because a raw one
    // would keep the escape as text.
    QTest::newRow("invalid utf-8") << QByteArray("{\"id\":1,\"method\":\"p\xffing\"}") << kParseError;
    // 1e999 is beyond the range of a double, which ends near 1.8e308.
    QTest::newRow("number too large") << QByteArray(R"({"id":1e999,"method":"ping"})") << kParseError;

    QTest::newRow("id number") << QByteArray(R"({"jsonrpc":"2.0","id":7,"method":"ping"})")
                               << QByteArray(R"({"jsonrpc":"2.0","id":7,"result":{}})");
    // The id comes back with its type: the text "7" must not turn into the number 7, or the client
    // could not match the reply to its request.
    QTest::newRow("id text") << QByteArray(R"({"jsonrpc":"2.0","id":"7","method":"ping"})")
                             << QByteArray(R"({"jsonrpc":"2.0","id":"7","result":{}})");
    // An id that is present but null still makes this a request with a reply. Only a message
    // without the member is a notification.
    QTest::newRow("id null") << QByteArray(R"({"jsonrpc":"2.0","id":null,"method":"ping"})")
                             << QByteArray(R"({"jsonrpc":"2.0","id":null,"result":{}})");
    QTest::newRow("id fraction") << QByteArray(R"({"id":1.5,"method":"ping"})")
                                 << QByteArray(R"({"jsonrpc":"2.0","id":1.5,"result":{}})");
    QTest::newRow("id negative") << QByteArray(R"({"id":-3,"method":"ping"})")
                                 << QByteArray(R"({"jsonrpc":"2.0","id":-3,"result":{}})");
    // This is 2^53 + 1, the first whole number a double cannot hold; it would become
    // 9007199254740992. The id therefore has to pass through as an integer.
    QTest::newRow("id large integer") << QByteArray(R"({"id":9007199254740993,"method":"ping"})")
                                      << QByteArray(R"({"jsonrpc":"2.0","id":9007199254740993,"result":{}})");
    QTest::newRow("id bool") << QByteArray(R"({"id":true,"method":"ping"})")
                             << QByteArray(R"({"jsonrpc":"2.0","id":true,"result":{}})");
    // JSON-RPC allows only text, numbers and null as an id, but the server does not check that and
    // returns whatever it was given.
    QTest::newRow("id object") << QByteArray(R"({"id":{"a":[1]},"method":"ping"})")
                               << QByteArray(R"({"jsonrpc":"2.0","id":{"a":[1]},"result":{}})");
    QTest::newRow("id array") << QByteArray(R"({"id":[1,"x"],"method":"ping"})")
                              << QByteArray(R"({"jsonrpc":"2.0","id":[1,"x"],"result":{}})");
    QTest::newRow("jsonrpc not examined") << QByteArray(R"({"jsonrpc":"1.0","id":2,"method":"ping"})")
                                          << QByteArray(R"({"jsonrpc":"2.0","id":2,"result":{}})");

    // Code -32601 is JSON-RPC's "method not found"; the name that was asked for is put into the
    // message.
    QTest::newRow("unknown method") << QByteArray(R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})")
                                    << QByteArray(R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: resources/list"}})");
    QTest::newRow("method case differs") << QByteArray(R"({"id":3,"method":"Ping"})")
                                         << QByteArray(R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: Ping"}})");
    // A missing method is read as empty text, so the message ends after the colon. With an id
    // there is still a reply; the same object without one would get none.
    QTest::newRow("no method") << QByteArray(R"({"jsonrpc":"2.0","id":4})")
                               << QByteArray(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found: "}})");
    QTest::newRow("method not text") << QByteArray(R"({"id":4,"method":12})")
                                     << QByteArray(R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found: "}})");

    // Failures of a tool call come back as a normal result with isError set, not as a JSON-RPC
    // error. The missing name is read as empty text, which leaves a space at the end of the
    // message.
    QTest::newRow("tools/call without params")
        << QByteArray(R"({"jsonrpc":"2.0","id":5,"method":"tools/call"})")
        << QByteArray(R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"Error: Unknown tool "}],"isError":true}})");
    QTest::newRow("tools/call params not object")
        << QByteArray(R"({"id":5,"method":"tools/call","params":[1]})")
        << QByteArray(R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"Error: Unknown tool "}],"isError":true}})");
    QTest::newRow("tools/call unknown tool")
        << QByteArray(R"({"id":6,"method":"tools/call","params":{"name":"delete_everything"}})")
        << QByteArray(R"({"jsonrpc":"2.0","id":6,"result":{"content":[{"type":"text","text":"Error: Unknown tool delete_everything"}],"isError":true}})");
    // A list that contains a valid tool name is not searched for it; a name that is not text
    // counts as empty.
    QTest::newRow("tools/call name not text")
        << QByteArray(R"({"id":6,"method":"tools/call","params":{"name":["list_spaces"]}})")
        << QByteArray(R"({"jsonrpc":"2.0","id":6,"result":{"content":[{"type":"text","text":"Error: Unknown tool "}],"isError":true}})");
    // Arguments of the wrong type are treated as if there were none. The text "budget" is not
    // taken as the query, so the complaint is about the missing one.
    QTest::newRow("tools/call arguments not object")
        << QByteArray(R"({"id":8,"method":"tools/call","params":{"name":"search_meetings","arguments":"budget"}})")
        << QByteArray(R"({"jsonrpc":"2.0","id":8,"result":{"content":[{"type":"text","text":"Error: query is required"}],"isError":true}})");
    // Finding nothing is not a failure: isError stays false.
    QTest::newRow("tools/call on empty data")
        << QByteArray(R"({"id":9,"method":"tools/call","params":{"name":"list_meetings"}})")
        << QByteArray(R"({"jsonrpc":"2.0","id":9,"result":{"content":[{"type":"text","text":"No meetings found."}],"isError":false}})");
    QTest::newRow("tools/list ignores cursor")
        << QByteArray(R"({"id":10,"method":"tools/list","params":{"cursor":"abc"}})") << QByteArray();
}

void TestMcpProtocol::replies() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    const DoduvadivMCP server = emptyServer();
    const std::optional<QByteArray> reply = server.handle(line);
    // Each row either has an id or cannot be parsed, and both cases must be answered.
    QVERIFY(reply.has_value());
    // Over stdio each message takes exactly one line, so a raw line feed inside a reply would
    // split it in two for the client.
    QVERIFY2(!reply->contains('\n'), reply->constData());
    if (expected.isEmpty()) { // only the shape matters here
        const QJsonObject r = parse(*reply);
        QCOMPARE(r.value(QStringLiteral("result")).toObject().value(QStringLiteral("tools")).toArray().size(), 8);
        // All tools are in the one reply. A nextCursor would send the client asking for another
        // page.
        QVERIFY(!r.value(QStringLiteral("result")).toObject().contains(QStringLiteral("nextCursor")));
        return;
    }
    // Compared after parsing because the order differs: the server writes "id" before "jsonrpc",
    // the expected texts have it the other way round.
    QCOMPARE(parse(*reply), parse(expected));
}

// None of these messages has an id, and that alone decides that there is no reply.
void TestMcpProtocol::notificationsGetNoReply_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("initialized") << QByteArray(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    QTest::newRow("cancelled") << QByteArray(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
    QTest::newRow("unknown method") << QByteArray(R"({"method":"nope"})");
    // This call names an unknown tool, but without an id even that error is not reported.
    QTest::newRow("tools/call without id") << QByteArray(R"({"method":"tools/call","params":{"name":"bad"}})");
    // An object without members is valid JSON, so it counts as a notification and not as a parse
    // error.
    QTest::newRow("empty object") << QByteArray("{}");
}

void TestMcpProtocol::notificationsGetNoReply() {
    QFETCH(QByteArray, line);
    QVERIFY(!emptyServer().handle(line).has_value());
}

void TestMcpProtocol::initializeAnswersTheServer() {
    const DoduvadivMCP server = emptyServer();
    const QJsonObject plain = parse(*server.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize"})"));
    const QJsonObject result = plain.value(QStringLiteral("result")).toObject();
    // The version offered when the client does not name one.
    QCOMPARE(result.value(QStringLiteral("protocolVersion")).toString(), QStringLiteral("2025-06-18"));
    QCOMPARE(result.value(QStringLiteral("capabilities")).toObject(),
             QJsonObject({{QStringLiteral("tools"), QJsonObject()}}));
    QCOMPARE(result.value(QStringLiteral("serverInfo")).toObject(),
             QJsonObject({{QStringLiteral("name"), QStringLiteral("doduvadiv")},
                          {QStringLiteral("title"), QStringLiteral("Doduvadiv")},
                          {QStringLiteral("version"), QStringLiteral("9.8.7")}}));
    QCOMPARE(result.value(QStringLiteral("instructions")).toString(),
             QStringLiteral("The user's meetings recorded by Doduvadiv (recaps, transcripts, questions they were asked), the "
                            "tasks it pulled from them, the glossary of terms from their work, and documents it wrote. Read-only."));
    // Protocol version, capabilities, server information and instructions, each checked above. A
    // further member has to be added here deliberately.
    QCOMPARE(result.keys().size(), 4);

    // Puts the given text into the request as raw JSON, so that params can also be something other
    // than an object.
    auto asked = [&](const QByteArray &params) {
        const QByteArray line = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + params + "}";
        return parse(*server.handle(line)).value(QStringLiteral("result")).toObject().value(QStringLiteral("protocolVersion"));
    };
    QCOMPARE(asked(R"({"protocolVersion":"2024-11-05"})"), QJsonValue(QStringLiteral("2024-11-05")));
    // Any text the client names is returned unchanged; the server keeps no list of versions it
    // knows.
    QCOMPARE(asked(R"({"protocolVersion":"anything at all"})"), QJsonValue(QStringLiteral("anything at all")));
    // A number is not accepted as a version, so the default is returned, as it is when params
    // itself is only a string.
    QCOMPARE(asked(R"({"protocolVersion":20241105})"), QJsonValue(QStringLiteral("2025-06-18")));
    QCOMPARE(asked(R"("2024-11-05")"), QJsonValue(QStringLiteral("2025-06-18")));
}

void TestMcpProtocol::toolsListHasTheEightTools() {
    const QJsonObject reply = parse(*emptyServer().handle(R"({"id":1,"method":"tools/list"})"));
    const QJsonArray tools = reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("tools")).toArray();
    QStringList names;
    for (const QJsonValue &t : tools) {
        const QJsonObject tool = t.toObject();
        names.append(tool.value(QStringLiteral("name")).toString());
        // Each tool has exactly a name, a description, an input schema and annotations.
        QCOMPARE(tool.keys().size(), 4);
        QCOMPARE(tool.value(QStringLiteral("annotations")).toObject(),
                 QJsonObject({{QStringLiteral("readOnlyHint"), true}, {QStringLiteral("openWorldHint"), false}}));
        const QJsonObject schema = tool.value(QStringLiteral("inputSchema")).toObject();
        QCOMPARE(schema.value(QStringLiteral("type")).toString(), QStringLiteral("object"));
        // "required" must be there even for a tool that requires nothing, as an empty list.
        QVERIFY(schema.value(QStringLiteral("required")).isArray());
        const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
        for (const QString &key : properties.keys()) {
            const QJsonObject p = properties.value(key).toObject();
            // Every parameter is described by these two members only. keys() returns them sorted,
            // so the expected order does not depend on how the schema was written.
            QCOMPARE(p.keys(), QStringList({QStringLiteral("description"), QStringLiteral("type")}));
        }
    }
    // The order is part of the check. The lookups below rely on it: index 1 is get_meeting and
    // index 5 is list_documents.
    QCOMPARE(names, QStringList({"list_meetings", "get_meeting", "search_meetings", "list_tasks", "get_glossary",
                                 "list_documents", "get_document", "list_spaces"}));
    const QJsonObject getMeeting = tools.at(1).toObject();
    QCOMPARE(getMeeting.value(QStringLiteral("description")).toString(),
             QStringLiteral("A meeting's recap, key points, action items, attendees, questions the user was asked (with "
                            "suggested answers), terms explained, and optionally the full transcript."));
    // The raw string has the delimiter "json" because its text contains a closing bracket followed
    // by a quote, in "(can be long)", which would end a plain raw string early.
    QCOMPARE(getMeeting.value(QStringLiteral("inputSchema")).toObject(),
             parse(R"json({"type":"object","required":["id"],"properties":{
                 "id":{"type":"string","description":"Meeting id from list_meetings or search_meetings"},
                 "include_transcript":{"type":"boolean","description":"Include the full transcript (can be long)"}}})json"));
    QCOMPARE(tools.at(5).toObject().value(QStringLiteral("inputSchema")).toObject(),
             parse(R"({"type":"object","properties":{},"required":[]})"));
}

void TestMcpProtocol::replyIsOneLineWithSlashesUnescaped() {
    // The name has what a JSON writer might change: a slash, an ampersand, a line break, curly
    // quotes and an accented letter.
    const DoduvadivMCP server = emptyServer(QStringLiteral("R&D / Platform\n“Ops” é"));
    const QByteArray reply = *server.handle(R"({"id":1,"method":"tools/call","params":{"name":"list_spaces"}})");
    QVERIFY(!reply.contains('\n'));
    QVERIFY2(reply.contains("R&D / Platform\\n“Ops” é"), reply.constData());
    // After parsing, the escape is a real line break again, and the tool's output is a list with
    // "- " before each space.
    QCOMPARE(toolText(parse(reply)), QStringLiteral("- R&D / Platform\n“Ops” é"));
}

// ---- the real process --------------------------------------------------------

void TestMcpProtocol::emptyInputExitsQuietly() {
    TestEnv env;
    // The input ends before a single line has arrived. That is the normal way for a client to
    // leave, so the status is 0 and nothing is written to either output.
    const McpRun run = runMcp(QByteArray());
    QVERIFY(run.finished);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
}

void TestMcpProtocol::mcpArgumentAnywhere_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("serves");
    QTest::newRow("only") << QStringList{"--mcp"} << true;
    QTest::newRow("first") << QStringList{"--mcp", "--verbose", "x"} << true;
    QTest::newRow("middle") << QStringList{"-a", "--mcp", "b"} << true;
    // "--mcp" wins even after "--help" and "--version"; text printed for those would otherwise mix
    // with the protocol on standard output.
    QTest::newRow("last") << QStringList{"--help", "--version", "--mcp"} << true;
    // The argument must match exactly: other case, an added value or a different number of hyphens
    // does not start the server.
    QTest::newRow("capitals") << QStringList{"--MCP"} << false;
    QTest::newRow("suffix") << QStringList{"--mcp=1"} << false;
    QTest::newRow("one hyphen") << QStringList{"-mcp"} << false;
    QTest::newRow("no hyphens") << QStringList{"mcp"} << false;
}

void TestMcpProtocol::mcpArgumentAnywhere() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, serves);
    TestEnv env;
    const McpRun run = runMcp(request(1, QStringLiteral("ping")), arguments);
    QVERIFY(run.finished);
    // Compared as bytes, including the single line feed at the end, so anything else printed to
    // standard output makes this false.
    const bool answered = run.out == QByteArray(R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n");
    QCOMPARE(answered, serves);
    // In the other rows it only matters that no reply was given. What the program does with such
    // arguments is not checked here.
    if (serves) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
    }
}

void TestMcpProtocol::conversationOverStdio() {
    TestEnv env;
    QByteArray input;
    input += request(1, QStringLiteral("initialize"),
                     QJsonObject{{QStringLiteral("protocolVersion"), QStringLiteral("2025-03-26")},
                                 {QStringLiteral("capabilities"), QJsonObject()},
                                 {QStringLiteral("clientInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("t")}}}});
    input += R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n";
    input += request(QStringLiteral("two"), QStringLiteral("tools/list"));
    // Gets a parse error, like the empty line in the table of replies, and so takes up one of the
    // replies counted below.
    input += "\r\n"; // an empty line with a CR LF ending
    // A request that ends in CR LF must be read like one that ends in a line feed alone.
    input += toolCall(3, QStringLiteral("list_tasks")).replace("\n", "\r\n");
    input += toolCall(4, QStringLiteral("get_document"), {{QStringLiteral("id"), QStringLiteral("nope")}});
    // The request helpers end each message with a line feed; cutting it off shows that the rest of
    // the input is still served when the input closes.
    input += request(5, QStringLiteral("ping")).chopped(1); // last line without a line feed

    const McpRun run = runMcp(input);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QList<QJsonObject> replies = run.replies();
    // Seven lines go in and six replies come out, because "notifications/initialized" is not
    // answered. The positions used below follow from that.
    QCOMPARE(replies.size(), 6);
    const QJsonObject init = replies.at(0).value(QStringLiteral("result")).toObject();
    QCOMPARE(init.value(QStringLiteral("protocolVersion")).toString(), QStringLiteral("2025-03-26"));
    QCOMPARE(init.value(QStringLiteral("serverInfo")).toObject().value(QStringLiteral("version")).toString(),
             QStringLiteral(DODUVADIV_VERSION));
    QCOMPARE(replies.at(1).value(QStringLiteral("id")).toString(), QStringLiteral("two"));
    QCOMPARE(replies.at(1).value(QStringLiteral("result")).toObject().value(QStringLiteral("tools")).toArray().size(), 8);
    QCOMPARE(replies.at(2).value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toInt(), -32700);
    QCOMPARE(toolText(replies.at(3)), QStringLiteral("No tasks."));
    QCOMPARE(toolText(replies.at(4)), QStringLiteral("Error: No document with that id. Use list_documents."));
    QCOMPARE(replies.at(4).value(QStringLiteral("result")).toObject().value(QStringLiteral("isError")), QJsonValue(true));
    QCOMPARE(replies.at(5).value(QStringLiteral("id")).toInt(), 5);
}

void TestMcpProtocol::badBytesGetParseErrorsAndTheLoopGoesOn() {
    TestEnv env;
    QByteArray input;
    // The byte 0xc3 starts a pair whose second byte must lie between 0x80 and 0xbf; 0x28 does not.
    // The JSON around it is well formed, so only the encoding is wrong.
    input += "{\"id\":1,\"method\":\"ping\",\"x\":\"\xc3\x28\"}\n"; // invalid UTF-8 in a string
    // The length is given because the text begins with a zero byte and would otherwise count as
    // empty.
    input += QByteArray("\x00\x01\x02\n", 4);
    input += "[1,2,3]\n";
    input += "\"just text\"\n";
    input += request(2, QStringLiteral("ping"));
    const McpRun run = runMcp(input);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QList<QByteArray> lines = run.lines();
    // One reply for each line: four errors and the answer to the ping. A bad line must neither end
    // the loop nor swallow the line after it.
    QCOMPARE(lines.size(), 5);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(parse(lines.at(i)), parse(kParseError));
    QCOMPARE(run.replies().at(4).value(QStringLiteral("id")).toInt(), 2);
}

void TestMcpProtocol::hugeLines() {
    TestEnv env;
    // A big but valid message is answered; a line past the limit gets the
    // parse error and the next line is still served.
    const QByteArray big = R"({"id":1,"method":"initialize","params":{"protocolVersion":"v","pad":")" +
                           QByteArray(8 * 1024 * 1024, 'a') + "\"}}\n";
    // 100 bytes past the limit, taken from the server's own constant so that the test follows when
    // the limit changes.
    const QByteArray tooLong = QByteArray(DoduvadivMCP::maxLineBytes + 100, '{') + "\n";
    const QByteArray input = big + tooLong + request(2, QStringLiteral("ping"));
    const McpRun run = runMcp(input, {QStringLiteral("--mcp")}, 120000);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> replies = run.replies();
    // The overlong line must give exactly one error. If it were cut into pieces and each piece
    // handled as a line, there would be more than three replies.
    QCOMPARE(replies.size(), 3);
    QCOMPARE(replies.at(0).value(QStringLiteral("result")).toObject().value(QStringLiteral("protocolVersion")).toString(),
             QStringLiteral("v"));
    QCOMPARE(replies.at(1), parse(kParseError));
    QCOMPARE(replies.at(2).value(QStringLiteral("id")).toInt(), 2);
}

void TestMcpProtocol::outputGoneEndsQuietly() {
    TestEnv env;
    // The reader of the server's output exits at once: the server's writes
    // fail, and it must end on its own with status 0 instead of dying of a signal.
    QProcess server;
    QProcess reader;
    server.setProcessEnvironment(mcpEnvironment());
    // The connection has to be set up before either process is started.
    server.setStandardOutputProcess(&reader);
    reader.start(QStringLiteral("/bin/true"), {});
    server.start(appProgram(), {QStringLiteral("--mcp")});
    QVERIFY(server.waitForStarted());
    // Waiting here makes sure that the only reader of the pipe is gone before the first request is
    // sent.
    QVERIFY(reader.waitForFinished());
    QByteArray input;
    // Each reply lists all the tools, so the replies together are far larger than what a pipe can
    // hold, and the server cannot finish without noticing that nobody reads.
    for (int i = 0; i < 2000; ++i)
        input += request(i, QStringLiteral("tools/list"));
    server.write(input);
    // The result is not checked, since the server may have stopped reading before everything was
    // written.
    server.waitForBytesWritten(10000);
    // The server stops at the first failed write, so it may not read all input.
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(30000));
    // A process ended by SIGPIPE, the default when writing to a pipe without a reader, would be
    // reported as CrashExit.
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    QCOMPARE(server.readAllStandardError(), QByteArray());
}

void TestMcpProtocol::helpStillWorks() {
    TestEnv env;
    // Without arguments the program is the desktop application; help still names the server.
    const McpRun run = runMcp(QByteArray(), {QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("--mcp"));
    const McpRun version = runMcp(QByteArray(), {QStringLiteral("--version")});
    // The neighbouring literals join into one text, so the output must be exactly the name, the
    // version and a line feed.
    QCOMPARE(version.out, QByteArray("doduvadiv " DODUVADIV_VERSION "\n"));
}

// As in any source file that declares its own Q_OBJECT class, the generated .moc has to be
// included after it.
DODUVADIV_TEST_GUILESS_MAIN(TestMcpProtocol)
#include "tst_mcpprotocol.moc"
