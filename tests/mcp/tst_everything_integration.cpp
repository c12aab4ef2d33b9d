// The MCP client against a real server no one here wrote: the reference
// "everything" server (npm, pinned in tests/peers), over stdio through the
// shared pool and over streamable HTTP. Without npm or the registry the peers
// fixture fails, and so does this test; it never skips.
#include "support/TestMain.h"
#include "base/JSON.h"
#include "mcp/MCPConnection.h"
#include "mcp/MCPError.h"
#include "mcp/MCPPool.h"
#include "mcp/MCPProbe.h"
#include "net/TransferError.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace doduvadiv;

namespace {

QString everything() {
    return test::peersDirectory() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

// The server as a settings entry, run over stdio. The id is fixed, so repeated calls describe the
// same server, and the tests count on the shared pool to answer them with one child process.
MCPServer stdioServer(MCPServer::Auth auth = MCPServer::Auth::none()) {
    MCPServer s;
    s.id = QStringLiteral("EEEEEEEE-0000-4000-8000-00000000000E");
    s.name = QStringLiteral("everything");
    // A bare command: found through /usr/bin/env and the composed search path.
    s.transport = MCPServer::Transport::ofStdio(QStringLiteral("node"), {everything(), QStringLiteral("stdio")});
    s.auth = std::move(auth);
    return s;
}

// Port 0 lets the system choose a free port. The probe closes on return, which leaves the number
// free for the server to bind but does not reserve it.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts the server in one of its HTTP modes and waits for it to listen.
bool startHTTP(QProcess &p, const QString &mode, quint16 port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PORT"), QString::number(port));
    p.setProcessEnvironment(env);
    // Merged, so that the line announcing the port is found whether the server prints it to stdout
    // or to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(QStringLiteral("node")), {everything(), mode});
    QByteArray seen;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Short waits let a server that has already exited be noticed within 200 ms instead of at
        // the 20-second deadline. Silence from a running server is no failure.
        if (!p.waitForReadyRead(200) && p.state() != QProcess::Running)
            return false;
        // Output is collected, because the words looked for can arrive split over two reads.
        seen += p.readAll();
        if (seen.contains("on port"))
            return true;
    }
    return false;
}

// A long call whose failure is noted; parameters live in the coroutine's frame.
QCoro::Task<void> callNoting(std::shared_ptr<MCPConnection> connection, QString *failure, bool *done) {
    // Only an MCPError is noted. Another exception would leave the coroutine before done is set,
    // and the waiting test would then time out instead of passing.
    try {
        auto call = connection->callTool("trigger-long-running-operation", R"({"duration":30,"steps":5})");
        co_await std::move(call);
    } catch (const MCPError &e) {
        *failure = e.description();
    }
    *done = true;
}

// Gives the text of whatever the call throws, so that a test can compare the wording. A normal
// return has its own fixed text, which cannot match an expected error by accident.
QString failureOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const std::exception &e) {
        return describe(e);
    }
    return QStringLiteral("(no failure)");
}

} // namespace

