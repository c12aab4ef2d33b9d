#include "net/ToolLocator.h"

#include "base/ThreadPools.h"
#include "net/LLMError.h"

#include <QCoro/QCoroFuture>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMutex>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace doduvadiv {

double ToolLocator::loginShellTimeout = 5;

namespace {

// Printed around the shell's PATH: profiles may print greetings of their own.
const QString marker = QStringLiteral("__DODUVADIV_PATH__");
// A profile that prints without end is cut off here.
constexpr qsizetype maxShellOutput = 1 << 20;

// The absolute folders of a PATH value, in order, each once. A relative entry
// would make the search depend on the working folder, so it is skipped.
QStringList pathFolders(const QString &value) {
    QStringList folders;
    for (const QString &entry : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry) && !folders.contains(entry))
            folders << entry;
    return folders;
}

std::optional<QString> firstExecutable(const QStringList &paths) {
    for (const QString &path : paths)
        if (ToolLocator::isExecutableFile(path))
            return path;
    return std::nullopt;
}

std::optional<QString> inFolders(const QString &name, const QStringList &folders) {
    for (const QString &folder : folders)
        if (const QString path = QDir(folder).filePath(name); ToolLocator::isExecutableFile(path))
            return path;
    return std::nullopt;
}

QString userShell() {
    const QString shell = qEnvironmentVariable("SHELL");
    if (QDir::isAbsolutePath(shell))
        return shell;
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_shell)
        return QFile::decodeName(found->pw_shell);
    return QString();
}

// Runs on a worker thread: blocks for at most loginShellTimeout.
QStringList readLoginShellPath() {
    const QString shell = userShell();
    if (!ToolLocator::isExecutableFile(shell))
        return {};
    QProcess process;
    process.setProgram(shell);
    // Interactive as well as login: nvm and many other PATH additions sit in
    // the rc file, which only an interactive shell reads.
    process.setArguments({QStringLiteral("-i"), QStringLiteral("-l"), QStringLiteral("-c"),
                          QStringLiteral("printf '%s%s%s' ") + marker + QStringLiteral(" \"$PATH\" ") + marker});
    // A session of its own, without a controlling terminal: an interactive
    // shell would otherwise take over the terminal the app was started from,
    // or stop the app's process group when it runs in the background.
    process.setChildProcessModifier([] { ::setsid(); });
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    const QDeadlineTimer deadline(qint64(ToolLocator::loginShellTimeout * 1000));
    process.start();
    QByteArray output;
    if (process.waitForStarted(int(deadline.remainingTime()))) {
        while (output.size() < maxShellOutput && !deadline.hasExpired()) {
            const bool more = process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0)));
            output += process.readAllStandardOutput();
            if (!more && process.state() == QProcess::NotRunning)
                break;
        }
    }
    if (process.state() != QProcess::NotRunning) {
        // The shell leads its own process group: whatever its profile started goes too.
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(1000);
    }
    output += process.readAllStandardOutput();

    const QString text = QString::fromLocal8Bit(output);
    const qsizetype end = text.lastIndexOf(marker);
    if (end < marker.size())
        return {};
    const qsizetype start = text.lastIndexOf(marker, end - marker.size());
    if (start < 0)
        return {};
    return pathFolders(text.mid(start + marker.size(), end - start - marker.size()));
}

using Reading = std::shared_ptr<QPromise<QStringList>>;

struct LoginShellPath {
    QMutex lock;
    bool held = false;
    std::optional<QFuture<QStringList>> reading;
    Reading waiting; // asked for while held: starts at the release
};

LoginShellPath &loginShellPath() {
    static LoginShellPath state;
    return state;
}

void startReading(Reading promise) {
    // A pool of its own: the shell must not queue behind the app's background work.
    static QThreadPool &pool = ThreadPools::create(1);
    pool.start([promise = std::move(promise)] {
        promise->addResult(readLoginShellPath());
        promise->finish();
    });
}

// The login shell's PATH folders, read on first use (empty when it could not be read).
QFuture<QStringList> loginShellFolders() {
    LoginShellPath &state = loginShellPath();
    QMutexLocker locker(&state.lock);
    if (!state.reading) {
        auto promise = std::make_shared<QPromise<QStringList>>();
        promise->start();
        state.reading = promise->future();
        if (state.held)
            state.waiting = std::move(promise);
        else
            startReading(std::move(promise));
    }
    return *state.reading;
}

// The same when it has been read already; never starts the read.
std::optional<QStringList> loginShellFoldersIfRead() {
    LoginShellPath &state = loginShellPath();
    QMutexLocker locker(&state.lock);
    if (state.reading && state.reading->isFinished())
        return state.reading->result();
    return std::nullopt;
}

} // namespace

