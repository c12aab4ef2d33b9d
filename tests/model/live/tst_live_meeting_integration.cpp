#include "support/TestMain.h"
#include "model/AppModel.h"
#include "support/ModelDoubles.h"
#include "audio/EchoFilter.h"
#include "base/Async.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "platform/SpokenSamples.h"
#include "records/JSONListStore.h"
#include "records/MeetingStore.h"
#include "support/FakeRunner.h"
#include "support/PulseTools.h"
#include "support/SoundServices.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// The name Zoom's audio client gives itself: a row of the meeting-app table.
const QString kMeetingClient = QStringLiteral("ZOOM VoiceEngine");

QString json(const QJsonValue &v) {
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// Plays a file into a sink and waits until it has been played.
bool play(const QString &file, const QString &sink) {
    QProcess p;
    p.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, file});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

struct PanelRecorder : PanelPresenter {
    int shown = 0;
    void show() override { ++shown; }
    void hide(double) override {}
};

} // namespace

// A whole call on real parts: the sound server, the detector, captures,
// pocketsphinx, the hint engine and the meeting store; only the language
// model is scripted. Checks the shape of what is kept, not the words heard.
class TestLiveMeetingIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        DODUVADIV_REQUIRE_AUDIO("parecord", "paplay", "espeak-ng");
    }

    void aDetectedCallIsHeardHintedSavedAndRecapped() {
        TestEnv env;
        // Set up, detecting, with a provider that needs no key; its base runner is scripted below.
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("autoDetect"), true);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
        Settings::setValue(QStringLiteral("model.smart.openaiCompatible"), QStringLiteral("scripted"));
        const MeetingStore store(env.path(QStringLiteral("meetings")));
        const auto tasks = JSONListStore<WorkItem>::onFile(env.path(QStringLiteral("tasks.json")));
        const QString crashCopy = env.path(QStringLiteral("in-progress.json"));
        CrashCopy::lastInProgressWrite().reset();

        auto runner = std::make_shared<FakeRunner>();
        QJsonObject candidate{{"term", "Kubernetes"},
                              {"unfamiliarity", 95},
                              {"reason", "infrastructure name"},
                              {"explanation", "A system that runs containers across many machines."},
                              {"needsWorkspaceLookup", false}};
        runner->when(QStringLiteral("explaining terms they probably don't know"), Reply::ok(json(QJsonArray{candidate})), 1);
        runner->when(QStringLiteral("explaining terms they probably don't know"), Reply::ok(QStringLiteral("[]")));
        runner->when(QStringLiteral("You listen to a live meeting for"),
                     Reply::ok(json(QJsonObject{{"askedTo", "you"}, {"question", "Can you walk us through the plan?"}})));
        const QString draft = QStringLiteral(
            R"({"opener": "We ship on Friday", "points": ["Tests pass", "Rollout at noon"], "complete": true})");
        runner->when(QStringLiteral("WHAT WAS JUST SAID: "), Reply::streamed(draft, {10, 30}, 20));
        runner->when(QStringLiteral("\"myTasks\""),
                     Reply::ok(json(QJsonObject{{"title", "Release planning"},
                                                {"summary", "The team agreed to ship on Friday."},
                                                {"keyPoints", QJsonArray{"ship Friday"}},
                                                {"myTasks", QJsonArray{QJsonObject{{"task", "Send the rollout notes"}}}}})));

        auto panel = std::make_shared<PanelRecorder>();
        AppServices services = test::realSoundServices();
        services.panel = panel;
        services.appLanguage = QStringLiteral("en");
        services.timing.live.echoWait = 2;
        services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        LiveMeeting *live = model.live();
        const std::shared_ptr<EventLog> log = model.sharedLog();
        // On failure the meeting's own account of what happened says most.
        struct DumpLog {
            std::shared_ptr<EventLog> log;
            ~DumpLog() {
                if (!QTest::currentTestFailed())
                    return;
                log->flush();
                QFile f(log->path());
                if (f.open(QIODevice::ReadOnly))
                    qWarning().noquote() << "event log:\n" + QString::fromUtf8(f.readAll());
            }
        } dump{log};

        MeetingDetector *detector = model.detector();
        QVERIFY(detector && detector->isRunning());
        detector->setPollInterval(0.2);
        detector->startDelay = 1.0;
        detector->endDelay = 2.0;
        detector->setOwnPid(QCoreApplication::applicationPid());
        detector->start();

        // (1) A meeting application starts recording: the call is noticed.
        QProcess recorder;
        recorder.start(QStringLiteral("parecord"), {QStringLiteral("--client-name=") + kMeetingClient,
                                                    QStringLiteral("--file-format=wav"), env.tempDir() + "/rec.wav"});
        QVERIFY(recorder.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(model.live()->isActive(), 15000);
        QCOMPARE(model.live()->status(), QStringLiteral("Listening to Zoom…"));
        QVERIFY(model.watchdog()->isActive()); // the silence check, while the meeting is live
        QCOMPARE(panel->shown, 1);
        QTRY_VERIFY_WITH_TIMEOUT(live->micTranscriber() && live->micCapture(), 60000);

        // (2) The others ask a question and use a term; the user says something.
        const QString question = speak(env.tempDir(), "question.wav",
                                       "Can you walk us through the plan? Could you tell us about the schedule?", 130);
        const QString term = speak(env.tempDir(), "term.wav",
                                   "We moved all the services to Kubernetes last week and the cluster is running well now.",
                                   130);
        const QString mine = speak(env.tempDir(), "mine.wav", "I will send the rollout notes to everyone tomorrow morning.", 130);
        QVERIFY(!question.isEmpty() && !term.isEmpty() && !mine.isEmpty());
        QTest::qWait(1000);
        QVERIFY(play(question, QStringLiteral("speakers")));
        QTest::qWait(1500);
        QVERIFY(play(term, QStringLiteral("speakers")));
        // The user speaks once the call lines are out of the echo filter's reach, so
        // misheard words shared with them cannot make the sentence look like an echo.
        QTest::qWait(int(EchoFilter::window * 1000) + 4000);
        QVERIFY(play(mine, QStringLiteral("mic_line")));

        auto lines = [&] { return live->current() ? live->current()->transcript : MeetingRecord::Transcript(); };
        auto hasYou = [&] {
            for (const auto &l : lines())
                if (l.isYou())
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lines().size() >= 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(hasYou(), 45000);
        QTRY_VERIFY_WITH_TIMEOUT(!live->panelHints().empty(), 30000);
        QCOMPARE(live->panelHints().front().term, QStringLiteral("Kubernetes"));
        // Whether an answer is drafted depends on the words the recogniser heard
        // in the question; the answer path is checked on scripted lines elsewhere.
        QVERIFY(QFile::exists(crashCopy));
        const QString id = live->current()->id;

        // (3) The application stops recording: the call ends and is kept.
        test::stopProcess(recorder);
        QTRY_VERIFY_WITH_TIMEOUT(!model.live()->isActive(), 20000);
        QTRY_VERIFY(!model.watchdog()->isActive());
        QCOMPARE(live->lastEnded()->endReason, std::optional<QString>(QStringLiteral("Call ended")));
        QVERIFY(!QFile::exists(crashCopy));
        const std::vector<MeetingRecord> onDisk = store.all();
        QCOMPARE(onDisk.size(), size_t(1));
        const MeetingRecord &saved = onDisk.front();
        QCOMPARE(saved.id, id);
        QVERIFY(saved.transcript.size() >= 2);
        QCOMPARE(saved.hints.size(), size_t(1));
        QVERIFY(model.live()->status().startsWith(QStringLiteral("Saved “")));
        QCOMPARE(model.meetings()->meetings().front().id, id);

        QTRY_VERIFY_WITH_TIMEOUT(store.all().front().summary.has_value(), 20000);
        QCOMPARE(store.all().front().title, QStringLiteral("Release planning"));
        QTRY_COMPARE_WITH_TIMEOUT(tasks.load().size(), size_t(1), 10000);
        QCOMPARE(tasks.load().front().meetingID, std::optional<QString>(id));

        log->flush();
        QFile file(log->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(file.readAll());
        for (const char *line : {" session started: Zoom", " capture started for Zoom", " heard: ", " you said: ",
                                 " hint: Kubernetes [", " session stopped: Call ended", " summary saved for "})
            QVERIFY2(logText.contains(QLatin1String(line)), line);
        model.retire();
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLiveMeetingIntegration)
#include "tst_live_meeting_integration.moc"
