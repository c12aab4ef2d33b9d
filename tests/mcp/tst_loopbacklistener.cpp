/*
 * Talks to a LoopbackListener over real sockets and checks the exact bytes it replies with, the
 * parameters it hands to the sign-in, and the ways a wait can end. Calling port() starts the
 * listener, exchange() sends one request and collects the reply, and waitForCallback() then gives
 * the parameters or throws. Client and listener share one thread, so exchange() has to let events
 * run while it waits. The expected replies are built once, as constants, from page() and
 * pageReply().
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "mcp/LoopbackListener.h"
#include "mcp/OAuthError.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

using namespace doduvadiv;
using namespace std::chrono_literals;
using Parameters = LoopbackListener::Parameters;

namespace {

// Replies are compared byte for byte, so a change to the listener's page, even to a line break,
// has to be made here as well.
QByteArray page(const QByteArray &heading) {
    return "<html><body style=\"font-family:-apple-system;text-align:center;padding-top:80px\">\n<h2>" + heading +
           "</h2>\n<p>You can close this tab and go back to Doduvadiv.</p></body></html>";
}

QByteArray pageReply(const QByteArray &heading) {
    const QByteArray body = page(heading);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

const QByteArray connected = pageReply("Connected to Doduvadiv");
const QByteArray notCompleted = pageReply("Sign-in was not completed");
const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";

// Sends raw bytes as one write and returns everything the listener sent back
// before it closed the connection (the listener runs in this event loop).
QByteArray exchange(quint16 port, const QByteArray &request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The system completes the connection from the listen queue, so this succeeds even before the
    // listener has had a turn in the event loop to accept it.
    if (!socket.waitForConnected(2000))
        return "<no connection>";
    socket.write(request);
    QByteArray reply;
    QElapsedTimer elapsed;
    elapsed.start();
    // Normally ends when the listener closes the connection; the 5 seconds keep a connection left
    // open from hanging the test.
    while (socket.state() != QAbstractSocket::UnconnectedState && elapsed.elapsed() < 5000) {
        // The listener accepts and answers only when this thread's events run; waitForReadyRead()
        // on its own serves just the client socket.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(10);
        reply += socket.readAll();
    }
    // Covers a socket that closed before the loop began, whose buffered bytes would otherwise be
    // missed.
    reply += socket.readAll();
    return reply;
}

QByteArray get(const QByteArray &target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

} // namespace

class TestLoopbackListener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listensOnThisComputerOnly() {
        LoopbackListener listener;
        const quint16 port = listener.port();
        QVERIFY(port != 0);
        QCOMPARE(listener.port(), port); // started once
        // The listener is bound to the IPv4 loopback address alone, so the same port on the IPv6
        // one must refuse.
        QTcpSocket v6;
        v6.connectToHost(QHostAddress::LocalHostIPv6, port);
        QVERIFY(!v6.waitForConnected(1000));
        listener.cancel();
        QTcpSocket after;
        after.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!after.waitForConnected(1000));
    }

    // What each first read is answered with, and what it hands to the sign-in.
    void requests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // No value means that nothing is handed over and the wait goes on; an empty set means that
        // the callback came but carried no usable parameters.
        QTest::addColumn<std::optional<Parameters>>("delivered");
        using P = std::optional<Parameters>;
        QTest::newRow("code and state") << get("/callback?code=abc&state=xyz") << connected
                                        << P(Parameters{{"code", "abc"}, {"state", "xyz"}});
        QTest::newRow("error") << get("/callback?error=access_denied") << notCompleted
                               << P(Parameters{{"error", "access_denied"}});
        QTest::newRow("later item wins") << get("/callback?code=1&code=2") << connected << P(Parameters{{"code", "2"}});
        // The bare "code" takes away the earlier code=1. No code is left, so the page says that
        // the sign-in was not completed.
        QTest::newRow("item without value removes") << get("/callback?code=1&code") << notCompleted << P(Parameters{});
        // Unlike the bare item above, "code=" keeps the key with an empty value, and the presence
        // of the key is what selects the connected page.
        QTest::newRow("empty value is a code") << get("/callback?code=") << connected << P(Parameters{{"code", ""}});
        QTest::newRow("percent-decoded, plus kept")
            << get("/callback?code=a%2Fb+c&error_description=Access%20denied") << connected
            << P(Parameters{{"code", "a/b+c"}, {"error_description", "Access denied"}});
        QTest::newRow("no query") << get("/callback") << notCompleted << P(Parameters{});
        // %zz is no valid escape, so no parameter is taken from the target, yet the callback still
        // ends the wait, with an empty set.
        QTest::newRow("target that does not parse") << get("/callback?code=%zz") << notCompleted << P(Parameters{});
        // Only the path and query matter here: the request has an unknown method, no version and
        // no line end.
        QTest::newRow("method and version unchecked") << QByteArray("BREW /callback?code=7") << connected
                                                      << P(Parameters{{"code", "7"}});
        QTest::newRow("icon") << get("/favicon.ico") << notFound << P();
        QTest::newRow("no target") << QByteArray("GET\r\n\r\n") << notFound << P();
        QTest::newRow("16 KB of text") << QByteArray(16384, 'x') << notFound << P();
        // An empty reply means that the connection is closed without a single byte sent back.
        QTest::newRow("only line breaks") << QByteArray("\r\n\r\n") << QByteArray() << P();
        QTest::newRow("not UTF-8") << QByteArray("GET /callback?code=\xff\xfe HTTP/1.1\r\n\r\n") << QByteArray() << P();
        // Byte i is the low byte of i * 7919. As 7919 is odd, each stretch of 256 bytes holds
        // every byte value once, so the block cannot be valid UTF-8.
        QByteArray garbage(16384, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) & 0xff);
        QTest::newRow("16 KB of binary garbage") << garbage << QByteArray() << P();
    }
    void requests() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<Parameters>, delivered);
        LoopbackListener listener;
        const QByteArray got = exchange(listener.port(), request);
        QCOMPARE(got, reply);
        QTest::qWait(20); // the hand-over is queued
        if (delivered) {
            // The wait starts after the redirect has come, so this also shows that the listener
            // keeps the parameters until they are asked for.
            QCOMPARE(doduvadiv::waitFor(listener.waitForCallback(1s)), *delivered);
        } else {
            QVERIFY_THROWS_EXCEPTION(OAuthError, doduvadiv::waitFor(listener.waitForCallback(100ms)));
        }
    }

    void contentLengthCountsUTF8Bytes() {
        const QByteArray body = page("Connected to Doduvadiv");
        QVERIFY(connected.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"));
        QVERIFY(connected.endsWith(body));
        // 24 bytes of status line, 19 of header and 2 of blank line, line breaks included, with no
        // body after them.
        QCOMPARE(notFound.size(), 45);
    }

    void waitsThroughOtherRequests() {
        LoopbackListener listener;
        const quint16 port = listener.port();
        std::optional<Parameters> result;
        // Here the wait is already running when the requests come, unlike in requests(). The icon
        // request must leave it open, and only the callback may end it.
        QCoro::connect(listener.waitForCallback(5s), &listener, [&](Parameters p) { result = p; });
        QCOMPARE(exchange(port, get("/favicon.ico")), notFound);
        // A hand-over is queued, so a wrong one would show only after the event loop has run.
        QTest::qWait(50);
        QVERIFY(!result);
        QCOMPARE(exchange(port, get("/callback?code=abc&state=xyz")), connected);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, (Parameters{{"code", "abc"}, {"state", "xyz"}}));
    }

    void onlyTheFirstReadCounts() {
        LoopbackListener listener;
        const quint16 port = listener.port();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        socket.write("GET /favicon.ico HTTP/1.1\r\n\r\n");
        QVERIFY(socket.waitForBytesWritten(1000));
        // Reply bytes or a closed connection both show that the listener has dealt with the first
        // request; only then is the second one sent.
        QTRY_VERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.bytesAvailable() > 0);
        if (socket.state() == QAbstractSocket::ConnectedState)
            socket.write("GET /callback?code=late HTTP/1.1\r\n\r\n");
        QTest::qWait(50);
        QVERIFY_THROWS_EXCEPTION(OAuthError, doduvadiv::waitFor(listener.waitForCallback(100ms)));
    }

    void timesOutAndEnds() {
        LoopbackListener listener;
        listener.port();
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            doduvadiv::waitFor(listener.waitForCallback(200ms));
            QFAIL("no redirect came, yet the wait returned");
        } catch (const OAuthError &e) {
            QCOMPARE(e.kind(), OAuthError::Kind::TimedOut);
            QCOMPARE(e.description(), QStringLiteral("Sign-in timed out"));
        }
        // A little under the 200 ms asked for, because Qt's coarse timers may fire slightly early.
        // The upper bound is wide to allow for a slow machine.
        QVERIFY(elapsed.elapsed() >= 180);
        QVERIFY(elapsed.elapsed() < 10000);
        // A redirect after the time-out is kept for a later wait, not lost into the old one.
        QCOMPARE(exchange(listener.port(), get("/callback?code=9")), connected);
        QTest::qWait(20);
        QCOMPARE(doduvadiv::waitFor(listener.waitForCallback(1s)), (Parameters{{"code", "9"}}));
    }

    void cancelledWaitEndsAtOnce() {
        LoopbackListener listener;
        listener.port();
        CancelToken token;
        // The lambda holds its own copy of the token, so the cancel reaches the wait only because
        // copies share their state.
        QTimer::singleShot(50, [token] { token.cancel(); });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(CancelledError, doduvadiv::waitFor(listener.waitForCallback(60s, token)));
        // Far below the 60 seconds of the wait, so it must have been the token that ended it. The
        // exception type also tells this apart from a time-out.
        QVERIFY(elapsed.elapsed() < 20000);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLoopbackListener)
#include "tst_loopbacklistener.moc"
