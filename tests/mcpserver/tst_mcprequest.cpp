// Reading one protocol line in place (MCPRequest) and writing replies without
// QJsonDocument: the same acceptance and the same reply bytes as the
// QJsonDocument-based handling they replace, and memory that stays near the
// size of the line for lines up to the 64 MiB cap.
#include "support/TestMain.h"
#include "McpTestSupport.h"

#include "mcpserver/DoduvadivMCP.h"
#include "mcpserver/MCPRequest.h"
#include "records/ArchiveItem.h"
#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// The spaces loader gives one space called `name`, which list_spaces writes into its text, so a
// test can push characters of its choice through a tool reply. The lambda holds its own copy of
// the name.
DoduvadivMCP serverWithSpace(const QString &name) {
    return DoduvadivMCP(
        QStringLiteral("9.8.7"), [] { return std::vector<MeetingRecord>(); }, [] { return std::vector<WorkItem>(); },
        [] { return std::vector<ArchiveItem>(); },
        [name] {
            return std::vector<Space>{Space{QStringLiteral("0B0E1C2D-3A4B-4C5D-8E6F-708192A3B4C5"), name, QString(),
                                            QStringLiteral("blue")}};
        },
        [] { return UserProfile(); });
}

// The reply the server wrote before it wrote replies by hand: the whole
// message through QJsonDocument, the reply through QJsonObject.
QByteArray replyByQJsonDocument(const DoduvadivMCP &server, const QByteArray &line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    const QJsonObject message = document.object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    // toString() gives an empty string for a missing or non-string method, so {"id":3} ends in the
    // last branch with the message "Method not found: " and nothing after it.
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    // QJsonObject writes its members sorted by key, so the order of the inserts below doesn't
    // matter. The result comes out as capabilities, instructions, protocolVersion, serverInfo, and
    // the whole reply as id, jsonrpc, result. A reply written by hand has to use that same order
    // to match byte for byte.
    QJsonObject result;
    if (method == QLatin1String("initialize")) {
        const QJsonValue asked = params.value(QStringLiteral("protocolVersion"));
        result.insert(QStringLiteral("protocolVersion"), asked.isString() ? asked.toString() : QStringLiteral("2025-06-18"));
        result.insert(QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject()}});
        result.insert(QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("doduvadiv")},
                                                                {QStringLiteral("title"), QStringLiteral("Doduvadiv")},
                                                                {QStringLiteral("version"), server.version()}});
        result.insert(QStringLiteral("instructions"),
                      QStringLiteral("The user's meetings recorded by Doduvadiv (recaps, transcripts, questions they were "
                                     "asked), the tasks it pulled from them, the glossary of terms from their work, and "
                                     "documents it wrote. Read-only."));
    } else if (method == QLatin1String("tools/list")) {
        result.insert(QStringLiteral("tools"), DoduvadivMCP::tools());
    } else if (method == QLatin1String("tools/call")) {
        QString text;
        bool isError = false;
        try {
            // call() throws when a tool refuses its arguments. The failure still travels as a
            // normal result, with isError set to true and the reason as text, not as a JSON-RPC
            // error, which is kept for unknown methods.
            text = server.call(params.value(QStringLiteral("name")).toString(),
                               params.value(QStringLiteral("arguments")).toObject());
        } catch (const Error &e) {
            text = QStringLiteral("Error: ") + e.description();
            isError = true;
        }
        const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
        result = QJsonObject{{QStringLiteral("content"), QJsonArray{content}}, {QStringLiteral("isError"), isError}};
    } else if (method != QLatin1String("ping")) {
        // An unknown method answers with "error" in place of "result", hence the early return.
        // -32601 is the code JSON-RPC 2.0 sets for a method that isn't found.
        const QJsonObject error{{QStringLiteral("code"), -32601},
                                {QStringLiteral("message"), QStringLiteral("Method not found: ") + method}};
        return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                                         {QStringLiteral("error"), error}})
            .toJson(QJsonDocument::Compact);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                                     {QStringLiteral("result"), result}})
        .toJson(QJsonDocument::Compact);
}

