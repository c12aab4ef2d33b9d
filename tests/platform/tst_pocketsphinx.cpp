#include "PocketsphinxEngine.h"
#include "PocketsphinxRecognizer.h"
#include "audio/LiveTranscriber.h"
#include "base/Async.h"
#include "platform/SpokenSamples.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace doduvadiv;

using doduvadiv::test::speak;
using doduvadiv::test::wordsRight;

namespace {

} // namespace

class TestPocketsphinx : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("espeak-ng is not installed (scripts/install-deps installs it)");
        if (!PocketsphinxEngine().supportedLocale(QStringLiteral("en-US")))
            QSKIP("the US-English pocketsphinx model is not installed (scripts/install-deps installs it)");
    }

    // pocketsphinx's US model is rough on synthetic speech: a slow, clear
    // sentence must come out mostly right, not word for word.
    void fileTranscriptionHearsMostWords() {
        test::TestEnv env;
        const QString said = QStringLiteral("the project is on schedule and the project is on schedule");
        const QString wav = speak(env.tempDir(), QStringLiteral("s.wav"), said, 100);
        QVERIFY(!wav.isEmpty());
        LiveTranscriber transcriber(std::make_shared<PocketsphinxEngine>(), QStringLiteral("en-US"));
        std::vector<LiveTranscriber::Update> updates;
        std::mutex m;
        doduvadiv::waitFor(transcriber.transcribe(wav, {}, [&](const LiveTranscriber::Update &u) {
            std::lock_guard lock(m);
            updates.push_back(u);
        }));
        QString heard;
        double lastEnd = 0;
        for (const auto &u : updates) {
            if (!u.isFinal())
                continue;
            heard += u.text + QLatin1Char(' ');
            QVERIFY(u.start >= lastEnd - 0.01);
            QVERIFY(u.end > u.start);
            lastEnd = u.end;
        }
        QVERIFY2(wordsRight(heard, said) >= 0.6, qPrintable(heard));
        QVERIFY(lastEnd <= 9.0); // the recording is about 6 s long
    }

    void localesWithAnInstalledModel_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en-US") << "en-US" << "en-US";
        QTest::newRow("underscore") << "en_US" << "en-US";
        QTest::newRow("lower case") << "en-us" << "en-US";
        QTest::newRow("bare language") << "en" << "en-US";
        QTest::newRow("british not installed") << "en-GB" << "";
        QTest::newRow("german not installed") << "de-DE" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("path tricks") << "../en-us" << "";
    }
    void localesWithAnInstalledModel() {
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        QCOMPARE(PocketsphinxEngine().supportedLocale(requested).value_or(QString()), expected);
    }

    void missingModelGivesTheLocaleError() {
        test::TestEnv env;
        auto engine = std::make_shared<PocketsphinxEngine>(env.tempDir() + "/no-models");
        LiveTranscriber t(engine, "en-US");
        try {
            doduvadiv::waitFor(t.start({}, {}));
            QFAIL("no error");
        } catch (const TranscriberError &e) {
            QCOMPARE(e.description(), "On-device transcription doesn't support en-US");
        }
    }

    void badFilesFailWithAText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << QByteArray() << "Couldn't read the audio file clip.wav: ";
        QTest::newRow("not audio") << QByteArray("this is not a sound file at all, just some words") << "Couldn't read the audio file clip.wav: ";
        // a valid 16 kHz mono WAV header with an empty data chunk
        const QByteArray header = QByteArray::fromHex("524946462400000057415645666d74201000000001000100803e0000007d0000020010006461746100000000");
        QTest::newRow("no samples") << header << "The audio file clip.wav holds no audio";
    }
    void badFilesFailWithAText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        test::TestEnv env;
        const QString path = env.tempDir() + "/clip.wav";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        LiveTranscriber t(std::make_shared<PocketsphinxEngine>(), "en-US");
        bool called = false;
        try {
            doduvadiv::waitFor(t.transcribe(path, {}, [&](const LiveTranscriber::Update &) { called = true; }));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.description().startsWith(expected), qPrintable(e.description()));
        }
        QVERIFY(!called);
    }

    void acronymsJoinTheDictionarySpelledOut() {
        PocketsphinxRecognizer::Model model{PocketsphinxEngine::defaultModelRoot() + "/en-us/en-us",
                                            PocketsphinxEngine::defaultModelRoot() + "/en-us/en-us.lm.bin",
                                            PocketsphinxEngine::defaultModelRoot() + "/en-us/cmudict-en-us.dict"};
        PocketsphinxRecognizer r(model);
        QCOMPARE(r.spelledPhones("NRR").value_or(QString()), "EH N AA R AA R");
        QVERIFY(!r.spelledPhones("Kubernetes"));
        r.setContextualStrings({"net retention", "NRR", "Kubernetes", "meeting"});
        QCOMPARE(r.addedWords(), (QHash<QString, QString>{{"nrr", "NRR"}}));
    }
};

QTEST_GUILESS_MAIN(TestPocketsphinx)
#include "tst_pocketsphinx.moc"
