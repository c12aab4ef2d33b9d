/*
 * Covers the rule that one process per data root listens on a local socket while later launches
 * pass it their arguments. A claiming instance blocks until it is answered, and the listening one
 * answers from its event loop, so the helpers put clients on a second thread while the test thread
 * processes events. Other tests talk to the socket directly, as raw clients or as a mute server,
 * to reach stale files, malformed input and too many connections. What claim returns says which
 * role an instance got, and argumentsReceived shows what reached the listener.
 */
#include "support/TestMain.h"
#include "host/SingleInstance.h"

#include "support/TestEnv.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QSemaphore>
#include <QThread>

#include <array>
#include <latch>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace doduvadiv;

namespace {
// Claims from another thread, as a second process would, so this thread's
// event loop can serve.
SingleInstance::Outcome claimFromAnotherThread(const QString &root, const QStringList &arguments) {
    // Written by the other thread through a reference and read after wait() has reported that
    // thread finished, so no lock is needed.
    SingleInstance::Outcome outcome = SingleInstance::Outcome::First;
    QThread *thread = QThread::create([&] {
        SingleInstance second;
        outcome = second.claim(root, arguments);
    });
    thread->start();
    // wait(10) gives up after 10 ms, so this thread alternates between waiting and serving. A
    // plain wait() would block the listener that the claim is waiting for.
    while (!thread->wait(10))
        QCoreApplication::processEvents();
    delete thread;
    return outcome;
}

// Sends raw bytes and returns what comes back before the server closes.
QByteArray exchange(const QString &path, const QByteArray &bytes) {
    // Stays empty both when the connection fails and when the server closes without answering.
    QByteArray answer;
    QThread *thread = QThread::create([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(2000))
            return;
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        // Ends when the server closes the connection, or after two seconds without data.
        while (socket.waitForReadyRead(2000))
            answer += socket.readAll();
    });
    thread->start();
    while (!thread->wait(10))
        QCoreApplication::processEvents();
    delete thread;
    return answer;
}

