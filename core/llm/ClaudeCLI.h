#pragma once

#include "llm/LLMRunner.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QStringList>

namespace doduvadiv {

// The coding-assistant command-line tool "claude" as a language-model back
// end, run once per request in print mode. `fast` offers no tools at all;
// `workspace` pre-approves `allowedTools` and forbids every tool that could
// change files, run commands, fetch pages or start sub-agents.
class ClaudeCLI : public LLMRunner {
public:
    ProcessRunner runner; // where the tool runs
    QString executable;   // path of the tool
    QStringList allowedTools;
    QString fastModel;
    QString workspaceModel;
    double fastTimeout;
    double workspaceTimeout; // also every request with images

    // Read-only search tools of the connectors users commonly connect.
    static const QStringList &workspaceTools();
    // The tool (ToolLocator::claude) found without waiting, or the place named
    // when it is missing (a run then looks for it again; see ToolLocator::run).
    static QString defaultExecutable();

    ClaudeCLI(ProcessRunner runner, QString executable, QString fastModel, QString workspaceModel, double fastTimeout,
              double workspaceTimeout);

    QStringList arguments(const QString &prompt, LLMMode mode) const;

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override;

    // Runs the tool with exactly these arguments; returns its output unchanged.
    QCoro::Task<QString> execute(QStringList arguments, double timeout) const;

private:
    // Arguments of a request with images: workspace mode, "Read" allowed,
    // each image folder added right after "-p".
    QStringList imageArguments(const QString &prompt, const ImageInputs &images) const;
};

} // namespace doduvadiv