ToolLocator ToolLocator::claude() {
    const QString home = QDir::homePath();
    QStringList candidates;
    if (qEnvironmentVariableIsSet("CLAUDE_CLI"))
        candidates << qEnvironmentVariable("CLAUDE_CLI");
    candidates << home + QStringLiteral("/.local/bin/claude") << home + QStringLiteral("/.claude/local/claude")
               << QStringLiteral("/opt/homebrew/bin/claude")
               << QStringLiteral("/usr/local/bin/claude")
               // Where Linux package managers and a user-level npm put it.
               << QStringLiteral("/usr/bin/claude") << home + QStringLiteral("/.npm-global/bin/claude");
    const QString fallback = candidates.at(1);
    return ToolLocator{.name = QStringLiteral("claude"),
                       .label = QStringLiteral("claude CLI"),
                       .fixed = std::move(candidates),
                       .fallback = fallback};
}

bool ToolLocator::isExecutableFile(const QString &path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

void ToolLocator::forgetLoginShellPath() {
    LoginShellPath &state = loginShellPath();
    QMutexLocker locker(&state.lock);
    // Whoever waits for a held read still gets its answer.
    if (state.waiting)
        startReading(std::exchange(state.waiting, nullptr));
    state.reading.reset();
}

void ToolLocator::holdLoginShell() {
    LoginShellPath &state = loginShellPath();
    QMutexLocker locker(&state.lock);
    state.held = true;
}

void ToolLocator::releaseLoginShell() {
    LoginShellPath &state = loginShellPath();
    QMutexLocker locker(&state.lock);
    state.held = false;
    if (state.waiting)
        startReading(std::exchange(state.waiting, nullptr));
}

std::optional<QString> ToolLocator::find() const {
    if (std::optional<QString> found = firstExecutable(fixed))
        return found;
    if (std::optional<QString> found = inFolders(name, pathFolders(qEnvironmentVariable("PATH"))))
        return found;
    const QFuture<QStringList> login = loginShellFolders();
    if (login.isFinished())
        return inFolders(name, login.result());
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ToolLocator::locate() const {
    if (std::optional<QString> found = find())
        co_return found;
    const QString file = name; // `this` may be gone once the shell has answered
    QFuture<QStringList> reading = loginShellFolders();
    const QStringList folders = co_await reading;
    co_return inFolders(file, folders);
}

QCoro::Task<QString> ToolLocator::resolve(QString executable) const {
    if (isExecutableFile(executable) || executable != fallback)
        co_return executable;
    const ToolLocator self = *this;
    auto locating = self.locate();
    const std::optional<QString> found = co_await std::move(locating);
    if (!found)
        throw LLMError::notFound(executable, self.notFoundText());
    co_return *found;
}

QCoro::Task<QString> ToolLocator::run(ProcessRunner runner, QString executable, QStringList arguments,
                                      QMap<QString, QString> environment, double timeout, CancelToken cancel) const {
    auto resolving = resolve(std::move(executable));
    const QString program = co_await std::move(resolving);
    auto task = runner.run(program, std::move(arguments), std::move(environment), timeout, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ToolLocator::stream(ProcessRunner runner, QString executable, QStringList arguments,
                                         QMap<QString, QString> environment, double timeout, LineHandler onLine,
                                         CancelToken cancel) const {
    auto resolving = resolve(std::move(executable));
    const QString program = co_await std::move(resolving);
    auto task = runner.stream(program, std::move(arguments), std::move(environment), timeout, std::move(onLine),
                              std::move(cancel));
    co_return co_await std::move(task);
}

QString ToolLocator::notFoundText() const {
    // The fixed places by folder (the file where it has another name), then
    // the search paths by name: a PATH may hold dozens of folders.
    const QString home = QDir::homePath();
    const auto shown = [&home](const QString &path) {
        return home != QLatin1String("/") && path.startsWith(home + QLatin1Char('/'))
                   ? QLatin1Char('~') + path.mid(home.size())
                   : path;
    };
    QStringList places;
    for (const QString &path : fixed) {
        const QFileInfo info(path);
        const QString place = shown(info.fileName() == name ? info.path() : path);
        if (!places.contains(place))
            places << place;
    }
    places << QStringLiteral("PATH");
    if (const std::optional<QStringList> login = loginShellFoldersIfRead(); login && !login->isEmpty())
        places << QStringLiteral("the login shell's PATH");
    const QString last = places.takeLast();
    const QString others = places.join(QStringLiteral(", "));
    return label + QStringLiteral(" not found in ") +
           (others.isEmpty() ? last : others + QStringLiteral(" or ") + last);
}

} // namespace doduvadiv
