/*
 * Gathers the bundle values in layers: the build's macros fill every field, then the INI file
 * under the program's install prefix replaces those it sets. A program directory that matches
 * neither known layout gets the build's values alone.
 */
#include "base/BundleInfo.h"

#include "BundleDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace doduvadiv {

BundleInfo BundleInfo::built() {
    return {
        .analyticsKey = QStringLiteral(DODUVADIV_BUNDLE_ANALYTICS_KEY),
        .analyticsHost = QStringLiteral(DODUVADIV_BUNDLE_ANALYTICS_HOST),
        .statsURL = QStringLiteral(DODUVADIV_BUNDLE_STATS_URL),
        .releasesURL = QStringLiteral(DODUVADIV_BUNDLE_RELEASES_URL),
        .supportAddress = QStringLiteral(DODUVADIV_BUNDLE_SUPPORT_ADDRESS),
        .feedURL = QStringLiteral(DODUVADIV_BUNDLE_FEED_URL),
        .keyFingerprint = QStringLiteral(DODUVADIV_BUNDLE_KEY_FINGERPRINT),
        .keyring = QStringLiteral(DODUVADIV_BUNDLE_KEYRING),
    };
}

BundleInfo BundleInfo::read(const QString &file) {
    BundleInfo info = built();
    if (!QFileInfo(file).isFile())
        return info;
    const QSettings ini(file, QSettings::IniFormat);
    // A value counts only as a non-empty string.
    auto take = [&ini](const char *key, QString &into) {
        // QSettings reads an unquoted value with commas as a string list, so such a line fails the
        // type check and the build's value stays.
        const QVariant value = ini.value(QLatin1String(key));
        if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
            into = value.toString().trimmed();
    };
    take("DoduvadivAnalyticsKey", info.analyticsKey);
    take("DoduvadivAnalyticsHost", info.analyticsHost);
    take("DoduvadivStatsURL", info.statsURL);
    take("DoduvadivReleasesURL", info.releasesURL);
    take("DoduvadivSupportAddress", info.supportAddress);
    take("DoduvadivFeedURL", info.feedURL);
    take("DoduvadivKeyFingerprint", info.keyFingerprint);
    // Read into a separate string so that only a path from the file is resolved against its
    // folder; an absolute path still points to the same place, and the build's own is left as it
    // is.
    QString keyring;
    take("DoduvadivKeyring", keyring);
    if (!keyring.isEmpty())
        info.keyring = QFileInfo(file).absoluteDir().absoluteFilePath(keyring);
    info.keyFingerprint = info.keyFingerprint.remove(QLatin1Char(' ')).toUpper();
    return info;
}

std::optional<QString> BundleInfo::installPrefix(const QString &programDirectory) {
    const QString dir = QDir::cleanPath(programDirectory);
    // Both tails begin with a slash, so a folder whose name merely ends in "bin" does not match.
    // "/usr/bin" gives "/usr", while "/bin" alone would leave an empty prefix and gives none.
    for (const QLatin1String tail : {QLatin1String("/libexec/doduvadiv"), QLatin1String("/bin")})
        if (dir.endsWith(tail) && dir.size() > tail.size())
            return dir.chopped(tail.size());
    return std::nullopt;
}

QString BundleInfo::fileUnder(const QString &prefix) { return prefix + QStringLiteral("/share/doduvadiv/bundle.ini"); }

BundleInfo BundleInfo::forProgram(const QString &programDirectory) {
    const std::optional<QString> prefix = installPrefix(programDirectory);
    return prefix ? read(fileUnder(*prefix)) : built();
}

} // namespace doduvadiv