// Reads the highest resident memory the process has reached, which Linux reports as VmHWM in KiB.
// The process must still be alive, since its /proc entry goes away with it. Returns -1 when the
// file can't be opened or has no such line.
qint64 peakKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A line of about `size` bytes: head, the unit repeated, tail.
QByteArray filled(const QByteArray &head, const QByteArray &unit, const QByteArray &tail, qsizetype size) {
    QByteArray line;
    line.reserve(size + unit.size());
    line += head;
    // The division rounds down, so the line stays within `size` as long as head and tail fit. With
    // size 100, a head of 20, a tail of 3 and a unit of 6 bytes, 77 / 6 gives 12 units and a line
    // of 95 bytes.
    const qsizetype count = (size - head.size() - tail.size()) / unit.size();
    for (qsizetype i = 0; i < count; ++i)
        line += unit;
    line += tail;
    return line;
}

} // namespace

// Qt Test runs a slot once per row that its partner ending in _data adds. The partners must keep
// their exact names: a renamed one leaves its test without rows.
class TestMcpRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void acceptsWhatQJsonDocumentAccepts_data();
    void acceptsWhatQJsonDocumentAccepts();
    void strictWhereQJsonDocumentIsLax_data();
    void strictWhereQJsonDocumentIsLax();
    void readsTheMembersTheServerUses();
    void repliesAreByteIdentical_data();
    void repliesAreByteIdentical();
    void echoedTextsKeepTheirValue();
    void bigLinesCostLittleMoreThanThemselves_data();
    void bigLinesCostLittleMoreThanThemselves();
};

// The rows carry no expected verdict, because the test asks QJsonDocument for it at run time. The
// split into accepted and failing rows is there for the reader; a row in the wrong half would
// still be compared correctly.
void TestMcpRequest::acceptsWhatQJsonDocumentAccepts_data() {
    QTest::addColumn<QByteArray>("line");
    auto row = [](const char *name, const QByteArray &line) { QTest::newRow(name) << line; };
    row("plain", R"({"id":1,"method":"ping"})");
    row("blanks around", " \t\r\n{ \"id\" : 1 , \"method\" : \"ping\" } \n");
    row("byte-order mark", "\xef\xbb\xbf{\"id\":1}");
    row("empty object", "{}");
    row("nested", R"({"a":{"b":[1,{"c":[[]]},"x",true,false,null]}})");
    row("numbers", R"({"a":[0,-0,1.5,-2e10,3E+2,4e-2,123456789012345678901234567890,9223372036854775808]})");
    row("escapes", R"({"a":"\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00"})");
    row("lone surrogate escape", R"({"a":"\ud800"})");
    row("non-ASCII", "{\"a\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbe\"}");
    row("escaped key", R"({"\u0069d":1,"method":"ping"})");
    row("duplicate keys", R"({"id":1,"id":2,"method":"x","method":"ping"})");
    // With the enclosing object, 1022 arrays nest 1023 levels deep, and the 1024 arrays of the
    // "too deep" row nest 1025. The two rows lie on either side of QJsonDocument's limit of 1024
    // levels.
    row("deep but allowed", "{\"a\":" + QByteArray(1022, '[') + QByteArray(1022, ']') + "}");
    // Failures.
    row("empty", "");
    row("blanks", "   ");
    row("array", "[1]");
    row("string", "\"x\"");
    row("number", "7");
    row("literal", "null");
    row("unterminated", R"({"id":1)");
    row("garbage after", R"({"id":1} x)");
    row("second object", "{}{}");
    row("trailing comma", R"({"a":1,})");
    row("trailing comma in array", R"({"a":[1,]})");
    row("bare key", "{a:1}");
    row("missing colon", R"({"a" 1})");
    row("leading zero", R"({"a":01})");
    row("plus sign", R"({"a":+1})");
    row("bare exponent", R"({"a":1e})");
    row("number too large", R"({"a":1e400})");
    row("number too small", R"({"a":1e-400})");
    row("capital literal", R"({"a":TRUE})");
    row("short escape", R"({"a":"\u00e"})");
    row("unterminated string", R"({"a":"abc)");
    // The length is passed because the constructor would otherwise stop at the NUL and leave a
    // valid "{}".
    row("NUL after", QByteArray("{}\0", 3));
    row("NUL in key", QByteArray("{\"a\0\":1}", 9));
    row("vertical tab", "{}\v");
    row("form feed", "\f{}");
    row("invalid UTF-8", "{\"a\":\"p\xffing\"}");
    // C0 AF is a two-byte form of "/", which UTF-8 allows in one byte only. The rows after it
    // encode U+D800 and U+110000, and then a three-byte character whose last byte is missing, so
    // the closing quote stands where a continuation byte belongs.
    row("overlong UTF-8", "{\"a\":\"\xc0\xaf\"}");
    row("UTF-8 surrogate", "{\"a\":\"\xed\xa0\x80\"}");
    row("above U+10FFFF", "{\"a\":\"\xf4\x90\x80\x80\"}");
    row("truncated UTF-8", "{\"a\":\"\xe2\x82\"}");
    row("too deep", "{\"a\":" + QByteArray(1024, '[') + QByteArray(1024, ']') + "}");
}

