#include "support/TestMain.h"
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

#include <cmath>
#include <mutex>

using namespace doduvadiv;

using doduvadiv::test::speak;
using doduvadiv::test::wordsRight;

namespace {
PocketsphinxRecognizer::Model usModel() {
    const QString root = PocketsphinxEngine::defaultModelRoot() + QStringLiteral("/en-us");
    return {root + QStringLiteral("/en-us"), root + QStringLiteral("/en-us.lm.bin"),
            root + QStringLiteral("/cmudict-en-us.dict")};
}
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

    // Every final segment is stamped where its words are in the recording,
    // the later utterances as much as the first.
    void segmentTimesFollowTheAudio() {
        test::TestEnv env;
        const QStringList sentences = {
            QStringLiteral("the weather is very nice today"),
            QStringLiteral("please send me the report by friday"),
            QStringLiteral("we will meet again next week"),
            QStringLiteral("thank you all for coming to the meeting"),
        };
        constexpr int rate = 16000;
        QVector<qint16> all(rate, 0); // a second of silence first
        QList<std::pair<double, double>> expected;
        for (int i = 0; i < sentences.size(); ++i) {
            const QString wav =
                speak(env.tempDir(), QStringLiteral("s%1.wav").arg(i), sentences[i], 140, QStringLiteral("en-us"));
            const QVector<qint16> samples = test::samples16k(wav);
            QVERIFY(!samples.isEmpty());
            const auto [first, last] = test::loudExtent(samples);
            QVERIFY(first >= 0);
            expected.append({double(all.size() + first) / rate, double(all.size() + last) / rate});
            all += samples;
            all += QVector<qint16>(rate * 5 / 2, 0); // a pause that ends the utterance
        }
        const QString file = env.tempDir() + QStringLiteral("/meeting.wav");
        QVERIFY(test::writeWav16k(file, all));

        LiveTranscriber transcriber(std::make_shared<PocketsphinxEngine>(), QStringLiteral("en-US"));
        std::vector<LiveTranscriber::Update> finals;
        std::mutex m;
        doduvadiv::waitFor(transcriber.transcribe(file, {}, [&](const LiveTranscriber::Update &u) {
            std::lock_guard lock(m);
            if (u.isFinal())
                finals.push_back(u);
        }));
        QString seen;
        for (const auto &u : finals)
            seen += QStringLiteral("[%1-%2] %3\n").arg(u.start, 0, 'f', 2).arg(u.end, 0, 'f', 2).arg(u.text);
        QVERIFY2(finals.size() == size_t(expected.size()), qPrintable(seen));
        for (int i = 0; i < expected.size(); ++i) {
            const auto &u = finals[size_t(i)];
            const QString where = QStringLiteral("segment %1 expected at %2-%3, got:\n%4")
                                      .arg(i)
                                      .arg(expected[i].first, 0, 'f', 2)
                                      .arg(expected[i].second, 0, 'f', 2)
                                      .arg(seen);
            QVERIFY2(std::abs(u.start - expected[i].first) <= 0.3, qPrintable(where));
            QVERIFY2(std::abs(u.end - expected[i].second) <= 0.3, qPrintable(where));
        }
    }

    // Real read speech (Debian's pocketsphinx-testdata): the product's search
    // gets at least as many words right as pocketsphinx's own defaults.
    void searchIsAtLeastAsAccurateAsTheDefaults() {
        const QString data = QStringLiteral("/usr/share/pocketsphinx/test/data");
        QList<std::pair<QVector<qint16>, QString>> recordings;
        static const QRegularExpression line(QStringLiteral("^<s>(.*)</s>\\s*\\(([^)]+)\\)\\s*$"));
        QFile transcripts(data + QStringLiteral("/librivox/transcription"));
        if (!transcripts.open(QIODevice::ReadOnly))
            QSKIP("pocketsphinx-testdata is not installed (scripts/install-deps installs it)");
        for (const QString &text : QString::fromUtf8(transcripts.readAll()).split(QLatin1Char('\n'))) {
            const auto m = line.match(text.trimmed());
            if (!m.hasMatch())
                continue;
            const QString wav = data + QStringLiteral("/librivox/") + m.captured(2) + QStringLiteral(".wav");
            recordings.append({test::samples16k(wav), m.captured(1).simplified()});
            QVERIFY2(!recordings.last().first.isEmpty(), qPrintable(wav));
        }
        QCOMPARE(recordings.size(), 5); // five sentences read from a book, 25 s

        auto wordsRightWith = [&](const QStringList &options) {
            PocketsphinxRecognizer::Model model = usModel();
            model.options = options;
            int errors = 0, words = 0;
            for (const auto &[samples, said] : recordings) {
                PocketsphinxRecognizer r(model); // each sentence as a file of its own
                QString heard;
                const auto collect = [&](const SpeechResult &result) {
                    if (result.isFinal)
                        heard += result.text + QLatin1Char(' ');
                };
                for (qsizetype at = 0; at < samples.size(); at += 1600) {
                    AudioBuffer buffer;
                    buffer.format = r.audioFormat();
                    const qsizetype n = qMin<qsizetype>(1600, samples.size() - at);
                    buffer.data = QByteArray(reinterpret_cast<const char *>(samples.constData() + at), n * 2);
                    r.process(buffer, collect);
                }
                r.finish(collect);
                errors += test::wordErrors(said, heard);
                words += int(said.split(QLatin1Char(' ')).size());
            }
            return 1.0 - double(errors) / words;
        };
        const double product = wordsRightWith({}); // the product passes no options
        const double defaults = wordsRightWith(PocketsphinxRecognizer::defaultSearchOptions());
        QVERIFY2(product >= defaults,
                 qPrintable(QStringLiteral("word accuracy %1, pocketsphinx's defaults %2").arg(product).arg(defaults)));
    }

