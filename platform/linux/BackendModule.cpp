#include "BackendModule.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPluginLoader>
#include <QThread>

namespace doduvadiv {

Q_LOGGING_CATEGORY(modulesLog, "doduvadiv.modules", QtWarningMsg)

namespace {
struct Module {
    QPluginLoader *loader = nullptr;
    bool tried = false;
    bool loaded = false;
    QObject *root = nullptr;
    QString problem;
};
struct Modules {
    QMutex mutex;
    QString folder;
    QHash<QString, Module> byName;
};
// Never destroyed: it holds the loaders that keep the modules mapped, and a
// worker thread may still ask for a module while the process exits.
Modules &modules() {
    static Modules *const m = new Modules;
    return *m;
}

// With the lock held.
Module &loaded(Modules &m, const QString &name) {
    Module &module = m.byName[name];
    if (module.tried)
        return module;
    module.tried = true;
    const QString folder = m.folder.isEmpty() ? QCoreApplication::applicationDirPath() : m.folder;
    const QString path = folder + QLatin1Char('/') + BackendModule::fileName(name);
    // Kept for good (never unloaded): the back end's objects may live until
    // the process ends.
    module.loader = new QPluginLoader(path);
    module.loaded = module.loader->load();
    if (module.loaded) {
        qCDebug(modulesLog, "loaded the %s module from %s", qPrintable(name), qPrintable(path));
    } else {
        module.problem = QStringLiteral("the %1 module could not be loaded from %2: %3").arg(name, path, module.loader->errorString());
        qCCritical(modulesLog, "%s", qPrintable(module.problem));
    }
    return module;
}
} // namespace

QString BackendModule::fileName(const QString &name) { return QStringLiteral("doduvadiv-%1.so").arg(name); }

void BackendModule::setFolder(const QString &folder) {
    QMutexLocker lock(&modules().mutex);
    modules().folder = folder;
}

QString BackendModule::folder() {
    QMutexLocker lock(&modules().mutex);
    return modules().folder.isEmpty() ? QCoreApplication::applicationDirPath() : modules().folder;
}

bool BackendModule::isLoaded(const QString &name) {
    QMutexLocker lock(&modules().mutex);
    const auto it = modules().byName.constFind(name);
    return it != modules().byName.constEnd() && it->loaded;
}

bool BackendModule::load(const QString &name, QString *problem) {
    Modules &m = modules();
    QMutexLocker lock(&m.mutex);
    const Module &module = loaded(m, name);
    if (problem)
        *problem = module.problem;
    return module.loaded;
}

QObject *BackendModule::instance(const QString &name, QString *problem) {
    Modules &m = modules();
    QMutexLocker lock(&m.mutex);
    Module &module = loaded(m, name);
    if (module.loaded && !module.root) {
        module.root = module.loader->instance();
        if (!module.root) {
            module.loaded = false;
            module.problem = QStringLiteral("the %1 module has no back end: %2").arg(name, module.loader->errorString());
            qCCritical(modulesLog, "%s", qPrintable(module.problem));
        } else if (QCoreApplication *app = QCoreApplication::instance(); app && module.root->thread() != app->thread()) {
            // Made on a worker thread: it belongs with the program's other objects.
            module.root->moveToThread(app->thread());
        }
    }
    if (problem)
        *problem = module.problem;
    return module.root;
}

} // namespace doduvadiv
