// The back-end modules as the desktop program loads them from libexec: the
// stand-ins reach the real keyring and the real recogniser through their
// module (the calendar's: tests/calendar/tst_calendarmodule_integration);
// without the modules each back end fails the way its interface fails, and
// says why in the log.
#include "support/TestMain.h"
#include "BackendModule.h"
#include "OnDemandCalendarStore.h"
#include "OnDemandSecretStore.h"
#include "OnDemandSpeechEngine.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace doduvadiv;

namespace tst_backendmodules_integration {

const QString libexec = QStringLiteral(DODUVADIV_TEST_BIN_DIR "/../libexec/doduvadiv");

// Run in a child process on a folder without modules: prints one word per back end.
int missingProbe(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir empty;
    BackendModule::setFolder(empty.path());
    QStringList out;

    OnDemandCalendarStore calendar;
    const bool granted = QCoro::waitFor(calendar.requestAccess());
    out << (!granted && calendar.authorization() == CalendarStore::Authorization::Denied ? "calendar-denied" : "calendar-?");

    OnDemandSecretStore secrets;
    QString error;
    const bool read = secrets.read(QStringLiteral("svc"), QStringLiteral("acct"), &error).has_value();
    const bool wrote = secrets.write(QStringLiteral("svc"), QStringLiteral("acct"), "v", QStringLiteral("l"), nullptr);
    out << (!read && !wrote && error.startsWith(QStringLiteral("The system keyring (Secret Service) is not available: "))
                ? "secrets-failed"
                : "secrets-?");

    OnDemandSpeechEngine speech;
    QString thrown;
    try {
        speech.makeRecognizer(QStringLiteral("en-US"));
    } catch (const Error &e) {
        thrown = e.description();
    }
    out << (!speech.supportedLocale(QStringLiteral("en-US")) &&
                    thrown.startsWith(QStringLiteral("On-device transcription isn't available: the speech module"))
                ? "speech-failed"
                : "speech-?");
    std::printf("%s\n", qPrintable(out.join(QLatin1Char(' '))));
    return 0;
}

class TestBackendModules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { BackendModule::setFolder(libexec); }

    void secretsThroughTheirModule() {
        OnDemandSecretStore store;
        const QString service = QStringLiteral("doduvadiv-test-modules");
        QString error;
        QVERIFY2(store.write(service, QStringLiteral("acct"), "s3cret", QStringLiteral("label"), &error), qPrintable(error));
        QVERIFY(BackendModule::isLoaded(OnDemandSecretStore::moduleName()));
        QCOMPARE(store.read(service, QStringLiteral("acct"), &error), std::optional<QByteArray>("s3cret"));
        QVERIFY(store.remove(service, QStringLiteral("acct"), &error));
        QCOMPARE(store.read(service, QStringLiteral("acct"), &error), std::nullopt);
    }

    void speechThroughItsModule() {
        OnDemandSpeechEngine engine;
        QCOMPARE(engine.supportedLocale(QStringLiteral("en")), std::optional<QString>(QStringLiteral("en-US")));
        QVERIFY(BackendModule::isLoaded(OnDemandSpeechEngine::moduleName()));
        const std::unique_ptr<SpeechRecognizer> recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
        QCOMPARE(recognizer->audioFormat().sampleRate, 16000.0);
        QVERIFY(engine.makeConverter(recognizer->audioFormat()));
        // The module's own errors still reach the caller as the user's text.
        QVERIFY_THROWS_EXCEPTION(Error, engine.openFile(QStringLiteral("/nonexistent/talk.wav")));
    }

    void withoutTheModulesEachBackEndFailsAndSaysWhy() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DODUVADIV_MODULES_PROBE"), QStringLiteral("missing"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tst_backendmodules_integration")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray log = child.readAllStandardError();
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("calendar-denied secrets-failed speech-failed"));
        for (const char *name : {"calendar", "secrets", "speech"})
            QVERIFY2(log.contains(QByteArray("the ") + name + " module could not be loaded from ") &&
                         log.contains(QByteArray("/doduvadiv-") + name + ".so: "),
                     log.constData());
    }
};

} // namespace tst_backendmodules_integration

int runBackendmodulesIntegration(int argc, char **argv) {
    if (qEnvironmentVariable("DODUVADIV_MODULES_PROBE") == QStringLiteral("missing"))
        return tst_backendmodules_integration::missingProbe(argc, argv);
    QCoreApplication app(argc, argv);
    tst_backendmodules_integration::TestBackendModules tests;
    return QTest::qExec(&tests, argc, argv);
}

DODUVADIV_TEST_FUNCTION(runBackendmodulesIntegration)

#include "tst_backendmodules_integration.moc"
