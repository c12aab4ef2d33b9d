#include "CanvasModule.h"

#include "CanvasEngine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPluginLoader>

// Qt Gui's own setter of the context that every context shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace doduvadiv::app {

namespace {
struct State {
    QString folder;
    bool tried = false;
    CanvasEngine *engine = nullptr;
    QString problem;
};
State &state() {
    static State s;
    return s;
}
} // namespace

QString CanvasModule::fileName() { return QStringLiteral("doduvadiv-canvas.so"); }

void CanvasModule::setFolder(const QString &folder) { state().folder = folder; }

bool CanvasModule::isLoaded() { return state().engine != nullptr; }

CanvasEngine *CanvasModule::engine(QString *problem) {
    State &s = state();
    if (!s.tried) {
        s.tried = true;
        const QString folder = s.folder.isEmpty() ? QCoreApplication::applicationDirPath() : s.folder;
        // Loaded for good: views and pages of the module may live until the process ends.
        // The web engine's views share one OpenGL context, which Qt builds
        // while the application starts when the engine is linked. Loaded
        // later, the engine finds it built here, just before.
        if (!QOpenGLContext::globalShareContext()) {
            auto *shared = new QOpenGLContext(qApp);
            shared->create();
            qt_gl_set_global_share_context(shared);
        }
        auto *loader = new QPluginLoader(folder + QLatin1Char('/') + fileName(), qApp);
        QObject *root = loader->instance();
        s.engine = qobject_cast<CanvasEngine *>(root);
        if (!s.engine)
            s.problem = root ? QStringLiteral("the canvas module is not a canvas engine") : loader->errorString();
    }
    if (problem)
        *problem = s.problem;
    return s.engine;
}

} // namespace doduvadiv::app