void TestMcpRequest::acceptsWhatQJsonDocumentAccepts() {
    QFETCH(QByteArray, line);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    const bool qtAccepts = error.error == QJsonParseError::NoError && document.isObject();
    QCOMPARE(MCPRequest::parse(line).valid, qtAccepts);
}

void TestMcpRequest::strictWhereQJsonDocumentIsLax_data() {
    // JSON that QJsonDocument lets through but the JSON grammar does not.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("raw control character") << QByteArray("{\"a\":\"x\x01y\"}");
    QTest::newRow("raw tab in a string") << QByteArray("{\"a\":\"x\ty\"}");
    QTest::newRow("unknown escape") << QByteArray(R"({"a":"\x"})");
    QTest::newRow("fraction without digits") << QByteArray(R"({"a":1.})");
    QTest::newRow("fraction without integer") << QByteArray(R"({"a":.5})");
}

void TestMcpRequest::strictWhereQJsonDocumentIsLax() {
    QFETCH(QByteArray, line);
    // The first check shows that the row belongs here. If QJsonDocument came to refuse such a
    // line, this would fail, and the row could move to acceptsWhatQJsonDocumentAccepts_data.
    QVERIFY(!QJsonDocument::fromJson(line).isNull());
    QVERIFY(!MCPRequest::parse(line).valid);
}

void TestMcpRequest::readsTheMembersTheServerUses() {
    // "params" appears twice, and the first one holds a name, arguments and a protocolVersion that
    // must leave no trace in the result. The adjacent raw strings join into one line.
    const MCPRequest r = MCPRequest::parse(
        R"({"params":{"name":"first","arguments":{"query":"a\nb","limit":3,"flag":true,"gone":null,"list":[1,2],)"
        R"("object":{"x":1},"big":1.5e3},"protocolVersion":"v1"},"method":"tools\/call","id":{ "a" : [ 1 , "b c" ] },)"
        R"("params":{"name":"list_spaces","arguments":{"limit":3,"limit":4}}})");
    QVERIFY(r.valid);
    // The id is kept as JSON text with the blanks between tokens taken out; the blank inside "b c"
    // belongs to a string and stays.
    QCOMPARE(*r.id, QByteArray(R"({"a":[1,"b c"]})"));
    // The line writes the method as tools\/call, so equals() must compare the value the text
    // stands for, not its bytes.
    QVERIFY(MCPRequest::equals(*r.method, QLatin1StringView("tools/call")));
    // The later "params" replaces the earlier one entirely.
    QVERIFY(!r.protocolVersion);
    QCOMPARE(MCPRequest::decode(*r.name), QStringLiteral("list_spaces"));
    QCOMPARE(r.arguments, QJsonObject({{QStringLiteral("limit"), 4}}));

    const MCPRequest kinds =
        MCPRequest::parse(R"({"id":"7","params":{"arguments":{"query":"a\nb\u00e9","limit":3,"flag":true,"gone":null,)"
                          R"("list":[1,2],"object":{"x":1},"big":1.5e3}}})");
    QCOMPARE(*kinds.id, QByteArray(R"("7")"));
    QVERIFY(!kinds.method);
    // Text, numbers, booleans and null come through decoded, with 1.5e3 read as 1500. The list
    // [1,2] and the object {"x":1} arrive empty: their kind is kept and their contents are
    // dropped.
    QCOMPARE(kinds.arguments, QJsonObject({{QStringLiteral("query"), QStringLiteral("a\nbé")},
                                           {QStringLiteral("limit"), 3},
                                           {QStringLiteral("flag"), true},
                                           {QStringLiteral("gone"), QJsonValue::Null},
                                           {QStringLiteral("list"), QJsonArray()},
                                           {QStringLiteral("object"), QJsonObject()},
                                           {QStringLiteral("big"), 1500.0}}));
    // A missing id must stay unset rather than become null: JSON-RPC treats such a message as a
    // notification, while the "id null" row below expects a reply.
    QVERIFY(!MCPRequest::parse(R"({"method":"ping"})").id);
}

