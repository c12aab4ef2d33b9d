// The real program in the demo's "render-pill" scene: it writes the pill's
// frames into DODUVADIV_FRAMES and quits on its own.
#include "support/TestMain.h"

#include "app/ProgramProbe.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace doduvadiv;

namespace tst_renderpill {

class TestRenderPill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs the program as a child process, so the frame count, the file names and the exit are
    // checked together from outside.
    void writesEveryFrameThenQuits() {
        test::TestEnv env;
        QTemporaryDir out;
        const QString frames = out.path() + QStringLiteral("/pill/frames"); // made by the scene
        QProcessEnvironment environment = test::programEnvironment(env);
        environment.insert(QStringLiteral("DODUVADIV_FRAMES"), frames);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(test::appProgram(), {QStringLiteral("--demo"), QStringLiteral("--demo-scene"), QStringLiteral("render-pill")});
        QVERIFY(app.waitForStarted(10000));
        // QTRY keeps the event loop running while it polls, for up to three minutes, and stops as
        // soon as the process has ended.
        QTRY_COMPARE_WITH_TIMEOUT(app.state(), QProcess::NotRunning, 180000);
        // Comes before the exit code, which means nothing after a crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        const QStringList files = QDir(frames).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        // 7 s at 60 fps, numbered from 0 to 419. The size check also guards first() and last(),
        // which need a list that isn't empty.
        QCOMPARE(files.size(), 420);
        QCOMPARE(files.first(), QStringLiteral("00000.png"));
        QCOMPARE(files.last(), QStringLiteral("00419.png"));
        for (const QString &file : files) {
            QImageReader reader(frames + QLatin1Char('/') + file);
            QCOMPARE(reader.format(), QByteArray("png"));
            // The size can be read from the PNG header, without decoding all 420 pictures.
            QCOMPARE(reader.size(), QSize(372, 372));
        }
    }
};

} // namespace tst_renderpill

using tst_renderpill::TestRenderPill;
DODUVADIV_TEST_MAIN(TestRenderPill)
#include "tst_renderpill.moc"
