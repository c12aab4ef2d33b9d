/*
 * Runs a command-line tool once per request: builds its argument list, starts it through
 * ToolLocator and returns the answer text. arguments() lays out the base list, imageArguments()
 * adds image folders to it, and stream() inserts output options into either. These insertions
 * count on "-p" staying first, so a change to the order in one method affects the others. While
 * streaming, a parser turns output lines into events and keeps the final answer.
 */
#include "llm/ClaudeCLI.h"

#include "llm/ClaudeStreamParser.h"
#include "net/ProcessRunner.h"
#include "net/ToolLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace doduvadiv {

namespace {
QString imagePath(const ImageInput &image)
{
    // toLocalFile() is meant for file URLs; a URL without a scheme, such as /tmp/a.png, has its
    // path in path().
    return image.path.isLocalFile() ? image.path.toLocalFile() : image.path.path();
}
} // namespace

const QStringList &ClaudeCLI::workspaceTools()
{
    static const QStringList tools{
        QStringLiteral("mcp__claude_ai_Granola__query_granola_meetings"),
        QStringLiteral("mcp__claude_ai_Granola__search_meetings"),
        QStringLiteral("mcp__claude_ai_Granola__list_meetings"),
        QStringLiteral("mcp__claude_ai_Granola__get_meetings"),
        QStringLiteral("mcp__claude_ai_Slack__slack_search_public_and_private"),
        QStringLiteral("mcp__claude_ai_Slack__slack_search_public"),
        QStringLiteral("mcp__claude_ai_Slack__slack_read_thread"),
        QStringLiteral("mcp__claude_ai_Slack__slack_search_users"),
        QStringLiteral("mcp__claude_ai_Notion__notion-search"),
        QStringLiteral("mcp__claude_ai_Notion__notion-fetch"),
        QStringLiteral("mcp__claude_ai_Atlassian__search"),
        QStringLiteral("mcp__claude_ai_Atlassian__searchConfluenceUsingCql"),
        QStringLiteral("mcp__claude_ai_Atlassian__searchJiraIssuesUsingJql"),
        QStringLiteral("mcp__claude_ai_Google_Calendar__list_events"),
        QStringLiteral("mcp__claude_ai_Google_Calendar__search_events"),
        QStringLiteral("mcp__claude_ai_Google_Calendar__get_event"),
    };
    return tools;
}

QString ClaudeCLI::defaultExecutable()
{
    const ToolLocator tool = ToolLocator::claude();
    return tool.find().value_or(tool.fallback);
}

// allowedTools starts as a copy of the shared list, so changing it on one instance leaves the
// others alone.
ClaudeCLI::ClaudeCLI(ProcessRunner runner, QString executable, QString fastModel, QString workspaceModel,
                     double fastTimeout, double workspaceTimeout)
    : runner(std::move(runner)), executable(std::move(executable)), allowedTools(workspaceTools()),
      fastModel(std::move(fastModel)), workspaceModel(std::move(workspaceModel)), fastTimeout(fastTimeout),
      workspaceTimeout(workspaceTimeout)
{
}

QStringList ClaudeCLI::arguments(const QString &prompt, LLMMode mode) const
{
    QStringList args{QStringLiteral("-p"), QStringLiteral("--no-session-persistence")};
    if (mode == LLMMode::Fast) {
        // Strict mode limits the tool to MCP servers named by --mcp-config, and none is named
        // here, so none is loaded.
        args << QStringLiteral("--model") << fastModel << QStringLiteral("--strict-mcp-config") << QStringLiteral("--tools")
             << QString() << QStringLiteral("--setting-sources") << QString();
    } else {
        args << QStringLiteral("--model") << workspaceModel << QStringLiteral("--permission-mode")
             << QStringLiteral("default") << QStringLiteral("--setting-sources") << QString()
             << QStringLiteral("--disallowedTools") << QStringLiteral("Bash") << QStringLiteral("Write")
             << QStringLiteral("Edit") << QStringLiteral("NotebookEdit") << QStringLiteral("Agent")
             << QStringLiteral("WebFetch") << QStringLiteral("--allowedTools") << allowedTools;
    }
    // Ends the options, so a prompt that starts with a dash is still read as the prompt, and
    // --allowedTools does not take it as one more tool name.
    args << QStringLiteral("--") << prompt;
    return args;
}

