/*
 * Works out which shared objects one library load added to the process. The caller takes mapped()
 * before the load and passes that set to broughtIn() after it, which lists the objects again,
 * drops the earlier ones and follows dependency names from the root. Those names come from each
 * object's dynamic section, read in memory by describe().
 */
#include "SharedObjects.h"

#include <QList>

#include <link.h>

#include <vector>

namespace doduvadiv::SharedObjects {

namespace {
// What the dynamic section of a shared object says about it.
struct SharedObject {
    QByteArray path;
    QByteArray soname; // empty when it gives none
    QList<QByteArray> needed;
};

// Copies its strings, so the result stays usable after the loader's callback returns.
SharedObject describe(const dl_phdr_info &info) {
    SharedObject out;
    out.path = QByteArray(info.dlpi_name);
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        if (info.dlpi_phdr[i].p_type != PT_DYNAMIC)
            continue;
        const auto *dynamic = reinterpret_cast<const ElfW(Dyn) *>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);
        const char *strings = nullptr;
        for (const ElfW(Dyn) *d = dynamic; d->d_tag != DT_NULL; ++d) {
            // The loader relocates the table's address in place where the section is writable.
            if (d->d_tag == DT_STRTAB)
                strings = reinterpret_cast<const char *>(d->d_un.d_ptr < info.dlpi_addr ? info.dlpi_addr + d->d_un.d_ptr
                                                                                        : d->d_un.d_ptr);
        }
        // A second pass, because names are offsets into the string table, whose entry may come
        // after theirs.
        for (const ElfW(Dyn) *d = dynamic; strings && d->d_tag != DT_NULL; ++d) {
            if (d->d_tag == DT_NEEDED)
                out.needed.append(QByteArray(strings + d->d_un.d_val));
            else if (d->d_tag == DT_SONAME)
                out.soname = QByteArray(strings + d->d_un.d_val);
        }
    }
    return out;
}

std::vector<SharedObject> sharedObjects() {
    std::vector<SharedObject> out;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            static_cast<std::vector<SharedObject> *>(data)->push_back(describe(*info));
            // Zero tells dl_iterate_phdr to go on to the next object.
            return 0;
        },
        &out);
    return out;
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
QByteArray baseName(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }
} // namespace

QSet<QByteArray> mapped() {
    QSet<QByteArray> out;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            static_cast<QSet<QByteArray> *>(data)->insert(QByteArray(info->dlpi_name));
            return 0;
        },
        &out);
    return out;
}

QSet<QByteArray> broughtIn(const QSet<QByteArray> &before, const QByteArray &root) {
    std::vector<SharedObject> appeared = sharedObjects();
    // Objects mapped earlier are neither returned nor followed to their own dependencies.
    std::erase_if(appeared, [&](const SharedObject &o) { return before.contains(o.path); });
    QSet<QByteArray> out;
    QList<QByteArray> wanted{baseName(root)};
    while (!wanted.isEmpty()) {
        const QByteArray name = wanted.takeLast();
        for (const SharedObject &o : appeared) {
            // Needed entries usually hold a soname, while the root may be a file name, so either
            // may match. Skipping paths already taken ends the walk when two libraries need each
            // other.
            if ((o.soname == name || baseName(o.path) == name) && !out.contains(o.path)) {
                out.insert(o.path);
                wanted.append(o.needed);
            }
        }
    }
    return out;
}

} // namespace doduvadiv::SharedObjects
