/*
 * Starts four waits that would each last 600 seconds, two HTTP replies, a sleep and a child
 * process, and ends them together with Wakeup::abandonAll(). Each runs inside a wrapper coroutine
 * that logs how it ended, so the shared log shows whether the cancellation reached every one. The
 * waits must all be under way before the end is called, or the test would prove nothing about
 * them.
 */
#include "support/TestMain.h"

#include "base/Async.h"
#include "base/Wakeup.h"
#include "net/HTTPCalls.h"
#include "net/ProcessRunner.h"
#include "support/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace tst_programend {

using Log = std::shared_ptr<QStringList>;

// Runs `work` to its end, noting how it ended.
QCoro::Task<void> note(QCoro::Task<void> work, Log log, QString name) {
    try {
        co_await std::move(work);
        log->append(name + QStringLiteral(" done"));
    } catch (const CancelledError &) {
        log->append(name + QStringLiteral(" cancelled"));
    } catch (...) {
        log->append(name + QStringLiteral(" failed"));
    }
}

QCoro::Task<void> fetch(QUrl url) { co_await HTTPCalls::get(url, {}, HTTPCalls::ReplyLimit(HTTPCalls::megabytes), 600); }

QCoro::Task<void> runChild(QString folder) {
    // exec turns the shell into sleep within the same process, so the number written from $$ is
    // that of the process which has to die.
    const QStringList arguments = QStringList() << QStringLiteral("-c") << QStringLiteral("echo $$ > pid; exec sleep 300");
    co_await ProcessRunner(folder).run(QStringLiteral("/bin/sh"), arguments, {}, 600);
}

class TestProgramEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Work still waiting when the program ends is ended, so its frames and
    // what they hold are freed (the sanitizer build checks the leaks) and
    // its child processes do not outlive the program.
    void waitsEndAtProgramEnd() {
        test::LoopbackServer server;
        test::ScriptedResponse stalled;
        stalled.chunks = {{0, "{\"a\":"}};
        stalled.chunkedEncoding = true;
        stalled.stallAfterChunks = true;
        server.enqueue(stalled);
        server.enqueue(stalled);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        const Log log = std::make_shared<QStringList>();
        note(fetch(server.url()), log, QStringLiteral("reply"));
        note(withTimeout(fetch(server.url()), 600s), log, QStringLiteral("timed reply"));
        note(sleepFor(600s), log, QStringLiteral("sleep"));
        note(runChild(folder.path()), log, QStringLiteral("child"));

        QVERIFY(server.waitForRequests(2));
        const QString pidFile = folder.filePath(QStringLiteral("pid"));
        // The redirection creates the file before echo fills it, so the size is awaited, not mere
        // existence.
        QTRY_VERIFY(QFile(pidFile).size() > 0);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t child = pid_t(file.readAll().trimmed().toInt());
        QVERIFY(child > 0);
        QTest::qWait(50);
        QVERIFY(log->isEmpty());

        Wakeup::abandonAll();
        // The order in which the waits end is not part of the check.
        log->sort();
        QCOMPARE(*log, (QStringList{"child cancelled", "reply cancelled", "sleep cancelled", "timed reply cancelled"}));
        // Signal 0 only asks whether the process exists. An unreaped child would still count, so
        // ESRCH means it was collected too.
        QCOMPARE(::kill(child, 0), -1);
        QCOMPARE(errno, ESRCH);

        // Work begun after the end ends at once.
        note(sleepFor(600s), log, QStringLiteral("late sleep"));
        // No event loop turn lies between the call and this check.
        QCOMPARE(log->size(), 5);
        QCOMPARE(log->last(), QStringLiteral("late sleep cancelled"));
    }
};

} // namespace tst_programend

using tst_programend::TestProgramEnd;
DODUVADIV_TEST_GUILESS_MAIN(TestProgramEnd)
#include "tst_programend.moc"
