// The MCP client's wire over HTTP, against a loopback server that answers
// exactly as scripted: what no real peer here does (error replies, odd pages,
// event streams with progress, cut bodies).
#include "support/TestMain.h"
#include "mcp/MCPConnection.h"
#include "mcp/MCPError.h"
#include "mcp/MCPSecrets.h"
#include "net/TransferError.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;


namespace tst_mcpconnection {

// The JSON-RPC method of a request, or an empty string when the body has none.
QString methodOf(const ReceivedRequest &r) { return bodyOf(r).value("method").toString(); }

// Repeats the id of the request, because JSON-RPC matches a reply to its request by that id.
ScriptedResponse result(const ReceivedRequest &r, const QJsonObject &result) {
    return ScriptedResponse::json(
        QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", bodyOf(r).value("id")}, {"result", result}}).toJson(QJsonDocument::Compact));
}
// The message is any JSON value, so that a test can send a number where a string belongs; an
// undefined one leaves the key out.
ScriptedResponse rpcError(const ReceivedRequest &r, const QJsonValue &message) {
    QJsonObject error{{"code", -32602}};
    if (!message.isUndefined())
        error.insert("message", message);
    return ScriptedResponse::json(
        QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", bodyOf(r).value("id")}, {"error", error}}).toJson(QJsonDocument::Compact));
}
// The reply to a notification: it has no id and expects no result, so the status comes without a
// body.
ScriptedResponse accepted() { return ScriptedResponse::text({}, 202); }

// A well-behaved server: initialize, the notification (202), tools/list from
// `pages` (one per request), tools/call answered by `call`.
struct WireServer {
    LoopbackServer server;
    // The default is a single page with one tool, which is why many tests below expect a list of
    // size 1.
    QList<QJsonObject> pages{QJsonObject{{"tools", QJsonArray{QJsonObject{{"name", "echo"}}}}}};
    std::function<ScriptedResponse(const ReceivedRequest &)> call;
    std::function<std::optional<ScriptedResponse>(const ReceivedRequest &)> before; // answers first when it has one
    // Counts the tools/list requests of this server over its whole life; opening another
    // connection does not start the pages again.
    int page = 0;

    WireServer() {
        // The handler captures this and reads the fields at each request. Tests can therefore set
        // pages, call and before after construction, but the struct must stay where it was built.
        server.setHandler([this](const ReceivedRequest &r) {
            if (before)
                if (auto reply = before(r))
                    return *reply;
            const QString method = methodOf(r);
            if (method == u"initialize") {
                ScriptedResponse reply = result(r, {{"protocolVersion", "2025-06-18"}, {"capabilities", QJsonObject()}});
                // The client has to send this id with its later requests, as
                // handshakeOnceThenRequestsCountUp() checks.
                reply.headers.append(qMakePair(QByteArray("mcp-session-id"), QByteArray("session-1")));
                return reply;
            }
            if (method == u"notifications/initialized")
                return accepted();
            // Requests past the end get the last page again: with one page, the counter gives 0
            // and then 1, which is held to 0.
            if (method == u"tools/list")
                return result(r, pages.value(std::min(page++, int(pages.size()) - 1)));
            if (method == u"tools/call" && call)
                return call(r);
            // A tools/call also ends up here when the test has set no call handler.
            return rpcError(r, "no such method");
        });
    }
    // The recorded requests with this method, in order of arrival, so that a test can check how
    // often and with what the client asked.
    QList<ReceivedRequest> requests(const QString &method) const {
        QList<ReceivedRequest> out;
        for (const ReceivedRequest &r : server.requests())
            if (methodOf(r) == method)
                out.append(r);
        return out;
    }
    std::shared_ptr<MCPConnection> open(const std::optional<QString> &token = std::nullopt) const {
        return MCPConnection::open(server.url(QStringLiteral("/mcp")).toString(), token);
    }
};

// Gives the text of the exception, or a fixed text when nothing is thrown, so that one comparison
// covers both whether the call failed and how the failure reads.
QString failureOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const std::exception &e) {
        return describe(e);
    }
    return QStringLiteral("(no failure)");
}

// The id is fixed and keychain items are stored under it, so a token stored by one step of a test
// is found by the connection opened in the next.
MCPServer urlServer(const QUrl &url, MCPServer::Auth auth) {
    MCPServer s;
    s.id = QStringLiteral("5E0F2A1B-3C4D-4E5F-8A9B-0C1D2E3F4A5B");
    s.name = QStringLiteral("Wiki");
    s.transport = MCPServer::Transport::ofURL(url.toString());
    s.auth = std::move(auth);
    return s;
}


// Each test starts its own server, so request counts and positions begin at zero. The checks look
// at the recorded requests as well as at what the call returned, because much of what is tested
// shows only on the wire.
class TestMCPConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The bearer source is static, so one set by a test would also serve the tests after it, and
    // its lambda refers to locals that are gone by then. With nullptr, stored tokens are used
    // again.
    void cleanup() { MCPConnection::setOAuthBearer(nullptr); }

