/*
 * Decides whether the running copy is an installed one and words the version line to match. The
 * shorter overloads collect the program's folder and the home folder and pass them to the
 * overloads that do the work. label and outsideFolder build on the same decision, and demo mode
 * silences both.
 */
#include "model/settings/AppVersion.h"

#include "base/BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace doduvadiv {

QString AppVersion::shortVersion() {
    const QString version = QStringLiteral(DODUVADIV_VERSION);
    return version.isEmpty() ? QStringLiteral("?") : version;
}

bool AppVersion::isInstalledCopy(const QString &directory, const QString &home) {
    // The desktop program lies in <prefix>/libexec/doduvadiv, "doduvadiv" in <prefix>/bin.
    const std::optional<QString> prefix = BundleInfo::installPrefix(directory);
    if (!prefix)
        return false;
    // A home of "/home/ann/" is cleaned to "/home/ann", so the prefix "/home/ann/.local" matches
    // and no desktop entry has to exist there.
    if (!home.isEmpty() && *prefix == QDir::cleanPath(home) + QStringLiteral("/.local"))
        return true;
    return QFileInfo::exists(*prefix + QStringLiteral("/share/applications/doduvadiv.desktop"));
}

QString AppVersion::programDirectory() { return QCoreApplication::applicationDirPath(); }

bool AppVersion::isInstalledCopy() {
    return isInstalledCopy(programDirectory(), QDir::homePath());
}

QString AppVersion::label(bool demo) { return label(isInstalledCopy(), demo); }

QString AppVersion::label(bool installed, bool demo) {
    QString text = QStringLiteral("Doduvadiv ") + shortVersion();
    if (!installed && !demo)
        text += QStringLiteral(" (development build)");
    return text;
}

QString AppVersion::outsideFolder(bool demo) { return outsideFolder(isInstalledCopy(), demo, programDirectory()); }

QString AppVersion::outsideFolder(bool installed, bool demo, const QString &programDirectory) {
    return installed || demo ? QString() : programDirectory;
}

} // namespace doduvadiv
