/*
 * Runs child processes through ProcessRunner's run and stream calls and checks the text, lines,
 * errors, environment, working folder and lifetime that result. A typical test sets FAKE_
 * variables through FakeEnv, which script the fake program, then waits for the call and compares
 * what came back. What the child itself saw, such as its arguments, PATH, folder and pid, returns
 * through a JSON record file that the test reads afterwards. The variables must be set before the
 * call starts, and the record is read only once the call has ended. LLMError's texts and the
 * LineBuffer that splits output into lines are also tested directly, without a child.
 */
#include "support/TestMain.h"
#include "support/FakeSetup.h"

#include "base/Async.h"
#include "net/LLMError.h"
#include "net/ProcessRunner.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace doduvadiv;

namespace {
QString fake() { return test::fakeProgram(QStringLiteral("claude")); }

// Gives an empty object when the file can't be opened or holds no JSON object. A pid looked up in
// it then reads as 0, which the callers' check for a pid above 0 turns into a failure.
QJsonObject readRecord(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Rows of the tests that end a running call: run or stream, and a child that
// ignores the request to stop.
void endedCallRows()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("ignoreTerm");
    // The row that ignores SIGTERM streams, so there the kill after the grace is tested together
    // with line delivery.
    QTest::newRow("run") << false << false;
    QTest::newRow("stream") << true << false;
    QTest::newRow("child ignores SIGTERM") << true << true;
}

// A child that prints "started" and then hangs, its pid noted in `record`, and
// a short grace before an ignored request to stop turns into a kill. The grace
// is set back when the test leaves, failed or not.
struct HangingChild {
    FakeEnv fe;
    QString record;
    // Initialised before the constructor body runs, so it holds the value from before the change
    // made there.
    int grace = ProcessRunner::killGraceMs;

    HangingChild(const test::TestEnv &env, bool ignoreTerm, int graceMs) : record(env.tempDir() + QStringLiteral("/record.json"))
    {
        // The 20 s sleep is longer than the 12 s the tests allow a call, so a call that merely
        // waited for the child to finish by itself would fail them.
        fe.set("FAKE_SCENARIO", "raw").stdoutChunks({"started\n"}).set("FAKE_SLEEP_MS", "20000");
        fe.set("FAKE_IGNORE_TERM", ignoreTerm ? "1" : "0").set("FAKE_RECORD", record.toUtf8());
        ProcessRunner::killGraceMs = graceMs;
    }
    // killGraceMs is static and shared by every runner in the process, so a short grace left
    // behind would carry over into later tests.
    ~HangingChild() { ProcessRunner::killGraceMs = grace; }
};
} // namespace

class TestProcessRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void llmErrorDescriptions()
    {
        // Only the first 300 of the 1000 characters may appear in the description.
        const QString long1000 = QString(1000, QLatin1Char('x'));
        QCOMPARE(LLMError::failed(1, long1000).description(), QStringLiteral("claude exited 1: ") + QString(300, QLatin1Char('x')));
        QCOMPARE(LLMError::notFound(QStringLiteral("/a/claude")).description(), QStringLiteral("claude CLI not found at /a/claude"));
        QCOMPARE(LLMError::timedOut().description(), QStringLiteral("claude timed out"));
    }

    void missingExecutable()
    {
        test::TestEnv env;
        const QString path = env.tempDir() + QStringLiteral("/nope/claude");
        LLMError e = expectLLMError(env.runner().run(path, {}, {}, 5));
        QCOMPARE(e.kind(), LLMError::Kind::NotFound);
        QCOMPARE(e.description(), QStringLiteral("claude CLI not found at ") + path);
        // A file that is there but not executable counts as missing.
        env.writeFile(QStringLiteral("plain"), "x");
        e = expectLLMError(env.runner().stream(env.path(QStringLiteral("plain")), {}, {}, 5, {}));
        QCOMPARE(e.kind(), LLMError::Kind::NotFound);
    }

    void environmentFolderAndInput()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/record.json");
        // The PATH set here must not reach the child: the record has to show one built from the
        // program's own folder and the fixed tail.
        fe.set("FAKE_SCENARIO", "raw").set("FAKE_RECORD", record.toUtf8()).set("PATH", "/somewhere/else");
        fe.set("FAKE_EXTRA", "inherited");
        // A space, a shell substitution and an empty argument come through unchanged only if the
        // arguments are passed as a list, with no shell splitting or expanding them.
        const QStringList args{QStringLiteral("--flag"), QStringLiteral("two words"), QStringLiteral("$(touch x)"), QString()};
        doduvadiv::waitFor(env.runner().run(fake(), args, {{QStringLiteral("FAKE_EXTRA"), QStringLiteral("override")}}, 10));
        QJsonObject r = readRecord(record);
        QCOMPARE(r.value("args").toVariant().toStringList(), args);
        QCOMPARE(r.value("path").toString(), QFileInfo(fake()).absolutePath() + ProcessRunner::searchPathTail());
        // The line above compares with the runner's own tail, so it would follow any change to it.
        // This one pins the start of the tail, and with it the search order, in literal text.
        QVERIFY(r.value("path").toString().startsWith(QFileInfo(fake()).absolutePath() + ":/usr/bin:/bin:/opt/homebrew/bin"));
        // Both sides are resolved first, since a temporary folder may be reached through a
        // symbolic link and the child may report the resolved path.
        QCOMPARE(QFileInfo(r.value("cwd").toString()).canonicalFilePath(), QFileInfo(env.root()).canonicalFilePath());
        QCOMPARE(r.value("env").toObject().value("FAKE_EXTRA").toString(), QStringLiteral("override"));
        QCOMPARE(r.value("stdin").toString(), QString());

        // A PATH passed with the call replaces the built one entirely; nothing is added to it. The
        // second run overwrites the same record.
        doduvadiv::waitFor(env.runner().stream(fake(), {}, {{QStringLiteral("PATH"), QStringLiteral("/only/this")}}, 10, {}));
        QCOMPARE(readRecord(record).value("path").toString(), QStringLiteral("/only/this"));
    }

    // Each runner's children run in the folder it was given, made owner-only
    // when missing; the data root is left alone.
    void childRunsInTheFolderItWasGiven()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/record.json");
        fe.set("FAKE_SCENARIO", "raw").set("FAKE_RECORD", record.toUtf8());
        const QString folder = env.tempDir() + QStringLiteral("/workspaces/0123456789abcdef");
        const ProcessRunner runner(folder);
        doduvadiv::waitFor(runner.run(fake(), {}, {}, 10));
        const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };
        QCOMPARE(canonical(readRecord(record).value("cwd").toString()), canonical(folder));
        // The owner's bits are left out of the mask. One group or other bit on the folder is
        // enough to fail the check.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(QFileInfo(folder).permissions() & others));
        doduvadiv::waitFor(ProcessRunner(env.tempDir()).stream(fake(), {}, {}, 10, {}));
        QCOMPARE(canonical(readRecord(record).value("cwd").toString()), canonical(env.tempDir()));
        QVERIFY(!QFileInfo::exists(env.root()));
    }

    void streamLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("whole");
        QTest::newRow("unterminated last") << QList<QByteArray>{"a\nb"} << QStringList{"a", "b"} << "a\nb";
        QTest::newRow("split mid-line") << QList<QByteArray>{"hel", "lo\nwor", "ld\n"} << QStringList{"hello", "world"} << "hello\nworld\n";
        // Only the line feed ends a line. The carriage return stays part of the line's text.
        QTest::newRow("crlf") << QList<QByteArray>{"x\r\ny\r\n"} << QStringList{"x\r", "y\r"} << "x\r\ny\r\n";
        QTest::newRow("empty lines") << QList<QByteArray>{"\n\nz\n"} << QStringList{"", "", "z"} << "\n\nz\n";
        // The expected text goes through the same UTF-8 decoding, so the row doesn't depend on how
        // many replacement characters the bad bytes become.
        QTest::newRow("invalid utf8") << QList<QByteArray>{"ok\xff\xfe!\n"} << QStringList{QString::fromUtf8("ok\xff\xfe!")}
                                      << QString::fromUtf8("ok\xff\xfe!\n");
        // The two bytes of é, c3 and a9, arrive in different chunks. Decoding chunk by chunk would
        // give replacement characters, so bytes must be held until the character is whole.
        QTest::newRow("utf8 split inside a character") << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QStringLiteral("café")} << QStringLiteral("café\n");
        QTest::newRow("nothing") << QList<QByteArray>{""} << QStringList{} << "";
    }
    void streamLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, whole);
        test::TestEnv env;
        FakeEnv fe;
        // The expected values hold standard output alone, so the text on standard error must reach
        // neither the lines nor the result of a stream that succeeds.
        fe.set("FAKE_SCENARIO", "raw").set("FAKE_DELAY_MS", "30").stdoutChunks(chunks).set("FAKE_STDERR", "noise on stderr");
        QStringList got;
        const QString out = doduvadiv::waitFor(env.runner().stream(fake(), {}, {}, 10, [&](QString line) { got << line; }));
        QCOMPARE(got, lines);
        QCOMPARE(out, whole);
        QVERIFY(got.join("").count(QChar::ReplacementCharacter) == whole.count(QChar::ReplacementCharacter));
    }

    void runCollectsBothStreams()
    {
        test::TestEnv env;
        FakeEnv fe;
        fe.set("FAKE_SCENARIO", "raw").stdoutChunks({"out line\n"}).set("FAKE_STDERR", "err line\n");
        QCOMPARE(doduvadiv::waitFor(env.runner().run(fake(), {}, {}, 10)), QStringLiteral("out line\nerr line\n"));
        // No output at all is still a success, answered with an empty string and not with an
        // error.
        fe.stdoutChunks({""}).set("FAKE_STDERR", "");
        QCOMPARE(doduvadiv::waitFor(env.runner().run(fake(), {}, {}, 10)), QString());
    }

    void failures_data()
    {
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("run: both streams") << false << QByteArray("") << QByteArray("bad thing\n") << 2 << "bad thing\n";
        QTest::newRow("stream: error output") << true << QByteArray("some out\n") << QByteArray("bad thing\n") << 2 << "bad thing\n";
        // A failed stream reports its error output, and falls back to standard output when there
        // is none. That is why "some out" is missing from the expected text of the row above while
        // "only out" is present here.
        QTest::newRow("stream: no error output") << true << QByteArray("only out") << QByteArray("") << 1 << "only out";
    }
    void failures()
    {
        QFETCH(bool, streaming);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, status);
        QFETCH(QString, text);
        test::TestEnv env;
        FakeEnv fe;
        // The error text travels percent-encoded, "bad thing\n" as bad%20thing%0A, and the payload
        // check below expects it decoded again.
        fe.set("FAKE_SCENARIO", "raw").stdoutChunks({out}).set("FAKE_STDERR", err.toPercentEncoding()).set("FAKE_EXIT", QByteArray::number(status));
        QStringList lines;
        LLMError e = streaming ? expectLLMError(env.runner().stream(fake(), {}, {}, 10, [&](QString l) { lines << l; }))
                               : expectLLMError(env.runner().run(fake(), {}, {}, 10));
        QCOMPARE(e.kind(), LLMError::Kind::Failed);
        QCOMPARE(e.status(), status);
        QCOMPARE(e.payload(), text);
        if (streaming && !out.isEmpty())
            QCOMPARE(lines.size(), 1); // delivered lines stay delivered
    }

    void timeout_data() { endedCallRows(); }
    void timeout()
    {
        QFETCH(bool, streaming);
        QFETCH(bool, ignoreTerm);
        test::TestEnv env;
        const HangingChild child(env, ignoreTerm, 200);
        const QString &record = child.record;
        QElapsedTimer clock;
        clock.start();
        QStringList lines;
        LLMError e = streaming ? expectLLMError(env.runner().stream(fake(), {}, {}, 1.0, [&](QString l) { lines << l; }))
                               : expectLLMError(env.runner().run(fake(), {}, {}, 1.0));
        QCOMPARE(e.description(), QStringLiteral("claude timed out"));
        QVERIFY2(clock.elapsed() < 12000, "the call must end at its time-out");
        if (streaming)
            QCOMPARE(lines, QStringList{"started"});
        // Nothing is delivered after the call has ended, and the child does
        // not outlive it (a child ignoring the request is killed).
        const qint64 pid = readRecord(record).value("pid").toInteger();
        QVERIFY(pid > 0);
        // Signal 0 sends nothing and only asks whether the pid still exists. The check is retried
        // because a timed-out call may return slightly before its child is gone, unlike a
        // cancelled one.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 10000);
        // Compared a second time because the retries above keep the event loop running, which
        // would let a late line arrive.
        if (streaming)
            QCOMPARE(lines, QStringList{"started"});
    }

    void cancelled_data() { endedCallRows(); }
    // A cancelled call ends its child and returns only once the child is gone,
    // so whatever runs next never runs beside it.
    void cancelled()
    {
        QFETCH(bool, streaming);
        QFETCH(bool, ignoreTerm);
        test::TestEnv env;
        const HangingChild child(env, ignoreTerm, 300);
        const QString &record = child.record;
        CancelToken cancel;
        QStringList lines;
        LineHandler onLine = [&](QString l) {
            lines << l;
            cancel.cancel(); // from inside the line callback
        };
        // Without lines to wait for: cancel once the child has written its record.
        QTimer poll;
        // The streaming rows are left to the line callback. Without that condition the timer could
        // cancel them before their first line and the callback path would go untested.
        connect(&poll, &QTimer::timeout, [&] {
            if (!streaming && QFileInfo(record).size() > 0)
                cancel.cancel();
        });
        // Started before the call, since the wait below doesn't return until the call ends. The
        // timer fires from the event loop that runs during that wait.
        poll.start(20);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(CancelledError,
                                 streaming ? doduvadiv::waitFor(env.runner().stream(fake(), {}, {}, 30, onLine, cancel))
                                           : doduvadiv::waitFor(env.runner().run(fake(), {}, {}, 30, cancel)));
        QVERIFY2(clock.elapsed() < 12000, "the call must end soon after the cancel");
        const qint64 pid = readRecord(record).value("pid").toInteger();
        QVERIFY(pid > 0);
        // Checked once, with no retry. A child that has exited but hasn't been reaped still has
        // its pid, so the call must also have collected it.
        QVERIFY2(::kill(pid_t(pid), 0) != 0, "the child must be gone when the call returns");
        if (streaming)
            QCOMPARE(lines, QStringList{"started"});

        // A token cancelled beforehand starts nothing.
        QFile::remove(record);
        QVERIFY_THROWS_EXCEPTION(CancelledError, doduvadiv::waitFor(env.runner().run(fake(), {}, {}, 30, cancel)));
        QVERIFY(!QFile::exists(record));
    }

    void hugeOutput()
    {
        test::TestEnv env;
        FakeEnv fe;
        fe.set("FAKE_SCENARIO", "huge");
        const QStringList args{"-p", "--no-session-persistence", "--model", "m", "--", "hi"};
        const QString out = doduvadiv::waitFor(env.runner().run(fake(), args, {}, 30));
        // One line of 2097152 characters and its line feed, 2097153 in all. The stream below
        // returns the same size but delivers a single line of 2097152, without the line feed.
        QCOMPARE(out.size(), 2 * 1024 * 1024 + 1);
        qsizetype total = 0;
        int count = 0;
        const QString whole = doduvadiv::waitFor(env.runner().stream(fake(), args, {}, 30, [&](QString l) { total += l.size(); ++count; }));
        QCOMPARE(whole.size(), out.size());
        QCOMPARE(count, 1);
        QCOMPARE(total, qsizetype(2 * 1024 * 1024));
    }

    // A tool that writes more than its caller reads is ended at the limit;
    // the call answers the start of its output (30 MB of numbers here).
    void outputLimitEndsTheChild_data()
    {
        QTest::addColumn<bool>("streaming");
        QTest::newRow("run") << false;
        QTest::newRow("stream") << true;
    }
    void outputLimitEndsTheChild()
    {
        QFETCH(bool, streaming);
        test::TestEnv env;
        const qint64 limit = 1024 * 1024;
        const ProcessRunner runner = env.runner().withOutputLimit(limit);
        const QStringList args{"1", "4000000"};
        qsizetype lines = 0;
        const QString out = streaming ? doduvadiv::waitFor(runner.stream(QStringLiteral("/usr/bin/seq"), args, {}, 60,
                                                                         [&](QString) { ++lines; }))
                                      : doduvadiv::waitFor(runner.run(QStringLiteral("/usr/bin/seq"), args, {}, 60));
        // The output is plain ASCII, so the limit in bytes is also the length in characters.
        // Reaching it counts as a normal result: the call returns the text cut at exactly 1048576
        // and throws nothing, although the child was ended early.
        QCOMPARE(out.size(), qsizetype(limit));
        QVERIFY(out.startsWith(QStringLiteral("1\n2\n3\n")));
        // The cut can fall inside a number, and that remainder is delivered as a last line. Here
        // the numbers up to 99999 take 588888 bytes and 65669 six-digit ones take 459683 more,
        // leaving 5 bytes, "16566". That makes 165668 line feeds and 165669 lines.
        if (streaming)
            QCOMPARE(lines, out.count(QLatin1Char('\n')) + (out.endsWith(QLatin1Char('\n')) ? 0 : 1));
    }

    void lineBufferAnyChunking()
    {
        const QByteArray text = "first line\r\n\nthird \xe2\x80\xa6 line\nlast";
        // The ellipsis takes bytes 19 to 21, so sizes 1, 2, 3 and 5 all split it, at different
        // places. Size 64 passes the whole 32-byte text at once.
        for (int size : {1, 2, 3, 5, 64}) {
            QStringList lines;
            ProcessRunner::LineBuffer buffer([&](QString l) { lines << l; });
            for (int i = 0; i < text.size(); i += size)
                buffer.append(text.mid(i, size));
            // An empty chunk must change nothing, neither adding an empty line nor ending the
            // pending one.
            buffer.append(QByteArray());
            // This has to come before the lines are compared: "last" has no line feed and is
            // delivered only by finish, which also returns the whole text.
            QCOMPARE(buffer.finish(), QString::fromUtf8(text));
            QCOMPARE(lines, (QStringList{"first line\r", "", QStringLiteral("third … line"), "last"}));
            // Finishing again delivers nothing new.
            buffer.finish();
            QCOMPARE(lines.size(), 4);
        }
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
DODUVADIV_TEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
