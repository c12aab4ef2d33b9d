#pragma once

#include "llm/LLMRunner.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QMap>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// The agent command-line tool "cursor-agent" as a language-model back end,
// run once per request in print mode and its read-only ask mode.
class CursorCLI : public LLMRunner {
public:
    ProcessRunner runner; // where the tool runs
    QString executable;   // path of the tool
    std::optional<QString> apiKey;
    QString model; // empty or "auto": the tool chooses
    double fastTimeout = 90;
    double workspaceTimeout = 240;

    // Where the tool is looked for: the usual install places, then the PATH
    // and the login shell's PATH.
    static ToolLocator locator();
    // The tool found without waiting, or the place named when it is missing
    // (a run then looks for it again; see ToolLocator::run).
    static QString defaultExecutable();
    // Names of the MCP servers set up for the tool (~/.cursor/mcp.json), sorted.
    static QStringList configuredServers();

    CursorCLI(ProcessRunner runner, QString executable, std::optional<QString> apiKey, QString model);

    QStringList arguments(const QString &prompt, LLMMode mode) const;

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs images,
                             CancelToken cancel = CancelToken()) const override;
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override;

private:
    QMap<QString, QString> environment() const;
    static QString withImages(const QString &prompt, const ImageInputs &images);
};

} // namespace doduvadiv
