/*
 * Checks speech recognition against audio whose words and timing the tests know, because they
 * synthesise it, cut it together or read it from a transcribed corpus. Some tests go through
 * LiveTranscriber and collect its final updates; others drive a PocketsphinxRecognizer by hand
 * with process, then finish. A vocabulary is set with setContextualStrings, and awaitVocabulary
 * has to come before checks that depend on a new word, because such a list is built on another
 * thread. Trailing silence is what closes an utterance and lets a finished vocabulary take over.
 * Tests whose tools or data are not installed are skipped.
 */
#include "support/TestMain.h"
#include "EspeakPhonemes.h"
#include "PocketsphinxEngine.h"
#include "PocketsphinxRecognizer.h"
#include "TermLanguageModel.h"
#include "audio/PitchEstimator.h"
#include "audio/LiveTranscriber.h"
#include "base/Async.h"
#include "platform/SpokenSamples.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QTest>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace doduvadiv;

using doduvadiv::test::speak;
using doduvadiv::test::wordsRight;

namespace {
// Leaves the options of the returned model empty, which stands for the product's own search
// settings; searchIsAtLeastAsAccurateAsTheDefaults fills them in to compare. The dictionary path
// is also read directly by espeakPronunciationsMatchTheDictionary.
PocketsphinxRecognizer::Model usModel() {
    const QString root = PocketsphinxEngine::defaultModelRoot() + QStringLiteral("/en-us");
    return {root + QStringLiteral("/en-us"), root + QStringLiteral("/en-us.lm.bin"),
            root + QStringLiteral("/cmudict-en-us.dict")};
}

// Feeds samples [from, to) to a recogniser in 4096-sample buffers, as capture does.
void feed(PocketsphinxRecognizer &r, const QVector<qint16> &samples, qsizetype from, qsizetype to,
          const SpeechRecognizer::ResultHandler &handler) {
    // The last buffer is cut to what is left, so nothing past `to` is read: 10000 samples go out
    // as 4096, 4096 and 1808. Nothing is flushed at the end, so one utterance can be fed over
    // several calls, as the tests that change the vocabulary in the middle of a sentence do.
    for (qsizetype at = from; at < to; at += 4096) {
        AudioBuffer buffer;
        buffer.format = r.audioFormat();
        const qsizetype n = qMin<qsizetype>(4096, to - at);
        // The size is in bytes, two for each qint16 sample. This QByteArray constructor copies the
        // data, so the buffer does not depend on the vector afterwards.
        buffer.data = QByteArray(reinterpret_cast<const char *>(samples.constData() + at), n * 2);
        r.process(buffer, handler);
    }
}

// Holds the build of every list naming `word` until released. A build that
// is not released in time goes on (and says so), so a recogniser that
// waits for it cannot hang the test.
struct HeldBuild {
    // The hook is static, so it sees the builds of every recogniser in the process and has to pick
    // its own by the word. It captures `this`, so the object must outlive any build that can still
    // be in the hook. The tests declare it after their recognisers, so it is destroyed first and
    // lets a held build go before a recogniser is torn down.
    explicit HeldBuild(const QString &word) {
        PocketsphinxRecognizer::setBuildHook([this, word](const QStringList &strings) {
            if (!strings.contains(word))
                return;
            // Tells the test that the build has really started, before blocking it. A test that
            // acquires `entered` knows from then on that the build is under way and cannot end
            // until `released` gets a permit or 30 s have passed.
            entered.release();
            if (!released.tryAcquire(1, 30000))
                timedOut = true;
        });
    }
    ~HeldBuild() {
        // Many permits at once, so that builds still waiting when a test returns early on a failed
        // check go on now and do not sit out their 30 s. The hook is taken away after that, so
        // later tests build without being held.
        released.release(100);
        PocketsphinxRecognizer::setBuildHook({});
    }
    // `entered` counts the builds that have reached the hook, `released` holds the permits to
    // leave it. The test thread and the build thread meet only through these two.
    QSemaphore entered, released;
    // Atomic because the build thread sets it and the test reads it. True means the 30 s ran out,
    // so whatever the test saw happen "during the build" may have happened after it; the tests
    // therefore check that it is still false.
    std::atomic<bool> timedOut{false};
};
} // namespace