// The pool is shared by the whole process, so the tests are kept apart only by cleanup(), which
// empties it after each one. Tests that count child processes depend on that.
class TestEverything : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A failed check here keeps the test functions from running, so a missing install is
        // reported once with its reason and not as a timeout in each test.
        QVERIFY2(QFile::exists(everything()), "the MCP peers are not installed (ctest fixture peers_install)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty(), "node is not installed");
    }
    void cleanup() {
        // The child may exit a little after the pool has closed its connections, hence the
        // polling. A node process left over would upset the next test that expects exactly one.
        doduvadiv::waitFor(MCPPool::shared()->closeAll());
        QTRY_VERIFY_WITH_TIMEOUT(test::nodeChildren().isEmpty(), 10000);
    }

    void stdioThroughTheSharedPool() {
        test::TestEnv env;
        const std::shared_ptr<MCPPool> pool = MCPPool::shared();
        const QList<MCPConnection::Tool> tools = doduvadiv::waitFor(pool->tools(stdioServer(), env.keychain()));
        QVERIFY(tools.size() >= 5);
        const QStringList readOnly = MCPProbe::readOnlyNames(tools);
        QVERIFY(readOnly.contains(QStringLiteral("echo")));
        const MCPPool::CheckResult check = doduvadiv::waitFor(pool->check(stdioServer(), env.keychain()));
        QCOMPARE(check.status, MCPServer::Status::Connected);
        // The check lists only the read-only tools by name, while its detail text gives both
        // counts.
        QCOMPARE(check.tools, readOnly);
        QCOMPARE(check.detail, QStringLiteral("%1 read-only of %2 tools").arg(readOnly.size()).arg(tools.size()));

        const auto connection = doduvadiv::waitFor(pool->connection(stdioServer(), env.keychain()));
        // The accented letter shows that the text survives as UTF-8 in both directions.
        QCOMPARE(doduvadiv::waitFor(connection->callTool("echo", R"({"message":"héllo"})")), QStringLiteral("Echo: héllo"));
        // Only the text items, joined; the image is left out.
        QCOMPARE(doduvadiv::waitFor(connection->callTool("get-tiny-image", "{}")),
                 QStringLiteral("Here's the image you requested:\nThe image above is the MCP logo."));
        // One child per server, whatever was asked.
        QCOMPARE(test::nodeChildren().size(), 1);
        doduvadiv::waitFor(pool->closeAll());
        QTRY_VERIFY_WITH_TIMEOUT(test::nodeChildren().isEmpty(), 10000);
    }

    void externalEnvironmentReachesTheChild() {
        test::TestEnv env;
        const QString config = env.tempDir() + QStringLiteral("/claude_desktop_config.json");
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The entry has an environment but no arguments, so the script to run still comes from
        // stdioServer(). In the reference passed below, the part before the two colons names the
        // object and the part after them the entry.
        f.write(R"({"mcpServers": {"everything": {"command": "node", "env": {"DODUVADIV_PROBE": "from the other app"}}}})");
        f.close();
        const auto connection = doduvadiv::waitFor(MCPPool::shared()->connection(stdioServer(MCPServer::Auth::external(config, "mcpServers::everything")), env.keychain()));
        const QString text = doduvadiv::waitFor(connection->callTool("get-env", "{}"));
        QVERIFY2(text.contains(QStringLiteral("\"DODUVADIV_PROBE\": \"from the other app\"")), qPrintable(text.left(300)));
    }

    void childKilledInMidCall() {
        test::TestEnv env;
        const auto connection = doduvadiv::waitFor(MCPPool::shared()->connection(stdioServer(), env.keychain()));
        QCOMPARE(doduvadiv::waitFor(connection->callTool("echo", R"({"message":"up"})")), QStringLiteral("Echo: up"));
        QString failure;
        bool done = false;
        // The coroutine runs until it first has to wait and then returns here, so the test can go
        // on while the call is open. It writes through the pointers later, so failure and done
        // must outlive it.
        auto call = callNoting(connection, &failure, &done);
        // Gives the 30-second call time to reach the child, so that the kill lands in the middle
        // of it.
        QTest::qWait(300);
        const QList<qint64> children = test::nodeChildren();
        // With exactly one node child, the process killed next must be the server.
        QCOMPARE(children.size(), 1);
        ::kill(pid_t(children.first()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY2(failure.startsWith(QStringLiteral("Couldn't start: ")), qPrintable(failure));
        // The pool's check replaces the dead child with a fresh one.
        QCOMPARE(doduvadiv::waitFor(MCPPool::shared()->check(stdioServer(), env.keychain())).status, MCPServer::Status::Failed);
        // It takes two checks: the first still meets the dead child and reports Failed, and the
        // one after it connects to a new child.
        QCOMPARE(doduvadiv::waitFor(MCPPool::shared()->check(stdioServer(), env.keychain())).status, MCPServer::Status::Connected);
    }

    void streamableHTTP() {
        test::TestEnv env;
        QProcess server;
        const quint16 port = freePort();
        QVERIFY2(startHTTP(server, QStringLiteral("streamableHttp"), port), "the HTTP server did not start");
        const QString url = QStringLiteral("http://127.0.0.1:%1/mcp").arg(port);
        const auto connection = MCPConnection::open(url, std::nullopt);
        // Later requests are accepted only with the session id the server gave.
        const QList<MCPConnection::Tool> tools = doduvadiv::waitFor(connection->listTools());
        QVERIFY(std::any_of(tools.begin(), tools.end(), [](const MCPConnection::Tool &t) { return t.name == u"echo"; }));
        QCOMPARE(doduvadiv::waitFor(connection->callTool("echo", R"({"message":"over http"})")), QStringLiteral("Echo: over http"));
        // The probe is given only the URL, not the open connection, and must find the same number
        // of tools.
        QCOMPARE(doduvadiv::waitFor(MCPProbe::listTools(url, std::nullopt)).size(), tools.size());

        server.kill();
        // The process must be gone before the next call; otherwise the server might still answer
        // and nothing would fail.
        server.waitForFinished();
        bool transferFailed = false;
        try {
            doduvadiv::waitFor(connection->callTool("echo", R"({"message":"gone"})"));
        } catch (const TransferError &) {
            transferFailed = true;
        }
        QVERIFY(transferFailed);
    }

    void sseModeIsRefused() {
        QProcess server;
        const quint16 port = freePort();
        QVERIFY2(startHTTP(server, QStringLiteral("sse"), port), "the SSE server did not start");
        const QString failure =
            failureOf([&] { doduvadiv::waitFor(MCPConnection::open(QStringLiteral("http://127.0.0.1:%1/sse").arg(port), std::nullopt)->listTools()); });
        // Only the first digit of the status is compared, so any 4xx refusal of the client's
        // request will do.
        QVERIFY2(failure.startsWith(QStringLiteral("HTTP 4")), qPrintable(failure));
        server.kill();
        server.waitForFinished();
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestEverything)
#include "tst_everything_integration.moc"
