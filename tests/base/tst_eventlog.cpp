#include "support/TestMain.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace doduvadiv;

class TestEventLog : public QObject {
    Q_OBJECT
    static QByteArray read(const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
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
        QCOMPARE(read(log.path()), QByteArray("2026-03-02T09:15:07Z session started: Weekly sync\n"
                                             "2026-03-02T09:15:07Z \n"
                                             "2026-03-02T09:15:07Z heard: one\ntwo\n"));
        QCOMPARE(QFileInfo(log.path()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void linesKeepCallOrder() {
        test::TestEnv env;
        EventLog log(env.tempDir());
        for (int i = 0; i < 500; ++i)
            log.write(QStringLiteral("n: %1").arg(i));
        log.flush();
        const QList<QByteArray> lines = read(log.path()).split('\n');
        QCOMPARE(lines.size(), 501);
        for (int i = 0; i < 500; ++i)
            QVERIFY(lines[i].endsWith("n: " + QByteArray::number(i)));
    }

    void rotatesOnlyAboveTheLimit() {
        test::TestEnv env;
        EventLog log(env.tempDir());
        fill(log.path(), EventLog::rotationBytes);
        log.write("a: appended");
        log.flush();
        QVERIFY(!QFileInfo::exists(log.path() + ".1"));
        const qint64 grown = QFileInfo(log.path()).size();
        QVERIFY(grown > EventLog::rotationBytes);

        log.write("b: rotates");
        log.flush();
        QCOMPARE(QFileInfo(log.path() + ".1").size(), grown);
        QVERIFY(read(log.path()).endsWith(" b: rotates\n"));
        QCOMPARE(read(log.path()).count('\n'), 1);

        // A second rotation replaces the older copy.
        fill(log.path(), EventLog::rotationBytes + 10);
        log.write("c: again");
        log.flush();
        QCOMPARE(QFileInfo(log.path() + ".1").size(), EventLog::rotationBytes + 10);
        QVERIFY(read(log.path()).endsWith(" c: again\n"));
    }

    void missingFolderLosesTheLineQuietly() {
        test::TestEnv env;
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
        EventLog::setForwarder(nullptr);
        QCOMPARE(seen, QStringList{"error: x"});
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
