// Fake "claude" for tests: checks its arguments as the real tool's print mode
// would and answers in plain text or stream-JSON. FAKE_SCENARIO (besides the
// common ones in FakeCli.h): answer (default), tooluse, noresult, fail, hang,
// split, garbage, huge, echo (the reply is the prompt).
// "mcp list" prints FAKE_MCP_LIST and exits with FAKE_MCP_EXIT (default 0).
// FAKE_CALLS: a file each run appends its arguments to, as one JSON line.
#include "FakeCli.h"

#include <QSet>

namespace {

// What parse() found. A non-empty problem means the arguments were refused, and the other fields
// may then be only partly filled.
struct Parsed {
    bool stream = false;
    QString prompt;
    QString problem;
};

// Stops at the first bad argument; rules that span several options are checked after the loop. For
// example "-p --model x --no-session-persistence -- hi" passes with the prompt "hi" and plain text
// output.
Parsed parse(const QStringList &args)
{
    Parsed p;
    if (args.value(0) != QLatin1String("-p")) {
        p.problem = QStringLiteral("print mode (-p) must come first");
        return p;
    }
    const QSet<QString> flags{"--no-session-persistence", "--strict-mcp-config", "--verbose", "--include-partial-messages"};
    const QSet<QString> withValue{"--model", "--tools", "--setting-sources", "--permission-mode", "--add-dir", "--output-format"};
    // These take any number of values, up to the next argument that starts with "--". The bare
    // "--" therefore ends a list too, and the prompt is not swallowed.
    const QSet<QString> lists{"--disallowedTools", "--allowedTools"};
    bool sawModel = false, sawNoSession = false, sawVerbose = false, sawPartial = false;
    int i = 1;
    for (; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--")) {
            // The separator must be second to last: with six arguments it has to stand at index 4,
            // leaving index 5 for the prompt.
            if (i != args.size() - 2) {
                p.problem = QStringLiteral("exactly one prompt must follow --");
                return p;
            }
            p.prompt = args[i + 1];
            break;
        }
        if (flags.contains(a)) {
            sawNoSession |= a == QLatin1String("--no-session-persistence");
            sawVerbose |= a == QLatin1String("--verbose");
            sawPartial |= a == QLatin1String("--include-partial-messages");
        } else if (withValue.contains(a)) {
            if (i + 1 >= args.size()) {
                p.problem = a + QStringLiteral(" needs a value");
                return p;
            }
            if (a == QLatin1String("--output-format")) {
                if (args[i + 1] != QLatin1String("stream-json")) {
                    p.problem = QStringLiteral("unsupported output format");
                    return p;
                }
                p.stream = true;
            }
            if (a == QLatin1String("--add-dir") && !QDir(args[i + 1]).exists()) {
                p.problem = QStringLiteral("no such directory ") + args[i + 1];
                return p;
            }
            sawModel |= a == QLatin1String("--model");
            // Steps over the value, so it is not read as an option itself.
            ++i;
        } else if (lists.contains(a)) {
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                ++i;
        } else {
            p.problem = QStringLiteral("unknown option '%1'").arg(a);
            return p;
        }
    }
    // The loop is left early only at "--", so reaching the end means there was none.
    if (i >= args.size())
        p.problem = QStringLiteral("missing -- before the prompt");
    else if (!sawModel || !sawNoSession)
        p.problem = QStringLiteral("--model and --no-session-persistence expected");
    else if (p.stream && (!sawVerbose || !sawPartial))
        p.problem = QStringLiteral("stream-json output requires --verbose and --include-partial-messages");
    return p;
}

// fake::json ends each object with a line break, so results can simply be joined and still hold
// one event per line, which emitLines relies on.
QByteArray event(const QJsonObject &inner) { return fake::json({{"type", "stream_event"}, {"event", inner}}); }

QByteArray delta(const QString &piece)
{
    return event({{"type", "content_block_delta"}, {"index", 0}, {"delta", QJsonObject{{"type", "text_delta"}, {"text", piece}}}});
}

QByteArray message()
{
    return event({{"type", "message_start"}, {"message", QJsonObject{{"role", "assistant"}}}});
}

