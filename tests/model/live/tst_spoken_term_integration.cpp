/*
 * Plays a synthesised sentence into a live meeting and waits for the card of a glossary term it
 * contains. The sentence becomes a sound file, is played to the speakers, captured and
 * transcribed, and the term found in the text shows up among the panel's hints. The order matters:
 * the transcriber must be running before the pack is handed over, and the pack must be in use
 * before the sentence is played.
 */
#include "support/TestMain.h"
#include "model/AppModel.h"
#include "support/ModelDoubles.h"
#include "base/Settings.h"
#include "platform/SpokenSamples.h"
#include "support/FakeRunner.h"
#include "support/PulseTools.h"
#include "support/SoundServices.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

// A glossary term made of common words, spoken into the call: the sound
// server, capture, pocketsphinx with the meeting's vocabulary and the hint
// engine turn it into an instant hint card. No model is asked about terms.
class TestSpokenTermIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests: text2wave is needed to make the sound file and paplay to play
    // it.
    void initTestCase() {
        DODUVADIV_REQUIRE_AUDIO("paplay", "text2wave");
    }

    void aSpokenPackTermBecomesAnInstantHint() {
        TestEnv env;
        // Settings are written before the model is built, so that it starts with them.
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("autoDetect"), false);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("transcribeMic"), false);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
        Settings::setValue(QStringLiteral("model.smart.openaiCompatible"), QStringLiteral("scripted"));
        auto runner = std::make_shared<FakeRunner>(); // every call answers "[]" or "{}"
        AppServices services = test::realSoundServices();
        services.panel = std::make_shared<WindowRecorder>();
        services.appLanguage = QStringLiteral("en");
        // The purpose is ignored, so one fake serves them all. The lambda holds a shared pointer
        // of its own, which keeps the fake alive as long as the services need it.
        services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        LiveMeeting *live = model.live();

        const QString said = speakFestival(env.tempDir(), QStringLiteral("said.wav"),
                                           QStringLiteral("What is the rollback plan for the ledger migration?"));
        QVERIFY(!said.isEmpty());

        live->startLive(QStringLiteral("manual"));
        // The transcriber comes up some time after startLive returns and may not exist yet, hence
        // the null check before isRunning.
        QTRY_VERIFY_WITH_TIMEOUT(live->transcriber() && live->transcriber()->isRunning(), 60000);
        ContextPack pack;
        // The term is spelled just as in the sentence, where it is the last two words.
        pack.glossary = {GlossaryEntry(QStringLiteral("ledger migration"),
                                       QStringLiteral("Moving the accounts ledger to the new database"), std::nullopt,
                                       false)};
        live->useContextPack(pack);
        QTest::qWait(3000); // capture running; the new vocabulary applies while nobody speaks
        QVERIFY(playInto(said, QStringLiteral("speakers")));

        // Looks through the current hints on each poll and returns a copy, or nullopt while the
        // card isn't there. Cards for other terms are passed over.
        auto card = [&]() -> std::optional<Hint> {
            for (const Hint &h : live->panelHints())
                if (h.term == QStringLiteral("ledger migration"))
                    return h;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(card().has_value(), 30000);
        QCOMPARE(card()->explanation, QStringLiteral("Moving the accounts ledger to the new database"));
        // The reason shows that the card came from the pack's glossary and not from a model's
        // answer.
        QCOMPARE(card()->reason, QStringLiteral("In your meeting notes"));
        live->stop(QStringLiteral("Stopped"), false, false);
        model.retire();
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSpokenTermIntegration)
#include "tst_spoken_term_integration.moc"
