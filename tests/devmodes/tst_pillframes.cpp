/*
 * Checks the pill's frame export from the arithmetic up to the files on disk. Table-driven tests
 * pin how seconds and fps become a frame count and which state the glyph has at a given time.
 * Others compare rendered images, then render into temporary folders and read the PNGs back. The
 * folder test changes a process-wide environment variable and has to put it back for whatever runs
 * next.
 */
#include "support/TestMain.h"
#include "devmodes/PillFrames.h"

#include "base/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_pillframes {

// Sorted by name, which is also frame order because the numbers are zero-padded. A missing folder
// gives an empty list too, so an empty result alone doesn't prove the folder exists.
QStringList pngs(const QString &dir) {
    return QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

class TestPillFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The count is seconds times fps, truncated: 0.99 * 10 = 9.9 gives 9. Infinity gives 0 rather
    // than the cap, and infinity times zero is NaN, which also gives 0. A finite product too big
    // for qint64, such as 6e301, must be capped at 100000.
    void frameCount_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("frames");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("the scene's 7 s at 60") << 7.0 << 60.0 << qint64(420);
        QTest::newRow("truncated toward zero") << 0.99 << 10.0 << qint64(9);
        QTest::newRow("fps 0") << 7.0 << 0.0 << qint64(0);
        QTest::newRow("negative") << -1.0 << 60.0 << qint64(0);
        QTest::newRow("not a number") << nan << 60.0 << qint64(0);
        QTest::newRow("infinite") << inf << 60.0 << qint64(0);
        QTest::newRow("infinite times zero") << inf << 0.0 << qint64(0);
        QTest::newRow("huge is capped") << 1e300 << 60.0 << qint64(100000);
        QTest::newRow("just past the cap") << 100001.0 << 1.0 << qint64(100000);
    }
    void frameCount() {
        QFETCH(double, seconds);
        QFETCH(double, fps);
        QFETCH(qint64, frames);
        QCOMPARE(PillFrames::count(seconds, fps), frames);
    }

    // The edges of the timeline at 60 frames per second fall on exact frame times.
    void timeline_data() {
        // Both starts are exclusive: frame 48 is 48 / 60 = 0.8 s and still quiet, frame 49 talks.
        // The end of talking takes effect on its edge, at 312 / 60 = 5.2 s.
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("talking");
        QTest::addColumn<bool>("question");
        QTest::newRow("first") << 0 << false << false;
        QTest::newRow("0.8 s is still quiet") << 48 << false << false;
        QTest::newRow("talking starts") << 49 << true << false;
        QTest::newRow("5.0 s has no question") << 300 << true << false;
        QTest::newRow("question while talking") << 301 << true << true;
        QTest::newRow("5.2 s stops talking") << 312 << false << true;
        QTest::newRow("last") << 419 << false << true;
    }
    void timeline() {
        QFETCH(int, frame);
        QFETCH(bool, talking);
        QFETCH(bool, question);
        const double t = frame / 60.0;
        const PillGlyph g = PillFrames::glyph(t);
        QCOMPARE(g.talking, talking);
        QCOMPARE(g.question, question);
        QCOMPARE(g.time, t);
        QCOMPARE(g.style, PillStyle::Tide);
        QVERIFY(g.active);
        QCOMPARE(g.hints, 0);
        QVERIFY(!g.lastHint);
    }

    void writesNumberedPngs() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("a/b/frames"));
        QDir().mkpath(dir);
        QFile keep(dir + QStringLiteral("/notes.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("mine");
        keep.close();
        // Text under a frame's name: if render left it in place, the format check below would fail
        // on 00001.png.
        QFile old(dir + QStringLiteral("/00001.png"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();

        PillFrames::render(dir, 0.05, 60); // 3 frames
        QCOMPARE(pngs(dir), (QStringList{"00000.png", "00001.png", "00002.png"}));
        QVERIFY(QFile::exists(dir + QStringLiteral("/notes.txt")));
        for (const QString &name : pngs(dir)) {
            QImageReader reader(dir + QLatin1Char('/') + name);
            QCOMPARE(reader.format(), QByteArray("png"));
            const QImage image = reader.read();
            QCOMPARE(image.size(), QSize(372, 372));
            // The disc is drawn in the middle; the 2-point margin stays clear.
            QVERIFY(qAlpha(image.pixel(186, 186)) > 0);
            // Alpha 0 here also shows that the transparency survives the trip through the PNG
            // file.
            QCOMPARE(qAlpha(image.pixel(3, 3)), 0);
        }
    }

    void talkingChangesThePicture() {
        QVERIFY(PillFrames::image(0.1) != PillFrames::image(2.0));
        // The same time must give the same picture, so nothing may carry over from one call to the
        // next.
        QCOMPARE(PillFrames::image(2.0), PillFrames::image(2.0));
    }

    void noFramesStillMakesTheFolder() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("new/frames"));
        PillFrames::render(dir, 7, 0);
        // Checked before the PNG list, which would be empty for a missing folder as well.
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(pngs(dir).isEmpty());
    }

    void unwritableFolderIsSilent() {
        QTemporaryDir tmp;
        // A plain file where a parent folder is needed makes creating the folder fail whatever the
        // user's permissions.
        const QString file = tmp.filePath(QStringLiteral("plain"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        PillFrames::render(file + QStringLiteral("/frames"), 0.05, 60);
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("/frames")));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"plain"});
    }

    void defaultFolderIsPrivate() {
        const QByteArray saved = qgetenv("DODUVADIV_FRAMES");
        qunsetenv("DODUVADIV_FRAMES");
        const QString fallback = PillFrames::folder();
        qputenv("DODUVADIV_FRAMES", "/somewhere/frames");
        const QString named = PillFrames::folder();
        // Restored before the comparisons, since a failing QCOMPARE returns at once. A null value
        // means the variable was unset, which differs from set but empty.
        if (saved.isNull())
            qunsetenv("DODUVADIV_FRAMES");
        else
            qputenv("DODUVADIV_FRAMES", saved);
        QCOMPARE(named, QStringLiteral("/somewhere/frames"));
        QCOMPARE(fallback, AppPaths::privateTempDirectory() + QStringLiteral("/doduvadiv-pill"));
        QVERIFY(fallback != QStringLiteral("/tmp/doduvadiv-pill"));
    }
};

} // namespace tst_pillframes

using tst_pillframes::TestPillFrames;
DODUVADIV_TEST_MAIN(TestPillFrames)
#include "tst_pillframes.moc"
