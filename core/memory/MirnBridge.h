#pragma once

#include "net/ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

class MirnBridgeTestSeam;

// The external memory tool "mirn", run as a child process (never linked):
// check or create its workspace, fetch context for a question, store a text
// under an anchor. Every failure of the tool is absorbed. A plain value whose
// calls may run at the same time from any task; each starts its own child.
struct MirnBridge {
    QString executable; // the mirn program that was found
    // The local workspace whose meetings it keeps (none: the first one); its
    // tool workspace and data folder follow from it.
    std::optional<QString> localWorkspace = std::nullopt;

    // The tool runs in the local workspace's data folder.
    ProcessRunner runner() const;

    static inline const QString installCommand = QStringLiteral("npx @imirn/mirn setup");
    static inline const QString downloadURL = QStringLiteral("https://mirn.dev");

    // The first executable of: the given path, the usual install places
    // (home-relative ones under $HOME, ending with /usr/bin/mirn), then every
    // folder of the PATH and, once it has been read, of the login shell's PATH.
    // Absent when none is executable; never waits. Found for the first workspace.
    static std::optional<MirnBridge> find(const std::optional<QString> &executable = std::nullopt);
    // The same, waiting for the login shell's PATH when it is needed.
    static QCoro::Task<std::optional<MirnBridge>> locate(std::optional<QString> executable = std::nullopt);

    // "meetings" for the default workspace (or any identifier that is not
    // 16 lower-case hex digits), else "meetings-<id>".
    static QString workspace(const std::optional<QString> &id);

    // Creates the tool workspace when the status check says it is missing.
    QCoro::Task<void> ensureWorkspace() const;
    // The tool's context for a question (at most 5000 characters), or "".
    QCoro::Task<QString> context(const QString &query) const;
    // Whether the tool confirmed storing the text.
    QCoro::Task<bool> remember(const QString &text, const QString &anchor) const;

    // Time-outs in seconds.
    static constexpr double statusTimeout = 20;
    static constexpr double initTimeout = 30;
    static constexpr double contextTimeout = 20;
    static constexpr double rememberTimeout = 30;
    static constexpr double setupTimeout = 120;
    static constexpr int contextCharacters = 5000;

    // A free text passed as a positional argument: one starting with "-"
    // gets a leading blank so the tool cannot read it as an option.
    static QString positional(const QString &text);

    // Runs one command of the tool (or of npm) through `runner`, with the
    // given extra environment; fails as ProcessRunner does.
    static QCoro::Task<QString> execute(const ProcessRunner &runner, QString executable, QStringList arguments,
                                        double timeout, QMap<QString, QString> extraEnvironment = {});

private:
    friend class MirnBridgeTestSeam;
    // Tests shorten every time-out by this factor and see the ones asked for.
    static double s_timeScale;
    static QList<double> *s_timeouts;
};

} // namespace doduvadiv
