/*
 * Tests what lies between a model's raw reply and the caller: taking JSON out of prose, adding a
 * language instruction to prompts, and retrying or handing over to a fallback when a runner gives
 * nothing. Most runner tests put ScriptedRunner at the bottom: they load its scripts, wrap it,
 * wait for the result and then read the recorded prompts, modes and images to see who was asked
 * and with what. They keep the shared pointer, so scripts can be refilled between calls. Stalls
 * arise from real timers, so a script's delays have to stay well clear of the deadline under test.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/ClaudeCLI.h"
#include "llm/JSONExtract.h"
#include "llm/LanguageRunner.h"
#include "llm/ResilientRunner.h"
#include "net/APIError.h"
#include "net/ProcessRunner.h"
#include "support/FakeSetup.h"
#include "support/TestEnv.h"

#include <QJsonDocument>

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <variant>

using namespace doduvadiv;

namespace {

// One scripted answer: events after delays, then a text or a failure.
struct Script {
    QList<QPair<int, StreamEvent>> events; // delay in ms before each event
    // Counted from the last event, not from the start: delays of 10 and 10 with 400 here end the
    // answer after about 420 ms.
    int finishAfterMs = 0;
    // By default the script succeeds with an empty text, which is different from failing with
    // APIError::empty().
    std::variant<QString, APIError, LLMError> end = QString();
};

// A runner that plays scripts, one per call, and records what it was asked.
class ScriptedRunner : public LLMRunner {
public:
    // These lists are mutable because run and stream are const, while each call takes a script and
    // adds to the logs.
    mutable QList<Script> scripts;
    mutable QStringList prompts;
    mutable QList<LLMMode> modes;
    mutable QList<ImageInputs> images;
    // When false, a run with images goes to the LLMRunner version instead of being logged with its
    // images; stream ignores this flag.
    bool ownImages = true;
    std::function<void()> onStart; // called as each request starts

    using LLMRunner::run;
    QCoro::Task<QString> run(QString prompt, LLMMode mode, CancelToken cancel = CancelToken()) const override
    {
        auto task = play(prompt, mode, {}, {}, cancel);
        co_return co_await std::move(task);
    }
    QCoro::Task<QString> run(QString prompt, LLMMode mode, ImageInputs imgs,
                             CancelToken cancel = CancelToken()) const override
    {
        if (!ownImages) {
            auto task = LLMRunner::run(prompt, mode, imgs, cancel);
            co_return co_await std::move(task);
        }
        auto task = play(prompt, mode, imgs, {}, cancel);
        co_return co_await std::move(task);
    }
    QCoro::Task<QString> stream(QString prompt, LLMMode mode, ImageInputs imgs, StreamHandler onEvent,
                                CancelToken cancel = CancelToken()) const override
    {
        auto task = play(prompt, mode, imgs, onEvent, cancel);
        co_return co_await std::move(task);
    }

private:
    QCoro::Task<QString> play(QString prompt, LLMMode mode, ImageInputs imgs, StreamHandler onEvent,
                              CancelToken cancel) const
    {
        if (onStart)
            onStart();
        prompts << prompt;
        modes << mode;
        images << imgs;
        // A call with no script left succeeds at once with an empty text. An unexpected call
        // therefore doesn't fail by itself, which is why tests check the number of prompts.
        Script script = scripts.isEmpty() ? Script{} : scripts.takeFirst();
        for (const auto &[delay, event] : script.events) {
            // The token goes into each wait so that a cancel can end a long script early.
            co_await sleepFor(std::chrono::milliseconds(delay), cancel);
            if (onEvent)
                onEvent(event);
        }
        co_await sleepFor(std::chrono::milliseconds(script.finishAfterMs), cancel);
        if (auto *e = std::get_if<APIError>(&script.end))
            throw *e;
        if (auto *e = std::get_if<LLMError>(&script.end))
            throw *e;
        co_return std::get<QString>(script.end);
    }
};

struct Collected {
    QList<StreamEvent> list;
    // The handler keeps a pointer to this object, so the object has to outlive the request, late
    // events included.
    StreamHandler handler() { return [this](StreamEvent e) { list << e; }; }
};

struct Record {
    QString name;
    QStringList tags;
    static Record fromJson(const QJsonValue &value)
    {
        if (!value.isObject() || !value.toObject().value("name").isString())
            throw DecodeError(QStringLiteral("not a record"));
        Record r{value.toObject().value("name").toString(), {}};
        for (const QJsonValue &t : value.toObject().value("tags").toArray())
            r.tags << t.toString();
        return r;
    }
};
QStringList decodeList(const QJsonValue &value)
{
    if (!value.isArray())
        throw DecodeError(QStringLiteral("not a list"));
    return value.toVariant().toStringList();
}
Record decodeRecord(const QString &reply) { return JSONExtract::decode<Record>(reply, QStringLiteral("Record"), Record::fromJson); }

Script text(const QString &reply, int afterMs = 0) { return Script{{}, afterMs, reply}; }
// An empty reply as an error, the kind that ResilientRunner retries; text("") is a normal result.
Script emptyReply() { return Script{{}, 0, APIError::empty()}; }

template <typename E> E expectError(QCoro::Task<QString> task)
{
    try {
        doduvadiv::waitFor(std::move(task));
    } catch (const E &e) {
        return e;
    }
    // There is no E to return here and QFAIL can't be used in a function that returns a value, so
    // a missing error aborts the whole test program.
    qFatal("expected error not thrown");
}

} // namespace

class TestWrappers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- JSON extraction ----
    void extractObject_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("name");
        QTest::newRow("prose and fence") << "Sure! Here it is:\n```json\n{\"name\":\"A\"}\n```\nHope that helps." << "A";
        // The bracket span ["x","y"] is tried first and refused as no record; the brace span then
        // gives B.
        QTest::newRow("inner list first") << "{\"name\":\"B\",\"tags\":[\"x\",\"y\"]}" << "B";
        QTest::newRow("nested braces") << "x {\"name\":\"C\",\"meta\":{\"a\":{\"b\":1}}} y" << "C";
        QTest::newRow("bracket before brace closes") << "] then {\"name\":\"D\"}" << "D";
    }
    void extractObject()
    {
        QFETCH(QString, reply);
        QFETCH(QString, name);
        QCOMPARE(decodeRecord(reply).name, name);
    }

    void extractFailures_data()
    {
        QTest::addColumn<QString>("reply");
        // One span runs from the first { to the last } and takes in the word between the objects,
        // so it doesn't parse; neither object is picked by guess.
        QTest::newRow("two objects") << "{\"name\":\"A\"} and {\"name\":\"B\"}";
        QTest::newRow("no json") << "I could not find anything.";
        QTest::newRow("empty") << "";
        QTest::newRow("trailing comma") << "{\"name\":\"A\",}";
        QTest::newRow("comment") << "{\"name\":\"A\" /* hi */}";
        QTest::newRow("wrong shape") << "{\"title\":\"A\"}";
        QTest::newRow("truncated") << "{\"name\":\"A\", \"tags\":[\"x\"";
        QTest::newRow("long prose") << QString(1000, QLatin1Char('p'));
    }
    void extractFailures()
    {
        QFETCH(QString, reply);
        try {
            decodeRecord(reply);
            QFAIL("decoded");
        } catch (const DecodeError &e) {
            // The error quotes at most 300 characters: the 1000 letters of the long row are cut,
            // shorter replies appear whole.
            QCOMPARE(e.description(), QStringLiteral("No Record JSON in: ") + reply.left(300));
        }
    }

    void extractList()
    {
        auto list = [](const QString &reply) { return JSONExtract::decode<QStringList>(reply, "Array<String>", decodeList); };
        QCOMPARE(list("Terms: [\"a\",\"b\"] done"), (QStringList{"a", "b"}));
        // A bracketed aside after the list spoils the bracket span; the brace span is no list.
        QVERIFY_THROWS_EXCEPTION(DecodeError, list("[\"a\"] (see [1])"));
        QCOMPARE(JSONExtract::candidates("x ] [ y"), QStringList());
        // Candidates come with the bracket span first, then the brace span around it.
        QCOMPARE(JSONExtract::candidates("{[1]}"), (QStringList{"[1]", "{[1]}"}));
        QCOMPARE(JSONExtract::candidates("no json"), QStringList());
    }

    // ---- output language ----
    void languageRunner()
    {
        auto base = std::make_shared<ScriptedRunner>();
        base->scripts = {text("one"), text("two"), Script{{{0, StreamEvent::text("Ha")}, {0, StreamEvent::searching("Docs")}}, 0, QString("Hallo")}};
        LanguageRunner runner(base, QStringLiteral("German"));
        const QString expected = QStringLiteral(
            "Prompt\n\nLANGUAGE: Write everything the user will read in German. Keep JSON keys and field names, markers like "
            "[[SEARCH]], code, product names, people's names, ticket IDs and terms quoted from the meeting exactly as they are; "
            "explain those terms in German.");
        QCOMPARE(doduvadiv::waitFor(runner.run("Prompt", LLMMode::Workspace)), QStringLiteral("one"));
        QCOMPARE(base->prompts.last(), expected);
        QCOMPARE(base->modes.last(), LLMMode::Workspace);
        ImageInputs imgs{{QByteArray("x"), "image/png", QUrl::fromLocalFile("/tmp/a.png")}};
        doduvadiv::waitFor(runner.run("Prompt", LLMMode::Fast, imgs));
        QCOMPARE(base->images.last(), imgs);
        Collected got;
        QCOMPARE(doduvadiv::waitFor(runner.stream("Prompt", LLMMode::Fast, {}, got.handler())), QStringLiteral("Hallo"));
        QCOMPARE(got.list, (QList<StreamEvent>{StreamEvent::text("Ha"), StreamEvent::searching("Docs")}));

        // A base without its own image handling adds its note after the instruction.
        base->ownImages = false;
        LanguageRunner empty(base, QString());
        // The three scripts are used up, so the answer is an empty text; only the recorded prompt
        // matters.
        doduvadiv::waitFor(empty.run("P", LLMMode::Fast, imgs));
        QVERIFY(base->prompts.last().startsWith("P\n\nLANGUAGE: Write everything the user will read in . Keep"));
        // LanguageRunner extends the prompt first and the base then adds its note, with only the
        // file name from the image's URL.
        QVERIFY(base->prompts.last().endsWith("explain those terms in .\n\n(The user attached images you can't see: a.png)"));

        base->scripts = {Script{{}, 0, APIError::http(500, "boom")}};
        QCOMPARE(expectError<APIError>(runner.run("x", LLMMode::Fast)).status(), 500);
    }

    // ---- resilient runner ----
    void progressBeforeDeadlineKeepsPrimary()
    {
        auto primary = std::make_shared<ScriptedRunner>();
        auto fallback = std::make_shared<ScriptedRunner>();
        // The search event at about 20 ms counts as progress and ends the 100 ms watch, so the
        // answer may take until about 420 ms.
        primary->scripts = {Script{{{10, StreamEvent::text("")}, {10, StreamEvent::searching("Notes")}}, 400, QString("slow answer")}};
        ResilientRunner runner(primary, fallback, 0.1);
        Collected got;
        QCOMPARE(doduvadiv::waitFor(runner.stream("q", LLMMode::Fast, {}, got.handler())), QStringLiteral("slow answer"));
        QCOMPARE(fallback->prompts.size(), 0);
        QCOMPARE(got.list, (QList<StreamEvent>{StreamEvent::text(""), StreamEvent::searching("Notes")}));
    }

    void stallHandsOver()
    {
        auto primary = std::make_shared<ScriptedRunner>();
        auto fallback = std::make_shared<ScriptedRunner>();
        // Only empty pieces before the deadline, then late text that must not show.
        primary->scripts = {Script{{{10, StreamEvent::text("")}, {300, StreamEvent::text("late")}}, 50, QString("late")}};
        fallback->scripts = {Script{{{0, StreamEvent::text("Fb")}}, 0, QString("Fallback")}};
        ResilientRunner runner(primary, fallback, 0.1);
        Collected got;
        ImageInputs imgs{{QByteArray("x"), "image/png", QUrl::fromLocalFile("/tmp/a.png")}};
        QCOMPARE(doduvadiv::waitFor(runner.stream("q", LLMMode::Workspace, imgs, got.handler())), QStringLiteral("Fallback"));
        // The primary has sent one empty piece by the deadline and the fallback sends only Fb, so
        // the second empty piece is added by ResilientRunner at the hand-over.
        QCOMPARE(got.list, (QList<StreamEvent>{StreamEvent::text(""), StreamEvent::text(""), StreamEvent::text("Fb")}));
        QCOMPARE(fallback->prompts, QStringList{"q"});
        QCOMPARE(fallback->modes.value(0), LLMMode::Workspace);
        QCOMPARE(fallback->images.value(0), imgs);
        QTest::qWait(500); // the abandoned primary's late events stay away
        QCOMPARE(got.list.size(), 3);
    }

    void stalledChildEndsBeforeTheFallback_data()
    {
        QTest::addColumn<bool>("ignoreTerm");
        QTest::newRow("child ends on SIGTERM") << false;
        QTest::newRow("child ignores SIGTERM") << true;
    }
    // A stalled command-line primary is ended, not left running for its whole
    // time-out: its child is gone before the fallback starts.
    void stalledChildEndsBeforeTheFallback()
    {
        QFETCH(bool, ignoreTerm);
        test::TestEnv env;
        FakeEnv fe;
        const QString record = env.tempDir() + QStringLiteral("/record.json");
        fe.set("FAKE_SCENARIO", "hang").set("FAKE_RECORD", record.toUtf8()).set("FAKE_IGNORE_TERM", ignoreTerm ? "1" : "0");
        // The grace time is static and so shared with other tests; it is shortened to keep the row
        // that ignores SIGTERM quick, and put back on the last line.
        const int grace = ProcessRunner::killGraceMs;
        ProcessRunner::killGraceMs = 300;
        // Gives 0 while the record can't be opened or holds no pid, which callers have to read as
        // unknown.
        const auto childPid = [&] {
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly))
                return qint64(0);
            return QJsonDocument::fromJson(file.readAll()).object().value("pid").toInteger();
        };
        auto primary = std::make_shared<ClaudeCLI>(env.runner(), test::fakeProgram("claude"), "haiku", "sonnet", 60, 60);
        auto fallback = std::make_shared<ScriptedRunner>();
        fallback->scripts = {Script{{{0, StreamEvent::text("Fb")}}, 0, QString("Fallback")}};
        // Starts as true so that the test fails if the hook isn't called.
        bool primaryAliveAtHandOver = true;
        fallback->onStart = [&] {
            const qint64 pid = childPid();
            // Signal 0 sends nothing and only asks whether the process exists. An unknown pid
            // counts as alive, and the short-circuit keeps kill away from 0 or below, which would
            // address process groups.
            primaryAliveAtHandOver = pid <= 0 || ::kill(pid_t(pid), 0) == 0;
        };
        // Long enough for the child to start and note its pid on a loaded or instrumented build.
        ResilientRunner runner(primary, fallback, 3);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(doduvadiv::waitFor(runner.stream("q", LLMMode::Fast, {}, {})), QStringLiteral("Fallback"));
        QVERIFY(clock.elapsed() < 15000);
        // Shows that a child really started; otherwise its absence would prove nothing.
        QVERIFY(childPid() > 0);
        QVERIFY2(!primaryAliveAtHandOver, "the stalled child must be gone before the fallback runs");
        // A child that ended but wasn't waited for would still answer signal 0, so this also
        // requires it to be reaped.
        QVERIFY(::kill(pid_t(childPid()), 0) != 0);
        ProcessRunner::killGraceMs = grace;
    }

    // Cancelling the caller's request stops whichever runner is at work.
    void cancelReachesTheRunnerAtWork()
    {
        auto primary = std::make_shared<ScriptedRunner>();
        // The script would take 30 s, so finishing within 15 s shows that the cancel at 50 ms took
        // effect.
        primary->scripts = {text("never", 30000)};
        ResilientRunner runner(primary, nullptr, 1);
        CancelToken cancel;
        // The lambda holds a copy of the token, so copies must share their state. The timer can
        // fire only while the wait runs the event loop.
        QTimer::singleShot(50, [cancel] { cancel.cancel(); });
        QElapsedTimer clock;
        clock.start();
        expectError<CancelledError>(runner.stream("q", LLMMode::Fast, {}, {}, cancel));
        QVERIFY(clock.elapsed() < 15000);
    }

    void noFallbackNoWatchdog()
    {
        auto primary = std::make_shared<ScriptedRunner>();
        // 300 ms against a deadline of 50 ms: with no fallback to hand over to, the deadline
        // doesn't apply.
        primary->scripts = {text("eventually", 300)};
        ResilientRunner runner(primary, nullptr, 0.05);
        QCOMPARE(doduvadiv::waitFor(runner.run("q", LLMMode::Fast)), QStringLiteral("eventually"));
        // The retry takes place without a fallback too, and the second empty reply then reaches
        // the caller. With the first run that makes three prompts.
        primary->scripts = {emptyReply(), emptyReply()};
        QCOMPARE(expectError<APIError>(runner.run("q", LLMMode::Fast)).kind(), APIError::Kind::Empty);
        QCOMPARE(primary->prompts.size(), 3);
    }

    void emptyReplies_data()
    {
        QTest::addColumn<QList<Script>>("primaryScripts");
        QTest::addColumn<QList<Script>>("fallbackScripts");
        QTest::addColumn<QString>("result"); // empty: an error is expected
        QTest::addColumn<int>("primaryCalls");
        QTest::addColumn<int>("fallbackCalls");
        QTest::newRow("retry succeeds") << QList<Script>{emptyReply(), text("second")} << QList<Script>{} << "second" << 2 << 0;
        QTest::newRow("twice empty: fallback") << QList<Script>{emptyReply(), emptyReply()} << QList<Script>{text("fb")} << "fb" << 2 << 1;
        // The fallback gets one try: its empty reply isn't retried and goes to the caller as an
        // error.
        QTest::newRow("fallback empty too") << QList<Script>{emptyReply(), emptyReply()} << QList<Script>{emptyReply()} << "" << 2 << 1;
        // An HTTP error goes straight to the caller, with neither retry nor fallback. The next row
        // shows the same for a time-out reported by the runner itself.
        QTest::newRow("http error passes") << QList<Script>{Script{{}, 0, APIError::http(401, "bad key")}} << QList<Script>{} << "" << 1 << 0;
        QTest::newRow("cli failure passes") << QList<Script>{Script{{}, 0, LLMError::timedOut()}} << QList<Script>{} << "" << 1 << 0;
        QTest::newRow("empty text is a result") << QList<Script>{text("")} << QList<Script>{} << "" << 1 << 0;
    }
    void emptyReplies()
    {
        QFETCH(QList<Script>, primaryScripts);
        QFETCH(QList<Script>, fallbackScripts);
        QFETCH(QString, result);
        QFETCH(int, primaryCalls);
        QFETCH(int, fallbackCalls);
        auto primary = std::make_shared<ScriptedRunner>();
        auto fallback = std::make_shared<ScriptedRunner>();
        primary->scripts = primaryScripts;
        fallback->scripts = fallbackScripts;
        ResilientRunner runner(primary, fallback, 5);
        try {
            QCOMPARE(doduvadiv::waitFor(runner.run("q", LLMMode::Fast, ImageInputs{})), result);
        } catch (const Error &e) {
            QVERIFY2(result.isEmpty(), qPrintable(e.description()));
        }
        QCOMPARE(primary->prompts.size(), primaryCalls);
        QCOMPARE(fallback->prompts.size(), fallbackCalls);
    }

    void stallOnRetryReachesCaller()
    {
        auto primary = std::make_shared<ScriptedRunner>();
        auto fallback = std::make_shared<ScriptedRunner>();
        // The retry needs 400 ms against a 100 ms deadline. Unlike a stall on the first call, a
        // stall here reaches the caller as Stalled, although a fallback is present.
        primary->scripts = {emptyReply(), text("too late", 400)};
        ResilientRunner runner(primary, fallback, 0.1);
        expectError<ResilientRunner::Stalled>(runner.run("q", LLMMode::Fast));
        QCOMPARE(fallback->prompts.size(), 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWrappers)
#include "tst_wrappers.moc"
