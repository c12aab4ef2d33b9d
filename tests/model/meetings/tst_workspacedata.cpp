// The workspace's own files on a private data folder: the background text.
#include "support/TestMain.h"
#include "model/meetings/WorkspaceData.h"

#include "base/EventLog.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

class TestWorkspaceData : public QObject {
    Q_OBJECT

    static QString eventLog(const test::TestEnv &env) {
        EventLog::shared()->flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }

private Q_SLOTS:
    // Written whole in UTF-8 at every assignment; observers hear only of a change.
    void backgroundIsWrittenOnEveryAssignment() {
        test::TestEnv env;
        WorkspaceData data(env.root());
        QSignalSpy changed(&data, &WorkspaceData::backgroundChanged);
        const QString text = QStringLiteral("I run billing at Zürich 🚀 — مرحبا\nSecond line");
        data.setBackground(text);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(env.readFile(QStringLiteral("background.txt")), text.toUtf8());
        QCOMPARE(data.readBackground(), text);

        // The same text again: no notice, yet the file is written again.
        QVERIFY(QFile::remove(env.path(QStringLiteral("background.txt"))));
        data.setBackground(text);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(env.readFile(QStringLiteral("background.txt")), text.toUtf8());

        data.setBackground(QString());
        QCOMPARE(changed.size(), 2);
        QVERIFY(QFile::exists(env.path(QStringLiteral("background.txt"))));
        QCOMPARE(env.readFile(QStringLiteral("background.txt")), QByteArray());
        QVERIFY(!eventLog(env).contains(QStringLiteral("background.txt")));
    }

    // A failed write keeps the text in memory and is logged.
    void failedWriteIsLogged() {
        test::TestEnv env;
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("background.txt"))));
        WorkspaceData data(env.root());
        QSignalSpy changed(&data, &WorkspaceData::backgroundChanged);
        data.setBackground(QStringLiteral("I own the roadmap."));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(data.background(), QStringLiteral("I own the roadmap."));
        const QString log = eventLog(env);
        QVERIFY2(log.contains(QStringLiteral("error: couldn't save background.txt: ")), qPrintable(log));
        QVERIFY(QFileInfo(env.path(QStringLiteral("background.txt"))).isDir());
    }

    // Reading back: a missing or unreadable file is empty text, and taking it
    // notifies only when it differs.
    void reloadTakesTheFileOnlyWhenItDiffers() {
        test::TestEnv env;
        WorkspaceData data(env.root());
        QSignalSpy changed(&data, &WorkspaceData::backgroundChanged);
        data.reload(false);
        QCOMPARE(changed.size(), 0);
        env.writeFile(QStringLiteral("background.txt"), "From another window ✓");
        data.reload(false);
        QCOMPARE(data.background(), QStringLiteral("From another window ✓"));
        data.reload(false);
        QCOMPARE(changed.size(), 1);
        QVERIFY(QFile::remove(env.path(QStringLiteral("background.txt"))));
        data.reload(false);
        QCOMPARE(data.background(), QString());
        QCOMPARE(changed.size(), 2);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWorkspaceData)
#include "tst_workspacedata.moc"