// A socket file that nobody listens on, as a crashed process leaves it.
void leaveStaleSocket(const QString &path) {
    // bind() creates the socket file and close() leaves it in place. As listen() is never called,
    // a later connect to that path is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    memcpy(address.sun_path, name.constData(), name.size());
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    ::close(fd);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchHandsItsArgumentsOver() {
        test::TestEnv env;
        SingleInstance first;
        QCOMPARE(first.claim(env.root(), {}), SingleInstance::Outcome::First);
        QVERIFY(first.listening());
        const QFileInfo folder(QFileInfo(SingleInstance::socketPath(env.root())).path());
        // In Qt's permission flags 0x0070 is the group and 0x0007 is everyone else, so the folder
        // must be closed to both.
        QCOMPARE(folder.permissions() & 0x0077, 0);
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);

        // The link has 20 + 32,768 = 32,788 characters and must arrive whole, even if the socket
        // delivers it in several pieces.
        const QString link = "doduvadiv://meeting/" + QString(32 * 1024, 'a');
        QCOMPARE(claimFromAnotherThread(env.root(), {link}), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received[0][0].toStringList(), QStringList{link});
    }

    void rootsNeverMeet() {
        test::TestEnv a;
        const QString rootA = a.root();
        test::TestEnv b;
        // The socket path is derived from the root, so different roots give different sockets and
        // both claims below come out as First.
        QVERIFY(SingleInstance::socketPath(rootA) != SingleInstance::socketPath(b.root()));
        SingleInstance first;
        QCOMPARE(first.claim(rootA, {}), SingleInstance::Outcome::First);
        SingleInstance other;
        QCOMPARE(other.claim(b.root(), {}), SingleInstance::Outcome::First);
    }

    void staleSocketIsTakenOver() {
        test::TestEnv env;
        const QString path = SingleInstance::socketPath(env.root());
        leaveStaleSocket(path);
        SingleInstance first;
        QCOMPARE(first.claim(env.root(), {}), SingleInstance::Outcome::First);
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);
        // Being First is not enough: a launch that gets through shows that the new socket really
        // serves.
        QCOMPARE(claimFromAnotherThread(env.root(), {"x"}), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(received.count(), 1);
    }

    void silentFirstInstanceIsNotAnswering() {
        test::TestEnv env;
        // Listens but never reads or answers.
        QLocalServer mute;
        QVERIFY(mute.listen(SingleInstance::socketPath(env.root())));
        QElapsedTimer timer;
        timer.start();
        SingleInstance second;
        // The connection can succeed, since the socket is being listened on, but no reply comes.
        // The claim has to give up by itself, and it must not take over a socket that has an
        // owner, hence listening() is false.
        QCOMPARE(second.claim(env.root(), {"x"}), SingleInstance::Outcome::NotAnswering);
        QVERIFY(!second.listening());
    }

    void badClientsAreDroppedAndServingGoesOn_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage") << QByteArray("hello\n");
        QTest::newRow("wrong shape") << QByteArray("{\"arguments\": \"x\"}\n");
        QTest::newRow("wrong item type") << QByteArray("{\"arguments\": [1]}\n");
        // Has no newline, so the server has to drop the client on length alone and not go on
        // waiting for the end of the line.
        QTest::newRow("huge line") << QByteArray(SingleInstance::maxLineBytes + 10, 'x');
        // Valid JSON of the right shape, with 16 bytes before the letters and 4 after them,
        // newline included. Only the length limit can turn it down.
        QTest::newRow("well-formed but too long")
            << "{\"arguments\": [\"" + QByteArray(SingleInstance::maxLineBytes, 'a') + "\"]}\n";
    }
    void badClientsAreDroppedAndServingGoesOn() {
        QFETCH(QByteArray, bytes);
        test::TestEnv env;
        SingleInstance first;
        QCOMPARE(first.claim(env.root(), {}), SingleInstance::Outcome::First);
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);
        // A client that connects and says nothing stays connected meanwhile.
        QLocalSocket silent;
        silent.connectToServer(SingleInstance::socketPath(env.root()));
        QVERIFY(silent.waitForConnected(1000));
        // An empty answer means that the client was dropped without a reply. The single signal
        // counted below shows that its bytes were not passed on as arguments either.
        QCOMPARE(exchange(SingleInstance::socketPath(env.root()), bytes), QByteArray());
        QCOMPARE(claimFromAnotherThread(env.root(), {"after"}), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received[0][0].toStringList(), QStringList{"after"});
    }

    // Clients beyond the limit are closed at once, while those already there
    // keep their time to finish.
    void clientsAtOnceAreBounded() {
        test::TestEnv env;
        SingleInstance first;
        QCOMPARE(first.claim(env.root(), {}), SingleInstance::Outcome::First);
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        // The loop runs to maxClients inclusive and so opens one connection more than allowed; the
        // last one is the one to be closed.
        for (int i = 0; i <= SingleInstance::maxClients; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(SingleInstance::socketPath(env.root()));
            QVERIFY(silent.back()->waitForConnected(1000));
        }
        // The system completes a connection before the server gets to see it, so waitForConnected
        // succeeds even for the surplus client. The closing follows once the event loop runs.
        QTRY_COMPARE(silent.back()->state(), QLocalSocket::UnconnectedState);
        for (int i = 0; i < SingleInstance::maxClients; ++i)
            QCOMPARE(silent[i]->state(), QLocalSocket::ConnectedState);
        // Once one leaves, a launch is served again (when the server has seen it go).
        silent.front()->disconnectFromServer();
        bool handedOver = false; // tried until one launch gets through, and only one
        // QTRY_VERIFY may evaluate its expression again and again. The flag on the left stops
        // further claims after a success, which would otherwise raise the signal count above one.
        QTRY_VERIFY(handedOver || (handedOver = claimFromAnotherThread(env.root(), {"after"}) ==
                                                SingleInstance::Outcome::HandedOver));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received[0][0].toStringList(), QStringList{"after"});
    }

    // Two launches at the same moment: one listens, the other hands over; the
    // second never removes the first one's fresh socket.
    void launchesStartedTogetherMakeOneFirst() {
        test::TestEnv env;
        for (int round = 0; round < 20; ++round) {
            // Each round has its own root, so no socket from an earlier round can decide the
            // outcome.
            const QString root = env.root() + QStringLiteral("/round-%1").arg(round);
            // Neither thread passes the latch until both have arrived, which brings the two claims
            // as close together as possible.
            std::latch together(2);
            QSemaphore done;
            std::array<QThread, 2> threads;
            std::array<SingleInstance *, 2> launches{};
            std::array<SingleInstance::Outcome, 2> outcomes{};
            for (int i = 0; i < 2; ++i) {
                threads[i].start();
                launches[i] = new SingleInstance;
                // Moved before claim() runs, so that the claim and the serving after it take place
                // in the instance's own thread.
                launches[i]->moveToThread(&threads[i]);
                // The object lives in another thread, so the call is queued to that thread's event
                // loop. The index is captured by value because the loop variable changes before
                // the call runs.
                QMetaObject::invokeMethod(launches[i], [&, i] {
                    together.arrive_and_wait();
                    outcomes[i] = launches[i]->claim(root, {"x"});
                    done.release();
                });
            }
            // Both claims must be finished before either instance is deleted, or the listener
            // could vanish while the other is handing over. Blocking here is harmless, as each
            // instance is served by its own thread.
            QVERIFY(done.tryAcquire(2, 30000));
            for (int i = 0; i < 2; ++i) {
                // Each instance is deleted in the thread it lives in, and the blocking call makes
                // sure this is done before the loop is told to quit. The thread must then have
                // ended before its QThread is destroyed.
                QMetaObject::invokeMethod(launches[i], [&, i] { delete launches[i]; }, Qt::BlockingQueuedConnection);
                threads[i].quit();
                threads[i].wait();
            }
            QCOMPARE(std::count(outcomes.begin(), outcomes.end(), SingleInstance::Outcome::First), 1);
            QCOMPARE(std::count(outcomes.begin(), outcomes.end(), SingleInstance::Outcome::HandedOver), 1);
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
