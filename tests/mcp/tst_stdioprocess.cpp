// StdioProcess against real child processes: a scripted misbehaving server
// (tests/support/fakes/mcp-peer) and small shell commands.
#include "support/TestMain.h"
#include "mcp/MCPError.h"
#include "mcp/StdioProcess.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace {

// Drives StdioProcess through real child processes and checks what a caller gets back: a matched
// reply, or an MCPError with a given text. peer() starts the scripted server with its behaviour
// chosen by an environment variable, and send() blocks until the coroutine behind one request
// ends. failure() turns a thrown MCPError into its text for comparison, while sendNoting() does so
// for a request that must stay pending as the test goes on. The id is given twice, in the message
// and as the second argument of StdioProcess::send, and the two have to agree.
QJsonObject request(qint64 id, const QString &method = QStringLiteral("tools/list")) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
}

// `env` is taken by value so that the scenario can be added to the caller's variables. A
// FAKE_SCENARIO already in the map is replaced.
std::shared_ptr<StdioProcess> peer(const QByteArray &scenario, QMap<QString, QString> env = {}) {
    env.insert(QStringLiteral("FAKE_SCENARIO"), QString::fromUtf8(scenario));
    return StdioProcess::launch(test::fakeProgram(QStringLiteral("mcp-peer")), {}, env);
}

// An MCPError raised in the coroutine comes out of waitFor, and failure() relies on that when it
// wraps this call.
std::optional<QJsonObject> send(const std::shared_ptr<StdioProcess> &p, qint64 id,
                                const QString &method = QStringLiteral("tools/list")) {
    return doduvadiv::waitFor(p->send(request(id, method), id));
}

// The text of the MCPError the call throws, or "" when it does not throw one.
QString failure(const std::function<void()> &call) {
    try {
        call();
    } catch (const MCPError &e) {
        return e.description();
    }
    // Success also gives an empty string, so comparing with a non-empty expected text fails when
    // nothing was thrown. Exceptions other than MCPError pass through to the caller.
    return {};
}

// Sends a request and notes how it failed; parameters live in the coroutine's frame.
QCoro::Task<void> sendNoting(std::shared_ptr<StdioProcess> p, qint64 id, QString *failure, bool *done) {
    // `failure` and `done` point at the caller's variables, which must outlive the task. `done` is
    // set after a reply as well as after an MCPError, so the caller has to look at the text to
    // tell them apart.
    try {
        auto sending = p->send(request(id), id);
        co_await std::move(sending);
    } catch (const MCPError &e) {
        *failure = e.description();
    }
    *done = true;
}

// Signal 0 sends nothing and only asks whether the process exists. An ended child that has not
// been reaped still exists, so this turns true only after the reaping. The check for pid > 0
// matters because kill(0, ...) addresses the caller's own process group, and 0 is also what an
// unreadable pid file parses to.
bool processGone(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0; }

} // namespace

class TestStdioProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repliesAreMatchedByIdThroughNoise() {
        // Log lines, non-JSON, notifications and replies with ids nobody waits for come first.
        auto p = peer("noisy");
        // One child serves all three requests in turn, so noise around one reply must not upset
        // the matching of the next.
        for (qint64 id : {2, 3, 4}) {
            const std::optional<QJsonObject> reply = send(p, id);
            QVERIFY(reply);
            QCOMPARE(reply->value("id").toInteger(), id);
            QCOMPARE(reply->value("result").toObject().value("method").toString(), QStringLiteral("tools/list"));
        }
    }

    void replyShapes_data() {
        QTest::addColumn<QByteArray>("scenario");
        QTest::newRow("one reply split over two reads") << QByteArray("split");
        QTest::newRow("two replies in one read") << QByteArray("pairs");
        QTest::newRow("id as a string of digits") << QByteArray("stringid");
        QTest::newRow("100 MB without a line feed first") << QByteArray("huge");
    }
    void replyShapes() {
        QFETCH(QByteArray, scenario);
        auto p = peer(scenario);
        // Two requests in flight together: the pairs peer answers both at once.
        std::optional<QJsonObject> first, second;
        // A lambda coroutine reads its captures from the closure object, not from its own frame.
        // Naming the closures keeps them alive until both tasks have finished.
        auto a = [&]() -> QCoro::Task<void> {
            auto sending = p->send(request(2), 2);
            first = co_await std::move(sending);
        };
        auto b = [&]() -> QCoro::Task<void> {
            auto sending = p->send(request(3), 3);
            second = co_await std::move(sending);
        };
        doduvadiv::waitFor([&]() -> QCoro::Task<void> {
            // QCoro tasks start running when called, so both requests are under way before the
            // first co_await. Awaiting a() before calling b() would leave a peer that answers in
            // pairs waiting for its second request.
            auto ta = a();
            auto tb = b();
            co_await std::move(ta);
            co_await std::move(tb);
        }());
        // Has to come before the lines below, which dereference both optionals.
        QVERIFY(first && second);
        QCOMPARE(first->value("result").toObject().value("method").toString(), QStringLiteral("tools/list"));
        QCOMPARE(second->value("result").toObject().value("method").toString(), QStringLiteral("tools/list"));
    }

    void childThatEndsFailsItsRequest_data() {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("expected");
        QTest::newRow("complaint on standard error") << QByteArray("complain")
                                                     << QStringLiteral("Couldn't start: fatal: missing API key");
        QTest::newRow("silent exit") << QByteArray("silent") << QStringLiteral("Couldn't start: the server exited");
    }
    void childThatEndsFailsItsRequest() {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, expected);
        auto p = peer(scenario);
        QCOMPARE(failure([&] { send(p, 2); }), expected);
        // Every later request fails the same way, before anything is written.
        QCOMPARE(failure([&] { send(p, 3); }), expected);
    }

    void errorTailKeepsTheLast400Characters() {
        auto p = peer("stderrflood");
        const QString text = failure([&] { send(p, 2); });
        QVERIFY(text.startsWith(QStringLiteral("Couldn't start: ")));
        // "Couldn't start: " is 16 characters long. It contains "start" itself, so it must be cut
        // off before the check that the tail lacks that word.
        const QString tail = text.mid(16);
        QCOMPARE(tail.size(), 400);
        QVERIFY(!tail.contains(QStringLiteral("start")));
        // 999 % 26 is 11, so the last character kept must be 'l'. A tail cut from the wrong end,
        // or one that lost its final character, would not end there.
        QVERIFY(tail.endsWith(QChar(u'a' + 999 % 26)));
    }

    void unansweredRequestTimesOutAndTheNextOneWorks() {
        auto p = peer("ignorefirst");
        // The short limit is only for the request that gets no answer. It is put back below so
        // that the second request is not failed by a slow machine.
        p->setReplyTimeoutForTesting(300ms);
        QCOMPARE(failure([&] { send(p, 2); }), QStringLiteral("The server didn't answer in time"));
        p->setReplyTimeoutForTesting(StdioProcess::replyTimeout);
        QVERIFY(send(p, 3));
    }

    void writingToAChildThatClosedItsInputFailsTheRequest() {
        auto p = peer("closein");
        QTest::qWait(200); // let it close its end
        // A big message fills the pipe buffer, so the write really meets the closed end.
        QJsonObject big = request(2);
        // 1 << 20 is 1,048,576 characters, far more than the 64 KiB a Linux pipe holds by default.
        big.insert(QStringLiteral("params"), QJsonObject{{"pad", QString(1 << 20, u'x')}});
        // If the closed end went unnoticed, the request would end after 5 seconds with the timeout
        // text, which lacks the prefix checked below.
        p->setReplyTimeoutForTesting(5s);
        const QString text = failure([&] { doduvadiv::waitFor(p->send(big, 2)); });
        // The test process is still here (no SIGPIPE), and the request failed like one to an ended child.
        QVERIFY2(text.startsWith(QStringLiteral("Couldn't start: ")), qPrintable(text));
    }

    void commandsAreFoundAndStarted_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        // Without "/" the command goes through /usr/bin/env and the composed PATH.
        QTest::newRow("bare name") << QStringLiteral("sh") << QStringList{};
        QTest::newRow("path") << QStringLiteral("/bin/sh") << QStringList{};
    }
    void commandsAreFoundAndStarted() {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        // The child reports its PATH, its working folder and its parent's command line.
        const QString script = QStringLiteral(
            "read line; printf '{\"id\":2,\"result\":{\"path\":\"%s\",\"cwd\":\"%s\",\"extra\":\"%s\"}}\\n' "
            "\"$PATH\" \"$PWD\" \"$EXTRA\"");
        // The shell's `read` holds the answer back until the request line has arrived. The script
        // has id 2 written into it, so the request below must use 2 as well.
        auto p = StdioProcess::launch(command, args + QStringList{QStringLiteral("-c"), script}, {{QStringLiteral("EXTRA"), QStringLiteral("given")}});
        const std::optional<QJsonObject> reply = send(p, 2);
        QVERIFY(reply);
        const QJsonObject result = reply->value("result").toObject();
        QCOMPARE(result.value("path").toString(), StdioProcess::childPath());
        QVERIFY(result.value("path").toString().startsWith(QDir::homePath() + QStringLiteral("/.local/bin:/opt/homebrew/bin:")));
        QCOMPARE(result.value("cwd").toString(), QDir::homePath());
        QCOMPARE(result.value("extra").toString(), QStringLiteral("given"));
    }

    void pathFromTheEnvironmentReplacesTheComposedOne() {
        // /bin/sh is given by path and the script uses only shell builtins, so it runs even though
        // this PATH leads to no programs.
        auto p = StdioProcess::launch(QStringLiteral("/bin/sh"),
                                      {QStringLiteral("-c"), QStringLiteral("read line; printf '{\"id\":2,\"result\":{\"path\":\"%s\"}}\\n' \"$PATH\"")},
                                      {{QStringLiteral("PATH"), QStringLiteral("/only/here")}});
        QCOMPARE(send(p, 2)->value("result").toObject().value("path").toString(), QStringLiteral("/only/here"));
    }

    void withoutPathTheChildsPathEndsWithAColon() {
        const QByteArray saved = qgetenv("PATH");
        qunsetenv("PATH");
        const QString composed = StdioProcess::childPath();
        // Restored before the check, because a failing QVERIFY returns at once and would leave
        // later tests without a PATH.
        qputenv("PATH", saved);
        QVERIFY(composed.endsWith(QStringLiteral("/sbin:")));
    }

    // Only the start of the message is compared, since what follows is the system's or env's own
    // wording.
    void missingCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("missing path") << QStringLiteral("/no/such/server") << QStringLiteral("Couldn't start: /no/such/server: ");
        // env itself complains on standard error, and that is the detail.
        QTest::newRow("missing bare name") << QStringLiteral("no-such-mcp-server-here")
                                           << QStringLiteral("Couldn't start: /usr/bin/env: ");
        QTest::newRow("home path") << QStringLiteral("~/no-such-server") << QStringLiteral("Couldn't start: ~/no-such-server: ");
    }
    void missingCommands() {
        QFETCH(QString, command);
        QFETCH(QString, prefix);
        // Launching happens inside the call as well, so the test holds whether the error comes
        // from launch() or from the first request.
        const QString text = failure([&] {
            auto p = StdioProcess::launch(command, {}, {});
            send(p, 2);
        });
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
    }

    void stopEndsTheChildAndFailsWhatWaits() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        // This scenario leaves the first request unanswered, which keeps it pending until stop()
        // is called.
        auto p = peer("ignorefirst", {{QStringLiteral("FAKE_PIDFILE"), pidFile}});
        QString text;
        bool done = false;
        // Runs up to its first suspension and returns, so the test can go on while the request
        // waits.
        auto waiting = sendNoting(p, 2, &text, &done);
        // The file can exist before the pid has been written to it, hence the check on its size
        // too.
        QTRY_VERIFY(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0);
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 pid = f.readAll().toLongLong();
        p->stop();
        QTRY_VERIFY(done);
        QVERIFY2(text.startsWith(QStringLiteral("Couldn't start: ")), qPrintable(text));
        // Polled rather than checked once, because the child's end and its reaping may come after
        // the request has failed.
        QTRY_VERIFY(processGone(pid));
        QCOMPARE(failure([&] { send(p, 3); }).left(16), QStringLiteral("Couldn't start: "));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestStdioProcess)
#include "tst_stdioprocess.moc"
