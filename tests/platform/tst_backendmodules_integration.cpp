// The back-end modules as the desktop program loads them from libexec: the
// stand-ins reach the real sound server, the real keyring and the real
// recogniser through their module (the calendar's: tests/calendar/tst_calendarmodule_integration);
// without the modules each back end fails the way its interface fails, and
// says why in the log.
#include "support/TestMain.h"
#include "BackendModule.h"
#include "OnDemandAudioProcessList.h"
#include "OnDemandCalendarStore.h"
#include "OnDemandCapture.h"
#include "OnDemandSecretStore.h"
#include "OnDemandSpeechEngine.h"

#include "audio/CaptureFailure.h"
#include "base/ThreadPools.h"
#include "support/PulseTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

#include <dlfcn.h>
#include <link.h>

using namespace doduvadiv;

namespace tst_backendmodules_integration {

// Run in a child process on a folder without modules: prints one word per back end.
int missingProbe(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir empty;
    BackendModule::setFolder(empty.path());
    QStringList out;

    OnDemandCalendarStore calendar;
    const bool granted = QCoro::waitFor(calendar.requestAccess());
    out << (!granted && calendar.authorization() == CalendarStore::Authorization::Denied ? "calendar-denied" : "calendar-?");

    OnDemandAudioProcessList processes;
    bool told = false;
    processes.watchChanges([&] { told = true; });
    const bool listed = !doduvadiv::waitFor(processes.running(AudioProcessList::Direction::Output)).empty();
    QString captureError;
    try {
        doduvadiv::waitFor(OnDemandCapture::make(true, AudioFormat{16000, 1, AudioFormat::Sample::Int16})->start());
    } catch (const CaptureFailure &e) {
        captureError = e.description();
    }
    out << (!listed && !told && !processes.isWatching() && !doduvadiv::waitFor(OnDemandCapture::requestAccess()) &&
                    captureError.startsWith(QStringLiteral("Audio capture isn't available: the sound module"))
                ? "sound-failed"
                : "sound-?");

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
    // A pipe buffers; a checker that ends the process at exit must not lose the answer.
    std::fflush(stdout);
    return 0;
}

// Resident KiB of the executable mappings of `file` in this process; with
// `touch`, each of their pages is read first.
qint64 residentCodeKiB(const QString &file, bool touch = false) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 out = 0;
    bool counted = false;
    const long page = sysconf(_SC_PAGESIZE);
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[0].contains('-') && fields[1].size() == 4) {
            counted = fields[1].contains('x') && fields[5].endsWith('/' + file.toUtf8());
            const QList<QByteArray> range = fields[0].split('-');
            for (quintptr at = range[0].toULongLong(nullptr, 16), end = range[1].toULongLong(nullptr, 16);
                 touch && counted && at < end; at += quintptr(page))
                (void)*reinterpret_cast<const volatile char *>(at);
        } else if (counted && fields.size() >= 2 && fields[0] == "Rss:") {
            out += fields[1].toLongLong();
        }
    }
    return touch ? residentCodeKiB(file) : out;
}

// The file name of a loaded library as /proc/self/smaps shows it (the link resolved).
QString fileOf(void *handle) {
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return {};
    return QFileInfo(QFile::decodeName(map->l_name)).canonicalFilePath().section(QLatin1Char('/'), -1);
}

class TestBackendModules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void soundThroughItsModule() {
        DODUVADIV_REQUIRE_AUDIO("parecord", "pulseaudio");
        OnDemandAudioProcessList list;
        QVERIFY(!list.isWatching());
        int told = 0;
        // Watching maps the module on the pool; the real list then follows the server.
        list.watchChanges([&] { ++told; });
        QTRY_VERIFY_WITH_TIMEOUT(list.isWatching(), 15000);
        QVERIFY(BackendModule::isLoaded(OnDemandAudioProcessList::moduleName()));
        // The first notice is queued from the watcher's thread: it may follow isWatching().
        QTRY_VERIFY_WITH_TIMEOUT(told > 0, 10000);