    void localesWithAnInstalledModel_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en-US") << "en-US"
                               << "en-US";
        QTest::newRow("underscore") << "en_US"
                                    << "en-US";
        QTest::newRow("lower case") << "en-us"
                                    << "en-US";
        QTest::newRow("bare language") << "en"
                                       << "en-US";
        QTest::newRow("british not installed") << "en-GB"
                                               << "";
        QTest::newRow("german not installed") << "de-DE"
                                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("path tricks") << "../en-us"
                                     << "";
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
        QTest::newRow("not audio") << QByteArray("this is not a sound file at all, just some words")
                                   << "Couldn't read the audio file clip.wav: ";
        // a valid 16 kHz mono WAV header with an empty data chunk
        const QByteArray header = QByteArray::fromHex(
            "524946462400000057415645666d74201000000001000100803e0000007d0000020010006461746100000000");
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
        PocketsphinxRecognizer r(usModel());
        QCOMPARE(r.spelledPhones("NRR").value_or(QString()), "EH N AA R AA R");
        QVERIFY(!r.spelledPhones("Kubernetes"));
        r.setContextualStrings({"net retention", "NRR", "Kubernetes", "meeting"});
        QCOMPARE(r.addedWords(), (QHash<QString, QString>{{"nrr", "NRR"}}));
    }

    // Vocabulary updates: every acronym on the newest list keeps its written
    // form, however often the list changed; one dropped from it no longer maps.
    void vocabularyUpdatesKeepWrittenForms_data() {
        QTest::addColumn<QList<QStringList>>("lists");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one list") << QList<QStringList>{{"NRR"}} << "our nrr grew"
                                  << "our NRR grew";
        QTest::newRow("acronym added beside one kept") << QList<QStringList>{{"NRR"}, {"NRR", "ARR"}} << "nrr and arr"
                                                       << "NRR and ARR";
        QTest::newRow("acronym dropped") << QList<QStringList>{{"NRR", "ARR"}, {"ARR"}} << "nrr and arr"
                                         << "nrr and ARR";
        QTest::newRow("list cleared") << QList<QStringList>{{"NRR"}, {}} << "nrr"
                                      << "nrr";
        QTest::newRow("dropped and back") << QList<QStringList>{{"NRR"}, {"ARR"}, {"NRR"}} << "nrr and arr"
                                          << "NRR and arr";
        QTest::newRow("inside a phrase, three updates")
            << QList<QStringList>{{"the Q3 plan"}, {"Q3 NRR"}, {"NRR target", "Q3"}} << "q3 nrr"
            << "Q3 NRR";
    }
    void vocabularyUpdatesKeepWrittenForms() {
        QFETCH(QList<QStringList>, lists);
        QFETCH(QString, heard);
        QFETCH(QString, expected);
        PocketsphinxRecognizer r(usModel());
        for (const QStringList &list : lists)
            r.setContextualStrings(list);
        QCOMPARE(r.written(heard), expected);
        for (const QString &word : lists.last())
            if (r.spelledPhones(word)) // every acronym of the list can be heard
                QVERIFY2(r.addedWords().contains(word.toLower()), qPrintable(word));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPocketsphinx)
#include "tst_pocketsphinx.moc"
