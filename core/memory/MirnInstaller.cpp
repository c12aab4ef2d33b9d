#include "memory/MirnInstaller.h"

#include "base/Error.h"
#include "base/Text.h"
#include "memory/MirnBridge.h"
#include "net/ToolLocator.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace doduvadiv::MirnInstaller {

namespace {
// The usual install places, then every nvm version folder, newest-named first.
// Debian's /usr/bin/npm is found on the PATH, after whatever npm the user put
// before it there.
ToolLocator npmTool() {
    const QString home = QDir::homePath();
    QStringList candidates{QStringLiteral("/opt/homebrew/bin/npm"), QStringLiteral("/usr/local/bin/npm"),
                           home + QStringLiteral("/.local/bin/npm"), home + QStringLiteral("/.volta/bin/npm"),
                           home + QStringLiteral("/.npm-global/bin/npm")};
    const QDir versions(home + QStringLiteral("/.nvm/versions/node"));
    QStringList names = versions.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Plain text order, newest-looking name first: "v9…" sorts before "v20…".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a > b; });
    for (const QString &name : names)
        candidates << versions.filePath(name + QStringLiteral("/bin/npm"));
    return ToolLocator{.name = QStringLiteral("npm"), .label = QStringLiteral("npm"), .fixed = std::move(candidates)};
}

// The nearest of `path` and the folders above it that exists.
QString nearestExisting(QString path) {
    while (!QFileInfo::exists(path)) {
        const QString up = QFileInfo(path).absolutePath();
        if (up == path)
            break;
        path = up;
    }
    return path;
}

// Where npm puts global packages, as npm itself says; absent when it cannot tell.
QCoro::Task<std::optional<QString>> globalPrefix(ProcessRunner runner, QString npmPath) {
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("prefix")};
    try {
        const QString output = co_await MirnBridge::execute(runner, npmPath, arguments, prefixTimeout);
        // The last line: npm may warn before it.
        const QString prefix = output.trimmed().section(QLatin1Char('\n'), -1).trimmed();
        if (QDir::isAbsolutePath(prefix))
            co_return prefix;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

} // namespace

bool prefixWritable(const QString &prefix) {
    for (const QString &folder : {prefix + QStringLiteral("/lib/node_modules"), prefix + QStringLiteral("/bin")})
        if (!QFileInfo(nearestExisting(folder)).isWritable())
            return false;
    return true;
}

std::optional<QString> npm() {
    return npmTool().find();
}

QCoro::Task<std::optional<QString>> locateNpm() {
    // The locator is a value: the task keeps its own copy.
    const ToolLocator tool = npmTool();
    co_return co_await tool.locate();
}

QCoro::Task<std::optional<QString>> install(ProcessRunner runner, std::shared_ptr<EventLog> log) {
    // Waits for the login shell's PATH when npm is nowhere else: a version
    // manager's folder may be only there.
    auto locatingNpm = locateNpm();
    const std::optional<QString> npmPath = co_await std::move(locatingNpm);
    if (!npmPath)
        co_return QStringLiteral("mirn needs Node.js. Install it from nodejs.org, then try again.");
    // (Lists built before a co_await: GCC 12 fails on braced lists inside one.)
    const QStringList installArguments{QStringLiteral("install"), QStringLiteral("-g"), QStringLiteral("@imirn/mirn")};
    const QStringList setupArguments{QStringLiteral("setup")};
    // Debian's npm run by a user would write into /usr and fail: the user's
    // own prefix instead, whose bin folder is one the tool is looked for in.
    QMap<QString, QString> environment;
    QString binFolder = QFileInfo(*npmPath).absolutePath();
    const std::optional<QString> prefix = co_await globalPrefix(runner, *npmPath);
    if (prefix && !prefixWritable(*prefix)) {
        const QString own = QDir::homePath() + QStringLiteral("/.local");
        environment.insert(QStringLiteral("NPM_CONFIG_PREFIX"), own);
        binFolder = own + QStringLiteral("/bin");
    }
    try {
        co_await MirnBridge::execute(runner, *npmPath, installArguments, installTimeout, environment);
    } catch (const std::exception &e) {
        co_return QStringLiteral("npm couldn't install mirn: ") + Text::prefix(describe(e), 300);
    }
    const QString beside = binFolder + QStringLiteral("/mirn");
    auto locatingMirn = MirnBridge::locate(beside);
    const std::optional<MirnBridge> bridge = co_await std::move(locatingMirn);
    if (!bridge)
        co_return QStringLiteral("mirn was installed but Doduvadiv can't find it yet. Restart Doduvadiv.");
    try {
        co_await MirnBridge::execute(runner, bridge->executable, setupArguments, MirnBridge::setupTimeout);
    } catch (const std::exception &e) {
        // The tool works without its setup step; the user can run it by hand.
        log->write(QStringLiteral("mirn setup: ") + Text::prefix(describe(e), 300));
    }
    co_return std::nullopt;
}

} // namespace doduvadiv::MirnInstaller