// Opens a message and a text block, then adds one delta per piece of four characters: the 24
// characters of the default reply make six deltas. The whole message is not included; the caller
// adds it with fake::assistant.
QByteArray streamed(const QString &reply)
{
    QByteArray out = message();
    out += event({{"type", "content_block_start"}, {"content_block", QJsonObject{{"type", "text"}, {"text", ""}}}});
    for (const QString &piece : fake::pieces(reply))
        out += delta(piece);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Runs before any check, so refused calls are recorded too. When FAKE_RECORD is set it reads
    // standard input to its end, so the run waits until the caller closes that input.
    fake::setup(args);
    if (QFile calls(QString::fromUtf8(fake::env("FAKE_CALLS"))); !calls.fileName().isEmpty() && calls.open(QIODevice::Append))
        calls.write(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact) + '\n');
    // Handled before parse(), which would refuse it for lacking -p.
    if (args == QStringList{QStringLiteral("mcp"), QStringLiteral("list")}) {
        fake::writeOut(fake::env("FAKE_MCP_LIST"));
        return fake::envInt("FAKE_MCP_EXIT");
    }
    const QByteArray scenario = fake::env("FAKE_SCENARIO");
    // "raw" skips the argument checks. "hang" and "fail" come after them, so wrong arguments still
    // exit with 2 in those scenarios.
    if (scenario == "raw")
        return fake::raw();
    const Parsed p = parse(args);
    if (!p.problem.isEmpty())
        return fake::usage(p.problem);
    if (scenario == "hang")
        return fake::hang();
    if (scenario == "fail") {
        // Text on standard output precedes the failure, so a caller has to look at the exit code
        // and not just at whether something was printed.
        fake::writeOut("partial output\n");
        fake::writeOut("Error: not signed in. Run claude and log in.\n", stderr);
        return 1;
    }
    QString reply = fake::reply(QStringLiteral("Hello from the assistant"), p.prompt);
    // Overrides FAKE_REPLY. In stream mode the 2,097,152 characters become 524,288 deltas.
    if (scenario == "huge")
        reply = QString(2 * 1024 * 1024, QLatin1Char('z'));

    if (!p.stream) {
        fake::writeOut(reply.toUtf8() + '\n');
        return 0;
    }

    QByteArray out = fake::json({{"type", "system"}, {"subtype", "init"}, {"model", "fake"}});
    // A first message with its tool call and tool result comes before the real answer. The closing
    // result line carries only the answer, not "Let me look."
    if (scenario == "tooluse") {
        out += streamed(QStringLiteral("Let me look."));
        out += event({{"type", "content_block_start"},
                      {"content_block", QJsonObject{{"type", "tool_use"}, {"name", "mcp__claude_ai_Google_Calendar__list_events"}}}});
        out += fake::assistant(QStringLiteral("Let me look."));
        out += fake::json({{"type", "user"}, {"message", QJsonObject{{"content", "tool result"}}}});
    }
    if (scenario == "garbage") {
        out += "not json at all\n";
        // The length is passed because a plain C string would end at the zero byte. The literal is
        // split so that the "b" of "binary" is not taken as another hex digit of the escape.
        out += QByteArray("\xff\xfe\x00" "binary\x80\n", 12);
        out += "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_de\n";
        out += "[1,2,3]\n";
        out += "{\"type\":\"stream_event\",\"event\":\"oops\"}\n";
    }
    // The proper reply follows the broken lines, so a reader that skips what it cannot parse still
    // gets all of it.
    out += streamed(reply);
    if (scenario == "garbage")
        out += "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":42}}}\n";
    out += fake::assistant(reply);
    // Without this line the stream just ends, yet the exit code is still 0.
    if (scenario != "noresult")
        out += fake::json({{"type", "result"}, {"subtype", "success"}, {"result", reply}, {"is_error", false}});
    // Cuts of seven bytes ignore character borders, so a multi-byte UTF-8 character can be spread
    // over two writes.
    fake::emitLines(out, scenario == "split");
    return 0;
}
