/*
 * Checks how LiveTranscriber cleans its vocabulary and how it handles start, audio, failure and
 * stop, with a fake engine in place of real speech recognition. Each test packs text into audio
 * buffers and appends them. The fake recogniser turns that text back into results, and Collected
 * gathers the updates that come out. Test and recogniser share one Script, which is filled in
 * before start() and, for the recorded contexts, read after stop(). Waiting for stop() matters:
 * the tests compare results only once the queued audio and the closing result have been handled.
 */
#include "support/TestMain.h"
#include "audio/LiveTranscriber.h"
#include "base/Async.h"
#include "support/TestEnv.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace doduvadiv;

namespace {
// One mono Int16 frame takes 2 bytes, which is why bufferSaying() pads to an even size.
const AudioFormat kFormat{16000, 1, AudioFormat::Sample::Int16};

AudioBuffer bufferSaying(const QString &text) {
    AudioBuffer b;
    b.format = kFormat;
    b.data = text.toUtf8();
    // A odd byte count would leave half a sample at the end. "f:x" is 3 bytes and becomes "f:x "
    // with 4; the added space does no harm because the expected updates are trimmed.
    if (b.data.size() % 2)
        b.data.append(' ');
    return b;
}

// A recogniser that "hears" the text packed into each buffer: a buffer
// "v:<text>" gives a tentative result, "f:<text>" a final one, "fail" breaks.
struct Script {
    // Guards `released`, `contexts` and `contextThreads`, which the test and the recogniser touch
    // from different threads. `holding` and `processed` are atomic because they are read without
    // it; `holdFirst` and `pendingAtFinish` are set before start() instead.
    std::mutex mutex;
    std::condition_variable cv;
    bool holdFirst = false;
    bool released = false;
    std::atomic<bool> holding{false};
    std::atomic<int> processed{0};
    std::vector<QStringList> contexts;
    std::vector<std::thread::id> contextThreads;
    // What finish() reports as a last final result; empty means it reports nothing.
    QString pendingAtFinish;
};

class FakeRecognizer : public SpeechRecognizer {
  public:
    explicit FakeRecognizer(std::shared_ptr<Script> s) : m_s(std::move(s)) {}
    AudioFormat audioFormat() const override { return kFormat; }
    void setContextualStrings(const QStringList &strings) override {
        std::lock_guard lock(m_s->mutex);
        m_s->contexts.push_back(strings);
        m_s->contextThreads.push_back(std::this_thread::get_id());
    }
    void process(const AudioBuffer &buffer, const ResultHandler &handler) override {
        // Only the first buffer can be held, since `processed` is raised right after the wait and
        // is never 0 again.
        if (m_s->holdFirst && m_s->processed == 0) {
            std::unique_lock lock(m_s->mutex);
            m_s->holding = true;
            // Waiting gives up the mutex, so the test can take it to set `released`. The predicate
            // also covers a release that comes before the wait and wake-ups without a cause.
            m_s->cv.wait(lock, [this] { return m_s->released; });
        }
        // Counted before the text is looked at, so a buffer that breaks the recogniser counts too.
        ++m_s->processed;
        const QString text = QString::fromUtf8(buffer.data);
        if (text.startsWith("fail"))
            throw RecognitionError("the decoder broke");
        // The end times differ, 1.0 for tentative and 1.5 for final, so a test can tell whose
        // times an update carries. Text with no known prefix gives no result.
        if (text.startsWith("v:"))
            handler({text.mid(2), false, 0.5, 1.0});
        else if (text.startsWith("f:"))
            handler({text.mid(2), true, 0.5, 1.5});
    }
    void finish(const ResultHandler &handler) override {
        if (!m_s->pendingAtFinish.isEmpty())
            handler({m_s->pendingAtFinish, true});
    }

  private:
    std::shared_ptr<Script> m_s;
};

class FakeEngine : public SpeechEngine {
  public:
    // Shared with each recogniser made here, so a test can still read what was recorded whatever
    // becomes of the recogniser.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::optional<QString> supportedLocale(const QString &requested) const override {
        // A bare "en" resolves to "en-US"; other requests, such as "de-DE", count as unsupported.
        if (requested == "en-US" || requested == "en")
            return QStringLiteral("en-US");
        return std::nullopt;
    }
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &) override {
        return std::make_unique<FakeRecognizer>(script);
    }
    std::unique_ptr<AudioFileReader> openFile(const QString &path) override {
        throw Error("Couldn't read the audio file " + path);
    }
    std::unique_ptr<AudioFormatConverter> makeConverter(const AudioFormat &) override { return nullptr; }
};

