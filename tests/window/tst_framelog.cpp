/*
 * Types one key into a line edit and reads back the log that FrameLog writes, then checks that
 * nothing is attached when no log is asked for. The path travels through an environment variable
 * that has to be set when watch() is called. Each log line is a list of words separated by spaces,
 * and the first word tells a key from a frame.
 */
#include "support/TestMain.h"
#include "support/TestEnv.h"
#include "window/FrameLog.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_framelog {

// A file that cannot be opened gives an empty list, so the polling below can start before the log
// exists.
QList<QList<QByteArray>> lines(const QString &path) {
    QFile f(path);
    QList<QList<QByteArray>> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out << line.split(' ');
    return out;
}

class TestFrameLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aKeyAndTheFrameThatShowsItAreLogged() {
        test::TestEnv env;
        const QString path = env.tempDir() + QStringLiteral("/frames.log");
        qputenv("DODUVADIV_FRAME_LOG", QFile::encodeName(path));
        QWidget window;
        auto *field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        FrameLog::watch(&window);
        // Unset before the window is shown, so the log has to work from what watch() read.
        qunsetenv("DODUVADIV_FRAME_LOG");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // The key goes to the window, not straight to the field, so it arrives only because the
        // field has focus by now.
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        QCOMPARE(field->text(), QStringLiteral("a"));
        // The key, then a frame that started after it; times in order, CPU never back.
        QTRY_VERIFY([&] {
            const auto all = lines(path);
            for (qsizetype k = 0; k < all.size(); ++k)
                if (all[k].value(0) == "key")
                    for (qsizetype f = k + 1; f < all.size(); ++f)
                        if (all[f].value(0) == "frame")
                            return true;
            return false;
        }());
        const auto all = lines(path);
        // These searches have no bound of their own; the wait above has proved that a key line
        // with a later frame line exists.
        qsizetype key = 0;
        while (all[key].value(0) != "key")
            ++key;
        QCOMPARE(all[key].size(), 9);
        QCOMPARE(all[key][3].toInt(), int(Qt::Key_A));
        QCOMPARE(all[key][4], QByteArray("QLineEdit"));
        QCOMPARE(QRect(all[key][5].toInt(), all[key][6].toInt(), all[key][7].toInt(), all[key][8].toInt()),
                 field->geometry());
        qsizetype frame = key + 1;
        while (all[frame].value(0) != "frame")
            ++frame;
        QCOMPARE(all[frame].size(), 8);
        QVERIFY(all[frame][1].toLongLong() >= all[key][1].toLongLong());
        QVERIFY(all[frame][2].toLongLong() >= all[frame][1].toLongLong());
        // The frame line carries one more time than the key line, so its field 3 pairs with the
        // key's field 2.
        QVERIFY(all[frame][3].toLongLong() >= all[key][2].toLongLong());
        // What it drew lies in the window and holds the field's text.
        const QRect drawn(all[frame][4].toInt(), all[frame][5].toInt(), all[frame][6].toInt(), all[frame][7].toInt());
        QVERIFY(window.rect().contains(drawn));
        QVERIFY(drawn.intersects(field->geometry()));
    }

    void withoutTheVariableNothingIsInstalled() {
        qunsetenv("DODUVADIV_FRAME_LOG");
        QWidget window;
        FrameLog::watch(&window);
        QVERIFY(window.findChildren<FrameLog *>().isEmpty());
    }
};

DODUVADIV_TEST_MAIN(TestFrameLog)
} // namespace tst_framelog

#include "tst_framelog.moc"
