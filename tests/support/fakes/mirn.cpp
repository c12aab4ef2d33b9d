// Fake "mirn" (external memory tool) for tests. Checks its command lines as
// the real tool would and appends each call's arguments as one JSON line to
// FAKE_CALLS. FAKE_MIRN_<COMMAND> (STATUS, INIT, CONTEXT, REMEMBER, SETUP)
// picks what that command does:
//   unset      a normal answer
//   hang       sleeps a minute
//   fail       "error: …" and exit status 1
//   empty      writes nothing
//   big:N      N characters of digits
//   binary     bytes 0-255, 64 KiB
//   text:T     writes T (percent-encoded)
#include "FakeCli.h"

namespace {

void note(const QStringList &args)
{
    const QByteArray calls = fake::env("FAKE_CALLS");
    if (calls.isEmpty())
        return;
    QFile f(QString::fromUtf8(calls));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(fake::json({{"args", QJsonArray::fromStringList(args)}, {"cwd", QDir::currentPath()}}));
}

// Whether the arguments have exactly this shape ("*" takes any value).
bool matches(const QStringList &args, const QStringList &shape)
{
    if (args.size() != shape.size())
        return false;
    for (int i = 0; i < shape.size(); ++i)
        if (shape[i] != QLatin1String("*") && shape[i] != args[i])
            return false;
    return true;
}

int answer(const QByteArray &scenario, const QByteArray &normal)
{
    if (scenario.isEmpty()) {
        fake::writeOut(normal);
        return 0;
    }
    if (scenario == "hang")
        return fake::hang();
    if (scenario == "fail") {
        fake::writeOut("error: the memory service is not running\n", stderr);
        return 1;
    }
    if (scenario == "empty")
        return 0;
    if (scenario.startsWith("big:")) {
        const int n = scenario.mid(4).toInt();
        QByteArray out;
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            out.append(char('0' + i % 10));
        fake::writeOut(out);
        return 0;
    }
    if (scenario == "binary") {
        QByteArray out;
        for (int i = 0; i < 65536; ++i)
            out.append(char(i % 256));
        fake::writeOut(out);
        return 0;
    }
    if (scenario.startsWith("text:")) {
        fake::writeOut(QByteArray::fromPercentEncoding(scenario.mid(5)));
        return 0;
    }
    return fake::usage(QStringLiteral("unknown scenario"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    note(args);
    const QString command = args.value(0);
    const QByteArray scenario = fake::env(("FAKE_MIRN_" + command.toUpper().toUtf8()).constData());
    if (command == QLatin1String("status") && matches(args, {"status", "--workspace", "*"}))
        return answer(scenario, "Workspace " + args[2].toUtf8() + ": 12 memories\n");
    if (command == QLatin1String("init") && matches(args, {"init", "--workspace", "*", "--path", "*"}))
        return answer(scenario, "Created workspace " + args[2].toUtf8() + "\n");
    if (command == QLatin1String("context") && matches(args, {"context", "*", "--workspace", "*"})) {
        if (args[1].startsWith(QLatin1Char('-')))
            return fake::usage(QStringLiteral("unknown option '%1'").arg(args[1]));
        return answer(scenario, "- The launch moved to May (from " + args[3].toUtf8() + ")\n");
    }
    if (command == QLatin1String("remember") && matches(args, {"remember", "*", "--workspace", "*", "--anchor", "*"})) {
        if (args[1].startsWith(QLatin1Char('-')))
            return fake::usage(QStringLiteral("unknown option '%1'").arg(args[1]));
        return answer(scenario, "Remembered 1 memory under " + args[5].toUtf8() + "\n");
    }
    if (command == QLatin1String("setup") && args.size() == 1)
        return answer(scenario, "mirn is set up\n");
    return fake::usage(QStringLiteral("unexpected arguments: ") + args.join(QLatin1Char(' ')));
}
