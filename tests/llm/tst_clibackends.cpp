/*
 * Exercises the ClaudeCLI and CursorCLI backends and their stream parsers, checking both the
 * argument lists they build and what they make of a program's output. Process tests steer a fake
 * program through FAKE_ environment variables, run the backend on a TestEnv runner, then read the
 * JSON record the fake leaves to see what it was given. The variables must be set before the call
 * that starts the program. Streamed events are gathered in Events and flattened by texts, so a
 * whole sequence is compared at once. Parser tests start no process and feed lines directly,
 * because both parsers keep state from one line to the next.
 */
#include "support/TestMain.h"
#include "support/FakeSetup.h"

#include "base/Async.h"
#include "llm/ClaudeCLI.h"
#include "llm/ClaudeStreamParser.h"
#include "llm/CursorCLI.h"
#include "llm/CursorStreamParser.h"
#include "net/ToolLocator.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace doduvadiv;

namespace {
QString claudeFake() { return test::fakeProgram(QStringLiteral("claude")); }
QString cursorFake() { return test::fakeProgram(QStringLiteral("cursor-agent")); }

// A file that cannot be opened and content that is not a JSON object both give an empty object, so
// callers see missing keys and not an error.
QJsonObject readRecord(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Turns each event into one prefixed string, so that kind, value and order are covered by a single
// list comparison. A text event with an empty value becomes "text:", which the Cursor tests expect
// when a tool call clears the answer.
QStringList texts(const QList<StreamEvent> &events)
{
    QStringList out;
    for (const StreamEvent &e : events)
        out << (e.isText() ? QStringLiteral("text:") : QStringLiteral("searching:")) + e.value;
    return out;
}

// Joins the line by plain concatenation. The piece is not JSON-escaped, so it must not contain
// quotes, backslashes or control characters.
QByteArray delta(const char *piece)
{
    return QByteArray("{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"") + piece + "\"}}}";
}
const char *const kMessageStart = "{\"type\":\"stream_event\",\"event\":{\"type\":\"message_start\"}}";

// Does not create the file at path. The tests only look for that path in the prompt and for its
// folder in the arguments.
ImageInput image(const QString &path) { return {QByteArray("img"), QStringLiteral("image/png"), QUrl::fromLocalFile(path)}; }

// Collects events handed over by a runner.
struct Events {
    QList<StreamEvent> list;
    // The returned handler captures this, so the Events object must stay alive and in place until
    // the stream has finished. The tests keep it as a local and wait for the reply before it goes
    // out of scope.
    StreamHandler handler() { return [this](StreamEvent e) { list << e; }; }
};
} // namespace

// Qt Test runs each private slot as a test function, except that a slot ending in _data supplies
// the rows for the slot of the same name without the suffix.
class TestCliBackends : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- coding-assistant tool ----
    void claudeArguments()
    {
        // Only the argument list is built and no process starts, so the path need not exist. The
        // two numbers are the fast and the workspace time-out in seconds.
        ClaudeCLI cli(ProcessRunner(QDir::tempPath()), QStringLiteral("/x/claude"), QStringLiteral("haiku"), QStringLiteral("sonnet"), 30, 120);
        // The "--" ends option parsing. Without it a question such as "-rf question" would be read
        // as flags.
        QCOMPARE(cli.arguments(QStringLiteral("-rf question"), LLMMode::Fast),
                 (QStringList{"-p", "--no-session-persistence", "--model", "haiku", "--strict-mcp-config", "--tools", "",
                              "--setting-sources", "", "--", "-rf question"}));
        QStringList expected{"-p", "--no-session-persistence", "--model", "sonnet", "--permission-mode", "default",
                             "--setting-sources", "", "--disallowedTools", "Bash", "Write", "Edit", "NotebookEdit", "Agent",
                             "WebFetch", "--allowedTools"};
        // The allowed tools follow as separate arguments, so the "--" also marks where that list
        // stops and the prompt begins.
        expected << ClaudeCLI::workspaceTools() << "--" << "p";
        QCOMPARE(cli.arguments(QStringLiteral("p"), LLMMode::Workspace), expected);
        // The comparison above takes its tools from workspaceTools itself and would accept a
        // changed list. This count is what notices a tool being added or dropped.
        QCOMPARE(ClaudeCLI::workspaceTools().size(), 16);
    }

    void claudeRunAndImages()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/rec.json");
        // The echo scenario prints the prompt back with a newline, which makes the reply show
        // exactly what prompt the program received. The newline stays in the reply because run
        // does not trim it.
        fe.set("FAKE_RECORD", record.toUtf8()).set("FAKE_SCENARIO", "echo");
        ClaudeCLI cli(env.runner(), claudeFake(), QStringLiteral("haiku"), QStringLiteral("sonnet"), 30, 60);
        // A prompt that looks like an option stays the prompt.
        QCOMPARE(doduvadiv::waitFor(cli.run(QStringLiteral("--help me"), LLMMode::Fast)), QStringLiteral("--help me\n"));

        QDir(env.tempDir()).mkpath(QStringLiteral("shots"));
        const QString a = env.tempDir() + QStringLiteral("/shots/a.png"), b = env.tempDir() + QStringLiteral("/shots/b.png");
        // The prompt gains a blank line, a heading and one path per line. The last newline in the
        // expected reply comes from the echo, not from the prompt.
        const QString reply = doduvadiv::waitFor(cli.run(QStringLiteral("Look"), LLMMode::Fast, ImageInputs{image(a), image(b)}));
        QCOMPARE(reply, QStringLiteral("Look\n\nAttached images (open each with the Read tool and look at it):\n") + a + "\n" + b + "\n");
        // The record file is reused, so it must be read after the second run to describe the call
        // with images.
        const QStringList args = readRecord(record).value("args").toVariant().toStringList();
        QCOMPARE(args.mid(0, 4), (QStringList{"-p", "--add-dir", QFileInfo(a).absolutePath(), "--no-session-persistence"}));
        // Both images lie in the shots folder, so the folder is passed once and not once per
        // image.
        QCOMPARE(args.count("--add-dir"), 1);
        QVERIFY(args.contains("sonnet")); // workspace arguments whatever the mode
        // The list ends with the last allowed tool, "--" and the prompt, so size() - 3 is that
        // tool. Read has to be allowed because the prompt asks for the images to be opened with
        // it.
        QCOMPARE(args.at(args.size() - 3), QStringLiteral("Read"));

        // Images use the workspace time-out even in fast mode.
        fe.set("FAKE_SCENARIO", "hang");
        // The fast time-out is 60 seconds and the workspace one 0.3. Either would report TimedOut,
        // so the 30 second bound on the clock is what tells them apart.
        ClaudeCLI slow(env.runner(), claudeFake(), QStringLiteral("haiku"), QStringLiteral("sonnet"), 60, 0.3);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(expectLLMError(slow.run(QStringLiteral("x"), LLMMode::Fast, ImageInputs{image(a)})).kind(), LLMError::Kind::TimedOut);
        QVERIFY(clock.elapsed() < 30000);
    }

