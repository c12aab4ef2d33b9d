#include "model/settings/AppVersion.h"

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
    const QString dir = QDir::cleanPath(directory);
    const QString localPrefix = home.isEmpty() ? QString() : QDir::cleanPath(home) + QStringLiteral("/.local");
    // The desktop program lies in <prefix>/libexec/doduvadiv, "doduvadiv" in <prefix>/bin.
    QString prefix;
    if (dir.endsWith(QLatin1String("/libexec/doduvadiv")))
        prefix = dir.chopped(int(qstrlen("/libexec/doduvadiv")));
    else if (dir.endsWith(QLatin1String("/bin")))
        prefix = dir.chopped(int(qstrlen("/bin")));
    else
        return false;
    if (!localPrefix.isEmpty() && prefix == localPrefix)
        return true;
    return QFileInfo::exists(prefix + QStringLiteral("/share/applications/doduvadiv.desktop"));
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

} // namespace doduvadiv
