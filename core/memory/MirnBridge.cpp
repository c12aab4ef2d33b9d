/*
 * Finds the external mirn program and runs it for one local workspace, one child process per
 * command, reading the outcome from the text it prints. The public calls are thin: they hand
 * copies of their data to a coroutine above, which goes through runTool, where a failed run
 * becomes an absent value, and on to execute, which starts the process. Neither context nor
 * remember creates a missing workspace; that is left to ensureWorkspace.
 */
#include "memory/MirnBridge.h"

#include "base/AppPaths.h"
#include "base/Error.h"
#include "base/Text.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace doduvadiv {

namespace {

// The given path, then the usual install places, then the PATH and the login
// shell's PATH.
ToolLocator mirnTool(const std::optional<QString> &executable) {
    const QString home = QDir::homePath();
    QStringList candidates;
    if (executable)
        candidates << *executable;
    candidates << QStringLiteral("/opt/homebrew/bin/mirn") << home + QStringLiteral("/.local/bin/mirn")
               << QStringLiteral("/usr/local/bin/mirn") << home + QStringLiteral("/.npm-global/bin/mirn")
               << home + QStringLiteral("/.volta/bin/mirn") << QStringLiteral("/usr/bin/mirn");
    return ToolLocator{.name = QStringLiteral("mirn"), .label = QStringLiteral("mirn"), .fixed = std::move(candidates)};
}

std::optional<MirnBridge> bridgeAt(const std::optional<QString> &path) {
    if (!path)
        return std::nullopt;
    // The path is made absolute because the tool runs in the workspace's data folder, where a
    // relative path would point somewhere else.
    return MirnBridge{QFileInfo(*path).absoluteFilePath()};
}

// The output, or absent when the run failed (not executable, non-zero exit, time-out).
QCoro::Task<std::optional<QString>> runTool(ProcessRunner runner, QString executable, QStringList arguments,
                                            double timeout) {
    // The co_await has to stay inside the try: handing the task back without awaiting it would let
    // the exception reach the caller.
    try {
        co_return co_await MirnBridge::execute(runner, executable, arguments, timeout);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// (Argument lists are built before each co_await: GCC 12 fails on braced
// lists inside one.)
QCoro::Task<void> ensureWorkspaceOf(ProcessRunner runner, QString executable, std::optional<QString> localWorkspace) {
    const QString name = MirnBridge::workspace(localWorkspace);
    const QStringList check{QStringLiteral("status"), QStringLiteral("--workspace"), name};
    const QStringList create{QStringLiteral("init"), QStringLiteral("--workspace"), name, QStringLiteral("--path"),
                             AppPaths::supportDirectory(localWorkspace)};
    const std::optional<QString> status = co_await runTool(runner, executable, check, MirnBridge::statusTimeout);
    // A failed or timed-out check counts as missing too, so init is then tried without knowing the
    // real state. The output is also searched, since a run can succeed and still report that there
    // is no workspace.
    const bool missing = !status || status->contains(QLatin1String("No workspace")) ||
                         status->toLower().contains(QLatin1String("not found")) || status->isEmpty();
    if (!missing)
        co_return;
    co_await runTool(runner, executable, create, MirnBridge::initTimeout);
}

QCoro::Task<QString> contextOf(ProcessRunner runner, QString executable, QString workspace, QString query) {
    const QStringList arguments{QStringLiteral("context"), MirnBridge::positional(query), QStringLiteral("--workspace"),
                                workspace};
    const std::optional<QString> output = co_await runTool(runner, executable, arguments, MirnBridge::contextTimeout);
    // The tool can print this message and still exit normally; without the test the message itself
    // would be returned as context.
    if (!output || output->contains(QLatin1String("No workspace")))
        co_return QString();
    co_return Text::prefix(*output, MirnBridge::contextCharacters);
}

QCoro::Task<bool> rememberWith(ProcessRunner runner, QString executable, QString workspace, QString text,
                               QString anchor) {
    const QStringList arguments{QStringLiteral("remember"), MirnBridge::positional(text), QStringLiteral("--workspace"),
                                workspace,                   QStringLiteral("--anchor"),     anchor};
    const std::optional<QString> output = co_await runTool(runner, executable, arguments, MirnBridge::rememberTimeout);
    // A run that succeeds is not enough: the text counts as stored when the output says so.
    co_return output && output->contains(QLatin1String("Remembered"));
}

} // namespace

double MirnBridge::s_timeScale = 1;
QList<double> *MirnBridge::s_timeouts = nullptr;

QCoro::Task<QString> MirnBridge::execute(const ProcessRunner &runner, QString executable, QStringList arguments,
                                         double timeout, QMap<QString, QString> extraEnvironment) {
    // The time-out is recorded before scaling: with a scale of 0.01, a status check is noted as 20
    // seconds but runs with 0.2.
    if (s_timeouts)
        s_timeouts->append(timeout);
    return runner.run(std::move(executable), std::move(arguments), std::move(extraEnvironment), timeout * s_timeScale);
}

ProcessRunner MirnBridge::runner() const { return ProcessRunner(AppPaths::supportDirectory(localWorkspace)); }

std::optional<MirnBridge> MirnBridge::find(const std::optional<QString> &executable) {
    return bridgeAt(mirnTool(executable).find());
}

QCoro::Task<std::optional<MirnBridge>> MirnBridge::locate(std::optional<QString> executable) {
    auto locating = mirnTool(executable).locate();
    co_return bridgeAt(co_await std::move(locating));
}

QString MirnBridge::workspace(const std::optional<QString> &id) {
    // Anchored as a whole: "$" alone would let a trailing line break through.
    static const QRegularExpression local(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{16}")));
    // The id "0123456789abcdef" gives "meetings-0123456789abcdef"; the same digits with "ABCDEF"
    // in capitals, or one digit more, give plain "meetings".
    if (id && local.match(*id).hasMatch())
        return QStringLiteral("meetings-") + *id;
    return QStringLiteral("meetings");
}

QString MirnBridge::positional(const QString &text) {
    // "-v" becomes " -v"; other text, the empty one included, is passed on unchanged.
    return text.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + text : text;
}

QCoro::Task<void> MirnBridge::ensureWorkspace() const {
    // The coroutine takes its arguments by value, so it does not refer back to this bridge while
    // it waits. The same holds for context and remember.
    return ensureWorkspaceOf(runner(), executable, localWorkspace);
}

QCoro::Task<QString> MirnBridge::context(const QString &query) const {
    return contextOf(runner(), executable, workspace(localWorkspace), query);
}

QCoro::Task<bool> MirnBridge::remember(const QString &text, const QString &anchor) const {
    return rememberWith(runner(), executable, workspace(localWorkspace), text, anchor);
}

} // namespace doduvadiv
