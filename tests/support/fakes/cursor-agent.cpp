// Fake "cursor-agent" for tests: checks its arguments as the real tool would
// and answers in text or stream-JSON. FAKE_SCENARIO (besides the common ones
// in FakeCli.h): answer (default), tooluse, noresult, fail, hang, split,
// garbage, echo (the reply is the prompt).
#include "FakeCli.h"

#include <QSet>

namespace {

struct Parsed {
    QString format;
    bool partial = false;
    QString prompt;
    QString problem;
};

// The prompt is positional here: it is the last argument, with no "--" before it. Both "--mode
// ask" and an output format must be given, as neither has a default.
Parsed parse(const QStringList &args)
{
    Parsed p;
    if (args.value(0) != QLatin1String("-p")) {
        p.problem = QStringLiteral("print mode (-p) must come first");
        return p;
    }
    const QSet<QString> withValue{"--output-format", "--mode", "--model"};
    const QSet<QString> flags{"--stream-partial-output", "--trust", "--approve-mcps"};
    QString mode;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (withValue.contains(a)) {
            // The last argument is reserved for the prompt, so it cannot serve as a value. "-p
            // --mode ask" is refused (2 >= 2), while "-p --mode ask hi" gets past this check (2 >=
            // 3 is false).
            if (i + 1 >= args.size() - 1) {
                p.problem = a + QStringLiteral(" needs a value");
                return p;
            }
            if (a == QLatin1String("--output-format"))
                p.format = args[i + 1];
            if (a == QLatin1String("--mode"))
                mode = args[i + 1];
            ++i;
        } else if (flags.contains(a)) {
            // The other two flags are accepted but change nothing.
            p.partial |= a == QLatin1String("--stream-partial-output");
        } else if (a.startsWith(QLatin1Char('-'))) {
            // Tested before the prompt's position, so a last argument that begins with a dash is
            // refused as an option.
            p.problem = QStringLiteral("unknown option '%1'").arg(a);
            return p;
        } else if (i == args.size() - 1) {
            p.prompt = a;
        } else {
            p.problem = QStringLiteral("too many arguments: '%1'").arg(a);
            return p;
        }
    }
    // Null means that no prompt was ever assigned, which is different from an empty one.
    if (p.prompt.isNull())
        p.problem = QStringLiteral("missing prompt");
    else if (mode != QLatin1String("ask"))
        p.problem = QStringLiteral("expected --mode ask");
    else if (p.format != QLatin1String("text") && p.format != QLatin1String("stream-json"))
        p.problem = QStringLiteral("unsupported output format");
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    fake::setup(args);
    const QByteArray scenario = fake::env("FAKE_SCENARIO");
    if (scenario == "raw")
        return fake::raw();
    const Parsed p = parse(args);
    if (!p.problem.isEmpty())
        return fake::usage(p.problem);
    if (scenario == "hang")
        return fake::hang();
    if (scenario == "fail") {
        fake::writeOut("Error: authentication required\n", stderr);
        return 1;
    }
    QString reply = fake::reply(QStringLiteral("Hello from the agent"), p.prompt);

    // Text output ends here, so "tooluse", "garbage", "noresult" and "split" only matter for
    // stream-json.
    if (p.format == QLatin1String("text")) {
        fake::writeOut(reply.toUtf8() + '\n');
        return 0;
    }
    QByteArray out = fake::json({{"type", "system"}, {"subtype", "init"}, {"model", "fake"}});
    if (scenario == "tooluse") {
        out += fake::assistant(QStringLiteral("Searching first."));
        out += fake::json({{"type", "tool_call"}, {"subtype", "started"}, {"call_id", "1"}});
        out += fake::json({{"type", "tool_call"}, {"subtype", "completed"}, {"call_id", "1"}});
    }
    if (scenario == "garbage") {
        out += "garbage line\n";
        // The explicit length keeps the leading zero byte. 0xC3 followed by "(" is not valid
        // UTF-8.
        out += QByteArray("\x00\x01\xc3(\n", 5);
        out += "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"te\n";
    }
    // Pieces have the same shape as the full message. With partial output the default reply gives
    // five pieces and then the whole text, so a reader that joins every assistant line would get
    // it twice.
    for (const QString &piece : fake::pieces(reply))
        out += p.partial ? fake::assistant(piece) : QByteArray();
    out += fake::assistant(reply); // the tool repeats the full message at the end
    // Leaving this out ends the stream after the full message, still with exit code 0.
    if (scenario != "noresult")
        out += fake::json({{"type", "result"}, {"subtype", "success"}, {"result", reply}});
    fake::emitLines(out, scenario == "split");
    return 0;
}
