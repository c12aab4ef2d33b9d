#pragma once

#include "base/Async.h"
#include "net/ProcessRunner.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// Finds a command-line tool the user installed: the fixed places its
// installers use, then every folder of the process's PATH, then every folder
// of the login shell's PATH. A desktop session often starts without the
// folders a shell profile adds (nvm, a custom npm prefix), so the user's shell
// is run once per process, on a worker thread and with a time limit, to read
// its PATH; when that fails the search goes on without it.
// A plain value, used from any thread.
class ToolLocator {
  public:
    QString name;          // the file looked for in the PATH folders ("claude")
    QString label;         // how the not-found text names the tool ("claude CLI")
    QStringList fixed;     // full paths tried first, in order
    QString fallback = {}; // the path a runner gets when nothing is found

    // The coding assistant's command-line tool: CLAUDE_CLI, the usual install
    // places, then the PATH and the login shell's PATH. Here rather than with
    // its runner: the connector catalog and the MCP install start it too.
    static ToolLocator claude();

    // The first regular executable file of the fixed places, the PATH and,
    // once it has been read, the login shell's PATH. Never waits: when nothing
    // is found it starts reading the login shell's PATH, so later look-ups see it.
    std::optional<QString> find() const;
    // The same, waiting for the login shell's PATH when it is needed.
    QCoro::Task<std::optional<QString>> locate() const;
    // ProcessRunner::run and ::stream of the tool at `executable`. When that is
    // `fallback` and not there (nothing was found as the runner was built) the
    // tool is looked for again, the login shell's PATH included; when it is
    // still not found the call throws LLMError naming where it looked.
    QCoro::Task<QString> run(ProcessRunner runner, QString executable, QStringList arguments,
                             QMap<QString, QString> environment, double timeout, CancelToken cancel) const;
    QCoro::Task<QString> stream(ProcessRunner runner, QString executable, QStringList arguments,
                                QMap<QString, QString> environment, double timeout, LineHandler onLine,
                                CancelToken cancel) const;
    // "claude CLI not found in ~/.local/bin, …, PATH or the login shell's PATH".
    QString notFoundText() const;

    static bool isExecutableFile(const QString &path);

    // How long the login shell may take to print its PATH, in seconds.
    static double loginShellTimeout;
    // Tests: the next look-up that needs it reads the login shell's PATH again.
    static void forgetLoginShellPath();
    // The shell is started by a fork of the whole process: its memory map is
    // locked while the page tables are copied, and each page written next
    // faults once more. A start holds the shell until its first window is out. While held, a look-up that needs the
    // shell's PATH asks for it and waits as before; the shell starts at the
    // release. Any thread.
    static void holdLoginShell();
    static void releaseLoginShell();

  private:
    // The program to start for `executable` (see run).
    QCoro::Task<QString> resolve(QString executable) const;
};

} // namespace doduvadiv
