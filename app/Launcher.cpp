#include "Launcher.h"

#include "AppDelegate.h"
#include "AppInfo.h"
#include "QuitSignals.h"
#include "base/AppPaths.h"
#include "base/BundleInfo.h"
#include "base/EventLog.h"
#include "base/Settings.h"
#include "base/ShortSlices.h"
#include "demo/Demo.h"
#include "model/settings/AppVersion.h"
#include "records/Keychain.h"
#include "telemetry/FeedUpdater.h"
#include "telemetry/RemoteLog.h"
#include "telemetry/Telemetry.h"
#include "mcp/MCPPool.h"
#include "host/AppLinks.h"
#include "model/settings/AppLanguage.h"
#include "host/SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <thread>

namespace doduvadiv::app {

namespace {

void printUsage(QTextStream &out) {
    out << "Doduvadiv " << versionString() << " - a desktop meeting copilot\n"
        << "\n"
        << "Usage: doduvadiv [option | doduvadiv://link]\n"
        << "\n"
        << "  --help       show this text\n"
        << "  --version    print the version\n"
        << "  --mcp        serve the stored meetings, tasks, glossary, documents and spaces\n"
        << "               read-only to another AI application (MCP over standard input/output)\n"
        << "  --demo       show the product on made-up data (it writes into the active workspace)\n"
        << "  --demo-scene <name>\n"
        << "               with --demo: open one prepared scene\n"
        << "\n"
        << "When it starts, it can also:\n"
        << "  --section <name>       open the main window on a section (home, meetings, tasks, prep,\n"
        << "                         ask, recipes, customers, archive, glossary, people, team,\n"
        << "                         sources, settings)\n"
        << "  --setup                open the first-run setup\n"
        << "  --listen               start listening now, without waiting for a call\n"
        << "  --replay <file>        play a saved transcript as if it were a call (--speed <n>: faster;\n"
        << "                         --save: keep it as a meeting)\n"
        << "  --replay-audio <file>  transcribe a WAV, FLAC or Ogg recording as if it were a call (--save)\n"
        << "  --ask <question>       ask in the Ask section (--attach <file>, more than once: with files)\n"
        << "  --app-language <code>  the interface language (en, de, fr...)\n"
        << "  --benchmark <cases> <out> [--setups a,b]\n"
        << "                         run the memory benchmark over a case file, write the results to\n"
        << "                         <out> and quit\n"
        << "\n"
        << "Without an option the application starts in the system tray; a doduvadiv:// link\n"
        << "is handed to it (to the one already running, if there is one).\n";
}

} // namespace

int Launcher::main(int argc, char **argv, void (*beforeApplication)()) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return wantsMCP(arguments) ? runMCP() : runApp(argc, argv, beforeApplication);
}

