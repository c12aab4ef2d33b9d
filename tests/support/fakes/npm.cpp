// Fake "npm" for tests: accepts only a global install of the memory tool and
// appends each call's arguments as one JSON line to FAKE_CALLS. FAKE_NPM:
//   install (default)  links FAKE_MIRN_PROGRAM into the folder FAKE_NPM_PREFIX as "mirn"
//   nowhere            reports success but installs nothing
//   fail               an npm error and exit status 1
#include "FakeCli.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (const QByteArray calls = fake::env("FAKE_CALLS"); !calls.isEmpty()) {
        QFile f(QString::fromUtf8(calls));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(fake::json({{"args", QJsonArray::fromStringList(args)}, {"program", QString::fromLocal8Bit(argv[0])}}));
    }
    if (args != QStringList{"install", "-g", "@imirn/mirn"})
        return fake::usage(QStringLiteral("unexpected arguments: ") + args.join(QLatin1Char(' ')));
    const QByteArray scenario = fake::env("FAKE_NPM");
    if (scenario == "fail") {
        fake::writeOut("npm ERR! code E404\nnpm ERR! 404 Not Found - GET https://registry.npmjs.org/@imirn%2fmirn\n",
                       stderr);
        return 1;
    }
    if (scenario != "nowhere") {
        const QString target = QString::fromUtf8(fake::env("FAKE_NPM_PREFIX")) + QStringLiteral("/mirn");
        QFile::remove(target);
        if (!QFile::link(QString::fromUtf8(fake::env("FAKE_MIRN_PROGRAM")), target))
            return fake::usage(QStringLiteral("could not link ") + target);
    }
    fake::writeOut("\nadded 1 package in 2s\n");
    return 0;
}
