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

namespace {

// The sentence said as a question: its last words rise by five semitones
// (Festival's voice says "?" and "." alike).
QString withRisingEnd(const QString &wav) {
    const QVector<qint16> samples = samples16k(wav);
    const auto [first, last] = loudExtent(samples);
    if (last < 0)
        return {};
    const double end = double(last) / 16000.0, length = 0.45;
    const QString out = wav + QStringLiteral(".rising.wav");
    QProcess p;
    p.start(QStringLiteral("sox"), {wav, out, QStringLiteral("bend"),
                                    QStringLiteral("%1,500,+%2").arg(std::max(0.0, end - length), 0, 'f', 3).arg(length)});
    return p.waitForFinished(60000) && p.exitCode() == 0 ? out : QString();
}
} // namespace

// Questions spoken into the call reach the hint engine as questions: one
// put in words the recogniser writes without punctuation, and one said as a
// statement whose end rises. Each becomes a suggested-answer card with the
// model back end accepting every question it is asked about; an inverted
// conditional said before a question never reaches the model. Real sound server, capture,
// pocketsphinx and hint engine; the model is the one fake.
class TestSpokenQuestionIntegration : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        DODUVADIV_REQUIRE_AUDIO("paplay", "text2wave");
        if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            QSKIP("sox is not installed (scripts/install-deps installs it)");
    }

    void spokenQuestions_data() {
        QTest::addColumn<QString>("before"); // said first, answered by nothing
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("rising");
        QTest::newRow("worded question") << QString() << "Does finance know about the renewal?" << false;
        QTest::newRow("declarative said as a question") << QString() << "The build is green again?" << true;
        QTest::newRow("inverted conditional") << "Should you need anything, let me know."
                                              << "Does finance know about the renewal?" << false;
    }
    void spokenQuestions() {
        QFETCH(QString, before);
        QFETCH(QString, said);
        QFETCH(bool, rising);
        TestEnv env;
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("autoDetect"), false);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        Settings::setValue(QStringLiteral("transcribeMic"), false);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
        Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9/v1"));
        Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("scripted"));
        Settings::setValue(QStringLiteral("model.smart.openaiCompatible"), QStringLiteral("scripted"));
        auto runner = std::make_shared<FakeRunner>();
        // The question check accepts whatever reaches it, as put to the user.
        runner->when(QStringLiteral("LATEST: "),
                     Reply::ok(QStringLiteral(R"({"askedTo": "you", "question": "What was asked?"})")));
        AppServices services = test::realSoundServices();
        services.panel = std::make_shared<WindowRecorder>();
        services.appLanguage = QStringLiteral("en");
        services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        LiveMeeting *live = model.live();

        QString first;
        if (!before.isEmpty()) {
            first = speakFestival(env.tempDir(), QStringLiteral("before.wav"), before);
            QVERIFY(!first.isEmpty());
        }
        QString wav = speakFestival(env.tempDir(), QStringLiteral("said.wav"), said);
        QVERIFY(!wav.isEmpty());
        if (rising) {
            wav = withRisingEnd(wav);
            QVERIFY(!wav.isEmpty());
        }

        auto heard = [&] {
            QStringList lines;
            if (live->current())
                for (const auto &line : live->current()->transcript)
                    lines.append(line.text);
            return lines;
        };
        auto checks = [&] {
            QStringList latest;
            for (const QString &p : runner->state->fastPrompts) {
                const qsizetype at = p.indexOf(QStringLiteral("LATEST: "));
                if (at >= 0)
                    latest.append(p.mid(at + 8, p.indexOf(QLatin1Char('\n'), at) - at - 8));
            }
            return latest;
        };

        // Played again until a line of it is heard: on a loaded machine the
        // capture may start delivering after the transcriber reports running.
        auto say = [&](const QString &file) {
            const qsizetype before = heard().size();
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (!playInto(file, QStringLiteral("speakers")))
                    return false;
                if (QTest::qWaitFor([&] { return heard().size() > before; }, 30000))
                    return true;
            }
            return false;
        };

        live->startLive(QStringLiteral("manual"));
        QTRY_VERIFY_WITH_TIMEOUT(live->transcriber() && live->transcriber()->isRunning(), 60000);
        if (!first.isEmpty())
            QVERIFY(say(first)); // its line ends before the next sentence starts
        QVERIFY(say(wav));
        QTRY_VERIFY2_WITH_TIMEOUT(!live->panelAnswers().empty(), qPrintable(heard().join(" | ")), 60000);
        QCOMPARE(live->panelAnswers().front().question, QStringLiteral("What was asked?"));
        // One check, of the question: what was said before it never reached the model.
        QVERIFY2(checks().size() == 1, qPrintable(checks().join(" | ")));
        QCOMPARE(live->panelAnswers().size(), size_t(1));
        live->stop(QStringLiteral("Stopped"), false, false);
        model.retire();
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSpokenQuestionIntegration)
#include "tst_spoken_question_integration.moc"
