/*
 * Checks how GeminiChat turns chat turns into requests and maps the answers back into text, tool
 * calls and errors. The parts that need no network (url, headers, body and reply) are called
 * directly, while complete, stream and listModels talk to a LoopbackServer. Scripted responses are
 * queued before the call and handed out in order, and the requests the server recorded are
 * examined once waitFor returns. Several tests use data rows to put the same expectation to plain
 * and streamed calls, or to a stream delivered whole and in small pieces.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/GeminiChat.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "net/TransferError.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Wraps the parts in a single candidate and formats it as one server-sent event. Compact output
// keeps the JSON on one line, which matters because a line break would end the data field; the
// blank line ends the event.
QByteArray sseEvent(const QJsonArray &parts) {
    const QJsonObject e{{"candidates", QJsonArray{QJsonObject{{"content", QJsonObject{{"role", "model"}, {"parts", parts}}}}}}};
    return "data: " + QJsonDocument(e).toJson(QJsonDocument::Compact) + "\r\n\r\n";
}
} // namespace

class TestGeminiChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressesAndHeaders() {
        const GeminiChat chat("key", std::nullopt, "http://127.0.0.1:9/v1beta", "hints");
        // A model id with the models/ prefix and one without must lead to the same address, so the
        // prefix is never doubled.
        QCOMPARE(chat.url("gemini-pro", "generateContent"), chat.url("models/gemini-pro", "generateContent"));
        QCOMPARE(chat.url("gemini-pro", "generateContent").toString(),
                 QStringLiteral("http://127.0.0.1:9/v1beta/models/gemini-pro:generateContent"));
        QCOMPARE(chat.headers().value("x-doduvadiv-feature"), QStringLiteral("hints"));
        QCOMPARE(chat.headers().value("x-goog-api-key"), QStringLiteral("key"));
        const GeminiChat publicChat("", std::nullopt, GeminiChat::base(), "hints");
        // The feature header is left out when the base is the default one. The custom address
        // above does get it.
        QVERIFY(!publicChat.headers().contains("x-doduvadiv-feature"));
        QVERIFY(publicChat.headers().contains("x-goog-api-key")); // sent even when empty
        try {
            // An unusable base makes url itself throw, before a request exists, which is why the
            // status is 0. QFAIL is reached only if nothing was thrown.
            GeminiChat("k", std::nullopt, "no base").url("m", "generateContent");
            QFAIL("expected Invalid model");
        } catch (const APIError &e) {
            QCOMPARE(e.description(), QStringLiteral("API error 0: Invalid model"));
        }
    }

    void bodyMapsTurns() {
        // The second argument is the thinking level, which has to turn up under generationConfig
        // further down.
        const GeminiChat chat("k", "low");
        const ImageInput image{"IMG", "image/png", {}};
        // The assistant turn holds Gemini's own content object as JSON. It goes back with its
        // parts unchanged, so the thoughtSignature beside the function call survives the round
        // trip.
        const QJsonObject body = chat.body(
            {ChatTurn::user("see", {image}),
             ChatTurn::assistant(R"({"role":"model","parts":[{"functionCall":{"name":"f","args":{}},"thoughtSignature":"sig"}]})"),
             ChatTurn::toolResults({{"gemini-0", "f", "r0"}, {"", "g", "r1"}, {"abc", "h", "r2"}, {"text-call-1234ABCD", "t", "r3"}})},
            {{"f", "F", R"({"type":"object"})"}, {"bad", "B", "{"}});
        const QJsonArray contents = body.value("contents").toArray();
        QCOMPARE(contents.size(), 3);
        const QJsonArray userParts = contents[0].toObject().value("parts").toArray();
        // The image part comes before the text of the same turn, and its bytes travel as base64:
        // "IMG" becomes "SU1H".
        QCOMPARE(userParts[0].toObject().value("inline_data").toObject(),
                 (QJsonObject{{"mime_type", "image/png"}, {"data", QString::fromLatin1(QByteArray("IMG").toBase64())}}));
        QCOMPARE(userParts[1].toObject(), (QJsonObject{{"text", "see"}}));
        QCOMPARE(contents[1].toObject().value("parts").toArray()[0].toObject().value("thoughtSignature").toString(),
                 QStringLiteral("sig"));
        const QJsonArray responses = contents[2].toObject().value("parts").toArray();
        QCOMPARE(responses.size(), 4);
        // An id of the form gemini-0 is one that reply makes up for a call that came without any,
        // so it is not sent back. An empty id is left out too, while "abc" and the text-call id
        // are passed on as they are.
        QVERIFY(!responses[0].toObject().value("functionResponse").toObject().contains("id"));
        QVERIFY(!responses[1].toObject().value("functionResponse").toObject().contains("id"));
        QCOMPARE(responses[2].toObject().value("functionResponse").toObject(),
                 (QJsonObject{{"name", "h"}, {"response", QJsonObject{{"content", "r2"}}}, {"id", "abc"}}));
        QCOMPARE(responses[3].toObject().value("functionResponse").toObject().value("id").toString(),
                 QStringLiteral("text-call-1234ABCD"));
        QCOMPARE(body.value("generationConfig").toObject().value("thinkingConfig").toObject().value("thinkingLevel").toString(),
                 QStringLiteral("low"));
        const QJsonArray declarations = body.value("tools").toArray()[0].toObject().value("functionDeclarations").toArray();
        // The schema "{" is not valid JSON. The tool stays in the list with an empty schema, so
        // one bad declaration does not spoil the whole request.
        QCOMPARE(declarations[1].toObject().value("parametersJsonSchema").toObject(), QJsonObject());
        // Without a thinking level or tools the keys are absent altogether, not present and empty.
        QVERIFY(!GeminiChat("k").body({ChatTurn::user("x")}, {}).contains("generationConfig"));
        QVERIFY(!GeminiChat("k").body({ChatTurn::user("x")}, {}).contains("tools"));
    }

    void replyMapping() {
        const QJsonObject response = QJsonDocument::fromJson(R"({"candidates":[{"content":{"role":"other","parts":[
            {"text":"thinking hard","thought":true},{"text":"Answer"},{"functionCall":{"name":"look","args":{"u":"a/b"}}},
            {"functionCall":{"id":"given","name":"two"}},{"functionCall":{"args":{}}}]}}]})").object();
        // The part marked as thought is kept out of the text, and the function call that has no
        // name is dropped.
        const ChatReply reply = GeminiChat::reply(response);
        QCOMPARE(reply.text, QStringLiteral("Answer"));
        // A call without an id is numbered by its position among all the parts, not among the
        // calls: "look" is the third part, so it gets gemini-2. A call that came with an id keeps
        // it, and missing args become "{}".
        QCOMPARE(reply.calls, (QList<ChatToolCall>{{"gemini-2", "look", R"({"u":"a/b"})"}, {"given", "two", "{}"}}));
        // The raw content can be sent back later as an assistant turn, so its role is set to
        // "model" even though the response said "other".
        QCOMPARE(QJsonDocument::fromJson(reply.raw).object().value("role").toString(), QStringLiteral("model"));

        try {
            // A blocked prompt has no candidates. The block reason turns it into a refusal and is
            // kept as the error's body.
            GeminiChat::reply(QJsonDocument::fromJson(R"({"promptFeedback":{"blockReason":"SAFETY"}})").object());
            QFAIL("expected refusal");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::Refused);
            QCOMPARE(e.body(), QStringLiteral("SAFETY"));
        }
        // Here an empty candidate list is an error even without a block reason;
        // streamBlockedOrEmpty shows that a stream treats it as an empty reply.
        QVERIFY_THROWS_EXCEPTION(APIError, GeminiChat::reply(QJsonObject{{"candidates", QJsonArray{}}}));
    }

    void completeAgainstServer() {
        TestEnv env;
        LoopbackServer server;
        server.enqueue(ScriptedResponse::json(R"({"candidates":[{"content":{"role":"model","parts":[{"text":"Hi"}]},"finishReason":"STOP"}],"usageMetadata":{"totalTokenCount":3}})"));
        const GeminiChat chat("gk", std::nullopt, server.url("/v1beta").toString(), "agent");
        const ChatReply reply = doduvadiv::waitFor(chat.complete("gemini-flash-latest", {ChatTurn::user("hey")}, {}, 5));
        QCOMPARE(reply.text, QStringLiteral("Hi"));
        const ReceivedRequest &r = server.requests().first();
        QCOMPARE(r.path, QByteArray("/v1beta/models/gemini-flash-latest:generateContent"));
        QCOMPARE(r.header("x-goog-api-key"), QByteArray("gk"));
        QCOMPARE(r.header("x-doduvadiv-feature"), QByteArray("agent"));
    }

    // The model id travels as one path segment, whatever it holds.
    void modelIdIsOnePathSegment_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain") << "gemini-2.5-flash" << false << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent");
        QTest::newRow("prefixed") << "models/gemini-pro" << false << QByteArray("/v1beta/models/gemini-pro:generateContent");
        // Left unescaped, the "?" would start a query and the "#" a fragment, and the method name
        // would no longer be part of the path. They travel as %3F and %23.
        QTest::newRow("query and fragment") << "gemini-pro?alt=json#x" << false
                                            << QByteArray("/v1beta/models/gemini-pro%3Falt%3Djson%23x:generateContent");
        // The dots stay, but each slash becomes %2F, so the id remains a single segment and cannot
        // move the request to another path.
        QTest::newRow("climbs out") << "../../../v1/files" << false
                                    << QByteArray("/v1beta/models/..%2F..%2F..%2Fv1%2Ffiles:generateContent");
        // The models/ prefix is removed first and only the rest is encoded, leaving ..%2Ffiles.
        QTest::newRow("prefixed climb") << "models/../files" << true
                                        << QByteArray("/v1beta/models/..%2Ffiles:streamGenerateContent?alt=sse");
        QTest::newRow("space") << "my model" << true << QByteArray("/v1beta/models/my%20model:streamGenerateContent?alt=sse");
    }
    void modelIdIsOnePathSegment() {
        QFETCH(QString, model);
        QFETCH(bool, streamed);
        QFETCH(QByteArray, path);
        TestEnv env;
        LoopbackServer server;
        // The scripted answer has to suit the call: an event stream for stream, a single JSON
        // object for complete.
        if (streamed)
            server.enqueue(ScriptedResponse::events({sseEvent({QJsonObject{{"text", "Hi"}}})}));
        else
            server.enqueue(ScriptedResponse::json(R"({"candidates":[{"content":{"role":"model","parts":[{"text":"Hi"}]}}]})"));
        const GeminiChat chat("k", std::nullopt, server.url("/v1beta").toString());
        if (streamed)
            doduvadiv::waitFor(chat.stream(model, {ChatTurn::user("hey")}, {}, 5, {}));
        else
            doduvadiv::waitFor(chat.complete(model, {ChatTurn::user("hey")}, {}, 5));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, path);
    }

    void thinkingLevelRetry_data() {
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("withLevel");
        QTest::addColumn<QByteArray>("errorBody");
        QTest::addColumn<int>("requests");
        const QByteArray thinking = R"({"error":{"code":400,"message":"Thinking level is not supported for this model."}})";
        // Two requests are expected: the first is rejected because of the level, and the second
        // repeats it without one.
        QTest::newRow("complete, level set, mentions thinking") << false << true << thinking << 2;
        QTest::newRow("stream, level set, mentions thinking") << true << true << thinking << 2;
        // With no level set there is nothing to leave out, so the same error is final after one
        // request.
        QTest::newRow("no level set") << false << false << thinking << 1;
        // A 400 that does not mention thinking is not retried, even though a level was set.
        QTest::newRow("400 about something else") << false << true << QByteArray(R"({"error":{"message":"bad"}})") << 1;
    }
    void thinkingLevelRetry() {
        QFETCH(bool, streamed);
        QFETCH(bool, withLevel);
        QFETCH(QByteArray, errorBody);
        QFETCH(int, requests);
        TestEnv env;
        LoopbackServer server;
        // The rejection is queued first and the success second. In the rows that expect a single
        // request the second response is simply left over.
        server.enqueue(ScriptedResponse::json(errorBody, 400));
        if (streamed)
            server.enqueue(ScriptedResponse::events({sseEvent({QJsonObject{{"text", "ok"}}})}));
        else
            server.enqueue(ScriptedResponse::json(R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})"));
        const GeminiChat chat("k", withLevel ? std::optional<QString>("high") : std::nullopt, server.url("/v1beta").toString());
        QString text;
        // Without a retry the 400 comes out as an APIError, which is expected in those rows. The
        // request count below decides whether throwing was right.
        try {
            text = streamed ? doduvadiv::waitFor(chat.stream("m", {ChatTurn::user("x")}, {}, 5, {})).text
                            : doduvadiv::waitFor(chat.complete("m", {ChatTurn::user("x")}, {}, 5)).text;
        } catch (const APIError &e) {
            QCOMPARE(e.status(), 400);
        }
        QCOMPARE(server.requests().size(), requests);
        if (requests == 2) {
            QCOMPARE(text, QStringLiteral("ok"));
            // The retry must differ from the first attempt by dropping generationConfig, the part
            // of the body that carried the level.
            QVERIFY(bodyOf(server.requests()[0]).contains("generationConfig"));
            QVERIFY(!bodyOf(server.requests()[1]).contains("generationConfig"));
        }
    }

    void streamMergesParts_data() {
        QTest::addColumn<int>("pieceSize");
        // The size exceeds the length of the stream, so it arrives in one piece. Pieces of 5 bytes
        // break inside the JSON, so the reader has to hold on to incomplete lines.
        QTest::newRow("whole") << 100000;
        QTest::newRow("5-byte pieces") << 5;
    }
    void streamMergesParts() {
        QFETCH(int, pieceSize);
        TestEnv env;
        LoopbackServer server;
        QByteArray bytes;
        // Five events: a thought, "A", "B" with a signature, a function call and "C". The
        // signature on the second text piece must not keep the two pieces from being merged.
        bytes += sseEvent({QJsonObject{{"text", "plan"}, {"thought", true}}});
        bytes += sseEvent({QJsonObject{{"text", "A"}}});
        bytes += sseEvent({QJsonObject{{"text", "B"}, {"thoughtSignature", "s1"}}});
        bytes += sseEvent({QJsonObject{{"functionCall", QJsonObject{{"name", "f"}, {"args", QJsonObject{{"x", 1}}}}}}});
        bytes += sseEvent({QJsonObject{{"text", "C"}}});
        server.enqueue(ScriptedResponse::events(cut(bytes, pieceSize), 1));
        const GeminiChat chat("k", std::nullopt, server.url("/v1beta").toString());
        QStringList texts;
        const ChatReply reply = doduvadiv::waitFor(
            chat.stream("m", {ChatTurn::user("x")}, {}, 5, [&](const QString &t) { texts.append(t); }));
        QCOMPARE(server.requests().first().path, QByteArray("/v1beta/models/m:streamGenerateContent?alt=sse"));
        // The handler gets the whole text so far. The thought reports nothing, and the second "AB"
        // comes from the function call event, which adds no text of its own.
        QCOMPARE(texts, (QStringList{"A", "AB", "AB", "ABC"}));
        QCOMPARE(reply.text, QStringLiteral("ABC"));
        // The position is counted after merging. The parts are the thought, "AB", the call and
        // "C", so the call has index 2 although it came in the fourth event.
        QCOMPARE(reply.calls, (QList<ChatToolCall>{{"gemini-2", "f", R"({"x":1})"}}));
        const QJsonArray parts = QJsonDocument::fromJson(reply.raw).object().value("parts").toArray();
        QCOMPARE(parts.size(), 4);
        // The merged part keeps the signature that arrived with "B", so it is still there when the
        // raw content is sent back.
        QCOMPARE(parts[1].toObject(), (QJsonObject{{"text", "AB"}, {"thoughtSignature", "s1"}}));
    }

    void streamBlockedOrEmpty() {
        TestEnv env;
        LoopbackServer server;
        // The line feed is a separate literal because a raw string would keep the backslash and
        // the n. These events end in a single line feed, without the blank line that sseEvent
        // writes, and must still be read.
        server.enqueue(ScriptedResponse::events({R"(data: {"promptFeedback":{"blockReason":"PROHIBITED_CONTENT"}})" "\n"}));
        server.enqueue(ScriptedResponse::events({"data: {\"candidates\":[]}\n"}));
        const GeminiChat chat("k", std::nullopt, server.url("/v1beta").toString());
        try {
            doduvadiv::waitFor(chat.stream("m", {}, {}, 5, {}));
            QFAIL("expected refusal");
        } catch (const APIError &e) {
            QCOMPARE(e.description(), QStringLiteral("Claude declined this request (PROHIBITED_CONTENT)"));
        }
        // A stream that ends without candidates or a block reason gives an empty reply and does
        // not throw.
        const ChatReply reply = doduvadiv::waitFor(chat.stream("m", {}, {}, 5, {}));
        QVERIFY(reply.text.isEmpty() && reply.calls.isEmpty());
    }

    void listModelsPages() {
        TestEnv env;
        LoopbackServer server;
        // Two pages are queued. The token on the first contains "=" and "&", which have a meaning
        // of their own in a query.
        server.enqueue(ScriptedResponse::json(R"({"models":[
            {"name":"models/gemini-pro-latest","supportedGenerationMethods":["generateContent","countTokens"]},
            {"name":"models/text-embedding","supportedGenerationMethods":["embedContent"]}],"nextPageToken":"p=2&x"})"));
        server.enqueue(ScriptedResponse::json(R"({"models":[
            {"name":"models/gemini-flash-latest","supportedGenerationMethods":["generateContent"]},
            {"name":"models/odd","supportedGenerationMethods":"generateContent"}]})"));
        const GeminiChat chat("k", std::nullopt, server.url("/v1beta").toString());
        // The pages are joined, sorted and stripped of the models/ prefix. The embedding model is
        // left out because it does not list generateContent, and "odd" because its methods are a
        // string and not an array.
        QCOMPARE(doduvadiv::waitFor(chat.listModels()), (QStringList{"gemini-flash-latest", "gemini-pro-latest"}));
        QCOMPARE(server.requests()[0].path, QByteArray("/v1beta/models?pageSize=200"));
        const QUrlQuery second(QUrl(QString::fromLatin1(server.requests()[1].path)));
        // Sent unescaped, the token would be cut at the "&": the value would read "p=2" and "x"
        // would become a separate item.
        QCOMPARE(second.queryItemValue("pageToken", QUrl::FullyDecoded), QStringLiteral("p=2&x"));
        QCOMPARE(second.queryItemValue("pageSize"), QStringLiteral("200"));
    }

    void listModelsStopsAtARepeatedCursor() {
        TestEnv env;
        LoopbackServer server;
        // Every request gets the same answer with the same token, so the loop can only end because
        // the client notices the repetition.
        server.setHandler([](const ReceivedRequest &) {
            return ScriptedResponse::json(R"({"models":[],"nextPageToken":"same"})");
        });
        const GeminiChat chat("k", std::nullopt, server.url("/v1beta").toString());
        QCOMPARE(doduvadiv::waitFor(chat.listModels()), QStringList());
        // The first answer supplies "same", the second request sends it and receives it again, and
        // no third request follows.
        QCOMPARE(server.requests().size(), 2);
        QVERIFY_THROWS_EXCEPTION(TransferError, doduvadiv::waitFor(GeminiChat("k", std::nullopt, "").listModels()));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestGeminiChat)
#include "tst_geminichat.moc"
