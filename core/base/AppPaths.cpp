#include "base/AppPaths.h"

#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdlib>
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
