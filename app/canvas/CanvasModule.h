#pragma once

#include <QString>

namespace doduvadiv::app {

class CanvasEngine;

// Loads the canvas module, and with it Qt WebEngine, into the process the
// first time a canvas is needed: a start that shows no canvas maps none of
// the web engine's libraries and builds no OpenGL context. The module lies
// beside the program ("doduvadiv-canvas.so" in libexec/doduvadiv). Main thread.
class CanvasModule {
public:
    CanvasModule() = delete;

    // The engine, loading the module on the first call; null when it cannot
    // be loaded (`problem` then says why). Later calls give the same answer.
    static CanvasEngine *engine(QString *problem = nullptr);
    static bool isLoaded();
    // Where the module is looked for; the program's own folder unless set
    // (tests, whose programs lie elsewhere). Before the first engine().
    static void setFolder(const QString &folder);
    static QString fileName();
};

} // namespace doduvadiv::app
