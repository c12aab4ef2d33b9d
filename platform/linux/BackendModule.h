#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

namespace doduvadiv {

// Loads a back end's module ("doduvadiv-<name>.so") into the process the
// first time the back end is used, so a start maps none of its libraries.
// The modules lie beside the desktop program (libexec/doduvadiv). A module
// that cannot be loaded is logged once with the reason; later calls give the
// same answer. Any thread.
class BackendModule {
public:
    BackendModule() = delete;

    // Maps the module and runs its initialisers (the slow part), without
    // making its root object: for a worker thread ahead of instance().
    static bool load(const QString &name, QString *problem = nullptr);
    // The module's root object, loading the module on the first call; null
    // when it cannot be loaded (`problem` then says why). The object lives
    // on the main thread until the process ends.
    static QObject *instance(const QString &name, QString *problem = nullptr);
    // The root object as the back-end interface it must offer (Backends.h).
    template <typename Backend> static Backend *backend(const QString &name, QString *problem = nullptr) {
        QObject *root = instance(name, problem);
        auto *out = qobject_cast<Backend *>(root);
        if (root && !out && problem)
            *problem = QStringLiteral("the %1 module offers another back end").arg(name);
        return out;
    }
    static bool isLoaded(const QString &name);
    // Unmaps the pages of read-only code and data of the module, of the
    // libraries its load brought in and of `alsoItsOwn` (those its code
    // loaded as it ran, SharedObjects::broughtIn), while none of it runs (a
    // module used only in meetings, between them): the kernel maps them again
    // from the files, usually from its cache, as they next run. Libraries
    // mapped by anyone else, and written pages, are left alone. Any thread.
    static void dropCodePages(const QString &name, const QSet<QByteArray> &alsoItsOwn = {});

    // Where modules are looked for; the program's own folder unless set
    // (tests, whose programs lie elsewhere). Before the first load.
    static void setFolder(const QString &folder);
    static QString folder();
    static QString fileName(const QString &name);
};

} // namespace doduvadiv