class TestPocketsphinx : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A QSKIP in initTestCase skips the whole class, so the tests below can count on espeak-ng and
    // the US model. Festival, sox and the recorded test data are needed by some tests only, which
    // check for them on their own.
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
        // waitFor returns once the transcription has ended, so `updates` can be read without the
        // lock after it. The callback takes the mutex because updates may come from another
        // thread.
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
            // Final segments must come in time order and not overlap; 10 ms of slack absorbs
            // rounding of the times. Partial updates are passed over above, since they cover the
            // same stretch of audio as the final that follows them.
            QVERIFY(u.start >= lastEnd - 0.01);
            QVERIFY(u.end > u.start);
            lastEnd = u.end;
        }
        QVERIFY2(wordsRight(heard, said) >= 0.6, qPrintable(heard));
        QVERIFY(lastEnd <= 9.0); // the recording is about 6 s long
    }

    // Every final segment is stamped where its words are in the recording,
    // the later utterances as much as the first, with a vocabulary built into
    // a decoder of its own as much as without.
    void segmentTimesFollowTheAudio_data() {
        // The second row mixes an ordinary new word, an acronym and a phrase of common words, so
        // that the run with a vocabulary has to build additions to the dictionary and still keep
        // its times right.
        QTest::addColumn<QStringList>("vocabulary");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("new words") << QStringList{"Kubernetes", "NRR", "rollback plan"};
    }
    void segmentTimesFollowTheAudio() {
        QFETCH(QStringList, vocabulary);
        test::TestEnv env;
        const QStringList sentences = {
            QStringLiteral("the weather is very nice today"),
            QStringLiteral("please send me the report by friday"),
            QStringLiteral("we will meet again next week"),
            QStringLiteral("thank you all for coming to the meeting"),
        };
        constexpr int rate = 16000;
        // The silence in front shifts all the speech, so times counted from the first word and not
        // from the start of the file would be a second off and fail.
        QVector<qint16> all(rate, 0); // a second of silence first
        QList<std::pair<double, double>> expected;
        for (int i = 0; i < sentences.size(); ++i) {
            const QString wav =
                speak(env.tempDir(), QStringLiteral("s%1.wav").arg(i), sentences[i], 140, QStringLiteral("en-us"));
            const QVector<qint16> samples = test::samples16k(wav);
            QVERIFY(!samples.isEmpty());
            const auto [first, last] = test::loudExtent(samples);
            QVERIFY(first >= 0);
            // Positions are taken before the samples are appended, so all.size() is where this
            // sentence starts. If its first loud sample is number 1600, the first sentence is
            // expected to start at (16000 + 1600) / 16000 = 1.1 s. Using the loud extent and not
            // the file's ends keeps the synthesiser's own silence out of the expected times.
            expected.append({double(all.size() + first) / rate, double(all.size() + last) / rate});
            all += samples;
            // 16000 * 5 / 2 is 40000 samples, 2.5 s. With a shorter gap two sentences could run
            // into one utterance, and the count of finals would no longer match the count of
            // sentences.
            all += QVector<qint16>(rate * 5 / 2, 0); // a pause that ends the utterance
        }
        const QString file = env.tempDir() + QStringLiteral("/meeting.wav");
        QVERIFY(test::writeWav16k(file, all));

        LiveTranscriber transcriber(std::make_shared<PocketsphinxEngine>(), QStringLiteral("en-US"));
        std::vector<LiveTranscriber::Update> finals;
        std::mutex m;
        doduvadiv::waitFor(transcriber.transcribe(file, vocabulary, [&](const LiveTranscriber::Update &u) {
            std::lock_guard lock(m);
            if (u.isFinal())
                finals.push_back(u);
        }));
        QString seen;
        for (const auto &u : finals)
            seen += QStringLiteral("[%1-%2] %3\n").arg(u.start, 0, 'f', 2).arg(u.end, 0, 'f', 2).arg(u.text);
        // The counts must agree before the loop, which pairs the two lists by index and would
        // otherwise read past the end of `finals`. `seen` lists what came, so that a failure shows
        // the lost or split segment.
        QVERIFY2(finals.size() == size_t(expected.size()), qPrintable(seen));
        for (int i = 0; i < expected.size(); ++i) {
            const auto &u = finals[size_t(i)];
            const QString where = QStringLiteral("segment %1 expected at %2-%3, got:\n%4")
                                      .arg(i)
                                      .arg(expected[i].first, 0, 'f', 2)
                                      .arg(expected[i].second, 0, 'f', 2)
                                      .arg(seen);
            // Start and end may each be 0.3 s off. The error must not grow over the recording: a
            // drift that passes in the first sentence would add up and fail in the fourth.
            QVERIFY2(std::abs(u.start - expected[i].first) <= 0.3, qPrintable(where));
            QVERIFY2(std::abs(u.end - expected[i].second) <= 0.3, qPrintable(where));
        }
    }

    // Real read speech (Debian's pocketsphinx-testdata): the product's search
    // gets at least as many words right as pocketsphinx's own defaults.
    void searchIsAtLeastAsAccurateAsTheDefaults() {
        const QString data = QStringLiteral("/usr/share/pocketsphinx/test/data");
        QList<std::pair<QVector<qint16>, QString>> recordings;
        // Group 1 is the text, group 2 the name of the recording. "<s> hello there </s> (clip-01)"
        // gives "hello there" once simplified, and the file clip-01.wav. Lines of another shape,
        // such as the empty one after the last newline, are skipped by the caller.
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
        // A fixed count, so that a transcript whose lines stop matching the expression fails here
        // and does not quietly shrink the comparison to fewer sentences.
        QCOMPARE(recordings.size(), 5); // five sentences read from a book, 25 s

        // Runs the same recordings through one set of search options and gives one accuracy for
        // them together. Errors and words are summed before dividing, so a long sentence weighs
        // more than a short one: 6 errors in 60 words give 0.9, however they are spread over the
        // sentences.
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
                // 1600 samples are a tenth of a second at 16 kHz. Both option sets get identical
                // buffers, so a difference in accuracy comes from the options alone.
                for (qsizetype at = 0; at < samples.size(); at += 1600) {
                    AudioBuffer buffer;
                    buffer.format = r.audioFormat();
                    const qsizetype n = qMin<qsizetype>(1600, samples.size() - at);
                    buffer.data = QByteArray(reinterpret_cast<const char *>(samples.constData() + at), n * 2);
                    r.process(buffer, collect);
                }
                // Gets the same handler as process, because the recording may stop before a pause
                // has closed its last utterance, and a final delivered here has to count as well.
                r.finish(collect);
                errors += test::wordErrors(said, heard);
                words += int(said.split(QLatin1Char(' ')).size());
            }
            return 1.0 - double(errors) / words;
        };
        const double product = wordsRightWith({}); // the product's own settings
        const double defaults = wordsRightWith(PocketsphinxRecognizer::defaultSearchOptions());
        QVERIFY2(product >= defaults,
                 qPrintable(QStringLiteral("word accuracy %1, pocketsphinx's defaults %2").arg(product).arg(defaults)));
    }

    // Spelling variants of an installed locale, by separator, case or a missing region, all come
    // back in the one form "en-US". Another region of the same language is not served by the US
    // model: en-GB gets no locale, just as de-DE does.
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
        // The name of an installed model directory with a path in front of it is not a locale,
        // even though joining it to a directory could lead to an existing model.
        QTest::newRow("path tricks") << "../en-us"
                                     << "";
    }
    void localesWithAnInstalledModel() {
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        // value_or turns "no such locale" into a null QString, so matches and refusals go through
        // the same comparison; QString treats null and empty as equal.
        QCOMPARE(PocketsphinxEngine().supportedLocale(requested).value_or(QString()), expected);
    }

    // Points the engine at a directory without models and expects start to report it as a
    // TranscriberError naming the locale. QFAIL returns from the test and throws nothing, so it
    // cannot end up in the catch below it.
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

    // The expected texts are beginnings, not whole messages: a read failure goes on with a reason
    // after the colon, which may differ between library versions. A file that can be read but
    // holds no samples gets a message of its own.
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
        // Closed before the transcriber opens the path, so that the bytes have left QFile's write
        // buffer and are there to be read.
        f.close();
        LiveTranscriber t(std::make_shared<PocketsphinxEngine>(), "en-US");
        bool called = false;
        try {
            doduvadiv::waitFor(t.transcribe(path, {}, [&](const LiveTranscriber::Update &) { called = true; }));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.description().startsWith(expected), qPrintable(e.description()));
        }
        // The failure has to be the only outcome; an update delivered before the error would have
        // shown the user a transcript from a broken file.
        QVERIFY(!called);
    }

    // Words the dictionary lacks join it: acronyms and words with digits
    // spelled out, other words as espeak-ng says them; all keep their
    // written form. Words it has are left alone.
    void unknownWordsJoinTheDictionary() {
        PocketsphinxRecognizer r(usModel());
        // The letters' names strung together: N is "EH N" and each R is "AA R". A word with no
        // spelled form, such as Kubernetes, gives no value, and its pronunciation has to come from
        // espeak-ng.
        QCOMPARE(r.spelledPhones("NRR").value_or(QString()), "EH N AA R AA R");
        QVERIFY(!r.spelledPhones("Kubernetes"));
        // Two words for espeak-ng at once: each gets its own phonemes.
        r.setContextualStrings({"net retention", "NRR", "Kubernetes", "meeting", "K8s", "Grafana"});
        // The list holds words new to the dictionary, so it is built on another thread. Without
        // waiting, the checks below could still see the recogniser without its new words.
        r.awaitVocabulary();
        // Keys are lower case, as the recogniser hears the words, and values are the written forms
        // to put back. "net retention" and "meeting" leave no entry because the dictionary already
        // has their words.
        QCOMPARE(r.addedWords(), (QHash<QString, QString>{
                                     {"nrr", "NRR"}, {"kubernetes", "Kubernetes"}, {"k8s", "K8s"}, {"grafana", "Grafana"}}));
        // Letter by letter and digit by digit: K is "K EY", 8 is "EY T", s is "EH S".
        QCOMPARE(r.pronunciation("K8s").value_or(QString()), "K EY EY T EH S");
        QCOMPARE(r.pronunciation("Kubernetes").value_or(QString()), "K Y UW B ER N IY T S");
        QCOMPARE(r.pronunciation("Grafana").value_or(QString()), "G R AE F AA N AH");
        QVERIFY(r.isBiased());
    }

    // espeak-ng's phonemes mapped to the model's phones come close to the
    // dictionary's own entry for words it has: at most one phone in four
    // differs (espeak-ng reduces unstressed vowels the dictionary keeps).
    void espeakPronunciationsMatchTheDictionary_data() {
        QTest::addColumn<QString>("word");
        for (const char *w : {"thought", "church", "judge", "measure", "button", "water", "orange", "kitchen",
                              "mountain", "yellow", "thinking", "rollback", "ledger", "boy", "cow", "hair", "cure",
                              "father", "bird", "vision", "happy", "sister", "window", "quarterly", "forecast"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void espeakPronunciationsMatchTheDictionary() {
        QFETCH(QString, word);
        // Looks up the first entry in the model's own dictionary as the reference. The space after
        // the word keeps longer words out, so "boy" matches "boy B OY" but not a line for
        // "boyish", and also skips alternative entries with a number in brackets. mid(4) then
        // leaves "B OY".
        QFile dict(usModel().dictionary);
        QVERIFY(dict.open(QIODevice::ReadOnly));
        QString entry;
        for (const QByteArray &line : dict.readAll().split('\n'))
            if (line.startsWith(word.toLatin1() + ' ')) {
                entry = QString::fromLatin1(line.mid(word.size() + 1)).trimmed();
                break;
            }
        QVERIFY2(!entry.isEmpty(), "the dictionary has the word");
        const QString espeak = EspeakPhonemes::phonemesOf({word}).value(word);
        QVERIFY2(!espeak.isEmpty(), "espeak-ng says the word");
        const std::optional<QString> mapped = EspeakPhonemes::toModelPhones(espeak);
        // A phoneme the mapping does not know gives no value at all, so a gap in the table shows
        // here with espeak-ng's own output and not as a bad distance further down.
        QVERIFY2(mapped, qPrintable(espeak));
        const QStringList want = entry.split(' '), got = mapped->split(' ');
        // The phones are separated by spaces, so the word comparison serves as a phone comparison:
        // one wrong phone counts as one wrong word.
        const int distance = test::wordErrors(want.join(' '), got.join(' '));
        // A quarter of the phones may differ, and one always may, or short words could never be
        // off at all. With 8 phones 2 errors pass (2 * 4 <= 8), with 7 they fail (8 > 7), and with
        // 3 phones a single error passes by the second condition only.
        QVERIFY2(distance * 4 <= want.size() || distance <= 1,
                 qPrintable(QStringLiteral("%1: dictionary %2, espeak-ng %3 → %4").arg(word, entry, espeak, *mapped)));
    }

    // One phoneme without a counterpart refuses the whole word; leaving it out would put a wrong
    // pronunciation into the dictionary. The last line shows what does map: b gives B, 'V gives AH
    // with its stress mark dropped, ? gives T, and n- becomes the two phones AH N.
    void phonemesWithoutCounterpartAreRefused() {
        QVERIFY(!EspeakPhonemes::toModelPhones("k_'a_Q_t"));
        QVERIFY(!EspeakPhonemes::toModelPhones(""));
        QCOMPARE(EspeakPhonemes::toModelPhones("b_'V_?_n-").value_or(QString()), "B AH T AH N");
    }

    // A term made of common words is heard once it is in the vocabulary, and
    // a spoken question reaches the caller with its "?".
    void termsOfCommonWordsAreHeard() {
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty())
            QSKIP("Festival is not installed (scripts/install-deps installs it)");
        test::TestEnv env;
        const QString wav = test::speakFestival(env.tempDir(), QStringLiteral("q.wav"),
                                                QStringLiteral("What is the rollback plan for the ledger migration?"));
        QVERIFY(!wav.isEmpty());
        LiveTranscriber transcriber(std::make_shared<PocketsphinxEngine>(), QStringLiteral("en-US"));
        QStringList finals;
        std::mutex m;
        // Neither term needs a new dictionary word, so this shows the effect of the terms'
        // language model alone. The finals are joined before checking, because the sentence may
        // come in more than one segment.
        doduvadiv::waitFor(transcriber.transcribe(wav, {"rollback plan", "ledger migration"},
                                                  [&](const LiveTranscriber::Update &u) {
                                                      std::lock_guard lock(m);
                                                      if (u.isFinal())
                                                          finals.append(u.text);
                                                  }));
        const QString heard = finals.join(' ');
        QVERIFY2(heard.contains("rollback plan") && heard.contains("ledger migration"), qPrintable(heard));
        // The sentence ends in silence or the end of the file, so its question mark is the last
        // character of the last final.
        QVERIFY2(heard.endsWith('?'), qPrintable(heard));
    }

    // A new list of words the search already knows replaces the terms' model
    // in place: the next utterance hears the new terms, and terms dropped
    // from the list, or the whole list, get no help any more.
    void changedTermsShapeTheNextUtterance() {
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty())
            QSKIP("Festival is not installed (scripts/install-deps installs it)");
        test::TestEnv env;
        const QString wav = test::speakFestival(env.tempDir(), QStringLiteral("q.wav"),
                                                QStringLiteral("Can you share the Grafana link with the team?"));
        const QVector<qint16> samples = test::samples16k(wav);
        QVERIFY(!samples.isEmpty());
        PocketsphinxRecognizer r(usModel());
        // Plays the same recording to the same recogniser each time and returns the finals of that
        // round, so the four results below differ only by the vocabulary set before them. The
        // second of silence and the call to finish close the utterance, so a list set afterwards
        // meets no open one.
        const auto hear = [&] {
            QString heard;
            const auto collect = [&](const SpeechResult &result) {
                if (result.isFinal)
                    heard += result.text + QLatin1Char(' ');
            };
            AudioBuffer buffer;
            buffer.format = r.audioFormat();
            buffer.data = QByteArray(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);
            r.process(buffer, collect);
            // 16000 samples of two bytes each, one second at 16 kHz.
            buffer.data = QByteArray(16000 * 2, '\0'); // silence ends the utterance
            r.process(buffer, collect);
            r.finish(collect);
            return heard;
        };
        r.setContextualStrings({"Grafana", "quarterly roadmap"});
        r.awaitVocabulary();
        const QString first = hear();
        QVERIFY2(first.contains("Grafana"), qPrintable(first));
        // No wait here: these words are all known to the search, so the list replaces the terms'
        // model without a build on another thread and isBiased can be checked at once.
        r.setContextualStrings({"quarterly roadmap"});
        QVERIFY(r.isBiased());
        const QString dropped = hear();
        // Compared without regard to case, unlike the check for the first round. Once the term is
        // dropped its written form may no longer be put back, so a word still heard could come out
        // as "grafana" and a strict comparison would miss it.
        QVERIFY2(!dropped.contains("grafana", Qt::CaseInsensitive), qPrintable(dropped));
        r.setContextualStrings({}); // the general model alone: a word of no term gets no help
        QVERIFY(!r.isBiased());
        const QString cleared = hear();
        QVERIFY2(!cleared.contains("grafana", Qt::CaseInsensitive), qPrintable(cleared));
        r.setContextualStrings({"rollback plan", "Grafana"});
        r.awaitVocabulary();
        const QString back = hear();
        QVERIFY2(back.contains("Grafana"), qPrintable(back));
    }

    // Which words of the terms' model are likely anywhere: a term of one word,
    // and a word of a longer term only when the general model lacks it; the
    // others are likely only after the words before them in their term.
    void soundAlikeRule_data() {
        // Each row gives the terms, the words the general model does not know, and the words that
        // must then be likely without any context. The rows with only common words expect none, so
        // saying "error" by itself is not pulled towards the term "error budget".
        QTest::addColumn<QList<QStringList>>("terms");
        QTest::addColumn<QStringList>("generalLacks");
        QTest::addColumn<QStringList>("boosted");
        QTest::newRow("a term of one word") << QList<QStringList>{{"runbook"}} << QStringList{}
                                            << QStringList{"runbook"};
        QTest::newRow("two common words") << QList<QStringList>{{"error", "budget"}} << QStringList{} << QStringList{};
        QTest::newRow("three common words")
            << QList<QStringList>{{"root", "cause", "analysis"}} << QStringList{} << QStringList{};
        QTest::newRow("a word that is also a term of its own")
            << QList<QStringList>{{"error", "budget"}, {"budget"}} << QStringList{} << QStringList{"budget"};
        QTest::newRow("a word the general model lacks")
            << QList<QStringList>{{"grafana", "dashboard"}} << QStringList{"grafana"} << QStringList{"grafana"};
        // sharding is a term of one word and nrr is missing from the general model, so those two
        // are likely anywhere. error, budget, target, on and call are common words in longer terms
        // and depend on the word before them.
        QTest::newRow("a mixed pack")
            << QList<QStringList>{{"sharding"}, {"error", "budget"}, {"nrr", "target"}, {"on", "call"}}
            << QStringList{"nrr"} << QStringList{"sharding", "nrr"};
    }
    void soundAlikeRule() {
        QFETCH(QList<QStringList>, terms);
        QFETCH(QStringList, generalLacks);
        QFETCH(QStringList, boosted);
        const QSet<QString> lacks(generalLacks.begin(), generalLacks.end());
        const QByteArray arpa = TermLanguageModel::arpa(terms, lacks);
        // The unigrams with a probability: "-99" is none.
        QSet<QString> likely;
        QSet<QString> listed;
        bool unigrams = false;
        for (const QByteArray &line : arpa.split('\n')) {
            // Lines with a backslash are the section marks of the ARPA format. Only the one for
            // 1-grams switches collecting on, and the next mark of any kind switches it off, so
            // pairs of words are not read as single ones.
            if (line.startsWith('\\')) {
                unigrams = line == "\\1-grams:";
                continue;
            }
            const QList<QByteArray> fields = line.split(' ');
            // A unigram line is the log probability, the word and perhaps a back-off weight, so
            // fewer than two fields means a blank or foreign line. Entries starting with "<" are
            // the sentence marks and belong to no term.
            if (!unigrams || fields.size() < 2 || fields[1].startsWith('<'))
                continue;
            listed.insert(QString::fromUtf8(fields[1]));
            if (fields[0].toDouble() > -98)
                likely.insert(QString::fromUtf8(fields[1]));
        }
        QCOMPARE(likely, QSet<QString>(boosted.begin(), boosted.end()));
        // The same rule is asked for in a second way: the function that names the boosted words
        // must agree with the model text, or callers using one would be at odds with a search
        // using the other.
        QCOMPARE(TermLanguageModel::boostedAlone(terms, lacks), likely);
        // Every word is in the model, and each word after the first of its
        // term follows the word before it.
        for (const QStringList &term : terms) {
            for (const QString &w : term)
                QVERIFY2(listed.contains(w), qPrintable(w));
            // Looks for each neighbouring pair: root, cause, analysis must give " root cause" and
            // " cause analysis". The leading space is the one after the probability and keeps the
            // first word from matching the tail of a longer one. A term of one word has no pairs
            // and skips the loop.
            for (qsizetype i = 1; i < term.size(); ++i)
                QVERIFY2(arpa.contains(' ' + (term[i - 1] + ' ' + term[i]).toUtf8()),
                         qPrintable(term[i - 1] + ' ' + term[i]));
        }
    }

    // A vocabulary with a word new to the dictionary is built on a thread of
    // its own: the recogniser goes on hearing with the list before while the
    // build runs, and takes the new one over between utterances, from the
    // utterance after the one the build ended in.
    void vocabularyIsSwappedInBetweenUtterances() {
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty())
            QSKIP("Festival is not installed (scripts/install-deps installs it)");
        test::TestEnv env;
        const QString wav = test::speakFestival(env.tempDir(), QStringLiteral("g.wav"),
                                                QStringLiteral("Can you share the Grafana link with the team?"));
        QVector<qint16> samples = test::samples16k(wav);
        QVERIFY(!samples.isEmpty());
        // Taken before the silence is added, so the halfway point lies in the speech and the list
        // below is set while an utterance is open.
        const qsizetype middle = samples.size() / 2;
        samples += QVector<qint16>(16000, 0); // silence ends the utterance
        PocketsphinxRecognizer r(usModel());
        QStringList finals;
        const auto collect = [&](const SpeechResult &result) {
            if (result.isFinal)
                finals.append(result.text);
        };
        // Must be in place before the list is set, because the build starts at once and would run
        // through without being held.
        HeldBuild held(QStringLiteral("Grafana"));
        // Set in the middle of the first utterance; its build starts at once.
        feed(r, samples, 0, middle, collect);
        r.setContextualStrings({"Grafana"});
        // Waits until the build is in the hook. Only then is it certain that the audio fed from
        // here on is heard while a build is running.
        QVERIFY(held.entered.tryAcquire(1, 30000));
        feed(r, samples, middle, samples.size(), collect);
        // A whole utterance more while the build is held.
        feed(r, samples, 0, samples.size(), collect);
        // Two finals while the build is still held prove that process did not wait for it. That
        // holds only if the hold did not run out, which is why timedOut is checked along with it.
        QCOMPARE(finals.size(), 2);
        QVERIFY(!held.timedOut);
        // Released in the middle of the third: the build ends there, and the
        // third is still heard with the list before.
        feed(r, samples, 0, middle, collect);
        held.released.release();
        r.awaitVocabulary();
        // The build has ended but the third utterance is still open, so the recogniser stays with
        // the list before, which was none. Switching now would change the search in the middle of
        // a sentence.
        QVERIFY(!r.isBiased());
        feed(r, samples, middle, samples.size(), collect);
        feed(r, samples, 0, samples.size(), collect);
        r.finish(collect);
        QCOMPARE(finals.size(), 4);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!finals[i].contains("Grafana"), qPrintable(finals.join(" | ")));
        // Together with the loop above this fixes the moment of the change: utterances one to
        // three miss the term, the first one begun after the build has it.
        QVERIFY2(finals[3].contains("Grafana"), qPrintable(finals.join(" | ")));
        QVERIFY(r.isBiased());
        QVERIFY(!held.timedOut);
    }

    // Two recognisers (a meeting's two transcribers) build their vocabularies
    // side by side: while one build is held, the other recogniser's build
    // ends and it hears its own term.
    void recognisersBuildWithoutWaitingForEachOther() {
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty())
            QSKIP("Festival is not installed (scripts/install-deps installs it)");
        test::TestEnv env;
        // Silence is added only to a recording that has samples. Otherwise a failed synthesis
        // would turn into a second of silence and pass the isEmpty check below.
        const auto spoken = [&](const QString &name, const QString &text) {
            QVector<qint16> s = test::samples16k(test::speakFestival(env.tempDir(), name, text));
            if (!s.isEmpty())
                s += QVector<qint16>(16000, 0);
            return s;
        };
        const QVector<qint16> grafana = spoken("g.wav", "Can you share the Grafana link with the team?");
        const QVector<qint16> kubernetes = spoken("k.wav", "Is Kubernetes running in every region?");
        QVERIFY(!grafana.isEmpty() && !kubernetes.isEmpty());
        PocketsphinxRecognizer call(usModel()), microphone(usModel());
        // One hook serves both recognisers. It stops the build with "Grafana" in its list and lets
        // the one with "Kubernetes" pass, so only `call` is held up.
        HeldBuild held(QStringLiteral("Grafana"));
        call.setContextualStrings({"Grafana"});
        QVERIFY(held.entered.tryAcquire(1, 30000));
        microphone.setContextualStrings({"Kubernetes"});
        microphone.awaitVocabulary();
        // If the builds shared a queue, the wait above would end only after the hold had run out
        // after 30 s, and timedOut would show it.
        QVERIFY2(!held.timedOut, "the other build waited for the held one");
        QStringList heard, callHeard;
        feed(microphone, kubernetes, 0, kubernetes.size(), [&](const SpeechResult &r) {
            if (r.isFinal)
                heard.append(r.text);
        });
        QVERIFY2(heard.join(' ').contains("Kubernetes"), qPrintable(heard.join(" | ")));
        // The held one goes on hearing with what it had.
        const auto collectCall = [&](const SpeechResult &r) {
            if (r.isFinal)
                callHeard.append(r.text);
        };
        feed(call, grafana, 0, grafana.size(), collectCall);
        // The silence at the end of the recording closes the utterance without finish, so `call`
        // has no open one when its build is released below. The new list can then take effect for
        // the very next recording.
        QCOMPARE(callHeard.size(), 1);
        QVERIFY(!held.timedOut);
        held.released.release();
        call.awaitVocabulary();
        feed(call, grafana, 0, grafana.size(), collectCall);
        QCOMPARE(callHeard.size(), 2);
        QVERIFY2(callHeard[1].contains("Grafana"), qPrintable(callHeard.join(" | ")));
    }

    // Vocabularies users can type: nothing breaks, the recogniser goes on
    // recognising, and only sayable words shape the model.
    void badVocabulariesAreSurvived_data() {
        // `biased` tells whether the last list leaves the recogniser with something sayable. The
        // emoji row does because of "launch", the right-to-left row has no word that can be said,
        // and a common word counts even though the dictionary has it. The last row ends on an
        // empty list, which has to undo the full one before it.
        QTest::addColumn<QList<QStringList>>("lists");
        QTest::addColumn<bool>("biased");
        QStringList many;
        for (int i = 0; i < 10000; ++i)
            many.append(QStringLiteral("term%1 plan").arg(i));
        QTest::newRow("10,000 terms") << QList<QStringList>{LiveTranscriber::vocabularyStrings(many)} << true;
        QTest::newRow("200 characters")
            << QList<QStringList>{{QString(200, 'x'), QStringLiteral("the plan ").repeated(22)}} << true;
        QTest::newRow("emoji") << QList<QStringList>{{"🚀", "🎉 launch"}} << true;
        QTest::newRow("right to left") << QList<QStringList>{{"שלום עולם", "مرحبا"}} << false;
        QTest::newRow("digits") << QList<QStringList>{{"K8s", "Q3"}} << true;
        QTest::newRow("a common word") << QList<QStringList>{{"the"}} << true;
        QTest::newRow("case duplicates") << QList<QStringList>{{"Grafana", "grafana", "GRAFANA"}} << true;
        QTest::newRow("empty after full") << QList<QStringList>{{"rollback plan", "Kubernetes"}, {}} << false;
    }
    void badVocabulariesAreSurvived() {
        QFETCH(QList<QStringList>, lists);
        QFETCH(bool, biased);
        PocketsphinxRecognizer r(usModel());
        // The lists follow each other without a wait, so a later one can arrive while an earlier
        // one is still being built. After awaitVocabulary the last one must be in force, whatever
        // order the builds end in.
        for (const QStringList &list : lists)
            r.setContextualStrings(list);
        r.awaitVocabulary();
        QCOMPARE(r.isBiased(), biased);
        AudioBuffer silence;
        silence.format = r.audioFormat();
        silence.data = QByteArray(16000 * 2, '\0');
        // Only the call matters, not its result: a search broken by the vocabulary would fail
        // here, when it has to decode audio with it.
        r.process(silence, [](const SpeechResult &) {});
        r.finish([](const SpeechResult &) {});
        // Three spellings of one word make one entry, and the first one listed gives the written
        // form.
        if (QTest::currentDataTag() == QLatin1String("case duplicates"))
            QCOMPARE(r.addedWords(), (QHash<QString, QString>{{"grafana", "Grafana"}}));
    }

    // A recording fed live while its vocabulary changes a hundred times:
    // every sentence still comes out as one final segment where it was said.
    void vocabularyChangesLoseNoSegment() {
        test::TestEnv env;
        const QStringList sentences = {
            QStringLiteral("the weather is very nice today"),
            QStringLiteral("please send me the report by friday"),
            QStringLiteral("we will meet again next week"),
            QStringLiteral("thank you all for coming to the meeting"),
            QStringLiteral("the train was late again this morning"),
            QStringLiteral("we hired two new people last month"),
        };
        constexpr int rate = 16000;
        QVector<qint16> all(rate, 0);
        QList<std::pair<double, double>> expected;
        for (int i = 0; i < sentences.size(); ++i) {
            const QString wav =
                speak(env.tempDir(), QStringLiteral("s%1.wav").arg(i), sentences[i], 140, QStringLiteral("en-us"));
            const QVector<qint16> samples = test::samples16k(wav);
            QVERIFY(!samples.isEmpty());
            const auto [first, last] = test::loudExtent(samples);
            expected.append({double(all.size() + first) / rate, double(all.size() + last) / rate});
            all += samples;
            all += QVector<qint16>(rate * 5 / 2, 0);
        }

        LiveTranscriber transcriber(std::make_shared<PocketsphinxEngine>(), QStringLiteral("en-US"));
        std::vector<LiveTranscriber::Update> finals;
        std::mutex m;
        doduvadiv::waitFor(transcriber.start({"rollback plan"}, [&](const LiveTranscriber::Update &u) {
            std::lock_guard lock(m);
            if (u.isFinal())
                finals.push_back(u);
        }));
        // The cycle goes from a list with a new word to one with an acronym to no list at all, so
        // the changes keep switching between building, replacing and clearing.
        const QList<QStringList> lists{{"rollback plan", "Kubernetes"}, {"ledger migration", "NRR"}, {}};
        constexpr qsizetype chunk = 4096; // what the sound server delivers
        // Rounds up, so that the last, shorter chunk is fed too: 10000 samples make (10000 + 4095)
        // / 4096 = 3 chunks.
        const qsizetype chunks = (all.size() + chunk - 1) / chunk;
        int changes = 0;
        for (qsizetype c = 0; c < chunks; ++c) {
            AudioBuffer buffer;
            buffer.format = PocketsphinxEngine::recognizerFormat();
            const qsizetype n = qMin(chunk, all.size() - c * chunk);
            buffer.data = QByteArray(reinterpret_cast<const char *>(all.constData() + c * chunk), n * 2);
            transcriber.append(buffer);
            // Two changes after each chunk, so the hundred are used up after 50 chunks, about 12.8
            // s of audio, while sentences are being spoken and in the pauses between them. The
            // index takes the old value of the counter, so the first change uses list 0 and the
            // hundredth 99 % 3 = 0 again.
            for (int k = 0; k < 2 && changes < 100; ++k)
                transcriber.setVocabulary(lists[changes++ % lists.size()]);
            // A chunk holds 4096 / 16000 = 0.256 s of audio. Feeding without a pause would send
            // the changes in one burst and leave no builds ending while audio is still coming in.
            QThread::msleep(60); // about four times real time
        }
        // Guards the test itself: with fewer than 50 chunks the vocabulary would change less often
        // than promised. The silence alone, 1 s and six times 2.5 s, already fills 63.
        QCOMPARE(changes, 100);
        // Waiting for stop lets the last sentence's final arrive and ends the callbacks, so
        // `finals` is read below without the lock.
        doduvadiv::waitFor(transcriber.stop());

        QString seen;
        for (const auto &u : finals)
            seen += QStringLiteral("[%1-%2] %3\n").arg(u.start, 0, 'f', 2).arg(u.end, 0, 'f', 2).arg(u.text);
        QVERIFY2(finals.size() == size_t(sentences.size()), qPrintable(seen));
        for (int i = 0; i < expected.size(); ++i) {
            const auto &u = finals[size_t(i)];
            // Twice the tolerance of segmentTimesFollowTheAudio, as the search is being exchanged
            // under the audio. A segment credited to the neighbouring sentence would still be
            // seconds off.
            QVERIFY2(std::abs(u.start - expected[i].first) <= 0.6 && std::abs(u.end - expected[i].second) <= 0.6,
                     qPrintable(QStringLiteral("segment %1 expected at %2-%3, got:\n%4")
                                    .arg(i)
                                    .arg(expected[i].first, 0, 'f', 2)
                                    .arg(expected[i].second, 0, 'f', 2)
                                    .arg(seen)));
        }
    }

    // The end of an utterance: a sentence said as a question (its last words
    // rising) ends in "?", the same sentence said as a statement does not,
    // and audio with no speech in it, long speech without a pause and
    // clipped speech end without a failure, a stall, a lost segment or a
    // question from noise.
    void endOfUtterance_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("question"); // 1: ends in "?", 0: no "?", -1: no words to judge
        QTest::newRow("statement said as a question") << "rising" << 1;
        QTest::newRow("the same said as a statement") << "statement" << 0;
        QTest::newRow("clipped question") << "clipped" << 1;
        QTest::newRow("silence") << "silence" << -1;
        QTest::newRow("noise") << "noise" << -1;
        QTest::newRow("music") << "chord" << -1;
        QTest::newRow("a minute without a pause") << "monologue" << 0;
    }
    void endOfUtterance() {
        QFETCH(QString, kind);
        QFETCH(int, question);
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            QSKIP("Festival and sox are needed (scripts/install-deps installs them)");
        test::TestEnv env;
        constexpr int rate = 16000;
        const QString dir = env.tempDir();
        // Runs sox to its end and is true only when it started, finished within a minute and
        // returned 0. The callers wrap it in QVERIFY, so a failed step does not go on with a
        // missing file.
        auto sox = [&](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral("sox"), args);
            return p.waitForFinished(60000) && p.exitCode() == 0;
        };
        const QString sentence = QStringLiteral("The build is green again.");
        QVector<qint16> audio;
        if (kind == QLatin1String("rising") || kind == QLatin1String("statement") || kind == QLatin1String("clipped")) {
            const QString said = test::speakFestival(dir, QStringLiteral("said.wav"), sentence);
            QVERIFY(!said.isEmpty());
            QString wav = said;
            if (kind != QLatin1String("statement")) {
                // The last words rise by five semitones, as a spoken question's do.
                const auto [first, last] = test::loudExtent(test::samples16k(said));
                QVERIFY(last > 0);
                wav = dir + QStringLiteral("/rising.wav");
                // The bend starts 0.45 s before the last loud sample and lasts to about that
                // sample, rising by 500 cents, which are five semitones. With the last loud sample
                // at 32000 the argument is "1.550,500,+0.45". max keeps the start at 0 for a
                // recording shorter than the bend.
                QVERIFY(sox({said, wav, QStringLiteral("bend"),
                             QStringLiteral("%1,500,+0.45").arg(std::max(0.0, double(last) / rate - 0.45), 0, 'f', 3)}));
            }
            if (kind == QLatin1String("clipped")) {
                const QString loud = dir + QStringLiteral("/clipped.wav");
                // Six times the amplitude pushes any sample above about a sixth of full scale,
                // 5461 of 32767, into the limit, which flattens the peaks but keeps the pitch. -V1
                // quiets the clipping warnings, which are wanted here.
                QVERIFY(sox({QStringLiteral("-V1"), wav, loud, QStringLiteral("vol"), QStringLiteral("6")}));
                wav = loud;
            }
            audio = test::samples16k(wav);
        } else if (kind == QLatin1String("monologue")) {
            // Sentences run together for a minute: one utterance.
            const QString said = test::speakFestival(
                dir, QStringLiteral("said.wav"),
                QStringLiteral("we moved the services to the new cluster and the team finished the audit"));
            QVector<qint16> one = test::samples16k(said);
            const auto [first, last] = test::loudExtent(one);
            QVERIFY(last > first);
            // Cuts the silence off both ends so that the copies follow each other without a pause.
            // `last` is the index of a loud sample, so the length needs the + 1. The check above
            // it also makes sure the piece is not empty, or the loop below would never end.
            one = one.mid(first, last - first + 1);
            while (audio.size() < 60 * rate)
                audio += one;
        } else if (kind == QLatin1String("chord")) {
            const QString wav = dir + QStringLiteral("/chord.wav");
            QVERIFY(sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                         QStringLiteral("3"), wav, QStringLiteral("synth"), QStringLiteral("6"), QStringLiteral("pluck"),
                         QStringLiteral("C4"), QStringLiteral("pluck"), QStringLiteral("E4"), QStringLiteral("pluck"),
                         QStringLiteral("G4")}));
            audio = test::samples16k(wav);
        } else if (kind == QLatin1String("noise")) {
            const QString wav = dir + QStringLiteral("/noise.wav");
            QVERIFY(sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), wav, QStringLiteral("synth"),
                         QStringLiteral("6"), QStringLiteral("whitenoise"), QStringLiteral("vol"), QStringLiteral("0.3")}));
            audio = test::samples16k(wav);
        } else {
            audio = QVector<qint16>(6 * rate, 0);
        }
        QVERIFY(!audio.isEmpty());
        // Half a second of silence goes in front in every case, so speech does not begin at the
        // very first sample, and the times in `finals` are later by that much.
        audio = QVector<qint16>(rate / 2, 0) + audio;
        audio += QVector<qint16>(rate * 2, 0); // a pause that ends the utterance

        PocketsphinxRecognizer recognizer(usModel());
        std::vector<SpeechResult> finals;
        const auto onResult = [&](const SpeechResult &r) {
            if (r.isFinal)
                finals.push_back(r);
        };
        constexpr qsizetype chunk = 4096;
        for (qsizetype at = 0; at < audio.size(); at += chunk) {
            AudioBuffer buffer;
            buffer.format = recognizer.audioFormat();
            buffer.data = QByteArray(reinterpret_cast<const char *>(audio.constData() + at),
                                     qMin(chunk, audio.size() - at) * 2);
            recognizer.process(buffer, onResult);
        }
        recognizer.finish(onResult);

        QString seen;
        for (const SpeechResult &r : finals)
            seen += QStringLiteral("[%1] %2 (rise %3)\n")
                        .arg(r.end, 0, 'f', 2)
                        .arg(r.text, r.endRise ? QString::number(*r.endRise, 'f', 1) : QStringLiteral("none"));
        // Audio without speech may give no final or several, with whatever words, so neither count
        // nor text is checked. An end rise may be missing or small, but must stay under the
        // threshold for a question.
        if (question < 0) {
            // Whatever the recogniser makes of it, nothing is a question by its pitch.
            for (const SpeechResult &r : finals)
                QVERIFY2(!r.endRise || *r.endRise < PitchEstimator::risingEndSemitones, qPrintable(seen));
            return;
        }
        // Speech must give exactly one final, also the minute without a pause. It comes before
        // front(), which must not be called on an empty vector.
        QVERIFY2(finals.size() == 1, qPrintable(seen));
        const SpeechResult &r = finals.front();
        if (kind == QLatin1String("monologue")) {
            QVERIFY2(wordsRight(r.text, QStringLiteral("we moved the services to the new cluster and the team "
                                                       "finished the audit")) >= 0.6,
                     qPrintable(seen));
            // The speech runs from 0.5 s to past 60 s, so a single final ending at 55 s or later
            // shows that the long utterance was heard to its end and not cut off part of the way.
            QVERIFY(r.end >= 55);
        } else if (kind != QLatin1String("clipped")) { // clipped words come out garbled; their pitch does not
            // Takes the question mark off, when there is one, so that "again?" still counts as
            // "again" and the words are judged apart from the pitch.
            QVERIFY2(wordsRight(r.text.chopped(r.text.endsWith(QLatin1Char('?')) ? 1 : 0),
                                QStringLiteral("the build is green again")) >= 0.6,
                     qPrintable(seen));
        }
        // Checks both directions at once: a question without "?" fails, and so does a statement
        // with one. `question` is 0 or 1 here, as -1 has returned above.
        QVERIFY2(r.text.endsWith(QLatin1Char('?')) == (question == 1), qPrintable(seen));
    }

    // The end of an utterance: its final comes within the trailing silence
    // (and the detector's lag) of audio after the last word, and a pause
    // shorter than that inside a sentence does not cut it in two, while a
    // longer one does. Audio time, fed in 10 ms buffers: no clock involved.
    void utteranceEndsSoonAfterItsLastWord_data() {
        QTest::addColumn<double>("pause");
        QTest::addColumn<int>("finals");
        QTest::newRow("a breath inside the sentence") << 0.12 << 1;
        QTest::newRow("a pause at a comma") << 0.2 << 1;
        QTest::newRow("two sentences") << 1.0 << 2;
    }
    void utteranceEndsSoonAfterItsLastWord() {
        QFETCH(double, pause);
        QFETCH(int, finals);
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty())
            QSKIP("Festival is needed (scripts/install-deps installs it)");
        test::TestEnv env;
        constexpr int rate = 16000;
        QVector<qint16> audio(rate / 2, 0);
        QList<qsizetype> lastWords; // the sample after each part's last loud one
        const QStringList parts{QStringLiteral("The build is green again"),
                                QStringLiteral("and the tests pass on every branch.")};
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString wav = test::speakFestival(env.tempDir(), QStringLiteral("p%1.wav").arg(i), parts[i]);
            QVERIFY(!wav.isEmpty());
            const QVector<qint16> said = test::samples16k(wav);
            const auto [first, last] = test::loudExtent(said);
            QVERIFY(last > first);
            if (i > 0)
                audio += QVector<qint16>(qsizetype(pause * rate), 0);
            // Each part is cut to its loud extent, so the gap between them is the pause of the row
            // and nothing of the synthesiser's own: 0.12 s is 1920 samples. After appending,
            // audio.size() is the position just past the last loud sample, which is what lastWords
            // keeps.
            audio += said.mid(first, last - first + 1);
            lastWords.append(audio.size());
        }
        audio += QVector<qint16>(rate * 2, 0);

        PocketsphinxRecognizer recognizer(usModel());
        std::vector<std::pair<SpeechResult, qsizetype>> ended; // each final and the audio fed when it came
        qsizetype fed = 0;
        const auto onResult = [&](const SpeechResult &r) {
            if (r.isFinal)
                ended.emplace_back(r, fed);
        };
        for (qsizetype at = 0; at < audio.size(); at += 160) {
            AudioBuffer buffer;
            buffer.format = recognizer.audioFormat();
            const qsizetype n = qMin<qsizetype>(160, audio.size() - at);
            buffer.data = QByteArray(reinterpret_cast<const char *>(audio.constData() + at), n * 2);
            // Set before process, because onResult reads it from inside that call. Set afterwards,
            // it would date each final one buffer, 10 ms, too early. During finish it stays at the
            // full length, 2 s after the last word.
            fed = at + n;
            recognizer.process(buffer, onResult);
        }
        recognizer.finish(onResult);

        QString seen;
        for (const auto &[r, at] : ended)
            seen += QStringLiteral("[reported at %1 s] %2\n").arg(double(at) / rate, 0, 'f', 2).arg(r.text);
        QVERIFY2(int(ended.size()) == finals, qPrintable(seen));
        // Each final closes the part that ends its utterance: the last one, or both.
        const double allowed = PocketsphinxRecognizer::trailingSilenceFrames / 100.0 + 0.1;
        for (int i = 0; i < finals; ++i) {
            // Counts from the back: with one final the index is 2 - 1 + 0 = 1, the end of the
            // second part; with two finals it is 0 and then 1, the end of each part.
            const qsizetype lastWord = lastWords[lastWords.size() - finals + i];
            const double after = double(ended[size_t(i)].second - lastWord) / rate;
            // A negative value would mean the final came before its last word had been fed, so the
            // sentence was cut at the wrong place, even if the count is right.
            QVERIFY2(after >= 0 && after <= allowed, qPrintable(seen));
        }
        QString heard;
        for (const auto &[r, at] : ended)
            heard += r.text + QLatin1Char(' ');
        QVERIFY2(wordsRight(heard, QStringLiteral("the build is green again and the tests pass on every branch")) >= 0.6,
                 qPrintable(seen));
    }

    // Vocabulary updates: every acronym on the newest list keeps its written
    // form, however often the list changed; one dropped from it no longer maps.
    void vocabularyUpdatesKeepWrittenForms_data() {
        // The lists of a row are set one after the other and only the last one counts. In "dropped
        // and back" NRR maps again after being away for one update, while ARR from the list in
        // between stays lower case.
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
        // An acronym inside a phrase counts like one listed by itself, so "Q3" keeps its form
        // while it moves from phrase to phrase and finally stands alone.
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
        r.awaitVocabulary();
        // Feeds the heard text in directly, so the mapping back to written forms is tested without
        // depending on how well the audio is recognised.
        QCOMPARE(r.written(heard), expected);
        // spelledPhones picks out the entries that can be said by their letters; others are passed
        // over. Each of those must also have joined the dictionary, or its written form would be
        // known but the word could never be heard. An empty last list leaves nothing to check.
        for (const QString &word : lists.last())
            if (r.spelledPhones(word)) // every acronym of the list can be heard
                QVERIFY2(r.addedWords().contains(word.toLower()), qPrintable(word));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestPocketsphinx)
#include "tst_pocketsphinx.moc"