void TestMcpRequest::repliesAreByteIdentical_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("spaceName");
    const QString plain = QStringLiteral("Team");
    auto row = [&](const char *name, const QByteArray &line, const QString &space = QStringLiteral("Team")) {
        QTest::newRow(name) << line << space;
    };
    row("ping", R"({"id":1,"method":"ping"})");
    row("id text", R"({"id":"abc","method":"ping"})");
    row("id null", R"({"id":null,"method":"ping"})");
    row("id fraction", R"({"id":1.5,"method":"ping"})");
    row("id negative", R"({"id":-3,"method":"ping"})");
    // This is 2^53 + 1, which a double can't hold: a detour through one would turn it into
    // 9007199254740992. The next row goes past 64 bits as well, so its reply has to use the form
    // in which QJsonDocument writes such a large number.
    row("id large integer", R"({"id":9007199254740993,"method":"ping"})");
    row("id huge integer", R"({"id":123456789012345678901234567890,"method":"ping"})");
    row("id exponent", R"({"id":1e21,"method":"ping"})");
    row("id bool", R"({"id":false,"method":"ping"})");
    row("initialize", R"({"id":1,"method":"initialize"})");
    row("initialize with version", R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
    row("initialize version not text", R"({"id":1,"method":"initialize","params":{"protocolVersion":1}})");
    row("tools/list", R"({"id":2,"method":"tools/list"})");
    row("unknown method", R"({"id":3,"method":"resources/list"})");
    row("no method", R"({"id":3})");
    row("unknown tool", R"({"id":4,"method":"tools/call","params":{"name":"nope"}})");
    row("no tool name", R"({"id":4,"method":"tools/call"})");
    row("tool failure", R"({"id":5,"method":"tools/call","params":{"name":"search_meetings"}})");
    row("tool text", R"({"id":6,"method":"tools/call","params":{"name":"list_spaces"}})");
    // Every character that needs care in a JSON string: quotes, backslash,
    // controls, DEL, slash, non-ASCII, line and paragraph separators,
    // characters outside the BMP and a lone surrogate.
    QString awkward = QStringLiteral("\"\\/\b\f\n\r\t\x7f é €");
    for (char16_t c = 0; c < 0x20; ++c)
        awkward += QChar(c);
    awkward += QChar(0x2028);
    awkward += QChar(0x2029);
    awkward += QStringLiteral("😀");
    // The "x" between the two surrogates keeps them apart. Side by side, D800 and DC00 would form
    // the valid character U+10000, and neither would be lone.
    awkward += QChar(0xD800);
    awkward += QStringLiteral("x");
    awkward += QChar(0xDC00);
    row("awkward tool text", R"({"id":6,"method":"tools/call","params":{"name":"list_spaces"}})", awkward);
    (void)plain;
}

void TestMcpRequest::repliesAreByteIdentical() {
    QFETCH(QByteArray, line);
    QFETCH(QString, spaceName);
    const DoduvadivMCP server = serverWithSpace(spaceName);
    QCOMPARE(*server.handle(line), replyByQJsonDocument(server, line));
}

void TestMcpRequest::echoedTextsKeepTheirValue() {
    // Texts that go back as the client wrote them: the same value, escapes and all.
    const DoduvadivMCP server = serverWithSpace(QStringLiteral("Team"));
    // Replies are parsed before they are compared, since an echoed text may keep the client's
    // escapes and so differ in bytes from what QJsonDocument would write while meaning the same.
    auto reply = [&](const QByteArray &line) { return QJsonDocument::fromJson(*server.handle(line)).object(); };
    const QJsonObject unknown = reply(R"({"id":{"k": [1, "a b"]},"method":"re\u0073ources\/list \"x\""})");
    QCOMPARE(unknown.value(QStringLiteral("id")),
             QJsonValue(QJsonObject{{QStringLiteral("k"), QJsonArray{1, QStringLiteral("a b")}}}));
    QCOMPARE(unknown.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
             QStringLiteral("Method not found: resources/list \"x\""));
    const QJsonObject version = reply(R"({"id":1,"method":"initialize","params":{"protocolVersion":"v\n\u00e9"}})");
    QCOMPARE(version.value(QStringLiteral("result")).toObject().value(QStringLiteral("protocolVersion")).toString(),
             QStringLiteral("v\né"));
    const QJsonObject tool = reply(R"({"id":1,"method":"tools/call","params":{"name":"n\u00e9\"\\"}})");
    QCOMPARE(toolText(tool), QStringLiteral("Error: Unknown tool né\"\\"));
    // A tool named with escapes is still found.
    const QJsonObject escaped = reply(R"({"id":1,"method":"tools\/call","params":{"name":"list_\u0073paces"}})");
    QCOMPARE(toolText(escaped), QStringLiteral("- Team"));
}