        test::TestEnv env;
        QProcess recorder;
        recorder.start(QStringLiteral("parecord"), {QStringLiteral("--client-name=Module test recorder"),
                                                    QStringLiteral("--file-format=wav"), env.tempDir() + "/rec.wav"});
        QVERIFY(recorder.waitForStarted(5000));
        auto recording = [&] {
            for (const AudioProcess &p : doduvadiv::waitFor(list.running(AudioProcessList::Direction::Input)))
                if (p.pid == recorder.processId() && p.applicationName == QStringLiteral("Module test recorder"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(recording(), 10000);
        const int toldBefore = told;
        test::stopProcess(recorder);
        QTRY_VERIFY_WITH_TIMEOUT(!recording(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(told > toldBefore, 10000); // the server's notice came through

        QVERIFY(doduvadiv::waitFor(OnDemandCapture::requestAccess()));
        const std::unique_ptr<AudioSource> capture =
            OnDemandCapture::make(false, AudioFormat{16000, 1, AudioFormat::Sample::Int16});
        std::atomic<int> buffers = 0;
        capture->setOnBuffer([&](const AudioBuffer &b) {
            if (b.format.sampleRate == 16000 && !b.data.isEmpty())
                ++buffers;
        });
        doduvadiv::waitFor(capture->start());
        QVERIFY(capture->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(buffers > 2, 10000);
        capture->stop();
        QVERIFY(!capture->isRunning());
    }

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

    void speechIsLetGoOnceItsLastObjectIsGone() {
        OnDemandSpeechEngine engine;
        engine.setReleaseDelay(std::chrono::milliseconds(0));
        // Lets every release already asked for run to its end.
        auto settle = [] {
            QCoreApplication::processEvents(); // the release's timer is set from a queued call
            bool marked = false;
            QTimer::singleShot(0, [&] { marked = true; }); // fires after the release's timer
            QTRY_VERIFY(marked);
            ThreadPools::background().waitForDone();
        };
        QVERIFY(!engine.isHeld());
        std::unique_ptr<SpeechRecognizer> recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
        std::unique_ptr<AudioFormatConverter> converter = engine.makeConverter(recognizer->audioFormat());
        QVERIFY(engine.isHeld());

        // The recogniser goes on the thread that fed it: the converter still holds the engine.
        std::thread([&] { recognizer.reset(); }).join();
        settle();
        QVERIFY(engine.isHeld());
        QCOMPARE(engine.releases(), 0);

        // A call that only asks keeps nothing either once the last object goes.
        QVERIFY(engine.supportedLocale(QStringLiteral("en-US")));
        converter.reset();
        QTRY_COMPARE(engine.releases(), 1);
        QVERIFY(!engine.isHeld());

        // The next use makes it again; a use before a due release cancels it.
        recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
        QVERIFY(engine.isHeld());
        recognizer.reset();
        recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
        settle();
        QVERIFY(engine.isHeld());
        QCOMPARE(engine.releases(), 1);
        recognizer.reset();
        QTRY_COMPARE(engine.releases(), 2);
        // A failing use lets go too.
        QVERIFY_THROWS_EXCEPTION(Error, engine.openFile(QStringLiteral("/nonexistent/talk.wav")));
        QTRY_COMPARE(engine.releases(), 3);
    }

    // Between meetings the recogniser's code is not kept in memory, nor that
    // of the library its code loads as it starts; a library mapped after it
    // by someone else keeps its pages. The next use runs it again.
    void speechCodeIsDroppedOnceLetGo() {
        OnDemandSpeechEngine engine;
        engine.setReleaseDelay(std::chrono::milliseconds(0));
        const QString file = BackendModule::fileName(OnDemandSpeechEngine::moduleName());
        std::unique_ptr<SpeechRecognizer> recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
        const qint64 inUse = residentCodeKiB(file);
        QVERIFY2(inUse >= 64, qPrintable(QString::number(inUse)));
        void *espeak = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_NOLOAD);
        const QString espeakFile = espeak ? fileOf(espeak) : QString();
        if (espeak)
            dlclose(espeak);
        const qint64 espeakInUse = espeak ? residentCodeKiB(espeakFile, true) : 0;
        // Libraries nothing in this program needs: the first one not mapped yet.
        QString otherFile;
        for (const char *name : {"libgmp.so.10", "libexpat.so.1", "libsqlite3.so.0", "libxml2.so.2"}) {
            if (void *mapped = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
                dlclose(mapped);
            } else if (void *other = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
                otherFile = fileOf(other);
                break;
            }
        }
        const qint64 otherInUse = otherFile.isEmpty() ? 0 : residentCodeKiB(otherFile, true);

        recognizer.reset();
        QTRY_VERIFY_WITH_TIMEOUT(residentCodeKiB(file) < inUse / 4, 20000);
        if (espeak)
            QVERIFY2(residentCodeKiB(espeakFile) < espeakInUse / 4, qPrintable(QString::number(espeakInUse)));
        if (!otherFile.isEmpty())
            QVERIFY2(residentCodeKiB(otherFile) > otherInUse / 2, qPrintable(otherFile + QLatin1Char(' ') + QString::number(otherInUse)));
        recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
        QCOMPARE(recognizer->audioFormat().sampleRate, 16000.0);
        QVERIFY(residentCodeKiB(file) > 0);
        if (!espeak || otherFile.isEmpty())
            QSKIP("libespeak-ng, or a spare library to load beside the module, is missing");
    }

    void withoutTheModulesEachBackEndFailsAndSaysWhy() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DODUVADIV_MODULES_PROBE"), QStringLiteral("missing"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tst_backendmodules_integration")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray log = child.readAllStandardError();
        QCOMPARE(child.readAllStandardOutput().trimmed(),
                 QByteArray("calendar-denied sound-failed secrets-failed speech-failed"));
        for (const char *name : {"calendar", "sound", "secrets", "speech"})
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
