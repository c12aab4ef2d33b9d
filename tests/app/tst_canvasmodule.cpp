// The canvas module loaded into a running application, as the program loads
// it for its first canvas: nothing of the web engine is mapped before, and a
// page shows and saves through the module's view. Real Qt WebEngine on a
// private X display.
#include "support/TestMain.h"
#include "canvas/CanvasEngine.h"
#include "canvas/CanvasModule.h"

#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWidget>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_canvasmodule {

QByteArray maps() {
    QFile f(QStringLiteral("/proc/self/maps"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TestCanvasModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstCanvasLoadsTheEngineAndSaves() {
        QVERIFY(!maps().isEmpty());
        QVERIFY(!maps().contains("libQt6WebEngineCore"));
        QVERIFY(!CanvasModule::isLoaded());

        QString problem;
        CanvasEngine *engine = CanvasModule::engine(&problem);
        QVERIFY2(engine, qPrintable(problem));
        QVERIFY(CanvasModule::engine() == engine);
        QVERIFY(maps().contains("libQt6WebEngineCore"));

        QWidget window;
        window.resize(800, 600);
        QStringList saved;
        CanvasSurface *view = engine->createView(&window, {.openLink = {}, .saved = [&](const QString &page) {
                                                            saved.append(page);
                                                        }, .log = {}, .loaded = {}});
        QVERIFY(view && view->widget()->parent() == &window);
        view->widget()->resize(800, 600);
        window.show();
        // The page posts itself once loaded, as its save script does after a tick.
        view->showCanvas(QStringLiteral("<!doctype html><html><body><h1>Plan</h1><p id=\"m\">module page</p>"
                                        "<script>window.addEventListener('load', function () {"
                                        " window.webkit.messageHandlers.canvas.postMessage("
                                        "'<!doctype html>' + document.documentElement.outerHTML); });</script>"
                                        "</body></html>"),
                         {{QStringLiteral("Today"), std::nullopt}});
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 120000);
        QVERIFY(saved.first().contains(QStringLiteral("<p id=\"m\">module page</p>")));
        QVERIFY(!saved.first().contains(Canvas::saveScriptOpening())); // cleaned for storage
    }
};

} // namespace tst_canvasmodule

int runCanvasmodule(int argc, char **argv) {
    // As the program runs it: the application first, the module later.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    test::XvfbDisplay display;
    if (!display.start()) {
        qCritical("%s", qPrintable(display.problem()));
        return 1;
    }
    qputenv("DISPLAY", display.display().toLocal8Bit());
    CanvasModule::setFolder(QStringLiteral(DODUVADIV_TEST_BIN_DIR "/../libexec/doduvadiv"));
    int status = 0;
    {
        QApplication application(argc, argv);
        tst_canvasmodule::TestCanvasModule test;
        status = QTest::qExec(&test, argc, argv);
    }
    display.stop();
    return status;
}

DODUVADIV_TEST_FUNCTION(runCanvasmodule)

#include "tst_canvasmodule.moc"