QStringList ClaudeCLI::imageArguments(const QString &prompt, const ImageInputs &images) const
{
    // "Read" is added on a copy, so later requests without images do not get it pre-approved.
    ClaudeCLI copy = *this;
    copy.allowedTools << QStringLiteral("Read");
    QStringList paths;
    for (const ImageInput &image : images)
        paths << imagePath(image);
    const QString withImages =
        prompt + QStringLiteral("\n\nAttached images (open each with the Read tool and look at it):\n") + paths.join(QLatin1Char('\n'));
    QStringList args = copy.arguments(withImages, LLMMode::Workspace);
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        // Each folder is listed once: /a/1.png, /a/2.png and /b/3.png give /a and /b.
        if (!folders.contains(folder))
            folders << folder;
    }
    // The pairs go in right after "-p", in order. For /a and /b the list begins -p --add-dir /a
    // --add-dir /b, which is the pattern stream() skips over.
    int at = 1;
    for (const QString &folder : folders) {
        args.insert(at++, QStringLiteral("--add-dir"));
        args.insert(at++, folder);
    }
    return args;
}

QCoro::Task<QString> ClaudeCLI::run(QString prompt, LLMMode mode, CancelToken cancel) const
{
    // Each task is built in its own statement: GCC 12 mishandles temporaries
    // that live across a co_await.
    auto task =
        ToolLocator::claude().run(runner, executable, arguments(prompt, mode), {},
                                  mode == LLMMode::Workspace ? workspaceTimeout : fastTimeout, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ClaudeCLI::run(QString prompt, LLMMode mode, ImageInputs images, CancelToken cancel) const
{
    // Images override the mode: imageArguments() builds a workspace request, so the workspace
    // timeout goes with it even when the caller asked for fast.
    auto task = images.isEmpty() ? run(std::move(prompt), mode, std::move(cancel))
                                 : ToolLocator::claude().run(runner, executable, imageArguments(prompt, images), {},
                                                             workspaceTimeout, cancel);
    co_return co_await std::move(task);
}

QCoro::Task<QString> ClaudeCLI::stream(QString prompt, LLMMode mode, ImageInputs images, StreamHandler onEvent,
                                       CancelToken cancel) const
{
    QStringList args = images.isEmpty() ? arguments(prompt, mode) : imageArguments(prompt, images);
    // After "-p" and any "--add-dir" pairs.
    int at = 1;
    // With two folders, at moves from 1 to 3 to 5. value() gives an empty string past the end of
    // the list, so the test cannot read out of range.
    while (args.value(at) == QLatin1String("--add-dir"))
        at += 2;
    const QStringList streaming{QStringLiteral("--output-format"), QStringLiteral("stream-json"), QStringLiteral("--verbose"),
                                QStringLiteral("--include-partial-messages")};
    for (const QString &arg : streaming)
        args.insert(at++, arg);
    const double timeout = mode == LLMMode::Workspace || !images.isEmpty() ? workspaceTimeout : fastTimeout;

    // Shared, because the line handler is moved into the task while this coroutine still needs the
    // parser for the result afterwards.
    auto parser = std::make_shared<ClaudeStreamParser>();
    LineHandler onLine = [parser, onEvent](QString line) {
        // feed() is called even when there is no onEvent, since it also records the final result.
        for (const StreamEvent &event : parser->feed(line))
            if (onEvent)
                onEvent(event);
    };
    auto task =
        ToolLocator::claude().stream(runner, executable, args, {}, timeout, std::move(onLine), std::move(cancel));
    const QString output = co_await std::move(task);
    // A recorded result is the answer even if it is empty. Only when none was recorded is the last
    // assistant text taken from the whole output.
    if (auto result = parser->result())
        co_return *result;
    co_return ClaudeStreamParser::lastText(output);
}

QCoro::Task<QString> ClaudeCLI::execute(QStringList arguments, double timeout) const
{
    // The token is a fresh one, so the caller has no way to cancel this run.
    auto task = ToolLocator::claude().run(runner, executable, std::move(arguments), {}, timeout, CancelToken());
    co_return co_await std::move(task);
}

} // namespace doduvadiv