    void claudeStream_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("reply");
        // Each text event carries the whole answer so far and not just the new piece. "Hello
        // there" arrives as "Hell", "o th" and "ere", which gives these three values.
        const QStringList growing{"text:Hell", "text:Hello th", "text:Hello there"};
        QTest::newRow("partial messages") << QByteArray("answer") << growing << "Hello there";
        QTest::newRow("split mid-line") << QByteArray("split") << growing << "Hello there";
        QTest::newRow("garbage between") << QByteArray("garbage") << growing << "Hello there";
        // Without a result line the reply still has to be complete, so it must be recovered from
        // the earlier output.
        QTest::newRow("no result line") << QByteArray("noresult") << growing << "Hello there";
        // The text before the tool call belongs to a message of its own. After the search the
        // events start again at "Hell" instead of continuing from "Let me look.", and the reply
        // holds only the later text.
        QStringList tool{"text:Let ", "text:Let me l", "text:Let me look.", "searching:Google Calendar"};
        QTest::newRow("tool use") << QByteArray("tooluse") << (tool + growing) << "Hello there";
    }
    void claudeStream()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QStringList, events);
        QFETCH(QString, reply);
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/rec.json");
        fe.set("FAKE_SCENARIO", scenario).set("FAKE_REPLY", "Hello there").set("FAKE_RECORD", record.toUtf8()).set("FAKE_DELAY_MS", "2");
        ClaudeCLI cli(env.runner(), claudeFake(), QStringLiteral("haiku"), QStringLiteral("sonnet"), 30, 60);
        Events got;
        // The future gives the final reply while the handler receives the steps. The events are
        // compared right after the wait, so they must all have been delivered by then.
        QCOMPARE(doduvadiv::waitFor(cli.stream(QStringLiteral("hi"), LLMMode::Fast, {}, got.handler())), reply);
        QCOMPARE(texts(got.list), events);
        // Only the front of the list is compared: the streaming flags go straight after -p, and
        // the ordinary arguments that follow are covered by claudeArguments.
        QCOMPARE(readRecord(record).value("args").toVariant().toStringList().mid(0, 7),
                 (QStringList{"-p", "--output-format", "stream-json", "--verbose", "--include-partial-messages",
                              "--no-session-persistence", "--model"}));
    }

    void claudeStreamWithImages()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/rec.json");
        fe.set("FAKE_RECORD", record.toUtf8());
        ClaudeCLI cli(env.runner(), claudeFake(), QStringLiteral("haiku"), QStringLiteral("sonnet"), 30, 60);
        const QString a = env.tempDir() + QStringLiteral("/a.png");
        // An empty handler is accepted; the stream then serves only for its final reply.
        doduvadiv::waitFor(cli.stream(QStringLiteral("hi"), LLMMode::Fast, ImageInputs{image(a)}, {}));
        // With images the --add-dir pair goes between -p and the streaming flags. The image lies
        // directly in the temporary folder, so that folder is the one passed.
        QCOMPARE(readRecord(record).value("args").toVariant().toStringList().mid(0, 8),
                 (QStringList{"-p", "--add-dir", env.tempDir(), "--output-format", "stream-json", "--verbose",
                              "--include-partial-messages", "--no-session-persistence"}));
    }

    void claudeFailures()
    {
        test::TestEnv env;
        FakeEnv fe;
        ClaudeCLI cli(env.runner(), claudeFake(), QStringLiteral("haiku"), QStringLiteral("sonnet"), 30, 30);
        fe.set("FAKE_SCENARIO", "fail");
        // A non-zero exit makes the future fail with an LLMError whose description joins the exit
        // status and the error text, including its newline.
        LLMError e = expectLLMError(cli.stream(QStringLiteral("hi"), LLMMode::Fast, {}, {}));
        QCOMPARE(e.description(), QStringLiteral("claude exited 1: Error: not signed in. Run claude and log in.\n"));
        e = expectLLMError(cli.run(QStringLiteral("hi"), LLMMode::Workspace));
        QCOMPARE(e.status(), 1);
        // The payload of a failed run has to keep the output the program had already produced.
        QVERIFY(e.payload().contains("partial output"));
        fe.set("FAKE_SCENARIO", "hang");
        // The time-out is read for each call, so changing the field on an existing object is
        // enough to affect the next stream.
        cli.workspaceTimeout = 0.3;
        QCOMPARE(expectLLMError(cli.stream(QStringLiteral("hi"), LLMMode::Workspace, {}, {})).kind(), LLMError::Kind::TimedOut);
        // A path with nothing behind it is reported by its own message, which names the path, and
        // the hang scenario still in force never gets to run.
        cli.executable = env.tempDir() + QStringLiteral("/missing");
        QCOMPARE(expectLLMError(cli.run(QStringLiteral("hi"), LLMMode::Fast)).description(),
                 QStringLiteral("claude CLI not found at ") + cli.executable);
    }

    void claudeParser()
    {
        // The text builds up across lines: "Hel" and "lo" give "Hello", although a line of invalid
        // JSON lies between them. The second message start clears it, so "New" stands alone. The
        // tool block yields its name, while the tool input and the event without content yield
        // nothing.
        ClaudeStreamParser parser;
        QList<StreamEvent> all;
        for (const QByteArray &line : {QByteArray(kMessageStart), delta("Hel"), QByteArray("not json {"), delta("lo"),
                                       QByteArray(kMessageStart), delta("New"),
                                       QByteArray("{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_start\",\"content_block\":{\"type\":\"tool_use\",\"name\":\"Read\"}}}"),
                                       QByteArray("{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"[1\"}}}"),
                                       QByteArray("{\"type\":\"stream_event\"}")})
            all << parser.feed(QString::fromUtf8(line));
        QCOMPARE(texts(all), (QStringList{"text:Hel", "text:Hello", "text:New", "searching:Read"}));
        // Accumulated text does not count as a result. The optional stays empty until a result
        // line has been fed.
        QVERIFY(!parser.result());
        parser.feed("{\"type\":\"result\",\"result\":\"Final\"}");
        QCOMPARE(parser.result().value_or("none"), QStringLiteral("Final"));

        // The name is split at double underscores, and the middle part is the source. A leading
        // claude_ai_ is dropped and the remaining underscores become spaces, so Google_Calendar
        // reads "Google Calendar". Without a second separator, as in "mcp__only", the name comes
        // back whole.
        QCOMPARE(ClaudeStreamParser::sourceName("mcp__claude_ai_Google_Calendar__list_events"), QStringLiteral("Google Calendar"));
        QCOMPARE(ClaudeStreamParser::sourceName("mcp__linear__search"), QStringLiteral("linear"));
        QCOMPARE(ClaudeStreamParser::sourceName("mcp__only"), QStringLiteral("mcp__only"));
        QCOMPARE(ClaudeStreamParser::sourceName("Read"), QStringLiteral("Read"));

        const QString output = QStringLiteral(
            "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"first\"}]}}\n"
            "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"A\"},{\"type\":\"tool_use\"},{\"type\":\"text\",\"text\":\"B\"}]}}\n"
            "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\"}]}}\n\ngarbage\n");
        // The last assistant message that has text wins, with its text blocks joined. The first
        // message is passed over, the second gives "A" plus "B", and the later message with only a
        // tool call does not replace it.
        QCOMPARE(ClaudeStreamParser::lastText(output), QStringLiteral("AB"));
        QCOMPARE(ClaudeStreamParser::lastText("nothing\n"), QString());
    }

    void claudeDefaultExecutable()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString home = env.tempDir() + QStringLiteral("/home");
        QDir().mkpath(home + "/.local/bin");
        // QFile::copy carries the permissions over, so the copy can be found as an executable.
        QFile::copy(claudeFake(), home + "/.local/bin/claude");
        // Nothing on the search paths either (tst_toollocator covers them).
        fe.set("HOME", home.toUtf8()).set("PATH", home.toUtf8()).set("SHELL", "/bin/false");
        // The login shell's path is remembered between lookups. It is dropped here so an earlier
        // value cannot leak in, and by the guard on the way out, also when a QCOMPARE returns
        // early, so later tests do not see this one's.
        ToolLocator::forgetLoginShellPath();
        const auto forget = qScopeGuard([] { ToolLocator::forgetLoginShellPath(); });
        // The variable takes precedence over the home folder, so a value inherited from the
        // surroundings would hide the copy made above.
        qunsetenv("CLAUDE_CLI");
        QCOMPARE(ClaudeCLI::defaultExecutable(), home + "/.local/bin/claude");
        fe.set("CLAUDE_CLI", claudeFake().toUtf8());
        QCOMPARE(ClaudeCLI::defaultExecutable(), claudeFake());
        // Nothing found: the second candidate.
        fe.set("CLAUDE_CLI", (env.tempDir() + "/none").toUtf8());
        QFile::remove(home + "/.local/bin/claude");
        // A program installed in either system folder could be found instead, so the fallback is
        // checked only where both are absent.
        if (!QFileInfo::exists("/usr/local/bin/claude") && !QFileInfo::exists("/usr/bin/claude")) {
            QCOMPARE(ClaudeCLI::defaultExecutable(), home + "/.local/bin/claude");
            qunsetenv("CLAUDE_CLI");
            // The fallback is the second entry of a list that the variable heads. With it set,
            // .local/bin/claude comes second; once it is unset, that path moves to first place and
            // .claude/local/claude is second.
            QCOMPARE(ClaudeCLI::defaultExecutable(), home + "/.claude/local/claude");
        }
    }

    // ---- agent tool ----
    void cursorArguments()
    {
        CursorCLI cli(ProcessRunner(QDir::tempPath()), QStringLiteral("/x/cursor-agent"), std::nullopt, QStringLiteral("auto"));
        // The model "auto" adds no --model option, whereas "gpt-5" below does.
        QCOMPARE(cli.arguments("q", LLMMode::Fast), (QStringList{"-p", "--output-format", "text", "--mode", "ask", "--trust", "q"}));
        cli.model = QStringLiteral("gpt-5");
        QCOMPARE(cli.arguments("q", LLMMode::Workspace),
                 (QStringList{"-p", "--output-format", "text", "--mode", "ask", "--trust", "--model", "gpt-5", "--approve-mcps", "q"}));
        // There is no "--" before the prompt here, so a leading dash is guarded by a space: "-v"
        // becomes " -v" and is not taken for an option.
        QCOMPARE(cli.arguments("-v", LLMMode::Fast).last(), QStringLiteral(" -v"));
        QCOMPARE(cli.fastTimeout, 90.0);
        QCOMPARE(cli.workspaceTimeout, 240.0);
    }

    void cursorRunEnvironmentAndImages()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/rec.json");
        fe.set("FAKE_RECORD", record.toUtf8()).set("FAKE_SCENARIO", "echo");
        // A key inherited from the surroundings would reach the child process and upset the check
        // that none is passed.
        qunsetenv("CURSOR_API_KEY");
        CursorCLI cli(env.runner(), cursorFake(), QString(), QStringLiteral("auto"));
        QCOMPARE(doduvadiv::waitFor(cli.run(QStringLiteral("--version"), LLMMode::Fast)), QStringLiteral(" --version\n"));
        QVERIFY(!readRecord(record).value("env").toObject().contains("CURSOR_API_KEY"));
        cli.apiKey = QStringLiteral("key-123");
        const QString a = env.tempDir() + QStringLiteral("/a.png");
        QCOMPARE(doduvadiv::waitFor(cli.run(QStringLiteral("See"), LLMMode::Workspace, ImageInputs{image(a)})),
                 QStringLiteral("See\n\nAttached images (open and look at them):\n") + a + "\n");
        // The key reaches the program through its environment, and only once apiKey has been given
        // a value.
        QCOMPARE(readRecord(record).value("env").toObject().value("CURSOR_API_KEY").toString(), QStringLiteral("key-123"));

        fe.set("FAKE_SCENARIO", "fail");
        QCOMPARE(expectLLMError(cli.run(QStringLiteral("x"), LLMMode::Fast)).payload(), QStringLiteral("Error: authentication required\n"));
        // Images keep the fast time-out.
        fe.set("FAKE_SCENARIO", "hang");
        // This is the reverse of the Claude case: the fast limit is the short one, so finishing
        // well under 30 seconds shows that images did not switch the call to the workspace limit.
        cli.fastTimeout = 0.3;
        cli.workspaceTimeout = 60;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(expectLLMError(cli.stream(QStringLiteral("x"), LLMMode::Fast, ImageInputs{image(a)}, {})).kind(), LLMError::Kind::TimedOut);
        QVERIFY(clock.elapsed() < 30000);
    }

    void cursorStream_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QStringList>("events");
        const QStringList growing{"text:Hell", "text:Hello th", "text:Hello there"};
        QTest::newRow("partial") << QByteArray("answer") << growing;
        QTest::newRow("split mid-line") << QByteArray("split") << growing;
        QTest::newRow("garbage") << QByteArray("garbage") << growing;
        QTest::newRow("no result line") << QByteArray("noresult") << growing;
        // A tool call first sends an empty text event, which withdraws the text shown so far, and
        // then the searching event. The answer after it grows from nothing.
        QTest::newRow("tool call") << QByteArray("tooluse")
                                   << (QStringList{"text:Searching first.", "text:", "searching:your Cursor sources"} + growing);
    }
    void cursorStream()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QStringList, events);
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/rec.json");
        fe.set("FAKE_SCENARIO", scenario).set("FAKE_REPLY", "Hello there").set("FAKE_RECORD", record.toUtf8());
        CursorCLI cli(env.runner(), cursorFake(), std::nullopt, QStringLiteral("auto"));
        Events got;
        QCOMPARE(doduvadiv::waitFor(cli.stream(QStringLiteral("hi"), LLMMode::Workspace, {}, got.handler())), QStringLiteral("Hello there"));
        QCOMPARE(texts(got.list), events);
        QCOMPARE(readRecord(record).value("args").toVariant().toStringList().mid(0, 7),
                 (QStringList{"-p", "--stream-partial-output", "--output-format", "stream-json", "--mode", "ask", "--trust"}));
    }

    void cursorParser()
    {
        auto assistant = [](const char *text) {
            return QStringLiteral("{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"%1\"}]}}").arg(text);
        };
        CursorStreamParser parser;
        QList<StreamEvent> all;
        // The third line repeats the full text "Hello" and must not be appended, or the answer
        // would read "HelloHello". The empty piece, the completed tool call and the top-level
        // array produce no event.
        for (const QString &line : {assistant("Hel"), assistant("lo"), assistant("Hello"), assistant(""),
                                    QStringLiteral("{\"type\":\"tool_call\",\"subtype\":\"completed\"}"), QStringLiteral("[]")})
            all << parser.feed(line);
        QCOMPARE(texts(all), (QStringList{"text:Hel", "text:Hello"}));
        // Only the started subtype clears the text and reports a search. The next piece therefore
        // gives "New" and not "HelloNew".
        all = parser.feed("{\"type\":\"tool_call\",\"subtype\":\"started\"}");
        all << parser.feed(assistant("New"));
        QCOMPARE(texts(all), (QStringList{"text:", "searching:your Cursor sources", "text:New"}));
        QCOMPARE(parser.text(), QStringLiteral("New"));
        QVERIFY(!parser.result());
        parser.feed("{\"type\":\"result\",\"result\":\"Done\"}");
        QCOMPARE(*parser.result(), QStringLiteral("Done"));
    }

    void cursorConfiguredServers()
    {
        test::TestEnv env;
        FakeEnv fe;
        const QString home = env.tempDir() + QStringLiteral("/home");
        fe.set("HOME", home.toUtf8());
        // A missing configuration file means no servers and is not an error.
        QCOMPARE(CursorCLI::configuredServers(), QStringList());
        QDir().mkpath(home + "/.cursor");
        QFile f(home + "/.cursor/mcp.json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"mcpServers\":{\"zeta\":{\"command\":\"z\"},\"alpha\":{\"url\":\"https://a\"}}}");
        f.close();
        // The names come back sorted: zeta is written first in the file but alpha leads the list.
        QCOMPARE(CursorCLI::configuredServers(), (QStringList{"alpha", "zeta"}));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{not json");
        f.close();
        // A file that cannot be parsed gives the same empty list as a missing one.
        QCOMPARE(CursorCLI::configuredServers(), QStringList());
    }
};

// The test class is defined in this source file, so the generated moc code has to be included
// after it.
DODUVADIV_TEST_GUILESS_MAIN(TestCliBackends)
#include "tst_clibackends.moc"