// The handler keeps a pointer to this object, so it must outlive the last update. The lock lets
// updates arrive on another thread while the test reads.
struct Collected {
    std::mutex mutex;
    std::vector<LiveTranscriber::Update> updates;
    LiveTranscriber::UpdateHandler handler() {
        return [this](const LiveTranscriber::Update &u) {
            std::lock_guard lock(mutex);
            updates.push_back(u);
        };
    }
    QStringList texts() {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const auto &u : updates)
            out.append((u.isFinal() ? "final:" : "volatile:") + u.text);
        return out;
    }
};
} // namespace

class TestLiveTranscriber : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void vocabularyStrings_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("expansion in brackets") << QStringList{"API (application programming interface)"}
                                               << QStringList{"API", "application programming interface"};
        // The pieces are "KPI", "kpi", "net retention" and "NRR"; the second repeats the first
        // apart from case and goes.
        QTest::newRow("duplicates by case, slash and comma")
            << QStringList{"KPI, kpi / net retention (NRR)"} << QStringList{"KPI", "net retention", "NRR"};
        QTest::newRow("first spelling and position win")
            << QStringList{"Kube", "ci/cd", "KUBE", "CI"} << QStringList{"Kube", "ci", "cd"};
        QTest::newRow("blanks and tabs trimmed, empty pieces dropped")
            << QStringList{"\t  churn \t", "()", " , "} << QStringList{"churn"};
        QTest::newRow("40 characters kept, 41 dropped")
            << QStringList{QString(40, 'a'), QString(41, 'b')} << QStringList{QString(40, 'a')};
        // Length counts what a reader sees: an emoji, a flag or a letter with
        // its accent marks is one character however many code units it takes.
        const QString thumbs = QStringLiteral("\U0001F44D");         // 2 UTF-16 units
        // Forty flags are 160 UTF-16 units, so a limit counted in units would drop them.
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // 4 units
        const QString eAccents = QStringLiteral("e\u0301\u0323");    // 3 units
        QTest::newRow("40 emoji kept, 41 dropped")
            << QStringList{thumbs.repeated(40), thumbs.repeated(41)} << QStringList{thumbs.repeated(40)};
        QTest::newRow("40 flags kept") << QStringList{flag.repeated(40)} << QStringList{flag.repeated(40)};
        // The "x" in front makes the second word 41 characters, one over the limit, though it has
        // only 121 units.
        QTest::newRow("40 accented letters kept, 41 dropped")
            << QStringList{eAccents.repeated(40), QStringLiteral("x") + eAccents.repeated(40)}
            << QStringList{eAccents.repeated(40)};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void vocabularyStrings() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QCOMPARE(LiveTranscriber::vocabularyStrings(words), expected);
    }

    void vocabularyKeepsTheFirstHundred() {
        QStringList words;
        for (int i = 0; i < 150; ++i)
            words.append(QStringLiteral("term%1").arg(i));
        const QStringList out = LiveTranscriber::vocabularyStrings(words);
        QCOMPARE(out.size(), 100);
        QCOMPARE(out.first(), "term0");
        QCOMPARE(out.last(), "term99");
    }

    void unsupportedLocaleFailsWithItsText() {
        test::TestEnv env;
        auto engine = std::make_shared<FakeEngine>();
        LiveTranscriber t(engine, "de-DE");
        Collected c;
        try {
            doduvadiv::waitFor(t.start({}, c.handler()));
            QFAIL("no error");
        } catch (const TranscriberError &e) {
            QCOMPARE(e.description(), "On-device transcription doesn't support de-DE");
        }
        QVERIFY(!t.isRunning());
        try {
            // The fake engine can't open a file either, so this text shows that the locale's error
            // wins over the file's.
            doduvadiv::waitFor(t.transcribe("/nowhere.wav", {}, c.handler()));
            QFAIL("no error");
        } catch (const TranscriberError &e) {
            QCOMPARE(e.description(), "On-device transcription doesn't support de-DE");
        }
    }

    void updatesAreTrimmedAndTyped() {
        test::TestEnv env;
        auto engine = std::make_shared<FakeEngine>();
        engine->script->pendingAtFinish = QStringLiteral("  last words \n");
        LiveTranscriber t(engine, "en-US");
        Collected c;
        t.append(bufferSaying("f:dropped before start"));
        doduvadiv::waitFor(t.start({}, c.handler()));
        QVERIFY(t.isRunning());
        QCOMPARE(t.audioFormat(), std::optional<AudioFormat>(kFormat));
        QVERIFY(engine->script->contexts.empty()); // an empty vocabulary sets no context
        t.append(bufferSaying("v: hello "));
        // Nothing is left of this after trimming, so no update is expected for it.
        t.append(bufferSaying("v: \n  "));
        t.append(bufferSaying("f:hello there\n"));
        doduvadiv::waitFor(t.stop());
        QCOMPARE(c.texts(), (QStringList{"volatile:hello", "final:hello there", "final:last words"}));
        {
            // The lock ends with this block because texts() takes the same mutex further down and
            // would otherwise deadlock.
            std::lock_guard lock(c.mutex);
            QCOMPARE(c.updates[1].start, 0.5);
            QCOMPARE(c.updates[1].end, 1.5);
        }
        t.append(bufferSaying("f:after stop"));
        doduvadiv::waitFor(t.stop()); // a second stop returns at once
        QCOMPARE(c.texts().size(), 3);
        QVERIFY(t.audioFormat()); // kept after stop
    }

    void vocabularyAtStartAndWhileRunning() {
        test::TestEnv env;
        auto engine = std::make_shared<FakeEngine>();
        LiveTranscriber t(engine, "en-US");
        Collected c;
        t.setVocabulary({"ignored"}); // not running: nothing
        doduvadiv::waitFor(t.start({"SLA (service level agreement)"}, c.handler()));
        // Unlike an empty vocabulary at start(), an empty one while running does reach the
        // recogniser, as the second recorded context.
        t.setVocabulary({});
        t.append(bufferSaying("f:x"));
        doduvadiv::waitFor(t.stop());
        std::lock_guard lock(engine->script->mutex);
        QCOMPARE(engine->script->contexts.size(), size_t(2));
        QCOMPARE(engine->script->contexts[0], (QStringList{"SLA", "service level agreement"}));
        QCOMPARE(engine->script->contexts[1], QStringList{}); // an empty list clears
        // A new vocabulary can take the recogniser a while: never on the caller's thread.
        for (const std::thread::id &id : engine->script->contextThreads)
            QVERIFY(id != std::this_thread::get_id());
    }

    void failureIsReportedOnceAndLaterAudioDropped() {
        test::TestEnv env;
        auto engine = std::make_shared<FakeEngine>();
        // This must not show up: after a failure the closing result is left out as well.
        engine->script->pendingAtFinish = "never";
        LiveTranscriber t(engine, "en-US");
        Collected c;
        doduvadiv::waitFor(t.start({}, c.handler()));
        t.append(bufferSaying("v:before"));
        t.append(bufferSaying("fail"));
        t.append(bufferSaying("f:after"));
        doduvadiv::waitFor(t.stop());
        QCOMPARE(c.texts(),
                 (QStringList{"volatile:before", "volatile:⚠️ transcription stopped: the decoder broke"}));
    }

    void queueKeepsOnlyTheNewestInputs() {
        test::TestEnv env;
        auto engine = std::make_shared<FakeEngine>();
        engine->script->holdFirst = true;
        LiveTranscriber t(engine, "en-US");
        Collected c;
        doduvadiv::waitFor(t.start({}, c.handler()));
        // Without a "v:" or "f:" prefix this buffer gives no update, so the count below covers the
        // queued ones alone.
        t.append(bufferSaying("first"));
        // The worker has taken the first buffer off the queue and holds it: the queue is empty.
        QTRY_VERIFY(engine->script->holding);
        // Of 500 buffers, numbers 140 to 499 survive, which makes 360, the value `maxQueuedInputs`
        // must have here.
        for (int i = 0; i < 500; ++i)
            t.append(bufferSaying(QStringLiteral("f:%1").arg(i)));
        {
            // Set under the mutex so the change can't slip in between the worker's check and its
            // sleep, which would lose the wake-up.
            std::lock_guard lock(engine->script->mutex);
            engine->script->released = true;
        }
        engine->script->cv.notify_all();
        doduvadiv::waitFor(t.stop());
        const QStringList texts = c.texts();
        QCOMPARE(texts.size(), LiveTranscriber::maxQueuedInputs);
        QCOMPARE(texts.first(), "final:140"); // the 140 oldest were dropped
        QCOMPARE(texts.last(), "final:499");
    }

    void stopWithoutStartReturnsAtOnce() {
        test::TestEnv env;
        LiveTranscriber t(std::make_shared<FakeEngine>(), "en-US");
        doduvadiv::waitFor(t.stop());
        QVERIFY(!t.isRunning());
        QVERIFY(!t.audioFormat());
    }

    void fileThatCannotBeOpenedFails() {
        test::TestEnv env;
        // "en" is a supported locale, so the error comes from opening the file.
        LiveTranscriber t(std::make_shared<FakeEngine>(), "en");
        Collected c;
        QVERIFY_THROWS_EXCEPTION(Error, doduvadiv::waitFor(t.transcribe("/missing.wav", {}, c.handler())));
        QVERIFY(c.texts().isEmpty());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestLiveTranscriber)
#include "tst_livetranscriber.moc"