int Launcher::runApp(int argc, char **argv, void (*beforeApplication)()) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // "--mcp" was decided on the raw arguments before this point; the parser
    // only knows it so that help lists it. Help and version need no display.
    // Nothing else is refused: the developer and test switches ("--index-now",
    // "--benchmark", …) are the app model's to act on, and words that are not
    // links are left alone.
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this text"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("print the version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(QCommandLineOption(QStringLiteral("mcp"), QStringLiteral("MCP server")));
    parser.addOption(QCommandLineOption(QStringLiteral("demo"), QStringLiteral("demo mode")));
    parser.addOption(QCommandLineOption(QStringLiteral("demo-scene"), QStringLiteral("demo scene"), QStringLiteral("name")));
    parser.addOption(QCommandLineOption(QStringLiteral("tab"), QStringLiteral("meeting tab to open on"), QStringLiteral("name")));
    // "-what" is one word, not the short options w, h, a and t: a developer
    // flag's value ("--ask -what…") never reads as "-h".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.parse(arguments);
    QStringList links;
    for (const QString &argument : arguments.mid(1))
        if (AppLinks::isAppLink(argument))
            links.append(argument);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.isSet(version)) {
        out << "doduvadiv " << versionString() << "\n";
        return 0;
    }
    if (parser.isSet(help)) {
        printUsage(out);
        return 0;
    }

    if (beforeApplication)
        beforeApplication();
    // Wayland lets no client place its own windows, and the panel and pill
    // must sit at the screen's top right: under XWayland use X11, unless the
    // user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Before any thread starts, so that Qt's reader of the window system and
    // the pools' threads, which a key passes through too, have it as well.
    ShortSlices::askFor();
    QApplication app(argc, argv);
    // The font database (fontconfig's configuration and every installed face)
    // is read beside the model's start rather than where the window first
    // measures a text. Joined before the application goes.
    std::jthread fontDatabase([] { QFontDatabase::families(); });
    QCoreApplication::setOrganizationName(QStringLiteral("Doduvadiv"));
    QCoreApplication::setApplicationName(QStringLiteral("Doduvadiv"));
    QCoreApplication::setApplicationVersion(versionString());
    QGuiApplication::setDesktopFileName(QStringLiteral("doduvadiv"));
    // A tray application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The interface language chosen in the settings: locale, catalogue and direction.
    if (const std::optional<QString> language = AppLanguage::applyAtStart(); language && AppLanguage::rightToLeft(*language))
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // No MCP server child outlives the application.
    MCPPool::closeAllWhenQuitting();

    // A relaunch lets the instance it replaces finish quitting before it claims the data root.
    if (const std::optional<qint64> previous = AppLanguage::relaunchedFrom(arguments))
        AppLanguage::waitForExit(*previous, AppLanguage::previousInstanceWait);
    SingleInstance instance;
    switch (instance.claim(AppPaths::rootDirectory(), links)) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::NotAnswering:
        err << SingleInstance::notAnsweringText << "\n";
        return 1;
    case SingleInstance::Outcome::First:
        break;
    }

    QuitSignals quitSignals;
    // A termination signal ends the event loop outright: no window gets to veto it as it may a quit.
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [] { QCoreApplication::exit(0); });
    // The one telemetry of the process, shared by every model; the event log
    // offers it each line.
    const QStringList processArguments = QCoreApplication::arguments();
    const BundleInfo bundle = BundleInfo::forProgram(AppVersion::programDirectory());
    auto telemetry = std::make_shared<Telemetry>(Telemetry::Context{
        .bundle = bundle,
        .installed = AppVersion::isInstalledCopy(),
        .demo = Demo::isOn(processArguments),
        .version = AppVersion::shortVersion(),
        .appLanguage = AppLanguage::current(),
        .settingsFolder = QFileInfo(Settings::fileName()).absolutePath(),
        .keychain = Keychain(std::nullopt),
        .remoteLog = &RemoteLog::shared(),
        .updateSource = std::make_shared<FeedUpdater>(FeedUpdater::Config{.feedURL = bundle.feedURL,
                                                                          .keyring = bundle.keyring,
                                                                          .fingerprint = bundle.keyFingerprint,
                                                                          .version = AppVersion::shortVersion(),
                                                                          .gpgv = {},
                                                                          .workFolder = {},
                                                                          .timeout = 10.0}),
    });
    EventLog::setForwarder([](const QString &line) { RemoteLog::shared().forward(line); });
    AppDelegate delegate(telemetry);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    delegate.start();
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate, &AppDelegate::handleArguments);
    // A first launch's link is opened once start-up has run.
    if (!links.isEmpty())
        QTimer::singleShot(0, &delegate, [&delegate, links] { delegate.handleArguments(links); });
    // Developer and test switch: "--app-language <code>" chooses the interface
    // language and relaunches, as the language settings' "Restart now" does.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--app-language")); at > 0 && at + 1 < arguments.size())
        QTimer::singleShot(0, &delegate, [code = arguments.at(at + 1)] {
            AppLanguage::setOverride(code);
            AppLanguage::relaunch();
        });
    const int status = app.exec();
    delegate.applicationWillTerminate();
    // After the quit has saved a live meeting: the new instance waits for this one to end.
    if (AppLanguage::relaunchRequested())
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                AppLanguage::relaunchArguments(QCoreApplication::applicationPid()));
    return status;
}

} // namespace doduvadiv::app
