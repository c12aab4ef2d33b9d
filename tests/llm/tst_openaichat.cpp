/*
 * Drives the chat client from building a request to assembling its reply. body() and reply() are
 * plain conversions and are checked without a network. complete(), stream() and listModels() run
 * against a loopback server: a test queues the scripted response, blocks in waitFor(), which also
 * brings failures back as exceptions, and then inspects the recorded request. The streaming tests
 * feed server-sent events, mostly built by delta(), and check both the running text passed to the
 * callback and the final reply.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/OpenAIChat.h"
#include "net/APIError.h"
#include "net/TransferError.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {

// Wraps one delta in a minimal chunk and ends it with the blank line that closes a server-sent
// event. A content of Hel becomes data: {"choices":[{"delta":{"content":"Hel"},"index":0}]}.
QByteArray delta(const QJsonObject &d) {
    return "data: " + QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", d}}}}})
                          .toJson(QJsonDocument::Compact) +
           "\n\n";
}
} // namespace

class TestOpenAIChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodyMapsTurnsAndTools() {
        const OpenAIChat chat("http://127.0.0.1:1/v1/", "");
        QCOMPARE(chat.baseURL(), QStringLiteral("http://127.0.0.1:1/v1"));
        QVERIFY(chat.headers().isEmpty());
        QCOMPARE(OpenAIChat("https://x//", "k").baseURL(), QStringLiteral("https://x/"));
        QCOMPARE(OpenAIChat("https://x", "k").headers().value("authorization"), QStringLiteral("Bearer k"));

        // The bytes need not be real images: they are only base64-encoded into a data URL, so PNG1
        // becomes UE5HMQ== after the prefix.
        const ImageInput a{"PNG1", "image/png", QUrl::fromLocalFile("/a/shot.png")};
        const ImageInput b{"JPG2", "image/jpeg", QUrl::fromLocalFile("/b/photo.jpg")};
        // Five turns give five messages, but not one to one: the assistant turn that isn't JSON is
        // dropped, and the tool results turn splits into two messages, so 1 + 1 + 0 + 2 + 1.
        const QList<ChatTurn> turns{
            ChatTurn::user("look", {a, b}),
            ChatTurn::assistant(R"({"role":"assistant","content":"","tool_calls":[{"id":"c1"}]})"),
            ChatTurn::assistant("not json"),
            ChatTurn::toolResults({{"c1", "search", "found"}, {"text-call-ABCDEF12", "lookup", "seen"}}),
            ChatTurn::user("plain"),
        };
        // The second schema is not valid JSON. The tool is still declared, with an empty object as
        // its parameters, so one bad schema doesn't cost the whole request.
        const QList<ChatTool> tools{{"search", "Searches", R"({"type":"object"})"}, {"broken", "B", "{nope"}};
        const QJsonObject body = chat.body("m1", turns, tools);
        // QJsonObject returns its keys sorted. The exact list also shows that a plain body has no
        // "stream" key.
        QCOMPARE(body.keys(), (QStringList{"messages", "model", "tools"}));
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 5);
        // With images attached, content turns into an array with the text first and the images in
        // the order given. A turn without images keeps a plain string, as messages[4] shows.
        const QJsonArray content = messages[0].toObject().value("content").toArray();
        QCOMPARE(content.size(), 3);
        QCOMPARE(content[0].toObject(), (QJsonObject{{"type", "text"}, {"text", "look"}}));
        QCOMPARE(content[1].toObject().value("image_url").toObject().value("url").toString(),
                 QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("PNG1").toBase64()));
        QCOMPARE(content[2].toObject().value("image_url").toObject().value("url").toString(),
                 QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(QByteArray("JPG2").toBase64()));
        QCOMPARE(messages[1].toObject().value("tool_calls").toArray().size(), 1);
        QCOMPARE(messages[2].toObject(), (QJsonObject{{"role", "tool"}, {"tool_call_id", "c1"}, {"content", "found"}}));
        // A result with the id text-call-ABCDEF12 goes back as a user message naming the tool,
        // while c1 above keeps the tool role and its call id.
        QCOMPARE(messages[3].toObject(), (QJsonObject{{"role", "user"}, {"content", "Result of lookup:\nseen"}}));
        QCOMPARE(messages[4].toObject(), (QJsonObject{{"role", "user"}, {"content", "plain"}}));
        const QJsonArray declared = body.value("tools").toArray();
        QCOMPARE(declared[0].toObject().value("type").toString(), QStringLiteral("function"));
        QCOMPARE(declared[1].toObject().value("function").toObject().value("parameters").toObject(), QJsonObject());
        // Without tools the key is left out altogether; an empty array would fail here.
        QVERIFY(!chat.body("m", {ChatTurn::user("x")}, {}).contains("tools"));
    }

    void replyMapping() {
        // (Kept free of raw strings with escapes: the meta-object compiler misreads them.)
        const QJsonObject message = QJsonDocument::fromJson(
            "{\"role\":\"assistant\",\"content\":null,\"tool_calls\":["
            "{\"id\":\"a\",\"type\":\"function\",\"function\":{\"name\":\"one\",\"arguments\":\"{\\\"q\\\":1}\"}},"
            "{\"type\":\"function\",\"function\":{\"name\":\"no id\"}},"
            "{\"id\":\"b\",\"function\":{\"name\":\"two\",\"arguments\":{\"not\":\"a string\"}}},"
            "{\"id\":\"c\",\"function\":{}}, 7]}").object();
        // Of the five entries only a and b survive: one has no id, c has no function name, and 7
        // is not an object. The arguments of b are an object where a string is expected, so they
        // are replaced by "{}".
        const ChatReply reply = OpenAIChat::reply(message);
        QCOMPARE(reply.text, QString());
        QCOMPARE(reply.calls.size(), 2);
        QCOMPARE(reply.calls[0], (ChatToolCall{"a", "one", "{\"q\":1}"}));
        QCOMPARE(reply.calls[1], (ChatToolCall{"b", "two", "{}"}));
        const QJsonObject raw = QJsonDocument::fromJson(reply.raw).object();
        QCOMPARE(raw.value("content").toString(), QString());
        // The raw echo keeps the tool calls exactly as received, including the entries left out of
        // reply.calls. A streamed reply behaves differently and leaves id-less pieces out of its
        // echo.
        QCOMPARE(raw.value("tool_calls"), message.value("tool_calls"));
    }

    void completeRoundTrip() {
        TestEnv env;
        LoopbackServer server;
        server.enqueue(ScriptedResponse::json(R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":"Hello","refusal":null},"finish_reason":"stop"}]})"));
        const OpenAIChat chat(server.url("/v1/").toString(), "sk-test");
        const ChatReply reply = doduvadiv::waitFor(chat.complete("gpt-5", {ChatTurn::user("hi")}, {}, 5));
        QCOMPARE(reply.text, QStringLiteral("Hello"));
        const ReceivedRequest &r = server.requests().first();
        // The base URL was given with a trailing slash, yet the path has a single slash before
        // "chat".
        QCOMPARE(r.path, QByteArray("/v1/chat/completions"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer sk-test"));
        QCOMPARE(bodyOf(r).value("model").toString(), QStringLiteral("gpt-5"));
        QVERIFY(!bodyOf(r).contains("stream"));
    }

    // Each body is valid JSON sent without an error status, but none holds a message where one is
    // looked for. In the last row a message exists, but inside an object instead of a list, and
    // that counts as empty too.
    void completeWithoutChoiceIsEmpty_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no choices") << QByteArray("{}");
        QTest::newRow("empty list") << QByteArray(R"({"choices":[]})");
        QTest::newRow("no message") << QByteArray(R"({"choices":[{"delta":{}}]})");
        QTest::newRow("choices not a list") << QByteArray(R"({"choices":{"message":{}}})");
    }
    void completeWithoutChoiceIsEmpty() {
        QFETCH(QByteArray, body);
        TestEnv env;
        LoopbackServer server;
        server.enqueue(ScriptedResponse::json(body));
        const OpenAIChat chat(server.url("/v1").toString(), "");
        try {
            doduvadiv::waitFor(chat.complete("m", {ChatTurn::user("hi")}, {}, 5));
            QFAIL("expected empty");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::Empty);
        }
        // Reached only after the expected exception, since QFAIL returns from the test. An empty
        // key must leave the header out of the actual request as well.
        QVERIFY(!server.requests().first().headers.contains("authorization"));
    }

    void invalidBaseURL() {
        const OpenAIChat chat("not a url", "k");
        // One pass per network entry point, so all three must report a bad base URL the same way.
        // Call and wait share the try block, so it makes no difference whether the failure is
        // thrown at once or through the future.
        for (int i = 0; i < 3; ++i) {
            try {
                if (i == 0)
                    doduvadiv::waitFor(chat.complete("m", {}, {}, 5));
                else if (i == 1)
                    doduvadiv::waitFor(chat.stream("m", {}, {}, 5, {}));
                else
                    doduvadiv::waitFor(chat.listModels());
                QFAIL("expected a failure");
            } catch (const APIError &e) {
                // The 0 stands where an HTTP status would go, as no request got an answer.
                QCOMPARE(e.description(), QStringLiteral("API error 0: Invalid base URL"));
            }
        }
    }

    // The first size exceeds the stream, so nothing is split. The small ones cut through "data:"
    // prefixes, JSON and multi-byte characters: ü takes two bytes in UTF-8 and the emoji four, so
    // decoding piece by piece would garble them.
    void streamAssemblesTextAndToolCalls_data() {
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("whole events") << 100000;
        QTest::newRow("7-byte pieces") << 7;
        QTest::newRow("1-byte pieces") << 1;
    }
    void streamAssemblesTextAndToolCalls() {
        QFETCH(int, pieceSize);
        TestEnv env;
        LoopbackServer server;
        QByteArray stream;
        // An opening delta with empty content must not trigger the callback; the expected texts
        // hold just two entries.
        stream += delta({{"role", "assistant"}, {"content", ""}});
        stream += delta({{"content", "Grüße "}});
        stream += delta({{"content", "📅"}});
        // Index 1 arrives before index 0; index 0 arrives in two pieces, the second without an id.
        stream += delta({{"tool_calls", QJsonArray{QJsonObject{{"index", 1}, {"id", "call_B"}, {"type", "function"},
                                                               {"function", QJsonObject{{"name", "two"}, {"arguments", ""}}}}}}});
        stream += delta({{"tool_calls", QJsonArray{QJsonObject{{"index", 0}, {"id", "call_A"},
                                                               {"function", QJsonObject{{"name", "one"}, {"arguments", "{\"q\":"}}}}}}});
        // Pieces with the same index are joined, so {"q": and "x/y"} make the complete arguments
        // {"q":"x/y"}.
        stream += delta({{"tool_calls", QJsonArray{QJsonObject{{"index", 0}, {"function", QJsonObject{{"arguments", "\"x/y\"}"}}}}}}});
        // A piece that never gets an id is dropped from the calls.
        stream += delta({{"tool_calls", QJsonArray{QJsonObject{{"index", 2}, {"function", QJsonObject{{"name", "ghost"}}}}}}});
        stream += "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"tool_calls\"}]}\n\ndata: [DONE]\n\n";
        server.enqueue(ScriptedResponse::events(cut(stream, pieceSize), pieceSize < 10 ? 0 : 2));

        const OpenAIChat chat(server.url("/v1").toString(), "k");
        // The callback gets the whole text so far, not the new piece, so a caller can replace what
        // it shows instead of appending. The list is captured by reference and has to outlive the
        // stream, which waitFor() ensures by blocking.
        QStringList texts;
        const ChatReply reply = doduvadiv::waitFor(
            chat.stream("m", {ChatTurn::user("hi")}, {{"one", "d", "{}"}}, 5, [&](const QString &t) { texts.append(t); }));
        QCOMPARE(texts, (QStringList{"Grüße ", "Grüße 📅"}));
        QCOMPARE(reply.text, QStringLiteral("Grüße 📅"));
        QCOMPARE(reply.calls.size(), 2);
        // Calls come out by index, not by arrival, so call_A is first although call_B was streamed
        // earlier.
        QCOMPARE(reply.calls[0], (ChatToolCall{"call_A", "one", "{\"q\":\"x/y\"}"}));
        // Empty streamed arguments stay empty here, unlike the "{}" that reply() puts in for
        // arguments that aren't a string.
        QCOMPARE(reply.calls[1], (ChatToolCall{"call_B", "two", ""}));
        const QJsonObject raw = QJsonDocument::fromJson(reply.raw).object();
        QCOMPARE(raw.value("tool_calls").toArray().size(), 2); // the id-less piece is dropped from the echo too
        QCOMPARE(bodyOf(server.requests().first()).value("stream"), QJsonValue(true));
    }

    void streamedPieceWithoutIndexGoesToZero() {
        TestEnv env;
        LoopbackServer server;
        // The tool call has no index and is taken as index 0. The other lines hold empty content,
        // no choices, and a choice that isn't an object; they must neither fail the stream nor
        // call back. No [DONE] is sent, and the reply still completes.
        server.enqueue(ScriptedResponse::events(
            {delta({{"tool_calls", QJsonArray{QJsonObject{{"id", "z"}, {"function", QJsonObject{{"name", "f"}, {"arguments", "{}"}}}}}}}),
             "data: {\"choices\":[{\"delta\":{\"content\":\"\"}}]}\n", "data: {\"oops\":true}\n", "data: {\"choices\":[1]}\n"}));
        const OpenAIChat chat(server.url("/v1").toString(), "k");
        int textCalls = 0;
        const ChatReply reply = doduvadiv::waitFor(chat.stream("m", {}, {}, 5, [&](const QString &) { ++textCalls; }));
        QCOMPARE(textCalls, 0);
        QCOMPARE(reply.calls, (QList<ChatToolCall>{{"z", "f", "{}"}}));
    }

    // Unlike complete(), which reports a missing message as an error, a stream that ends at once
    // gives a reply without text or calls.
    void emptyStreamGivesEmptyReply() {
        TestEnv env;
        LoopbackServer server;
        server.enqueue(ScriptedResponse::events({"data: [DONE]\n\n"}));
        const OpenAIChat chat(server.url("/v1").toString(), "k");
        const ChatReply reply = doduvadiv::waitFor(chat.stream("m", {}, {}, 5, {}));
        QVERIFY(reply.text.isEmpty());
        QVERIFY(reply.calls.isEmpty());
    }

    void httpErrorWithBody() {
        TestEnv env;
        LoopbackServer server;
        // The error arrives as ordinary JSON although a stream was asked for. Its message text has
        // to be dug out and joined with the status.
        server.enqueue(ScriptedResponse::json(R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})", 401));
        const OpenAIChat chat(server.url("/v1").toString(), "bad");
        try {
            doduvadiv::waitFor(chat.stream("m", {ChatTurn::user("x")}, {}, 5, {}));
            QFAIL("expected 401");
        } catch (const APIError &e) {
            QCOMPARE(e.description(), QStringLiteral("API error 401: Incorrect API key provided"));
        }
    }

    void stalledStreamTimesOut() {
        TestEnv env;
        LoopbackServer server;
        ScriptedResponse r = ScriptedResponse::events({delta({{"content", "Hel"}})});
        // The server sends one event and then goes quiet with the connection open, so only the
        // client's own limit of 0.4 can end the wait. It surfaces as TransferError, not APIError.
        r.stallAfterChunks = true;
        server.enqueue(r);
        const OpenAIChat chat(server.url("/v1").toString(), "k");
        QStringList texts;
        QVERIFY_THROWS_EXCEPTION(TransferError, doduvadiv::waitFor(chat.stream("m", {}, {}, 0.4, [&](const QString &t) {
                                     texts.append(t);
                                 })));
        // Text that came before the stall has already reached the callback and is not taken back
        // by the failure.
        QCOMPARE(texts, QStringList{"Hel"});
    }

    void listModelsSortsIds() {
        TestEnv env;
        LoopbackServer server;
        server.enqueue(ScriptedResponse::json(R"({"object":"list","data":[{"id":"gpt-5"},{"id":"b"},{"x":1},{"id":"a"},{"id":"b"}]})"));
        server.enqueue(ScriptedResponse::json(R"({"object":"list"})"));
        const OpenAIChat chat(server.url("/v1").toString(), "k");
        // Ids are sorted but not made unique, so b appears twice, and the entry without an id is
        // skipped. The second reply has no "data" at all and gives an empty list, not an error.
        QCOMPARE(doduvadiv::waitFor(chat.listModels()), (QStringList{"a", "b", "b", "gpt-5"}));
        QCOMPARE(server.requests().first().path, QByteArray("/v1/models"));
        QCOMPARE(doduvadiv::waitFor(chat.listModels()), QStringList());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestOpenAIChat)
#include "tst_openaichat.moc"
