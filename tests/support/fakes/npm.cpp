// Fake "npm" for tests: accepts only a global install of the memory tool and
// the question for its global prefix, and appends each call's arguments (and
// NPM_CONFIG_PREFIX when set) as one JSON line to FAKE_CALLS.
// "config get prefix" answers NPM_CONFIG_PREFIX, else FAKE_NPM_GLOBAL, else
// the folder above the one npm was started from, as npm does. FAKE_NPM:
//   install (default)  links FAKE_MIRN_PROGRAM as "mirn" into NPM_CONFIG_PREFIX/bin
//                      when that is set, else into the folder FAKE_NPM_PREFIX
//   nowhere            reports success but installs nothing
//   fail               an npm error and exit status 1
//   hang               every command sleeps a minute
#include "FakeCli.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString ownPrefix = QString::fromUtf8(fake::env("NPM_CONFIG_PREFIX"));
    if (const QByteArray calls = fake::env("FAKE_CALLS"); !calls.isEmpty()) {
        QFile f(QString::fromUtf8(calls));
        QJsonObject call{{"args", QJsonArray::fromStringList(args)}, {"program", QString::fromLocal8Bit(argv[0])}};
        if (!ownPrefix.isEmpty())
            call.insert("NPM_CONFIG_PREFIX", ownPrefix);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(fake::json(call));
    }
    const QByteArray scenario = fake::env("FAKE_NPM");
    if (scenario == "hang")
        return fake::hang();
    if (args == QStringList{"config", "get", "prefix"}) {
        QString prefix = ownPrefix;
        if (prefix.isEmpty())
            prefix = QString::fromUtf8(fake::env("FAKE_NPM_GLOBAL"));
        if (prefix.isEmpty())
            prefix = QFileInfo(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath()).absolutePath();
        fake::writeOut(prefix.toUtf8() + "\n");
        return 0;
    }
    if (args != QStringList{"install", "-g", "@imirn/mirn"})
        return fake::usage(QStringLiteral("unexpected arguments: ") + args.join(QLatin1Char(' ')));
    if (scenario == "fail") {
        fake::writeOut("npm ERR! code E404\nnpm ERR! 404 Not Found - GET https://registry.npmjs.org/@imirn%2fmirn\n",
                       stderr);
        return 1;
    }
    if (scenario != "nowhere") {
        const QString folder = ownPrefix.isEmpty() ? QString::fromUtf8(fake::env("FAKE_NPM_PREFIX"))
                                                   : ownPrefix + QStringLiteral("/bin");
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/mirn");
        QFile::remove(target);
        if (!QFile::link(QString::fromUtf8(fake::env("FAKE_MIRN_PROGRAM")), target))
            return fake::usage(QStringLiteral("could not link ") + target);
    }
    fake::writeOut("\nadded 1 package in 2s\n");
    return 0;
}
