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
    if (!home.isEmpty() && dir == QDir::cleanPath(home) + QStringLiteral("/.local/bin"))
        return true;
    return QFileInfo(dir).fileName() == QLatin1String("bin") &&
           QFileInfo::exists(dir + QStringLiteral("/../share/applications/doduvadiv.desktop"));
}

QString AppVersion::programDirectory() { return QCoreApplication::applicationDirPath(); }

bool AppVersion::isInstalledCopy() {
    return isInstalledCopy(programDirectory(), QDir::homePath());
}

QString AppVersion::label() {
    QString text = QStringLiteral("Doduvadiv ") + shortVersion();
    if (!isInstalledCopy())
        text += QStringLiteral(" (development build)");
    return text;
}

QString AppVersion::feedbackSubject() {
    return QStringLiteral("Doduvadiv feedback (%1, %2)").arg(shortVersion(), QSysInfo::prettyProductName());
}

} // namespace doduvadiv
