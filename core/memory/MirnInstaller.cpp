#include "memory/MirnInstaller.h"

#include "base/Error.h"
#include "base/Text.h"
#include "memory/MirnBridge.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace doduvadiv::MirnInstaller {

namespace {
bool isProgramFile(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

std::optional<QString> npm() {
    const QString home = QDir::homePath();
    for (const QString &path : {QStringLiteral("/opt/homebrew/bin/npm"), QStringLiteral("/usr/local/bin/npm"),
                                home + QStringLiteral("/.local/bin/npm"), home + QStringLiteral("/.volta/bin/npm"),
                                home + QStringLiteral("/.npm-global/bin/npm")})
        if (isProgramFile(path))
            return path;

    const QDir versions(home + QStringLiteral("/.nvm/versions/node"));
    QStringList names = versions.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Plain text order, newest-looking name first: "v9…" sorts before "v20…".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a > b; });
    for (const QString &name : names) {
        const QString path = versions.filePath(name + QStringLiteral("/bin/npm"));
        if (isProgramFile(path))
            return path;
    }

    // Debian's own package.
    if (isProgramFile(QStringLiteral("/usr/bin/npm")))
        return QStringLiteral("/usr/bin/npm");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> install(ProcessRunner runner) {
    const std::optional<QString> npmPath = npm();
    if (!npmPath)
        co_return QStringLiteral("mirn needs Node.js. Install it from nodejs.org, then try again.");
    // (Lists built before a co_await: GCC 12 fails on braced lists inside one.)
    const QStringList installArguments{QStringLiteral("install"), QStringLiteral("-g"), QStringLiteral("@imirn/mirn")};
    const QStringList setupArguments{QStringLiteral("setup")};
    try {
        co_await MirnBridge::execute(runner, *npmPath, installArguments, installTimeout);
    } catch (const std::exception &e) {
        co_return QStringLiteral("npm couldn't install mirn: ") + Text::prefix(describe(e), 300);
    }
    const QString beside = QFileInfo(*npmPath).absolutePath() + QStringLiteral("/mirn");
    const std::optional<MirnBridge> bridge =
        MirnBridge::find(isProgramFile(beside) ? std::optional<QString>(beside) : std::nullopt);
    if (!bridge)
        co_return QStringLiteral("mirn was installed but Doduvadiv can't find it yet. Restart Doduvadiv.");
    try {
        co_await MirnBridge::execute(runner, bridge->executable, setupArguments, MirnBridge::setupTimeout);
    } catch (const std::exception &) {
        // The tool works without its setup step; the user can run it by hand.
    }
    co_return std::nullopt;
}

} // namespace doduvadiv::MirnInstaller