    void handshakeOnceThenRequestsCountUp() {
        WireServer w;
        auto connection = w.open();
        // Opening alone sends nothing that is waited for here; the first call brings the handshake
        // with it and then asks for the list.
        QCOMPARE(doduvadiv::waitFor(connection->listTools()).size(), 1);
        w.call = [](const ReceivedRequest &r) { return result(r, {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "hi"}}}}}); };
        QCOMPARE(doduvadiv::waitFor(connection->callTool("echo", R"({"message":"hi"})")), QStringLiteral("hi"));

        const QList<ReceivedRequest> &all = w.server.requests();
        // These are initialize, its notification, tools/list and tools/call. A second handshake
        // before the tool call would make it six.
        QCOMPARE(all.size(), 4);
        const QJsonObject init = bodyOf(all[0]);
        // The ids are part of the expected wire: 2 for initialize, none for the notification, 3
        // for the list and 4 for the call.
        QCOMPARE(init.value("id"), QJsonValue(2));
        QCOMPARE(init.value("params").toObject(),
                 QJsonObject({{"protocolVersion", "2025-06-18"},
                              {"capabilities", QJsonObject()},
                              {"clientInfo", QJsonObject{{"name", "Doduvadiv"}, {"version", "0.5"}}}}));
        QCOMPARE(bodyOf(all[1]), QJsonObject({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
        QCOMPARE(bodyOf(all[2]), QJsonObject({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "tools/list"}}));
        QCOMPARE(bodyOf(all[3]).value("id"), QJsonValue(4));
        QCOMPARE(bodyOf(all[3]).value("params").toObject(),
                 QJsonObject({{"name", "echo"}, {"arguments", QJsonObject{{"message", "hi"}}}}));
        for (const ReceivedRequest &r : all) {
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
            QCOMPARE(r.header("accept"), QByteArray("application/json, text/event-stream"));
            // Messages are compact JSON on one line, the form that MCP also requires over stdio,
            // where a line break ends a message.
            QVERIFY(!r.body.contains('\n'));
        }
        // The session id of the initialize reply travels with every later request.
        QVERIFY(all[0].header("mcp-session-id").isEmpty());
        QCOMPARE(all[3].header("mcp-session-id"), QByteArray("session-1"));
    }

    void initializeTriesEachVersion_data() {
        QTest::addColumn<int>("refusals");    // how many initialize attempts are refused
        QTest::addColumn<bool>("asHTTP400");  // refused with HTTP 400 instead of a JSON-RPC error
        QTest::addColumn<QString>("outcome"); // "" when listing succeeds
        QTest::newRow("JSON-RPC error twice") << 2 << false << QString();
        QTest::newRow("HTTP 400 once") << 1 << true << QString();
        // When each version is refused, the error that reaches the caller is the one for the last
        // version tried.
        QTest::newRow("all three refused") << 3 << false << QStringLiteral("refused 2024-11-05");
    }
    void initializeTriesEachVersion() {
        QFETCH(int, refusals);
        QFETCH(bool, asHTTP400);
        QFETCH(QString, outcome);
        WireServer w;
        int seen = 0;
        w.before = [&](const ReceivedRequest &r) -> std::optional<ScriptedResponse> {
            // The || stops at its first true operand, so seen counts initialize requests only.
            // With 2 refusals, attempts 0 and 1 are refused and the third falls through to the
            // normal answer.
            if (methodOf(r) != u"initialize" || seen++ >= refusals)
                return std::nullopt;
            // The refusal names the version, so the outcome shows which attempt the reported error
            // came from.
            const QString version = bodyOf(r).value("params").toObject().value("protocolVersion").toString();
            return asHTTP400 ? ScriptedResponse::text("bad version", 400) : rpcError(r, "refused " + version);
        };
        auto connection = w.open();
        const QString failure = failureOf([&] { doduvadiv::waitFor(connection->listTools()); });
        QCOMPARE(failure, outcome.isEmpty() ? QStringLiteral("(no failure)") : outcome);
        QStringList versions;
        for (const ReceivedRequest &r : w.requests("initialize"))
            versions.append(bodyOf(r).value("params").toObject().value("protocolVersion").toString());
        // One attempt more than there were refusals, but at most three: 1 refusal gives the first
        // two versions, and 3 refusals give all three because there is no fourth to try.
        QCOMPARE(versions, QStringList({"2025-06-18", "2025-03-26", "2024-11-05"}).mid(0, std::min(refusals + 1, 3)));
        // The notification follows only a successful initialize.
        QCOMPARE(w.requests("notifications/initialized").size(), outcome.isEmpty() ? 1 : 0);
    }

    // A server that sends the client on to another one: the token does not
    // follow it there.
    void tokenStaysWithItsServer() {
        WireServer w;
        WireServer other;
        const QUrl target = other.server.url(QStringLiteral("/mcp"));
        // Each request is answered with a 307, which asks the client to repeat the same method and
        // body at the new address. A client that obeyed would send its POST, and perhaps its
        // token, to the other server.
        w.before = [&](const ReceivedRequest &) -> std::optional<ScriptedResponse> {
            ScriptedResponse moved = ScriptedResponse::text({}, 307);
            moved.headers.append(qMakePair(QByteArray("Location"), target.toEncoded()));
            return moved;
        };
        auto connection = w.open(QStringLiteral("secret-token"));
        const QString failure = failureOf([&] { doduvadiv::waitFor(connection->listTools()); });
        // Removing the path leaves scheme, host and port, so the message is only required to name
        // the server that was refused.
        QVERIFY2(failure.startsWith("Refused a redirect to " + target.adjusted(QUrl::RemovePath).toString()),
                 qPrintable(failure));
        // The refusal comes before any contact: the other server does not even see a request
        // without the token.
        QVERIFY(other.server.requests().isEmpty());
    }

    void unauthorisedInitializeIsNotRetried() {
        WireServer w;
        w.before = [](const ReceivedRequest &r) -> std::optional<ScriptedResponse> {
            ScriptedResponse reply = ScriptedResponse::text("who are you", 401);
            reply.headers.append(qMakePair(QByteArray("mcp-session-id"), QByteArray("from-401")));
            // Only initialize is refused; other methods fall through to the normal answers, so the
            // refusal alone keeps the client from going on.
            return methodOf(r) == u"initialize" ? std::optional(reply) : std::nullopt;
        };
        auto connection = w.open(QStringLiteral("secret-token"));
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(connection->listTools()); }), QStringLiteral("Needs sign-in"));
        // A 401 is not taken as a refused version, so the older versions are not tried, unlike
        // with the HTTP 400 above.
        QCOMPARE(w.requests("initialize").size(), 1);
        QCOMPARE(w.server.requests().at(0).header("authorization"), QByteArray("Bearer secret-token"));
        // A session id given with a 401 is kept and sent next time.
        failureOf([&] { doduvadiv::waitFor(connection->listTools()); });
        // Position 1 is the initialize of the second call, because the first call stopped after a
        // single request.
        QCOMPARE(w.server.requests().at(1).header("mcp-session-id"), QByteArray("from-401"));
    }

    void failingNotificationDoesNotFailTheCall() {
        WireServer w;
        w.before = [](const ReceivedRequest &r) -> std::optional<ScriptedResponse> {
            if (methodOf(r) == u"notifications/initialized")
                return ScriptedResponse::text("oops", 500);
            return std::nullopt;
        };
        // The 500 is passed over: the list request still goes out, and the default page with its
        // one tool comes back.
        QCOMPARE(doduvadiv::waitFor(w.open()->listTools()).size(), 1);
    }

    void pagesAreFollowedUntilTheyStop_data() {
        QTest::addColumn<QList<QJsonObject>>("pages");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("names");
        const QJsonObject a{{"name", "a"}}, b{{"name", "b"}};
        // A page without a tools key counts as empty, but its cursor is still followed.
        QTest::newRow("page without tools asks for the next")
            << QList<QJsonObject>{{{"nextCursor", "p2"}}, {{"tools", QJsonArray{a}}}} << 2 << QStringList{"a"};
        // The presence of nextCursor asks for another page, not its content, so an empty string
        // must be sent back as well.
        QTest::newRow("empty cursor still asks")
            << QList<QJsonObject>{{{"tools", QJsonArray{a}}, {"nextCursor", ""}}, {{"tools", QJsonArray{b}}}} << 2
            << QStringList{"a", "b"};
        // The second page repeats the cursor that was just used to fetch it. Its tools are kept,
        // but no third request follows, since it could go round for ever.
        QTest::newRow("repeated cursor stops")
            << QList<QJsonObject>{{{"tools", QJsonArray{a}}, {"nextCursor", "same"}}, {{"tools", QJsonArray{b}}, {"nextCursor", "same"}}}
            << 2 << QStringList{"a", "b"};
        // The 7 spoils the whole list of this page, so even the good tool "a" is lost. An object
        // without a name costs only itself, as toolFieldsAreReadLeniently() shows.
        QTest::newRow("a page holding a non-object gives none of its tools")
            << QList<QJsonObject>{{{"tools", QJsonArray{a, 7}}}} << 1 << QStringList{};
    }
    void pagesAreFollowedUntilTheyStop() {
        QFETCH(QList<QJsonObject>, pages);
        QFETCH(int, requests);
        QFETCH(QStringList, names);
        WireServer w;
        w.pages = pages;
        QStringList got;
        for (const MCPConnection::Tool &t : doduvadiv::waitFor(w.open()->listTools()))
            got.append(t.name);
        QCOMPARE(got, names);
        const QList<ReceivedRequest> lists = w.requests("tools/list");
        QCOMPARE(lists.size(), requests);
        // The second request must carry the first page's cursor unchanged and nothing else in its
        // parameters.
        if (requests > 1)
            QCOMPARE(bodyOf(lists[1]).value("params").toObject(), QJsonObject({{"cursor", pages[0].value("nextCursor")}}));
    }

    void endlessPagingStopsAfter100Pages() {
        WireServer w;
        int n = 0;
        w.before = [&](const ReceivedRequest &r) -> std::optional<ScriptedResponse> {
            if (methodOf(r) != u"tools/list")
                return std::nullopt;
            ++n;
            // Each page has a new cursor, so the rule about repeated cursors never applies and
            // only the limit of 100 pages can end the loop. With one tool per page, the size of
            // the list equals the number of pages read.
            return result(r, {{"tools", QJsonArray{QJsonObject{{"name", QString::number(n)}}}}, {"nextCursor", QString::number(n)}});
        };
        QCOMPARE(doduvadiv::waitFor(w.open()->listTools()).size(), 100);
        QCOMPARE(n, 100);
    }

    void toolFieldsAreReadLeniently() {
        WireServer w;
        // The first item has no name and is left out. The second has a number as its description
        // and a string as its hint; both are treated as missing. The third has each field in its
        // proper type.
        w.pages = {{{"tools", QJsonArray{
                                  QJsonObject{{"description", "no name"}},
                                  QJsonObject{{"name", "bare"}, {"description", 42}, {"annotations", QJsonObject{{"readOnlyHint", "yes"}}}},
                                  QJsonObject{{"name", "full"},
                                              {"description", "Reads"},
                                              {"inputSchema", QJsonObject{{"type", "object"}, {"required", QJsonArray{"q"}}}},
                                              {"annotations", QJsonObject{{"readOnlyHint", false}}}},
                              }}}};
        const QList<MCPConnection::Tool> tools = doduvadiv::waitFor(w.open()->listTools());
        QCOMPARE(tools.size(), 2);
        // A tool without a schema gets that of an object with no properties. The missing hint
        // stays unset, which is not the same as the false of the next tool.
        QCOMPARE(tools[0], (MCPConnection::Tool{"bare", "", std::nullopt, R"({"properties":{},"type":"object"})"}));
        // The schema is kept as compact JSON text. QJsonObject sorts its keys, so "required" comes
        // before "type" although the server was given them the other way round.
        QCOMPARE(tools[1], (MCPConnection::Tool{"full", "Reads", false, R"({"required":["q"],"type":"object"})"}));
    }

    void toolResultsBecomeOneText_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QJsonValue>("result"); // undefined: a reply without "result"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("sentArguments");
        const QJsonObject textItem{{"type", "text"}, {"text", "one"}};
        const QJsonObject resource{{"type", "resource"}, {"resource", QJsonObject{{"uri", "x:1"}, {"text", "two"}}}};
        const QJsonObject image{{"type", "image"}, {"data", "AAAA"}, {"mimeType", "image/png"}};
        QTest::newRow("texts and resources joined; images left out")
            << R"({"q":1})" << QJsonValue(QJsonObject{{"content", QJsonArray{textItem, image, resource}}}) << "one\ntwo"
            << QJsonObject{{"q", 1}};
        // The arguments come as text and must parse to a JSON object. Anything else is replaced by
        // an empty object, and the call is still made.
        QTest::newRow("arguments that are an array are sent empty")
            << "[1,2]" << QJsonValue(QJsonObject{{"content", QJsonArray{textItem}}}) << "one" << QJsonObject();
        QTest::newRow("arguments that are not JSON are sent empty")
            << "{oops" << QJsonValue(QJsonObject{{"content", QJsonArray{textItem}}}) << "one" << QJsonObject();
        // The image gives no text, so the structured content is written out as compact JSON
        // instead, with its keys sorted: "a" before "b".
        QTest::newRow("only structured content")
            << "{}" << QJsonValue(QJsonObject{{"content", QJsonArray{image}}, {"structuredContent", QJsonObject{{"b", 2}, {"a", "x"}}}})
            << R"({"a":"x","b":2})" << QJsonObject();
        // The prefix is added even when there is no text to follow it, so the caller can still see
        // that the tool failed.
        QTest::newRow("error without content") << "{}" << QJsonValue(QJsonObject{{"isError", true}}) << "Error: " << QJsonObject();
        QTest::newRow("error with text")
            << "{}" << QJsonValue(QJsonObject{{"isError", true}, {"content", QJsonArray{textItem}}}) << "Error: one" << QJsonObject();
        QTest::newRow("no result") << "{}" << QJsonValue(QJsonValue::Undefined) << "" << QJsonObject();
        // The limit counts characters and not bytes: each é takes two bytes in UTF-8, so the
        // 12,000 that are kept make 24,000 bytes.
        QTest::newRow("long text is cut to 12,000 characters")
            << "{}" << QJsonValue(QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", QString(20000, u'é')}}}}})
            << QString(12000, u'é') << QJsonObject();
    }
    void toolResultsBecomeOneText() {
        QFETCH(QString, arguments);
        QFETCH(QJsonValue, result);
        QFETCH(QString, text);
        QFETCH(QJsonObject, sentArguments);
        WireServer w;
        w.call = [&](const ReceivedRequest &r) {
            QJsonObject reply{{"jsonrpc", "2.0"}, {"id", bodyOf(r).value("id")}};
            // Undefined leaves the key out of the reply altogether, which is not the same as
            // sending a null result.
            if (!result.isUndefined())
                reply.insert("result", result);
            return ScriptedResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        };
        QCOMPARE(doduvadiv::waitFor(w.open()->callTool("t", arguments)), text);
        QCOMPARE(bodyOf(w.requests("tools/call").at(0)).value("params").toObject().value("arguments").toObject(), sentArguments);
    }

    void errorRepliesBecomeProtocolErrors_data() {
        QTest::addColumn<QJsonValue>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("with a message") << QJsonValue("Tool not found") << "Tool not found";
        // The number is not turned into text; a fixed wording takes its place.
        QTest::newRow("without a string message") << QJsonValue(12) << "MCP error";
    }
    void errorRepliesBecomeProtocolErrors() {
        QFETCH(QJsonValue, message);
        QFETCH(QString, text);
        WireServer w;
        w.call = [&](const ReceivedRequest &r) { return rpcError(r, message); };
        auto connection = w.open();
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(connection->callTool("t", "{}")); }), text);
        // The connection stays usable, without a new handshake.
        QCOMPARE(doduvadiv::waitFor(connection->listTools()).size(), 1);
        // An error reply concerns its own call only, so the list request above goes out on the
        // same session, and initialize is still counted once.
        QCOMPARE(w.requests("initialize").size(), 1);
    }

    void eventStreamAnswerIsTheLastReplyLine() {
        WireServer w;
        w.call = [](const ReceivedRequest &r) {
            // Taken from the request, since the answer is recognised as the reply to this call and
            // a fixed number would break when the count of ids changes.
            const QByteArray id = QByteArray::number(bodyOf(r).value("id").toInteger());
            // Three events: a progress message with CRLF line ends, the reply with extra blanks
            // and a tab around its JSON, and a message that carries no result. The middle one must
            // be picked, so taking simply the first or the last event would fail.
            return ScriptedResponse::events({
                "event: message\r\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\",\"params\":{\"progress\":1}}\r\n\r\n",
                "data:  {\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":{\"content\":[{\"type\":\"text\",\"text\":\"done\"}]}}\t\n\n",
                "data: {\"jsonrpc\":\"2.0\",\"method\":\"ping\"}\n\n",
            });
        };
        QCOMPARE(doduvadiv::waitFor(w.open()->callTool("slow", "{}")), QStringLiteral("done"));
    }

    void eventStreamWithoutAReplyIsAParseError() {
        WireServer w;
        // The only event has a method and no result, so it is no reply. The stream then ends, and
        // the call must fail the way it does for a body that cannot be parsed.
        w.call = [](const ReceivedRequest &) { return ScriptedResponse::events({"data: {\"method\":\"ping\"}\n\n"}); };
        const QString failure = failureOf([&] { doduvadiv::waitFor(w.open()->callTool("t", "{}")); });
        QVERIFY2(failure.contains(QStringLiteral("isn't valid JSON")), qPrintable(failure));
    }

    void otherStatusesCarryTheFirst200BytesOfTheBody() {
        WireServer w;
        // 199 ASCII bytes, then a two-byte character cut by the 200-byte limit.
        const QByteArray body = QByteArray(199, 'x') + "\xc3\xa9" + QByteArray(300, 'y');
        w.call = [&](const ReceivedRequest &) { return ScriptedResponse::text(body, 500); };
        // The cut is made in bytes, before decoding: byte 200 is the first half of the two-byte
        // character and turns into one replacement character, and none of the y's get in.
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(w.open()->callTool("t", "{}")); }),
                 QStringLiteral("HTTP 500: ") + QString(199, u'x') + QChar(QChar::ReplacementCharacter));
    }

    void brokenConnectionIsAnErrorNotAHang() {
        WireServer w;
        w.call = [](const ReceivedRequest &) {
            ScriptedResponse r;
            // The handshake is answered as usual; only the tool call loses its connection, so the
            // failure comes from an established session.
            r.dropConnection = true;
            return r;
        };
        auto connection = w.open();
        bool transferFailed = false;
        try {
            doduvadiv::waitFor(connection->callTool("t", "{}"));
        } catch (const TransferError &) {
            transferFailed = true;
        }
        QVERIFY(transferFailed);
    }

    void oauthServerRefreshesOnceOn401() {
        TestEnv env;
        WireServer w;
        // The server refuses even the renewed token, so the test shows both that a refresh is
        // tried and that it is not tried again.
        w.before = [](const ReceivedRequest &) -> std::optional<ScriptedResponse> {
            return ScriptedResponse::text("expired", 401);
        };
        QList<bool> asked;
        // Takes the place of the stored tokens. The last argument says whether a new token is
        // wanted, and the two answers differ so that the requests show which one was sent. The
        // lambda refers to a local of this test and must not be used after it, which cleanup()
        // sees to.
        MCPConnection::setOAuthBearer([&](Keychain, MCPServer, bool refresh) -> QCoro::Task<QString> {
            asked.append(refresh);
            co_return refresh ? QStringLiteral("fresh") : QStringLiteral("stale");
        });
        auto connection = MCPConnection::open(urlServer(w.server.url("/mcp"), MCPServer::Auth::oauth()), env.keychain());
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(connection->listTools()); }), QStringLiteral("Needs sign-in"));
        // The first request goes out with the token at hand, the 401 brings one refresh and one
        // repeat, and the second 401 is reported as a need to sign in.
        QCOMPARE(asked, QList<bool>({false, true}));
        QCOMPARE(w.server.requests().size(), 2);
        QCOMPARE(w.server.requests().at(0).header("authorization"), QByteArray("Bearer stale"));
        QCOMPARE(w.server.requests().at(1).header("authorization"), QByteArray("Bearer fresh"));
    }

    void oauthServerWithoutTokensNeedsSignIn() {
        TestEnv env;
        WireServer w;
        // One server value serves all the steps, because the token set is stored and looked up
        // under its id.
        const MCPServer server = urlServer(w.server.url("/mcp"), MCPServer::Auth::oauth());
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(MCPConnection::open(server, env.keychain())->listTools()); }), QStringLiteral("Needs sign-in"));
        // A stored item that is not a token set counts as none.
        if (!MCPSecrets::setOAuthText(env.keychain(), QStringLiteral("not json {"), server.id))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(MCPConnection::open(server, env.keychain())->listTools()); }), QStringLiteral("Needs sign-in"));
        // Both failures happened before anything was sent: without a usable token the server is
        // not contacted at all.
        QCOMPARE(w.server.requests().size(), 0);
        // A stored token set is sent as it is.
        QVERIFY(MCPSecrets::setOAuthText(env.keychain(), QStringLiteral(R"({"accessToken":"at-1","tokenEndpoint":"x","clientID":"c","resource":"r"})"), server.id));
        doduvadiv::waitFor(MCPConnection::open(server, env.keychain())->listTools());
        // The first request is the initialize, so the token is already there in the handshake.
        // Only the access token is sent, as a bearer.
        QCOMPARE(w.server.requests().first().header("authorization"), QByteArray("Bearer at-1"));
    }

    void credentialsByAuth() {
        TestEnv env;
        WireServer w;
        const MCPServer server = urlServer(w.server.url("/mcp"), MCPServer::Auth::token());
        // No stored token: no header (the server then decides).
        doduvadiv::waitFor(MCPConnection::open(server, env.keychain())->listTools());
        // The last request is the tools/list that follows the handshake. Each step opens a new
        // connection, so that it looks up its credentials afresh.
        QVERIFY(!w.server.requests().last().headers.contains("authorization"));
        if (!MCPSecrets::setToken(env.keychain(), QStringLiteral("pasted"), server.id))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "No Secret Service on this bus");
        doduvadiv::waitFor(MCPConnection::open(server, env.keychain())->listTools());
        QCOMPARE(w.server.requests().last().header("authorization"), QByteArray("Bearer pasted"));
        // Another workspace's keychain holds no token for it.
        doduvadiv::waitFor(MCPConnection::open(server, Keychain(QStringLiteral("0123456789abcdef")))->listTools());
        // The token was stored through the other keychain, so the same server id finds nothing in
        // this one.
        QVERIFY(!w.server.requests().last().headers.contains("authorization"));

        // External: exactly the other application's headers, nothing of our own.
        const QString file = env.tempDir() + QStringLiteral("/settings.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The reference mcp.servers::wiki leads here: the dots step through nested objects, and
        // the name after the two colons picks the entry.
        f.write(R"({"mcp": {"servers": {"wiki": {"url": "x", "headers": {"X-Api-Key": "k1", "n": 3}}}}})");
        f.close();
        doduvadiv::waitFor(MCPConnection::open(urlServer(w.server.url("/mcp"), MCPServer::Auth::external(file, "mcp.servers::wiki")), env.keychain())->listTools());
        QCOMPARE(w.server.requests().last().header("x-api-key"), QByteArray("k1"));
        QVERIFY(!w.server.requests().last().headers.contains("authorization"));
        // The value of "n" is a number and not a string, so it is not sent as a header.
        QVERIFY(!w.server.requests().last().headers.contains("n"));
    }

    void credentialsNeverGoToPlainRemoteHTTP() {
        TestEnv env;
        // A second kind of credential: headers from another application's file must be held back
        // just like the bearer token.
        const QString file = env.tempDir() + QStringLiteral("/c.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"mcpServers": {"w": {"headers": {"X-Custom": "secret"}}}})");
        f.close();
        // The text names the host only. Names under .invalid are reserved and do not resolve, so
        // no real server could receive the key even if it were sent.
        const QString refusal = QStringLiteral("Keys are sent only over https or to this computer; refused to send one to example.invalid");
        QCOMPARE(failureOf([&] { doduvadiv::waitFor(MCPConnection::open("http://example.invalid/mcp", "tok")->listTools()); }), refusal);
        // The file is read through the external setting here, and the refusal must read the same
        // as for the token above.
        QCOMPARE(failureOf([&] {
                     doduvadiv::waitFor(MCPConnection::open(urlServer(QUrl("http://example.invalid/mcp"),
                                                           MCPServer::Auth::external(file, "mcpServers::w")), env.keychain())
                                 ->listTools());
                 }),
                 refusal);
    }

    void invalidURLs_data() {
        QTest::addColumn<QString>("url");
        // The scheme is compared as written, so capitals are refused although URL schemes ignore
        // case.
        QTest::newRow("capital scheme") << "HTTP://localhost/mcp";
        QTest::newRow("ftp") << "ftp://localhost/mcp";
        QTest::newRow("not a URL") << "not a url";
        QTest::newRow("empty") << "";
    }
    void invalidURLs() {
        QFETCH(QString, url);
        // There is no wait here: open() itself throws, before there is any call to wait for.
        QCOMPARE(failureOf([&] { MCPConnection::open(url, std::nullopt); }), QStringLiteral("Invalid server URL"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMCPConnection)
} // namespace tst_mcpconnection

#include "tst_mcpconnection.moc"
