/*
 * Tests AnthropicChat in two ways: body() and reply() are called directly to check how turns,
 * tools and messages are mapped, while complete(), stream() and listModels() talk to a loopback
 * server with scripted replies. The streaming tests write server-sent events by hand, cut them
 * into pieces, and compare the text passed to the callback with the final reply. Errors arrive as
 * APIError when the service reports them and as TransferError when the connection stalls or
 * breaks.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/AnthropicChat.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "net/TransferError.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Writes one server-sent event: the event line, the data line and the blank line that ends it. The
// JSON must be compact, because line breaks inside it would split the data over several lines.
QByteArray sse(const char *type, const QJsonObject &data) {
    return QByteArray("event: ") + type + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}
// The index says which content block the text belongs to; that block has to be opened by a
// content_block_start with the same index.
QByteArray textDelta(int index, const QString &text) {
    return sse("content_block_delta", {{"type", "content_block_delta"}, {"index", index},
                                       {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}});
}
} // namespace

class TestAnthropicChat : public QObject {
    Q_OBJECT
    LoopbackServer *m_server = nullptr;

private Q_SLOTS:
    // Each test and each data row gets its own server, so first() on the request list means the
    // first request of that row.
    void init() {
        m_server = new LoopbackServer(this);
        ServiceAddresses::setOverride(ServiceAddresses::Service::Anthropic, m_server->url("").toString().chopped(0));
    }
    void cleanup() {
        ServiceAddresses::setOverride(ServiceAddresses::Service::Anthropic, {});
        delete m_server;
    }

    // Without a set effort the model name decides, and the match is case-sensitive:
    // "claude-Haiku-5" is not recognised as haiku and gets medium. A set effort beats the model,
    // so haiku with "high" stays high.
    void effortByModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("effort");
        QTest::addColumn<QString>("expected");
        QTest::newRow("haiku") << "claude-haiku-5-5" << QString() << "low";
        QTest::newRow("Haiku in capitals") << "claude-Haiku-5" << QString() << "medium";
        QTest::newRow("sonnet") << "claude-sonnet-5-5" << QString() << "medium";
        QTest::newRow("set effort wins") << "claude-haiku-5-5" << "high" << "high";
    }
    void effortByModel() {
        QFETCH(QString, model);
        QFETCH(QString, effort);
        QFETCH(QString, expected);
        // An empty string in the row stands for no setting at all, hence nullopt and not an empty
        // effort.
        const AnthropicChat chat("k", effort.isEmpty() ? std::nullopt : std::optional<QString>(effort));
        const QJsonObject body = chat.body(model, {ChatTurn::user("x")}, {});
        QCOMPARE(body.value("output_config").toObject().value("effort").toString(), expected);
        QCOMPARE(body.value("max_tokens").toInt(), 8000);
        // With no tools the key is left out altogether instead of being sent as an empty list.
        QVERIFY(!body.contains("tools"));
        QVERIFY(!body.contains("system"));
    }

    // Each turn becomes one message, in order, even the last one with no tool results. An
    // assistant turn holds the raw JSON of an earlier reply, so it needs no mapping of its own.
    void bodyMapsTurnsAndTools() {
        const AnthropicChat chat("k");
        const ImageInput image{"IMG", "image/jpeg", {}};
        // Of the two tool results, the first has an id given by the service and the second an id
        // starting with "text-call-". Of the two tools, the second has a schema that can't be
        // parsed.
        const QJsonObject body = chat.body(
            "m",
            {ChatTurn::user("see", {image}), ChatTurn::assistant(R"({"role":"assistant","content":[{"type":"text","text":"x"}]})"),
             ChatTurn::toolResults({{"toolu_1", "a", "r1"}, {"text-call-0000ABCD", "b", "r2"}}), ChatTurn::toolResults({})},
            {{"one", "1", R"({"type":"object","properties":{}})"}, {"two", "2", "not json"}});
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 4);
        const QJsonArray content = messages[0].toObject().value("content").toArray();
        // The image comes before the text of the same turn, and its bytes are sent as base64.
        QCOMPARE(content[0].toObject().value("source").toObject(),
                 (QJsonObject{{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", QString::fromLatin1(QByteArray("IMG").toBase64())}}));
        QCOMPARE(content[1].toObject(), (QJsonObject{{"type", "text"}, {"text", "see"}}));
        const QJsonArray results = messages[2].toObject().value("content").toArray();
        QCOMPARE(results[0].toObject(), (QJsonObject{{"type", "tool_result"}, {"tool_use_id", "toolu_1"}, {"content", "r1"}}));
        // No tool_use block in the conversation has this id, so the result goes out as plain text
        // that names the tool instead of as a tool_result.
        QCOMPARE(results[1].toObject(), (QJsonObject{{"type", "text"}, {"text", "Result of b:\nr2"}}));
        QCOMPARE(messages[3].toObject().value("content").toArray().size(), 0);
        const QJsonArray tools = body.value("tools").toArray();
        // Only the last tool carries the cache mark. A cache mark covers the request up to that
        // point, so one mark takes in all tools before it.
        QVERIFY(!tools[0].toObject().contains("cache_control"));
        QCOMPARE(tools[1].toObject().value("cache_control").toObject(), (QJsonObject{{"type", "ephemeral"}}));
        // "not json" is replaced by the smallest object schema, so one bad tool doesn't spoil the
        // whole request.
        QCOMPARE(tools[1].toObject().value("input_schema").toObject(), (QJsonObject{{"type", "object"}}));
        // With a single tool, the first is also the last and has to be marked.
        QVERIFY(chat.body("m", {}, {{"only", "", "{}"}}).value("tools").toArray()[0].toObject().contains("cache_control"));
    }

    // The reply text comes from text blocks only, so the thinking stays out of it. A tool_use
    // without an id is dropped, since its result could not be assigned, and a missing input
    // becomes "{}".
    void replyMapping() {
        const QJsonObject message = QJsonDocument::fromJson(R"({"role":"assistant","stop_reason":"tool_use","content":[
            {"type":"thinking","thinking":"hmm","signature":"sg"},{"type":"text","text":"Let me look."},
            {"type":"tool_use","id":"toolu_1","name":"find","input":{"path":"a/b"}},{"type":"tool_use","name":"noid"},
            {"type":"tool_use","id":"toolu_2","name":"bare"}]})").object();
        const ChatReply reply = AnthropicChat::reply(message);
        QCOMPARE(reply.text, QStringLiteral("Let me look."));
        QCOMPARE(reply.calls, (QList<ChatToolCall>{{"toolu_1", "find", R"({"path":"a/b"})"}, {"toolu_2", "bare", "{}"}}));
        const QJsonObject raw = QJsonDocument::fromJson(reply.raw).object();
        // The raw form keeps every block as received, including the thinking with its signature
        // and the call without an id, so that it can be sent back as an assistant turn.
        QCOMPARE(raw.value("content"), message.value("content"));
        QCOMPARE(raw.value("role").toString(), QStringLiteral("assistant"));
    }

    // The description names the category from stop_details, or the word "refusal" when there are
    // no details. Both rows also hold text, which must not turn a refusal into a normal reply.
    void refusal_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("description");
        QTest::newRow("with category") << QByteArray(R"({"stop_reason":"refusal","stop_details":{"category":"cyber"},"content":[{"type":"text","text":"x"}]})")
                                       << "Claude declined this request (cyber)";
        QTest::newRow("without details") << QByteArray(R"({"stop_reason":"refusal","content":[{"type":"text","text":"x"}]})")
                                         << "Claude declined this request (refusal)";
    }
    void refusal() {
        QFETCH(QByteArray, message);
        QFETCH(QString, description);
        try {
            AnthropicChat::reply(QJsonDocument::fromJson(message).object());
            QFAIL("expected refusal");
        } catch (const APIError &e) {
            QCOMPARE(e.description(), description);
        }
    }

    void completeAgainstServer() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"end_turn","usage":{}})"));
        const AnthropicChat chat("sk-ant");
        const ChatReply reply = doduvadiv::waitFor(chat.complete("claude-sonnet-5-5", {ChatTurn::user("hi")}, {}, 5));
        QVERIFY(reply.text.isEmpty() && reply.calls.isEmpty()); // no content: no error from this client
        const ReceivedRequest &r = m_server->requests().first();
        QCOMPARE(r.path, QByteArray("/v1/messages"));
        QCOMPARE(r.header("x-api-key"), QByteArray("sk-ant"));
        QCOMPARE(r.header("anthropic-version"), QByteArray("2026-10-21"));
        // The key travels in x-api-key alone; no authorization header may be sent beside it.
        QVERIFY(!r.headers.contains("authorization"));
    }

    // Cuts of 3 bytes can fall inside a field name, a line break or the two bytes of "é", so the
    // client has to collect bytes up to a full line before it decodes them.
    void streamAssemblesBlocks_data() {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("whole") << 100000;
        QTest::newRow("3-byte pieces") << 3;
    }
    // Builds one stream with five blocks that exercise the different delta types, then checks the
    // callback, the calls and the raw message. The result must be the same for both piece sizes.
    void streamAssemblesBlocks() {
        QFETCH(int, pieceSize);
        TestEnv env;
        QByteArray s;
        s += sse("message_start", {{"type", "message_start"},
                                   {"message", QJsonObject{{"id", "msg"}, {"role", "assistant"}, {"content", QJsonArray{}}}}});
        // A line that starts with a colon is a comment in server-sent events and must be skipped.
        s += ": ping comment\n\n";
        s += sse("content_block_start", {{"type", "content_block_start"}, {"index", 0},
                                         {"content_block", QJsonObject{{"type", "thinking"}, {"thinking", ""}}}});
        // Thinking is collected into its block for the raw reply but never reaches the callback.
        s += sse("content_block_delta", {{"type", "content_block_delta"}, {"index", 0},
                                         {"delta", QJsonObject{{"type", "thinking_delta"}, {"thinking", "secret "}}}});
        s += sse("content_block_delta", {{"type", "content_block_delta"}, {"index", 0},
                                         {"delta", QJsonObject{{"type", "signature_delta"}, {"signature", "SIG"}}}});
        s += sse("content_block_start", {{"type", "content_block_start"}, {"index", 1},
                                         {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}});
        s += textDelta(1, "Hé");
        s += textDelta(1, "llo");
        // A delta for an index that was never started is dropped: it neither adds text nor creates
        // a block.
        s += textDelta(7, "orphan"); // no block started there
        s += sse("content_block_start", {{"type", "content_block_start"}, {"index", 2},
                                         {"content_block", QJsonObject{{"type", "tool_use"}, {"id", "toolu_9"}, {"name", "find"}, {"input", QJsonObject{}}}}});
        // The input arrives as text in two parts that are not valid JSON on their own; only {"q":
        // "a + /b"} joined can be parsed. The space after the colon is gone in the expected call
        // because the input is written out again in compact form.
        s += sse("content_block_delta", {{"type", "content_block_delta"}, {"index", 2},
                                         {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", "{\"q\": \"a"}}}});
        s += sse("content_block_delta", {{"type", "content_block_delta"}, {"index", 2},
                                         {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", "/b\"}"}}}});
        // No delta follows this block, so the input given at its start has to survive.
        s += sse("content_block_start", {{"type", "content_block_start"}, {"index", 3},
                                         {"content_block", QJsonObject{{"type", "tool_use"}, {"id", "toolu_10"}, {"name", "keep"}, {"input", QJsonObject{{"k", 1}}}}}});
        // The only delta for this block breaks off in the middle of a key, so the call falls back
        // to "{}" and the reply as a whole still succeeds.
        s += sse("content_block_start", {{"type", "content_block_start"}, {"index", 4},
                                         {"content_block", QJsonObject{{"type", "tool_use"}, {"id", "toolu_11"}, {"name", "broken"}, {"input", QJsonObject{}}}}});
        s += sse("content_block_delta", {{"type", "content_block_delta"}, {"index", 4},
                                         {"delta", QJsonObject{{"type", "input_json_delta"}, {"partial_json", "{\"unfinished"}}}});
        s += sse("message_delta", {{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", "tool_use"}}}});
        s += sse("message_stop", {{"type", "message_stop"}});
        m_server->enqueue(ScriptedResponse::events(cut(s, pieceSize), pieceSize < 10 ? 0 : 1));

        QStringList texts;
        const ChatReply reply = doduvadiv::waitFor(AnthropicChat("k").stream(
            "m", {ChatTurn::user("x")}, {{"find", "", "{}"}}, 5, [&](const QString &t) { texts.append(t); }));
        // The callback receives the whole text so far and not just the new part: "Hé" and then
        // "Héllo".
        QCOMPARE(texts, (QStringList{"Hé", "Héllo"}));
        QCOMPARE(reply.text, QStringLiteral("Héllo"));
        QCOMPARE(reply.calls, (QList<ChatToolCall>{{"toolu_9", "find", R"({"q":"a/b"})"},
                                                   {"toolu_10", "keep", R"({"k":1})"},
                                                   {"toolu_11", "broken", "{}"}}));
        const QJsonArray content = QJsonDocument::fromJson(reply.raw).object().value("content").toArray();
        // One thinking block, one text block and three tool calls; the orphan at index 7 added
        // none.
        QCOMPARE(content.size(), 5);
        QCOMPARE(content[0].toObject(), (QJsonObject{{"type", "thinking"}, {"thinking", "secret "}, {"signature", "SIG"}}));
        // In the raw message the input is an object again, not the string pieces it was streamed
        // in, as the service expects when the turn is sent back.
        QCOMPARE(content[2].toObject().value("input").toObject(), (QJsonObject{{"q", "a/b"}}));
        QCOMPARE(bodyOf(m_server->requests().first()).value("stream"), QJsonValue(true));
        QCOMPARE(m_server->requests().first().header("accept"), QByteArray("text/event-stream"));
    }

    // Both failures come inside a stream whose HTTP status is fine. A stop reason of refusal
    // throws as it does for a plain reply, and an error event becomes an APIError with its JSON as
    // the body.
    void streamedRefusalAndError() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::events(
            {sse("message_start", {{"type", "message_start"}, {"message", QJsonObject{{"content", QJsonArray{}}}}}),
             sse("message_delta", {{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", "refusal"}}}})}));
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(AnthropicChat("k").stream("m", {}, {}, 5, {})));

        m_server->enqueue(ScriptedResponse::events(
            {sse("error", {{"type", "error"}, {"error", QJsonObject{{"type", "overloaded_error"}, {"message", "Overloaded"}}}}),
             textDelta(0, "never")}));
        try {
            doduvadiv::waitFor(AnthropicChat("k").stream("m", {}, {}, 5, {}));
            QFAIL("expected the stream's error");
        } catch (const APIError &e) {
            // Status 0 tells an error from within the stream apart from one with an HTTP status.
            QCOMPARE(e.status(), 0);
            QVERIFY(e.body().contains("overloaded_error"));
            QVERIFY(e.body().contains("Overloaded"));
        }
    }

    // Each line is valid JSON with a field of the wrong type: a number as type, a list as message,
    // a string as index or block, a number as text. They must be skipped without an exception,
    // leaving an empty reply.
    void wrongShapesInEventsAreIgnored() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::events(
            {"data: {\"type\":5}\n", "data: {\"type\":\"message_start\",\"message\":[1]}\n",
             "data: {\"type\":\"content_block_start\",\"index\":\"zero\",\"content_block\":\"text\"}\n",
             "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":\"text\"}\n",
             "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":7}}\n",
             "data: {\"type\":\"message_delta\",\"delta\":[]}\n"}));
        const ChatReply reply = doduvadiv::waitFor(AnthropicChat("k").stream("m", {}, {}, 5, {}));
        QVERIFY(reply.text.isEmpty());
        QVERIFY(reply.calls.isEmpty());
    }

    // An error page that is not JSON is quoted in the description, cut to 300 characters: the 6 of
    // "<html>" plus 294 of the 2000 x's.
    void htmlErrorPage() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::text("<html>" + QByteArray(2000, 'x') + "</html>", 502, "text/html"));
        try {
            doduvadiv::waitFor(AnthropicChat("k").stream("m", {}, {}, 5, {}));
            QFAIL("expected 502");
        } catch (const APIError &e) {
            QCOMPARE(e.status(), 502);
            QCOMPARE(e.description(), QStringLiteral("API error 502: <html>") + QString(294, 'x'));
        }
    }

    // A stream that stops early must fail and not pass off its partial text as a finished reply.
    // Text handed to the callback before that stays with the caller.
    void stalledAndDroppedStreams() {
        TestEnv env;
        ScriptedResponse stalled = ScriptedResponse::events(
            {sse("content_block_start", {{"type", "content_block_start"}, {"index", 0},
                                         {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}}),
             textDelta(0, "part")});
        // The server sends its pieces and then goes silent with the connection open, so only the
        // timeout of 0.4 s can end the call.
        stalled.stallAfterChunks = true;
        m_server->enqueue(stalled);
        QStringList texts;
        QVERIFY_THROWS_EXCEPTION(TransferError, doduvadiv::waitFor(AnthropicChat("k").stream("m", {}, {}, 0.4, [&](const QString &t) {
                                     texts.append(t);
                                 })));
        QCOMPARE(texts, QStringList{"part"});

        // The connection breaks in the middle of a data line. Chunked encoding matters here: it
        // has an explicit end marker, so the client can tell a break from a normal end, whereas a
        // body without a length simply ends when the connection closes.
        ScriptedResponse dropped = ScriptedResponse::events({textDelta(0, "x"), "data: {\"ty"}, 3);
        dropped.chunkedEncoding = true;
        dropped.dropAfterChunks = true;
        m_server->enqueue(dropped);
        QVERIFY_THROWS_EXCEPTION(TransferError, doduvadiv::waitFor(AnthropicChat("k").stream("m", {}, {}, 5, {})));
    }

    // An entry without an id is left out, and the rest keep the order of the service; sorted by
    // name, haiku would come first.
    void listModelsThroughTheCatalog() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(R"({"data":[{"id":"claude-sonnet-5-5","type":"model"},{"type":"model"},{"id":"claude-haiku-5-5"}],"has_more":false})"));
        QCOMPARE(doduvadiv::waitFor(AnthropicChat("k").listModels()), (QStringList{"claude-sonnet-5-5", "claude-haiku-5-5"}));
        const ReceivedRequest &r = m_server->requests().first();
        QCOMPARE(r.path, QByteArray("/v1/models?limit=100"));
        QCOMPARE(r.header("x-api-key"), QByteArray("k"));
        QCOMPARE(r.header("anthropic-version"), QByteArray("2026-10-21"));
    }
};

// The .moc file included below holds the code generated for the Q_OBJECT class. It has to be
// included here because the class is declared in a .cpp file and not in a header.
DODUVADIV_TEST_GUILESS_MAIN(TestAnthropicChat)
#include "tst_anthropicchat.moc"