void TestMcpRequest::bigLinesCostLittleMoreThanThemselves_data() {
    // Lines just under the 64 MiB cap whose shapes cost the most to hold as a
    // JSON tree (many small values, repeated keys) or to answer (long texts
    // sent back).
    const qsizetype size = DoduvadivMCP::maxLineBytes - 1024;
    QTest::addColumn<QByteArray>("line");
    // Each unit ends with its comma, so the tail supplies the last element and closes the
    // brackets. At two bytes per number, the array holds over 33 million values.
    QTest::newRow("many numbers") << filled(R"({"id":1,"method":"ping","x":[)", "1,", "1]}", size);
    QTest::newRow("many empty arrays") << filled(R"({"id":1,"method":"ping","x":[)", "[],", "[]]}", size);
    QTest::newRow("repeated argument") << filled(R"({"id":1,"method":"tools/call","params":{"name":"list_spaces","arguments":{"a":1)",
                                                 R"(,"a":1)", "}}}", size);
    QTest::newRow("long method") << filled(R"({"id":1,"method":")", "a", "\"}", size);
    QTest::newRow("long escaped id") << filled(R"({"method":"ping","id":")", "\\u0001", "\"}", size);
    QTest::newRow("long id array") << filled(R"({"method":"ping","id":[)", "[],", "[]]}", size);
    QTest::newRow("long query") << filled(R"({"id":1,"method":"tools/call","params":{"name":"list_meetings","arguments":{"query":")",
                                          "a", "\"}}}", size);
}

// The server runs as its own process so that the peak measured is its own, without the test's
// copies of the line and the reply.
void TestMcpRequest::bigLinesCostLittleMoreThanThemselves() {
    QFETCH(QByteArray, line);
    TestEnv env;
    QProcess server;
    server.setProcessEnvironment(mcpEnvironment());
    server.start(appProgram(), {QStringLiteral("--mcp")});
    QVERIFY(server.waitForStarted());
    line += '\n';
    // write() queues in QProcess, so the line goes out in pieces of at most 1 MiB, each given time
    // to drain into the pipe before the next.
    for (qsizetype written = 0; written < line.size();) {
        const qint64 n = server.write(line.constData() + written, qMin<qsizetype>(line.size() - written, 1 << 20));
        QVERIFY(n > 0);
        written += n;
        server.waitForBytesWritten(60000);
    }
    QByteArray reply;
    // bytesAvailable() comes first because waitForReadyRead() waits for new data and could time
    // out while the end of the reply already sits in the buffer. The loop also stops if nothing
    // comes for 120 seconds; the check for the line feed then fails.
    while (!reply.endsWith('\n') && (server.bytesAvailable() > 0 || server.waitForReadyRead(120000)))
        reply += server.readAll();
    QVERIFY(reply.endsWith('\n'));
    QVERIFY(reply.startsWith("{\"")); // answered, not refused
    // The peak must be read before the write channel closes: the server ends on that, taking its
    // /proc entry with it.
    const double peakMiB = double(peakKiB(server.processId())) / 1024.0;
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(30000));
    const double lineMiB = double(line.size()) / 1048576.0;
    qInfo("line %.0f MiB, reply %.0f MiB, server peak %.0f MiB", lineMiB, double(reply.size()) / 1048576.0, peakMiB);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's redzones and freed-memory quarantine inflate every peak.
    return;
#endif
    // The line itself, a reply or a tool's copy of a text about its size, and
    // room to read the next line.
    QVERIFY2(peakMiB < 6 * lineMiB, qPrintable(QStringLiteral("peak %1 MiB").arg(peakMiB)));
}

DODUVADIV_TEST_GUILESS_MAIN(TestMcpRequest)
#include "tst_mcprequest.moc"
