#include "base/AppPaths.h"

#include "base/Settings.h"
#include "base/ThreadPools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv {

void AppPaths::makeOwnerOnlyDirectory(const QString &path) {
    // Create each missing level owner-only, so no folder of ours is ever readable by others.
    QStringList missing;
    QString probe = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(probe)) {
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    for (const QString &p : missing) {
        if (QDir().mkdir(p))
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

QFuture<void> AppPaths::makeOwnerOnlyTree(const QString &path) {
    makeOwnerOnlyDirectory(path);
    const auto tighten = [](const QString &folder, bool followLink) {
        struct stat info {};
        const QByteArray name = QFile::encodeName(folder);
        // Inside the tree a link is never followed; others' folders are left alone.
        const int status = followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
        if (status == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) != 0)
            ::chmod(name.constData(), 0700);
    };
    // Others cannot get past an owner-only root, so the folders inside can
    // wait for the pool: with many meetings the walk is milliseconds of the start.
    tighten(path, true);
    return QtConcurrent::run(&ThreadPools::background(), [path, tighten] {
        QDirIterator folders(path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                             QDirIterator::Subdirectories);
        while (folders.hasNext())
            tighten(folders.next(), false);
    });
}

QString AppPaths::rootDirectory() {
    QString root;
    if (qEnvironmentVariableIsSet("DODUVADIV_DATA_DIR")) {
        // Present even when empty; an empty or relative value is taken from
        // the current directory, never from "/".
        root = QDir::current().absoluteFilePath(qEnvironmentVariable("DODUVADIV_DATA_DIR"));
    } else {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty() || !QDir::isAbsolutePath(base))
            base = QDir::homePath() + QStringLiteral("/.local/share");
        root = base + QStringLiteral("/Doduvadiv");
    }
    return QDir::cleanPath(root);
}

std::optional<QString> AppPaths::workspaceDirectory(const QString &id) {
    // The identifier becomes a path: anything but 16 hex digits could climb out.
    if (!validWorkspace(id))
        return std::nullopt;
    return rootDirectory() + QStringLiteral("/workspaces/") + id;
}

std::optional<QString> AppPaths::validWorkspace(const std::optional<QString> &id) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{16}")));
    if (id && re.match(*id).hasMatch())
        return id;
    return std::nullopt;
}

QString AppPaths::supportDirectory(const std::optional<QString> &workspace) {
    if (workspace)
        if (std::optional<QString> dir = workspaceDirectory(*workspace))
            return *dir;
    return rootDirectory();
}

DataFolder AppPaths::dataFolder(const std::optional<QString> &workspace) {
    return DataFolder{.path = supportDirectory(workspace), .workspace = validWorkspace(workspace)};
}

std::optional<QString> AppPaths::savedWorkspace() {
    return validWorkspace(Settings::optionalString(QStringLiteral("activeWorkspace")));
}

QString AppPaths::privateTempDirectory() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    QString dir = base + QStringLiteral("/doduvadiv-") + QString::number(::getuid());
    makeOwnerOnlyDirectory(dir);
    QFileInfo info(dir);
    // A folder someone else made under a guessable name is never used.
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid()
        || (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))) {
        static const QString fallback = [] {
            QByteArray tmpl = (QDir::tempPath() + QStringLiteral("/doduvadiv-XXXXXX")).toLocal8Bit();
            const char *made = ::mkdtemp(tmpl.data());
            return made ? QString::fromLocal8Bit(made) : QString();
        }();
        return fallback;
    }
    return dir;
}

} // namespace doduvadiv
