/*
 * Runs language-model requests through the cursor-agent executable. A prompt, with image paths
 * appended if there are any, becomes the last entry of an argument list, and the locator starts
 * the process with the API key in its environment and a time limit chosen by mode. Plain runs hand
 * back what the locator yields; streaming rewrites the same argument list for JSON lines and feeds
 * them to a parser shared by the line handler and the waiting coroutine.
 */
#include "llm/CursorCLI.h"

#include "llm/CursorStreamParser.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace doduvadiv {

ToolLocator CursorCLI::locator()
{
    const QString home = QDir::homePath();
    QStringList candidates{home + QStringLiteral("/.local/bin/cursor-agent"), home + QStringLiteral("/.local/bin/agent"),
                           QStringLiteral("/opt/homebrew/bin/cursor-agent"), QStringLiteral("/usr/local/bin/cursor-agent"),
                           // Where Linux package managers and a user-level npm put it.
                           QStringLiteral("/usr/bin/cursor-agent"), home + QStringLiteral("/.npm-global/bin/cursor-agent")};
    // Taken before the list is moved into the locator below, since a moved-from list can no longer
    // be relied on for its first entry.
    const QString fallback = candidates.first();
    return ToolLocator{.name = QStringLiteral("cursor-agent"),
                       .label = QStringLiteral("cursor-agent CLI"),
                       .fixed = std::move(candidates),
                       .fallback = fallback};
}

QString CursorCLI::defaultExecutable()
{
    const ToolLocator tool = locator();
    return tool.find().value_or(tool.fallback);
}

QStringList CursorCLI::configuredServers()
{
    QFile file(QDir::homePath() + QStringLiteral("/.cursor/mcp.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Malformed JSON gives a null document, whose object() is empty, so a broken file ends in the
    // same empty list as a missing one.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonValue servers = document.object().value(QLatin1String("mcpServers"));
    if (!servers.isObject())
        return {};
    QStringList names = servers.toObject().keys();
    std::sort(names.begin(), names.end());
    return names;
}

CursorCLI::CursorCLI(ProcessRunner runner, QString executable, std::optional<QString> apiKey, QString model)
    : runner(std::move(runner)), executable(std::move(executable)), apiKey(std::move(apiKey)), model(std::move(model))
{
}

// The prompt stays last and the output format comes early; stream() relies on this order when it
// looks for the word text in the list.
QStringList CursorCLI::arguments(const QString &prompt, LLMMode mode) const
{
    QStringList args{QStringLiteral("-p"), QStringLiteral("--output-format"), QStringLiteral("text"), QStringLiteral("--mode"),
                     QStringLiteral("ask"), QStringLiteral("--trust")};
    if (!model.isEmpty() && model != QLatin1String("auto"))
        args << QStringLiteral("--model") << model;
    if (mode == LLMMode::Workspace)
        args << QStringLiteral("--approve-mcps");
    // The tool takes no "--": a prompt starting with a hyphen would read as
    // an option, so it gets a leading blank.
    args << (prompt.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + prompt : prompt);
    return args;
}

QMap<QString, QString> CursorCLI::environment() const
{
    // An empty key counts as no key, so the variable is not set to a blank value.
    if (apiKey && !apiKey->isEmpty())
        return {{QStringLiteral("CURSOR_API_KEY"), *apiKey}};
    return {};
}

QString CursorCLI::withImages(const QString &prompt, const ImageInputs &images)
{
    if (images.isEmpty())
        return prompt;
    QStringList paths;
    // The prompt carries paths, not image data; a URL that is not a local file contributes only
    // its path part.
    for (const ImageInput &image : images)
        paths << (image.path.isLocalFile() ? image.path.toLocalFile() : image.path.path());
    return prompt + QStringLiteral("\n\nAttached images (open and look at them):\n") + paths.join(QLatin1Char('\n'));
}

QCoro::Task<QString> CursorCLI::run(QString prompt, LLMMode mode, CancelToken cancel) const
{
    // Each task is built in its own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    auto task = locator().run(runner, executable, arguments(prompt, mode), environment(),
                              mode == LLMMode::Workspace ? workspaceTimeout : fastTimeout, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> CursorCLI::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const
{
    auto task = run(withImages(prompt, images), mode, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> CursorCLI::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                       CancelToken cancel) const
{
    QStringList args = arguments(withImages(prompt, images), mode);
    // indexOf finds the first match, so the format at index 2 is replaced even when the prompt
    // itself is the word text. Only afterwards does the insertion at index 1 shift it to index 3.
    const qsizetype format = args.indexOf(QStringLiteral("text"));
    if (format >= 0)
        args[format] = QStringLiteral("stream-json");
    args.insert(1, QStringLiteral("--stream-partial-output"));

    auto parser = std::make_shared<CursorStreamParser>();
    LineHandler onLine = [parser, onEvent](QString line) {
        for (const StreamEvent &event : parser->feed(line))
            if (onEvent)
                onEvent(event);
    };
    auto task = locator().stream(runner, executable, args, environment(),
                                 mode == LLMMode::Workspace ? workspaceTimeout : fastTimeout, std::move(onLine),
                                 std::move(cancel));
    co_await std::move(task);
    // A result line wins even when its text is empty; without one, the answer is the assistant
    // text gathered since the last tool call started.
    if (auto result = parser->result())
        co_return *result;
    co_return parser->text();
}

} // namespace doduvadiv
