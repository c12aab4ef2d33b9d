#include "BackendModule.h"

#include "SharedObjects.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPluginLoader>
#include <QSet>
#include <QThread>

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace doduvadiv {

Q_LOGGING_CATEGORY(modulesLog, "doduvadiv.modules", QtWarningMsg)

namespace {
struct Module {
    QPluginLoader *loader = nullptr;
    bool tried = false;
    bool loaded = false;
    QObject *root = nullptr;
    QString problem;
    QSet<QByteArray> ownObjects; // the shared objects its load mapped, itself among them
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

// Text relocations write into an object's code: its pages are then its own.
bool writesItsCode(const dl_phdr_info &info) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        if (info.dlpi_phdr[i].p_type != PT_DYNAMIC)
            continue;
        for (auto *d = reinterpret_cast<const ElfW(Dyn) *>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr); d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL)))
                return true;
    }
    return false;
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
    const QSet<QByteArray> before = SharedObjects::mapped();
    module.loaded = module.loader->load();
    if (module.loaded)
        module.ownObjects = SharedObjects::broughtIn(before, QFile::encodeName(BackendModule::fileName(name)));
    if (module.loaded) {
        qCDebug(modulesLog, "loaded the %s module from %s, %lld shared objects with it", qPrintable(name), qPrintable(path),
                qint64(module.ownObjects.size()));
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

void BackendModule::dropCodePages(const QString &name, const QSet<QByteArray> &alsoItsOwn) {
    struct Walk {
        QSet<QByteArray> own;
        uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    } walk;
    {
        QMutexLocker lock(&modules().mutex);
        const auto it = modules().byName.constFind(name);
        if (it == modules().byName.constEnd() || !it->loaded)
            return;
        walk.own = it->ownObjects + alsoItsOwn;
    }
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto &walk = *static_cast<Walk *>(data);
            if (!walk.own.contains(QByteArray(info->dlpi_name)) || writesItsCode(*info))
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                // Writable segments (data, and relocated data made read-only
                // after) hold the process's own pages.
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
                    continue;
                // Whole pages only: an edge page may be shared with a writable segment.
                const uintptr_t start = (info->dlpi_addr + segment.p_vaddr + walk.page - 1) & ~(walk.page - 1);
                const uintptr_t end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(walk.page - 1);
                if (end > start)
                    walk.ranges.emplace_back(start, end);
            }
            return 0;
        },
        &walk);
    // After the walk, which reads the objects' headers from those pages.
    for (const auto &[start, end] : walk.ranges)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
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
