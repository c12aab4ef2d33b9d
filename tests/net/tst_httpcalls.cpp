/*
 * Runs the HTTP calls against servers on this computer and checks what a caller gets: parsed
 * events, a whole reply, or a particular error type. The line splitter is tested alone first, then
 * streams, size limits, failures and the rules on where a key may go. LoopbackServer plays replies
 * queued in advance, while FloodServer produces bodies too large to script. Replies are set up
 * before each call, because waitFor returns only when the call has ended and passes on its error;
 * what the server saw is compared afterwards.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "net/APIError.h"
#include "net/HTTPCalls.h"
#include "net/SSELineReader.h"
#include "net/TransferError.h"
#include "support/FloodServer.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// A reply far longer than any limit in these tests.
constexpr qint64 flood = qint64(256) * 1024 * 1024;

// Limits for the tests that are not about limits.
constexpr HTTPCalls::ReplyLimit anyReply(HTTPCalls::megabytes);
// The first limit holds for a single line, and for the body of a failed reply; the second holds
// for the whole stream. streamLimits() tells the two apart with 64 KB and 1 MB.
constexpr HTTPCalls::StreamLimit anyStream(anyReply, anyReply);

// One reader takes all the chunks in turn, so a line may start in one and end in another. The
// final finish() hands on a last line that has no break: from "da", "ta: ", "{}\nx" the appends
// give "data: {}" and finish() gives "x". After a closing line break it adds nothing.
QList<QByteArray> linesOf(const QList<QByteArray> &chunks) {
    SSELineReader reader;
    QList<QByteArray> lines;
    // The view does not own its bytes, so each line is copied before it is kept beyond the
    // callback.
    const auto onLine = [&](QByteArrayView line) { lines.append(line.toByteArray()); };
    for (const QByteArray &c : chunks)
        reader.append(c, onLine);
    reader.finish(onLine);
    return lines;
}

// Builds the scripted reply for a scenario name used in wholeReplies_data(). A name that matches
// none of the three, such as "no answer", falls through to a connection dropped without a reply.
ScriptedResponse wholeReplyScenario(const QString &scenario) {
    ScriptedResponse r;
    r.headers = {{"Content-Type", "application/json"}, {"X-Trace", "t1"}};
    if (scenario == u"ok") {
        r.body = "{\"a\":1}";
    } else if (scenario == u"refused") {
        r.status = 529;
        r.body = "{\"error\":\"Overloaded\"}";
    } else if (scenario == u"stalled") {
        // Half an object, then silence. With chunked encoding the missing last chunk tells the
        // client that the body is not over, so only the idle limit can end the call.
        r.chunks = {{0, "{\"a\":"}};
        r.chunkedEncoding = true;
        r.stallAfterChunks = true;
    } else {
        r.dropConnection = true;
    }
    return r;
}

// What one of the whole-reply calls made of the reply, as text. The idle
// limit is short: a stalled reply ends with it.
QString wholeReplyOutcome(const QString &call, const QUrl &url) {
    constexpr double timeout = 0.5;
    try {
        if (call == u"post" || call == u"get") {
            const HTTPCalls::Response r = doduvadiv::waitFor(call == u"get" ? HTTPCalls::get(url, {}, anyReply, timeout)
                                                                            : HTTPCalls::post(url, {}, "{}", anyReply, timeout));
            // The two strings go into one arg() call, which fills both places in a single pass, so
            // a percent sign in the body could not be taken for a place to fill. The header is
            // asked for in lower case although the reply sends "X-Trace", so the lookup has to
            // ignore case.
            return QStringLiteral("%1 %2 %3").arg(r.status).arg(QString::fromUtf8(r.body), QString::fromUtf8(r.header("x-trace")));
        }
        const QJsonObject o = call == u"getJSON" ? doduvadiv::waitFor(HTTPCalls::getJSON(url, {}, anyReply, timeout))
                                                 : doduvadiv::waitFor(HTTPCalls::postJSON(url, {}, {}, anyReply, timeout));
        return QStringLiteral("json %1").arg(o.value("a").toInt());
    } catch (const APIError &e) {
        return QStringLiteral("api %1 %2").arg(e.status()).arg(e.body());
    } catch (const TransferError &) {
        return QStringLiteral("transfer");
    } catch (const Error &e) {
        // The prefix appears in no expected outcome, so an error of an unplanned type fails the
        // comparison instead of passing for a planned one.
        return QStringLiteral("error ") + e.description();
    }
}

// Posts {"a":1} and returns the events once the stream has ended. If the call fails, its error
// leaves this function and the events gathered so far are lost, so tests that count events before
// a failure pass their own handler.
QList<QJsonObject> collect(LoopbackServer &server, double timeout = 5) {
    QList<QJsonObject> events;
    doduvadiv::waitFor(HTTPCalls::postSSE(server.url("/stream"), {}, QJsonObject{{"a", 1}}, anyStream, timeout,
                               [&](const QJsonObject &e) { events.append(e); }));
    return events;
}
} // namespace

// Every test that talks to a server declares its TestEnv first, so the environment is destroyed
// after the servers that were created in it.
class TestHTTPCalls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineSplitting_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("lf") << L{"a\nb\n"} << L{"a", "b"};
        QTest::newRow("crlf") << L{"a\r\nb\r\n"} << L{"a", "b"};
        QTest::newRow("cr") << L{"a\rb\r"} << L{"a", "b"};
        // The line feed that opens the second chunk belongs to the carriage return that closed the
        // first. The reader has to remember this across the append() calls, or an empty line would
        // appear between "a" and "b".
        QTest::newRow("crlf split between chunks") << L{"a\r", "\nb\r", "\n"} << L{"a", "b"};
        // Three breaks end three lines: "a" and two empty ones. The final CRLF counts as one
        // break, not two.
        QTest::newRow("blank lines kept") << L{"a\n\n\r\n"} << L{"a", "", ""};
        QTest::newRow("line across three chunks") << L{"da", "ta: ", "{}\nx"} << L{"data: {}", "x"};
        // A second carriage return is not the other half of a CRLF, so it ends an empty line of
        // its own. The "b" has no break and comes out of finish().
        QTest::newRow("cr then cr") << L{"a\r", "\r", "b"} << L{"a", "", "b"};
    }
    void lineSplitting() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(linesOf(chunks), lines);
    }

    void giantLineIsRefused() {
        SSELineReader reader(1000);
        const auto ignore = [](QByteArrayView) {};
        // No line break has come yet, so the pieces add up: 900 bytes fit under 1000, but 900 +
        // 200 = 1100 do not. append() reports this by returning false, without waiting for the
        // line to end.
        QVERIFY(reader.append(QByteArray(900, 'x'), ignore));
        QVERIFY(!reader.append(QByteArray(200, 'x'), ignore));

        // A long line that ends inside one piece is refused too, before it is handed on.
        SSELineReader whole(1000);
        QList<qsizetype> lines;
        const auto onLine = [&](QByteArrayView line) { lines.append(line.size()); };
        // The line break is not counted, so a line of exactly 1000 bytes passes.
        QVERIFY(whole.append(QByteArray(1000, 'x') + "\n", onLine));
        // Lines are handed on in order up to the one that is too long: "a" arrives, the 1001 bytes
        // do not, and neither does the "b" after them. That leaves the sizes 1000 and 1.
        QVERIFY(!whole.append("a\n" + QByteArray(1001, 'x') + "\nb\n", onLine));
        QCOMPARE(lines, (QList<qsizetype>{1000, 1}));
    }

    void dataPayload_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("space") << QByteArray("data: {\"a\":1}") << QByteArray("{\"a\":1}");
        QTest::newRow("no space") << QByteArray("data:{\"a\":1}") << QByteArray("{\"a\":1}");
        // Spaces and tabs are trimmed at both ends of the payload, not just the single space after
        // the colon.
        QTest::newRow("tabs") << QByteArray("data:\t {\"a\":1} \t") << QByteArray("{\"a\":1}");
        // The end marker gives an empty payload, just like lines that carry no data, so a caller
        // can skip them all with one check.
        QTest::newRow("done") << QByteArray("data: [DONE]") << QByteArray();
        QTest::newRow("event line") << QByteArray("event: message_start") << QByteArray();
        QTest::newRow("comment") << QByteArray(": keep-alive") << QByteArray();
        // The field name is matched with its case, so this is not a data line.
        QTest::newRow("upper case") << QByteArray("DATA: {}") << QByteArray();
    }
    void dataPayload() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, payload);
        QCOMPARE(SSELineReader::dataPayload(line).toByteArray(), payload);
    }

    void streamDeliversEventsAndSkipsTheRest() {
        TestEnv env;
        LoopbackServer server;
        // Text that is not JSON, a JSON list and the [DONE] marker are passed over without an
        // error and without ending the stream: the event with 2 comes after all three. The event
        // with 3 is split between two chunks and has no line break.
        server.enqueue(ScriptedResponse::events({": comment\r\nevent: x\r\n", "data: {\"n\":1}\r\n\r\n",
                                                 "data: not json\n", "data: [1,2]\n", "data: [DONE]\n",
                                                 "data:{\"n\":2}\n", "id: 7\nretry: 10\ndata: {\"n\"", ":3}"},
                                                2));
        const QList<QJsonObject> events = collect(server);
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].value("n").toInt(), 1);
        QCOMPARE(events[1].value("n").toInt(), 2);
        QCOMPARE(events[2].value("n").toInt(), 3); // last line without a break still counts
        const ReceivedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // collect() passes no headers, so the content type and the accept header are the ones
        // postSSE sets itself.
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("accept"), QByteArray("text/event-stream"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value("a").toInt(), 1);
    }

    void eventsArriveBeforeTheStreamEnds() {
        TestEnv env;
        LoopbackServer server;
        ScriptedResponse r = ScriptedResponse::events({"data: {\"n\":1}\n"});
        // The connection stays open and silent after the first event. A call that handed events on
        // only at the end of the stream would deliver this one at about 2 s and fail the time
        // check below.
        r.stallAfterChunks = true;
        server.enqueue(r);
        QList<QJsonObject> events;
        QElapsedTimer clock;
        clock.start();
        // Stays negative if the handler never runs, which the check after the call tells apart
        // from a very early event.
        qint64 firstEventAt = -1;
        try {
            doduvadiv::waitFor(HTTPCalls::postSSE(server.url("/s"), {}, {}, anyStream, 2.0, [&](const QJsonObject &e) {
                events.append(e);
                firstEventAt = clock.elapsed();
            }));
            QFAIL("a stalled stream must fail");
        } catch (const TransferError &e) {
            QCOMPARE(e.code(), TransferError::Code::TimedOut);
            QCOMPARE(e.description(), QStringLiteral("The request timed out."));
        }
        QCOMPARE(events.size(), 1);
        // Well before the 2 s idle limit ends the stream, even on a loaded machine.
        QVERIFY(firstEventAt >= 0 && firstEventAt < 1500);
        // A loose bound, ten times the idle limit, which only catches a call that goes on waiting
        // long after it should have timed out.
        QVERIFY(clock.elapsed() < 20000);
    }

    // Cancelling a streamed reply closes its connection at once, long before
    // the idle limit, and the call ends with CancelledError.
    void cancelledStreamClosesItsConnection() {
        TestEnv env;
        LoopbackServer server;
        ScriptedResponse r = ScriptedResponse::events({"data: {\"n\":1}\n"});
        r.stallAfterChunks = true;
        server.enqueue(r);
        // The timers below capture copies of the token, and cancelling a copy has to end the call
        // that was given the original.
        CancelToken cancel;
        int events = 0;
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(CancelledError,
                                 doduvadiv::waitFor(HTTPCalls::postSSE(
                                     server.url("/s"), {}, {}, anyStream, 30,
                                     [&](const QJsonObject &) {
                                         ++events;
                                         // The cancel comes 50 ms after the event instead of
                                         // inside the handler, so it reaches the call while it is
                                         // waiting for more data. The timer can fire because
                                         // waitFor keeps processing events.
                                         QTimer::singleShot(50, [cancel] { cancel.cancel(); });
                                     },
                                     cancel)));
        QCOMPARE(events, 1);
        // The idle limit is 30 s, so a call that ends within 15 s was not ended by that limit.
        QVERIFY(clock.elapsed() < 15000);
        // The server notices the closed connection a little after the client has closed it, so the
        // count is polled. It adds up over the whole test: 1 here, 2 after the plain request.
        QTRY_COMPARE_WITH_TIMEOUT(server.closedConnections(), 1, 10000);

        // A plain request cancelled while its body is awaited ends the same way.
        ScriptedResponse silent;
        // One byte of the body is sent, so the reply has begun and the cancel meets a call that is
        // waiting for the rest.
        silent.chunks = {{0, "{"}};
        silent.stallAfterChunks = true;
        server.enqueue(silent);
        CancelToken again;
        // Started before the call, since waitFor does not return until the call is over.
        QTimer::singleShot(100, [again] { again.cancel(); });
        QVERIFY_THROWS_EXCEPTION(CancelledError,
                                 doduvadiv::waitFor(HTTPCalls::postJSON(server.url("/j"), {}, {}, anyReply, 30, again)));
        QTRY_COMPARE_WITH_TIMEOUT(server.closedConnections(), 2, 10000);
    }

    void streamWithoutDataLinesReturns() {
        TestEnv env;
        LoopbackServer server;
        // A stream without a single data line is a normal, empty result and not an error.
        server.enqueue(ScriptedResponse::events({"event: ping\n\n"}));
        QVERIFY(collect(server).isEmpty());
    }

    void htmlPageInsteadOfAStream() {
        TestEnv env;
        LoopbackServer server;
        // The status is 200, so the page is read line by line like a stream despite its content
        // type. None of its lines starts with "data:", so the result is no events rather than an
        // error.
        server.enqueue(ScriptedResponse::text("<!DOCTYPE html>\n<html><body>Sign in to the proxy</body></html>\n", 200, "text/html"));
        QVERIFY(collect(server).isEmpty());
    }

    // A reply over its limit is refused from its Content-Length before any of
    // the body is read, or aborted once the bytes read pass the limit; the
    // server never gets to send much more than the limit. A reply of exactly
    // the limit passes.
    void replyLimits_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("framing"); // FloodServer::Reply::Framing
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("held"); // the head only, with its Content-Length
        QTest::addColumn<QString>("outcome"); // "ok" or the error text
        using F = FloodServer::Reply::Framing;
        // Has to equal the limit that replyLimits() passes to the calls. The rows at this size and
        // one byte above it fix the boundary for each kind of framing.
        const qint64 limit = 64 * 1024;
        const QString refused = QStringLiteral("Refused the reply from 127.0.0.1: larger than 64 KB");
        const auto row = [&](const char *name, const char *call, int status, F framing, qint64 body, bool held,
                             const QString &outcome) {
            QTest::newRow(name) << QString(call) << status << int(framing) << body << held << outcome;
        };
        row("get, Content-Length over the limit, body never sent", "get", 200, F::Length, limit + 1, true, refused);
        row("getJSON, Content-Length of 256 MB", "getJSON", 200, F::Length, flood, false, refused);
        // The size is checked before the status matters: post would otherwise hand a 404 back as a
        // reply, and postJSON in the 500 row below would throw an APIError.
        row("post, 404 with a Content-Length over the limit", "post", 404, F::Length, limit + 1, true, refused);
        row("get, chunked 256 MB", "get", 200, F::Chunked, flood, false, refused);
        row("getJSON, chunked 256 MB", "getJSON", 200, F::Chunked, flood, false, refused);
        row("postJSON, 500 chunked 256 MB", "postJSON", 500, F::Chunked, flood, false, refused);
        // Nothing in this reply announces its length or marks its end, so counting the bytes as
        // they arrive is the only way to enforce the limit.
        row("post, 256 MB ended by closing", "post", 200, F::Close, flood, false, refused);
        row("get, chunked one byte over", "get", 200, F::Chunked, limit + 1, false, refused);
        row("get, Content-Length exactly the limit", "get", 200, F::Length, limit, false, "ok");
        row("get, chunked exactly the limit", "get", 200, F::Chunked, limit, false, "ok");
        row("postJSON, chunked exactly the limit", "postJSON", 200, F::Chunked, limit, false, "ok");
        row("post, closed exactly at the limit", "post", 200, F::Close, limit, false, "ok");
    }
    void replyLimits() {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(int, framing);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, held);
        QFETCH(QString, outcome);
        TestEnv env;
        constexpr HTTPCalls::ReplyLimit limit(64 * HTTPCalls::kilobytes);
        FloodServer server;
        FloodServer::Reply reply;
        reply.status = status;
        reply.framing = FloodServer::Reply::Framing(framing);
        // Together with the suffix this makes the body a valid JSON object of any size. The two
        // take 6 + 2 = 8 bytes, which the JSON calls add to the length of the string in "a": a
        // body of 65536 bytes holds a string of 65528.
        reply.prefix = "{\"a\":\"";
        reply.suffix = "\"}";
        reply.bodyBytes = bodyBytes;
        reply.holdBody = held;
        server.setReply(reply);
        const QUrl url = server.url("/x");
        QString got;
        qint64 received = -1;
        try {
            if (call == u"get" || call == u"post")
                received = (call == u"get" ? doduvadiv::waitFor(HTTPCalls::get(url, {}, limit, 10))
                                           : doduvadiv::waitFor(HTTPCalls::post(url, {}, "{}", limit, 10)))
                               .body.size();
            else
                received = (call == u"getJSON" ? doduvadiv::waitFor(HTTPCalls::getJSON(url, {}, limit, 10))
                                               : doduvadiv::waitFor(HTTPCalls::postJSON(url, {}, {}, limit, 10)))
                               .value("a")
                               .toString()
                               .size() + 8;
            got = QStringLiteral("ok");
        } catch (const TransferError &e) {
            // Only the size error is compared by its bare text. Other transfer errors, such as a
            // timeout, get a prefix so that they cannot match an expected outcome.
            got = e.code() == TransferError::Code::TooLarge ? e.description() : QStringLiteral("transfer ") + e.description();
        } catch (const Error &e) {
            got = e.description();
        }
        QCOMPARE(got, outcome);
        if (outcome == u"ok") {
            QCOMPARE(received, bodyBytes);
            return;
        }
        // Of the refused rows only "chunked one byte over" stops here: its 65537 bytes may all
        // have been sent before the client closed, so an early close cannot be expected.
        if (!held && bodyBytes < flood)
            return; // all of it fits in the connection's buffers
        // The client closed the connection before the body went out whole,
        // and the server got no further than the limit, what the connection
        // buffers and one piece.
        QTRY_COMPARE_WITH_TIMEOUT(server.closedEarly(), 1, 20000);
        QCOMPARE(server.finished(), 0);
        // When the body is held back, not one byte of it may have gone out, as the head alone led
        // to the refusal. Otherwise 32 MB of the 256 MB leaves ample room for buffers.
        QVERIFY2(server.bodySent() < (held ? 1 : 32 * HTTPCalls::megabytes), qPrintable(QString::number(server.bodySent())));
    }

    // An event stream: an event line over its limit, finished or not, and a
    // stream longer than its whole limit are aborted; the events before them
    // were handed on.
    void streamLimits_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("filler");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("declared"); // a Content-Length, the head only
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("events");
        const QByteArray event = "data: {\"n\": 12}\n"; // 16 bytes
        const QString refusedLine = QStringLiteral("Refused the event stream from 127.0.0.1: a line longer than 64 KB");
        const QString refusedStream = QStringLiteral("Refused the event stream from 127.0.0.1: larger than 1 MB");
        // The short event is complete and gets handed on; the line after it never ends and is
        // refused once it passes 64 KB, so one event is seen.
        QTest::newRow("an event that never ends") << 200 << event + "data: {\"t\":\"" << QByteArray("x") << flood << false
                                                  << refusedLine << 1;
        // "data: " takes 6 bytes, and 6 + 65536 - 5 = 65537, one more than the limit for a line.
        // Its payload is not JSON either, but the length is refused first.
        QTest::newRow("an event one byte too long")
            << 200 << event + "data: " + QByteArray(64 * 1024 - 5, 'x') + "\n" << event << qint64(200 * 1024) << false
            << refusedLine << 1;
        // The text around the filler takes 12 + 2 = 14 bytes, so the line is exactly 65536 bytes
        // without its break and passes. With the short event before it and 100 short ones after
        // it, 102 events arrive.
        const QByteArray longest = event + "data: {\"t\":\"" + QByteArray(64 * 1024 - 14, 'x') + "\"}\n";
        QTest::newRow("an event exactly the limit") << 200 << longest << event << qint64(longest.size() + 100 * 16)
                                                    << false << "ok" << 102;
        // 1 MB / 16 bytes = 65536 events fit under the whole limit, and all of them are handed on
        // before the stream is aborted. The next row sends just those events and ends normally.
        QTest::newRow("endless short events") << 200 << QByteArray() << event << flood << false << refusedStream
                                              << 1024 * 1024 / 16;
        QTest::newRow("short events, exactly the whole limit") << 200 << QByteArray() << event << qint64(1024 * 1024)
                                                               << false << "ok" << 1024 * 1024 / 16;
        // The length in the head is already one byte too large, so the stream is refused before
        // any event.
        QTest::newRow("Content-Length over the whole limit") << 200 << QByteArray() << event << qint64(1024 * 1024 + 1)
                                                             << true << refusedStream << 0;
        // The body of a failed reply is read as error text, not as events. It falls under the 64
        // KB limit instead of the 1 MB one, the error speaks of a reply, and the handler is never
        // called.
        QTest::newRow("failed, with an endless body")
            << 500 << QByteArray() << event << flood << false
            << QStringLiteral("Refused the reply from 127.0.0.1: larger than 64 KB") << 0;
    }
    void streamLimits() {
        QFETCH(int, status);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, filler);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, declared);
        QFETCH(QString, outcome);
        QFETCH(int, events);
        TestEnv env;
        // The order matters: first the limit for a line, then the one for the whole stream. The
        // expected texts in streamLimits_data() name these two sizes.
        constexpr HTTPCalls::StreamLimit limit(HTTPCalls::ReplyLimit(64 * HTTPCalls::kilobytes),
                                               HTTPCalls::ReplyLimit(HTTPCalls::megabytes));
        FloodServer server;
        FloodServer::Reply reply;
        reply.status = status;
        reply.contentType = "text/event-stream";
        reply.framing = declared ? FloodServer::Reply::Framing::Length : FloodServer::Reply::Framing::Chunked;
        reply.holdBody = declared;
        reply.prefix = prefix;
        reply.filler = filler;
        reply.bodyBytes = bodyBytes;
        server.setReply(reply);
        int seen = 0;
        QString got;
        try {
            doduvadiv::waitFor(
                HTTPCalls::postSSE(server.url("/s"), {}, {}, limit, 10, [&](const QJsonObject &) { ++seen; }));
            got = QStringLiteral("ok");
        } catch (const TransferError &e) {
            got = e.code() == TransferError::Code::TooLarge ? e.description() : QStringLiteral("transfer ") + e.description();
        } catch (const Error &e) {
            got = e.description();
        }
        QCOMPARE(got, outcome);
        QCOMPARE(seen, events);
        // As in replyLimits(), a body small enough to have been sent in full says nothing about an
        // early close. Here that leaves out the row with an event one byte too long.
        if (outcome == u"ok" || (!declared && bodyBytes < flood))
            return;
        QTRY_COMPARE_WITH_TIMEOUT(server.closedEarly(), 1, 20000);
        QCOMPARE(server.finished(), 0);
        QVERIFY2(server.bodySent() < 32 * HTTPCalls::megabytes, qPrintable(QString::number(server.bodySent())));
    }

    void failedStreamCarriesStatusAndBody() {
        TestEnv env;
        LoopbackServer server;
        // The body is plain text, so the error has to carry it as it came instead of a message
        // taken from JSON.
        server.enqueue(ScriptedResponse::text("no such thing", 404));
        try {
            collect(server);
            QFAIL("expected an error");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::HTTP);
            QCOMPARE(e.status(), 404);
            QCOMPARE(e.body(), QStringLiteral("no such thing"));
        }
    }

    void throwingHandlerStopsTheStream() {
        TestEnv env;
        LoopbackServer server;
        // Both events arrive in one piece, so the second is already there when the handler throws
        // on the first. It still must not be handed on.
        server.enqueue(ScriptedResponse::events({"data: {\"n\":1}\ndata: {\"n\":2}\n"}));
        int seen = 0;
        try {
            doduvadiv::waitFor(HTTPCalls::postSSE(server.url("/s"), {}, {}, anyStream, 5, [&](const QJsonObject &) {
                ++seen;
                // The handler's own error has to come out of waitFor with its type and kind
                // intact, not wrapped as a transfer error.
                throw APIError::refused("stop");
            }));
            QFAIL("expected the handler's error");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::Refused);
        }
        QCOMPARE(seen, 1);
    }

    void droppedStreamFails() {
        TestEnv env;
        LoopbackServer server;
        ScriptedResponse r = ScriptedResponse::events({"data: {\"n\":1}\n", "data: {\"n\""}, 5);
        // Chunked encoding makes the cut visible, because the closing chunk never arrives. In a
        // reply that ends by closing the connection, a drop would look like a normal end.
        r.chunkedEncoding = true;
        r.dropAfterChunks = true;
        server.enqueue(r);
        int seen = 0;
        QVERIFY_THROWS_EXCEPTION(TransferError,
                                 doduvadiv::waitFor(HTTPCalls::postSSE(server.url("/s"), {}, {}, anyStream, 5,
                                                            [&](const QJsonObject &) { ++seen; })));
        // The first event was delivered before the drop; the half line after it is not handed on
        // as an event.
        QCOMPARE(seen, 1);
    }

    void connectionDroppedBeforeAnswer() {
        TestEnv env;
        LoopbackServer server;
        ScriptedResponse r;
        r.dropConnection = true;
        // The network layer tries a request once more when the first
        // connection closes before any answer.
        server.enqueue(r);
        server.enqueue(r);
        QVERIFY_THROWS_EXCEPTION(TransferError, doduvadiv::waitFor(HTTPCalls::postJSON(server.url("/x"), {}, {}, anyReply, 5)));
    }

    void getJSONBodies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("object") << QByteArray("{\"a\":1}") << 200 << "ok:1";
        // A list is valid JSON, so decoding succeeds, but it is no object and the caller gets an
        // empty one. The outcome shows the number of keys, hence "ok:0" here and "ok:1" for
        // {"a":1}.
        QTest::newRow("list gives empty map") << QByteArray("[1,2]") << 200 << "ok:0";
        QTest::newRow("empty body") << QByteArray("") << 200 << "decode";
        QTest::newRow("html with 200") << QByteArray("<html><body>Gateway</body></html>") << 200 << "decode";
        QTest::newRow("server error") << QByteArray("{\"error\":{\"message\":\"Overloaded\"}}") << 529 << "http";
    }
    void getJSONBodies() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        TestEnv env;
        LoopbackServer server;
        // Each row is sent as text/html, including those with valid JSON, so the result depends on
        // the body and not on the content type.
        server.enqueue(ScriptedResponse::text(body, status, "text/html"));
        try {
            const QJsonObject o = doduvadiv::waitFor(HTTPCalls::getJSON(server.url("/m"), {}, anyReply));
            QCOMPARE(QStringLiteral("ok:%1").arg(o.size()), outcome);
        } catch (const DecodeError &) {
            QCOMPARE(outcome, QStringLiteral("decode"));
        } catch (const APIError &e) {
            QCOMPARE(outcome, QStringLiteral("http"));
            QCOMPARE(e.status(), status);
            QCOMPARE(e.description(), QStringLiteral("API error 529: Overloaded"));
        }
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
    }

    // The JSON calls and the raw post read a finished reply the same way; only
    // the raw post hands back a failed status instead of throwing.
    void wholeReplies_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("outcome");
        for (const QString call : {"getJSON", "postJSON", "post", "get"}) {
            // Raw calls return the status, body and headers as they came, so a 529 is an ordinary
            // result for them and an APIError for the JSON calls.
            const bool raw = call == u"post" || call == u"get";
            const auto row = [&](const char *scenario, const char *outcome) {
                QTest::addRow("%s %s", qPrintable(call), scenario) << call << QString(scenario) << QString(outcome);
            };
            row("ok", raw ? "200 {\"a\":1} t1" : "json 1");
            row("refused", raw ? "529 {\"error\":\"Overloaded\"} t1" : "api 529 {\"error\":\"Overloaded\"}");
            // The head with status 200 has arrived by then, yet the raw calls fail as well and do
            // not return the half body.
            row("stalled", "transfer");
            row("no answer", "transfer");
        }
    }
    void wholeReplies() {
        QFETCH(QString, call);
        QFETCH(QString, scenario);
        QFETCH(QString, outcome);
        TestEnv env;
        LoopbackServer server;
        server.enqueue(wholeReplyScenario(scenario));
        // The network layer tries once more when a connection closes before any answer.
        server.enqueue(wholeReplyScenario(scenario));
        QCOMPARE(wholeReplyOutcome(call, server.url("/x")), outcome);
        // Only the first request is looked at, because a dropped connection may lead to a second
        // one.
        QCOMPARE(server.requests().first().method, QByteArray(call.startsWith(u"get") ? "GET" : "POST"));
    }

    void callersHeadersReplaceFixedOnes() {
        TestEnv env;
        LoopbackServer server;
        server.enqueue(ScriptedResponse::json("{}"));
        // The caller's content type takes the place of the one the call sets by itself, while the
        // extra header is simply added. An empty object is still sent as a body, "{}".
        doduvadiv::waitFor(HTTPCalls::postJSON(server.url("/x"), {{"Content-Type", "text/plain"}, {"x-api-key", "k"}}, {}, anyReply, 5));
        const ReceivedRequest &r = server.requests().first();
        QCOMPARE(r.header("content-type"), QByteArray("text/plain"));
        QCOMPARE(r.header("x-api-key"), QByteArray("k"));
        QCOMPARE(r.body, QByteArray("{}"));
    }

    void credentialsOnlyToSafeAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://api.example.com/v1" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/v1" << true;
        // The whole 127.x.x.x block is loopback, not only its first address.
        QTest::newRow("http loopback range") << "http://127.4.5.6/v1" << true;
        QTest::newRow("http localhost") << "http://localhost:11434/v1" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:1234/v1" << true;
        QTest::newRow("http remote") << "http://api.example.com/v1" << false;
        // A private address is still another machine, so a key would cross the network in plain
        // text.
        QTest::newRow("http private range") << "http://192.168.1.2/v1" << false;
        // The host only begins with "localhost", so matching the start of the name would let a
        // remote server through.
        QTest::newRow("localhost lookalike") << "http://localhost.example.com/v1" << false;
    }
    void credentialsOnlyToSafeAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(HTTPCalls::isSafeForCredentials(QUrl(url)), safe);
    }

    // A redirect is followed only where the key may go: to https or this
    // computer, and with a key only back to the same server. A 307 repeats
    // the POST; a 303 goes on as a GET.
    void redirectsKeepKeysAtHome_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("same server, key") << "same" << true << 307 << "followed";
        QTest::newRow("same server, key, 303") << "same" << true << 303 << "followed";
        QTest::newRow("other server, key") << "other" << true << 307 << "refused";
        // Plain http is accepted here because the target is on this computer; without a key a
        // change of server does not matter.
        QTest::newRow("other server, no key, followed") << "other" << false << 307 << "followed";
        QTest::newRow("plain remote http, key") << "remote" << true << 307 << "refused";
        QTest::newRow("plain remote http, no key") << "remote" << false << 307 << "refused";
    }
    void redirectsKeepKeysAtHome() {
        QFETCH(QString, target);
        QFETCH(bool, withKey);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        TestEnv env;
        LoopbackServer home;
        LoopbackServer other;
        // Both servers run on this computer but cannot share an address and port, so the "other"
        // row shows that a key is held back even between two local servers. The remote address
        // lies in a range reserved for documentation.
        const QUrl to = target == u"same"    ? home.url("/moved")
                        : target == u"other" ? other.url("/moved")
                                             : QUrl("http://198.51.100.7:9/moved");
        ScriptedResponse moved = ScriptedResponse::text("", status);
        moved.headers = {{"Location", to.toEncoded()}};
        home.enqueue(moved);
        // Answers the second request when the redirect leads back to this server; in the other
        // rows it stays in the queue.
        home.enqueue(ScriptedResponse::json("{\"a\":1}"));
        other.enqueue(ScriptedResponse::json("{\"a\":1}"));
        const HTTPHeaders headers = withKey ? HTTPHeaders{{"x-api-key", "k"}} : HTTPHeaders{};
        QString got;
        try {
            got = doduvadiv::waitFor(HTTPCalls::postJSON(home.url("/x"), headers, {{"q", 1}}, anyReply, 2)).value("a").toInt() == 1
                      ? QStringLiteral("followed")
                      : QStringLiteral("empty");
        } catch (const TransferError &e) {
            // The error names the server of the target without its path. Any other transfer error,
            // such as a timeout on the remote address, is returned as its own text and fails the
            // comparison.
            got = e.description().startsWith("Refused a redirect to " + to.adjusted(QUrl::RemovePath).toString())
                      ? QStringLiteral("refused")
                      : e.description();
        }
        QCOMPARE(got, outcome);
        const bool elsewhere = target == u"other" && outcome == u"followed";
        QCOMPARE(home.requests().size(), target == u"same" ? 2 : 1);
        // For a refused redirect this count of 0 shows that the other server was never asked, so
        // the key did not reach it.
        QCOMPARE(other.requests().size(), elsewhere ? 1 : 0);
        if (outcome == u"followed") {
            const ReceivedRequest &last = elsewhere ? other.requests().last() : home.requests().last();
            QCOMPARE(last.path, QByteArray("/moved"));
            QCOMPARE(last.header("x-api-key"), withKey ? QByteArray("k") : QByteArray());
            QCOMPARE(last.method, status == 303 ? QByteArray("GET") : QByteArray("POST"));
            // After a 303 the GET carries no body, so "q" reads as 0; a 307 sends the original
            // object again and gives 1.
            QCOMPARE(bodyOf(last).value("q").toInt(), status == 303 ? 0 : 1);
        }
    }

    void keyIsNotSentOverPlainHTTP() {
        TestEnv env;
        // Refused before any connection is made: the address is never contacted.
        try {
            doduvadiv::waitFor(HTTPCalls::getJSON(QUrl("http://api.example.invalid/v1/models"), {{"authorization", "Bearer k"}}, anyReply));
            QFAIL("expected a refusal");
        } catch (const APIError &e) {
            // Status 0 means that no server answered, since the refusal comes from the call
            // itself. It is an APIError, unlike the TransferError of a failed connection.
            QCOMPARE(e.status(), 0);
            QVERIFY(e.description().contains("https"));
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestHTTPCalls)
#include "tst_httpcalls.moc"
