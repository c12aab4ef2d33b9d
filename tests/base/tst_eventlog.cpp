/*
 * Checks the event log on real files: each line gets a UTC time stamp, breaks inside the text are
 * escaped, and the file is a plain one that only its owner can read. A test builds an EventLog on
 * a folder, writes single lines or batches, and calls flush() before it looks at the file, since
 * only then must the lines be there. The shared clock and the forwarder are static and so outlast
 * a single log; tests that compare whole lines set a ManualClock first. The rest covers call
 * order, rotation by size and a folder that doesn't exist.
 */
#include "support/TestMain.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "support/Fifo.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace doduvadiv;

class TestEventLog : public QObject {
    Q_OBJECT
    static QByteArray read(const QString &p) {
        // A file that can't be opened reads as empty, so a missing log shows up as a failed
        // comparison.
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Gives the file a size without writing any text. The filler has no line breaks, so counting
    // them later counts only logged lines.
    static void fill(const QString &p, qint64 size) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }
private Q_SLOTS:
    void firstLineCreatesTheFileOwnerOnly() {
        test::TestEnv env;
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC));
        Clock::setShared(clock);
        EventLog log(env.tempDir());
        log.write("session started: Weekly sync");
        log.write("");
        log.write("heard: one\ntwo");
        log.flush();
        // An empty text still gets its stamp and a line of its own. The break inside the third
        // text comes out as a backslash and an n, so three writes give exactly three lines.
        QCOMPARE(read(log.path()), QByteArray("2026-03-02T09:15:07Z session started: Weekly sync\n"
                                             "2026-03-02T09:15:07Z \n"
                                             "2026-03-02T09:15:07Z heard: one\\ntwo\n"));
        QCOMPARE(QFileInfo(log.path()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    // Text from a model or a meeting can never start a log line of its own.
    void lineBreaksInTextAreEscaped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("forged line") << QStringLiteral("reply: ok\n2026-03-02T09:15:07Z error: forged")
                                                     << QByteArray("reply: ok\\n2026-03-02T09:15:07Z error: forged");
        QTest::newRow("carriage return") << QStringLiteral("a\r\nb\rc") << QByteArray("a\\r\\nb\\rc");
        // These also count as line breaks for some viewers and for Unicode-aware splitting, so
        // they are written as visible codes.
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c\vd\fe\u0085f")
                                         << QByteArray("a\\u2028b\\u2029c\\u000bd\\u000ce\\u0085f");
        // The text here holds a real backslash followed by an n, which stays as it is. In the log
        // it looks the same as an escaped break, so the escaping can't be undone reliably.
        QTest::newRow("other text as it is") << QStringLiteral("tab\tand “quotes” \\n") << QByteArray("tab\tand “quotes” \\n");
    }
    void lineBreaksInTextAreEscaped() {
        QFETCH(QString, text);
        QFETCH(QByteArray, logged);
        test::TestEnv env;
        Clock::setShared(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 7), Qt::UTC)));
        EventLog log(env.tempDir());
        log.write(text);
        log.write(QStringList{text, text}); // a batch: each line on its own
        log.flush();
        // One line from the single write and two from the batch, all with the same stamp because
        // the manual clock stands still.
        QCOMPARE(read(log.path()), QByteArray("2026-03-02T09:15:07Z " + logged + "\n").repeated(3));
    }

    // Whatever sits at the log's name, lines go into a plain owner-only file
    // there and never through a link to somewhere else.
    void writesOnlyItsOwnPlainFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("link to nothing yet") << "dangling";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("file others can read") << "open";
    }
    void writesOnlyItsOwnPlainFile() {
        QFETCH(QString, kind);
        test::TestEnv env;
        QDir(env.tempDir()).mkdir("data-root");
        const QString outside = env.tempDir() + "/elsewhere.txt";
        // The log is built before anything is placed at its name, so a check made only in the
        // constructor would miss every one of these cases.
        EventLog log(env.tempDir() + "/data-root");
        const QByteArray path = QFile::encodeName(log.path());
        if (kind == "link") {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("someone else's\n");
            f.close();
            QVERIFY(QFile::link(outside, log.path()));
        } else if (kind == "dangling") {
            // Opening this name with plain create flags would follow the link and make the outside
            // file, which the last check would find.
            QVERIFY(QFile::link(outside, log.path()));
        } else if (kind == "fifo") {
            // A plain open for writing blocks on a fifo that nobody reads, so a log that didn't
            // look first would hang here.
            QVERIFY(test::makeFifo(log.path()));
        } else {
            QFile f(log.path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older line\n");
            f.close();
            QVERIFY(QFile::setPermissions(log.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        log.write("heard: private words");
        log.flush();
        struct stat info {};
        // lstat() describes what sits at the name itself; stat() would follow a link left in place
        // and report its target as a regular file.
        QCOMPARE(::lstat(path.constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_mode & 077, 0u);
        QVERIFY(read(log.path()).endsWith(" heard: private words\n"));
        // Holds in both directions: an ordinary file keeps its older lines and only loses its
        // loose permissions, while a link or a fifo is replaced by a new file.
        QCOMPARE(read(log.path()).startsWith("older line\n"), kind == "open");
        if (kind == "link")
            QCOMPARE(read(outside), QByteArray("someone else's\n"));
        else
            QVERIFY(!QFileInfo::exists(outside));
    }

    void linesKeepCallOrder() {
        test::TestEnv env;
        EventLog log(env.tempDir());
        // Single lines and batches, in the order of the calls.
        for (int i = 0; i < 500; i += 5) {
            log.write(QStringLiteral("n: %1").arg(i));
            QStringList batch;
            for (int k = i + 1; k < i + 5; ++k)
                batch << QStringLiteral("n: %1").arg(k);
            log.write(batch);
        }
        // An empty batch adds nothing, unlike an empty text, which is logged as a stamped line.
        log.write(QStringList());
        log.flush();
        const QList<QByteArray> lines = read(log.path()).split('\n');
        // The 500 lines each end in a break, so the split leaves one empty piece after the last.
        QCOMPARE(lines.size(), 501);
        for (int i = 0; i < 500; ++i)
            QVERIFY(lines[i].endsWith("n: " + QByteArray::number(i)));
    }

    void rotatesOnlyAboveTheLimit() {
        test::TestEnv env;
        EventLog log(env.tempDir());
        // Exactly at the limit is not yet above it. The size is judged before the new line is
        // added, so this write appends and takes the file past the limit.
        fill(log.path(), EventLog::rotationBytes);
        log.write("a: appended");
        log.flush();
        QVERIFY(!QFileInfo::exists(log.path() + ".1"));
        const qint64 grown = QFileInfo(log.path()).size();
        QVERIFY(grown > EventLog::rotationBytes);

        log.write("b: rotates");
        log.flush();
        // The whole grown file moves to the .1 name, and the line that set off the rotation is the
        // first in the new file.
        QCOMPARE(QFileInfo(log.path() + ".1").size(), grown);
        QVERIFY(read(log.path()).endsWith(" b: rotates\n"));
        QCOMPARE(read(log.path()).count('\n'), 1);

        // A second rotation replaces the older copy.
        fill(log.path(), EventLog::rotationBytes + 10);
        log.write("c: again");
        log.flush();
        // The size is that of the file just rotated, so the earlier copy was overwritten and not
        // added to.
        QCOMPARE(QFileInfo(log.path() + ".1").size(), EventLog::rotationBytes + 10);
        QVERIFY(read(log.path()).endsWith(" c: again\n"));
    }

    void missingFolderLosesTheLineQuietly() {
        test::TestEnv env;
        // The log must not create its own folder: the line is dropped, and neither write() nor
        // flush() reports an error.
        EventLog log(env.root() + "/does/not/exist");
        log.write("x: y");
        log.flush();
        QVERIFY(!QFileInfo::exists(log.path()));
    }

    void linesAreForwarded() {
        test::TestEnv env;
        QStringList seen;
        EventLog::setForwarder([&](const QString &t) { seen << t; });
        EventLog log(env.tempDir());
        log.write("error: x");
        log.write(QStringList{"warning: y", "error: z"});
        // Removed before seen goes out of scope, because the forwarder holds a reference to it and
        // would outlive this test.
        EventLog::setForwarder(nullptr);
        // There is no flush() before this, so forwarding can't wait for the file. The texts arrive
        // without stamps, and a batch arrives line by line.
        QCOMPARE(seen, (QStringList{"error: x", "warning: y", "error: z"}));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
