// The memory benchmark: its setups, result records and card text, and runs
// in the model with a scripted model behind every purpose.
#include "support/TestMain.h"
#include "support/AnswersRig.h"

#include "base/JSON.h"
#include "support/LoopbackServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using Bench = MemoryBenchmark;

namespace {
// A model that reports the given events while it streams, then answers.
class EventRunner : public LLMRunner {
public:
    using LLMRunner::run;
    // The events and the reply are independent of each other, so a test can stream a fragment and
    // return the whole answer, as searchOldRecordsTheSources does.
    EventRunner(QList<StreamEvent> events, QString reply) : m_events(std::move(events)), m_reply(std::move(reply)) {}
    // Reports no events, unlike stream(). Prompt, mode and cancel token are ignored in both, so
    // neither the question nor a cancellation changes the result.
    QCoro::Task<QString> run(QString, LLMMode, CancelToken) const override { co_return m_reply; }
    // The handler gets all events, in list order, before the reply is returned; the caller
    // therefore sees searches and first text ahead of the final answer.
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler onEvent, CancelToken) const override {
        for (const StreamEvent &e : m_events)
            onEvent(e);
        co_return m_reply;
    }

private:
    QList<StreamEvent> m_events;
    QString m_reply;
};

// The benchmark on the rig's model's own features.
Bench::Neighbours neighboursOf(AppModel &model) {
    // These are the model's own feature objects, not copies made for the benchmark, so the model
    // has to stay alive for as long as the Bench works with them.
    return Bench::Neighbours{.workspace = model.workspace(),
                             .notes = model.memoryNotes(),
                             .pipeline = model.askPipeline(),
                             .agent = model.agentSetup(),
                             .index = model.index()};
}

// `exited` stays empty when the benchmark never asks to end the process. `results` is empty both
// for a missing file and for an empty list, so a test that cares about the difference must check
// the file itself.
struct Outcome {
    std::optional<int> exited;
    QJsonArray results;
};
// Runs the whole benchmark over the given case file in the rig's model.
Outcome runAll(AnswersRig &rig, const QByteArray &cases, const QSet<QString> &only) {
    Outcome o;
    // Uses rig.model, so the caller must have called rig.build() before.
    Bench bench(neighboursOf(*rig.model));
    // Replaces the real process exit, which would end the test program, by a note of the status.
    // The lambda holds `o` by reference; that works because `o` is declared before `bench` and
    // outlives it.
    bench.exitProcess = [&](int status) { o.exited = status; };
    rig.env().writeFile(QStringLiteral("cases.json"), cases);
    const QString out = rig.env().path(QStringLiteral("out.json"));
    // Blocks until the whole run is over, so the result file read next is in its final state.
    AnswersRig::wait(bench.runBenchmark(rig.env().path(QStringLiteral("cases.json")), out, only));
    if (QFile::exists(out))
        o.results = JSON::readFile(out).document.array();
    return o;
}
} // namespace

namespace {
// casesFile(2) gives q1 "When is launch 1?" and q2 "When is launch 2?". Both contain "When is
// launch", the words the scripted replies are keyed to, so one reply serves all cases.
QByteArray casesFile(int n) {
    QJsonArray cases;
    for (int i = 1; i <= n; ++i)
        cases.append(QJsonObject{{"id", QStringLiteral("q%1").arg(i)}, {"question", QStringLiteral("When is launch %1?").arg(i)}});
    return QJsonDocument(cases).toJson();
}
// The object follows the plain word "Here:", so the card parser has to find JSON inside other
// text. It has no "sources" on purpose, which leaves the "Sources: " line empty.
QByteArray cardReply() { return QByteArray("Here: {\"opener\":\"In May.\",\"points\":[\"Ann owns it\",\"Budget set\"]}"); }
} // namespace

// The first tests check setups, card text, switches and result records without a model. The others
// build one with AnswersRig, point a Bench at its features and run case files, then compare the
// exit status, the result file and the log. Replies come from scripted runners or, for the agent,
// from a loopback server.
class TestMemoryBenchmark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order is more than cosmetic: results are written in it, and other tests take the last
    // entry as the agent setup.
    void twelveSetupsInOrder() {
        QStringList names;
        for (const Bench::BenchSetup &s : Bench::setups())
            names << s.name;
        QCOMPARE(names, (QStringList{"ask-none", "ask-mirn", "ask-local", "ask-both", "ask-both-local", "live-none",
                                     "live-both", "live-both-local", "card-none", "card-both", "search-old",
                                     "search-agent"}));
        QVERIFY(Bench::setups().last().agent);
    }

    void cardText_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("no sources") << QString::fromUtf8(cardReply())
                                    << "In May.\nAnn owns it\nBudget set\nSources: ";
        // Without an object to parse, the raw reply is kept as it is, with no sources line added.
        QTest::newRow("no JSON") << "Just words." << "Just words.";
        // The missing opener still takes its line, hence the leading newline.
        QTest::newRow("sources, no opener") << "{\"sources\":[\"Jira\",\"Wiki\"]}" << "\nSources: Jira, Wiki";
    }
    void cardText() {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QCOMPARE(Bench::cardText(raw), text);
    }

    void switchIsParsed() {
        // The empty entry between the two commas is dropped, so three pieces give two names.
        const std::optional<Bench::Switch> s =
            Bench::parse({"doduvadiv", "--benchmark", "c.json", "o.json", "--setups", "ask-none,,card-none"});
        QVERIFY(s);
        QCOMPARE(s->cases, QStringLiteral("c.json"));
        QCOMPARE(s->out, QStringLiteral("o.json"));
        QCOMPARE(s->only, (QSet<QString>{"ask-none", "card-none"}));
        // Without the path for the results the switch counts as not given, and parse() returns
        // nothing.
        QVERIFY(!Bench::parse({"doduvadiv", "--benchmark", "c.json"}));
    }

    void resultKeysSortedAndOptionalsLeftOut() {
        Bench::BenchResult r;
        r.id = QStringLiteral("q1");
        const QByteArray json = QJsonDocument(r.toJson()).toJson();
        // Looks for the key names in the raw text, so a key written with a null value would fail
        // as well.
        QVERIFY(!json.contains("firstText") && !json.contains("error") && !json.contains("steps") && !json.contains("trail"));
        r.firstText = 0.25;
        r.trail = QStringList{"Wiki"};
        r.steps = 2;
        // Writes and reads the record once, which shows that both directions use the same keys.
        // 0.25 has an exact binary form, so comparing with equality is sound.
        const Bench::BenchResult back = Bench::BenchResult::fromJson(r.toJson());
        QCOMPARE(back.firstText, std::optional<double>(0.25));
        QCOMPARE(back.trail, r.trail);
        QCOMPARE(back.steps, std::optional<int>(2));
    }

    // Runs in order, the file rewritten after each; the process ends with 0.
    void runsEveryCaseThroughEachSetup() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        rig.fast->when(QStringLiteral("When is launch"), test::Reply::streamed(QString::fromUtf8(cardReply()), {3}, 2));
        AppModel &model = rig.build();
        std::optional<int> exited;
        Bench bench(neighboursOf(model));
        bench.exitProcess = [&](int status) { exited = status; };
        rig.env().writeFile(QStringLiteral("cases.json"), casesFile(2));
        const QString out = rig.env().path(QStringLiteral("out.json"));
        // The set puts the card setup first and contains a name that no setup has. Neither
        // matters: the order comes from setups(), and the unknown name adds no runs, which leaves
        // 2 questions × 2 setups = 4 runs.
        AnswersRig::wait(bench.runBenchmark(rig.env().path(QStringLiteral("cases.json")), out,
                                            {"card-none", "ask-none", "search-agent-typo"}));
        QCOMPARE(exited, std::optional<int>(0));
        const QJsonArray results = JSON::readFile(out).document.array();
        QStringList order;
        for (const QJsonValue &v : results)
            order << v[QStringLiteral("id")].toString() + QLatin1Char(' ') + v[QStringLiteral("setup")].toString();
        // All chosen setups run for one question before the next question starts.
        QCOMPARE(order, (QStringList{"q1 ask-none", "q1 card-none", "q2 ask-none", "q2 card-none"}));
        // Index 1 is "q1 card-none" in the order just checked.
        const QJsonObject card = results[1].toObject();
        QCOMPARE(card[QStringLiteral("reply")].toString(), QStringLiteral("In May.\nAnn owns it\nBudget set\nSources: "));
        QCOMPARE(card[QStringLiteral("memoryChars")].toInt(), 0);
        QVERIFY(card.contains(QStringLiteral("firstText")));
        QVERIFY(JSON::readFile(out).document.toJson().contains("\n    ")); // pretty
        const QString log = rig.log();
        QVERIFY(log.contains(QStringLiteral("benchmark: 2 questions × 2 setups")));
        QVERIFY(log.contains(QStringLiteral("benchmark: done, 4 runs")));
        // Neither chosen setup uses the agent, so its tools aren't built.
        QVERIFY(!log.contains(QStringLiteral("agent tools in")));
    }

    // A result path that cannot be written (here a folder): the runs go on,
    // the failure is logged and the process ends with 1.
    void unsavableResultsEndWithStatusOne() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        rig.fast->when(QStringLiteral("When is launch"), test::Reply::streamed(QString::fromUtf8(cardReply()), {3}, 2));
        AppModel &model = rig.build();
        std::optional<int> exited;
        Bench bench(neighboursOf(model));
        bench.exitProcess = [&](int status) { exited = status; };
        rig.env().writeFile(QStringLiteral("cases.json"), casesFile(2));
        const QString out = rig.env().path(QStringLiteral("results"));
        // A folder in the place of the file makes saving fail on any platform, without changing
        // permissions.
        QVERIFY(QDir().mkpath(out));
        AnswersRig::wait(bench.runBenchmark(rig.env().path(QStringLiteral("cases.json")), out, {"card-none"}));
        QCOMPARE(exited, std::optional<int>(1));
        const QString log = rig.log();
        // Two runs finish, but the failure is logged once and not again for each run.
        QCOMPARE(log.count(QStringLiteral("error: couldn't save ") + out + QStringLiteral(": ")), 1);
        QVERIFY(log.contains(QStringLiteral("benchmark: done, 2 runs")));
        QVERIFY(QFileInfo(out).isDir());
    }

    void agentWithoutAnAPIProviderFailsItsRuns() {
        AnswersRig rig;
        // Set before build(), so the model starts out with a provider that can't drive the agent.
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        AppModel &model = rig.build();
        Bench bench(neighboursOf(model));
        // Calls benchmark() for one case directly, so there is no case file, result file or exit
        // status involved; the failure must show in the returned record.
        const Bench::BenchResult r = AnswersRig::wait(
            bench.benchmark(Bench::BenchCase{QStringLiteral("q1"), QStringLiteral("Who owns billing?")}, Bench::setups().last()));
        QVERIFY(r.error && r.error->contains(Bench::noAgent));
        // A failed run keeps its optional fields unset, so toJson() leaves them out.
        QVERIFY(r.reply.isEmpty() && !r.searched && !r.steps && !r.trail);
        QVERIFY(!rig.log().contains(QStringLiteral("Who owns billing?, searched")));
    }

    // Nothing to run: no result file, status 0; no agent tools unless an agent setup is chosen.
    void noRunsWriteNoFile_data() {
        QTest::addColumn<QByteArray>("cases");
        QTest::addColumn<QStringList>("only");
        QTest::addColumn<QString>("questionsLine");
        QTest::addColumn<bool>("agentTools"); // built before the runs when an agent setup is chosen
        // An empty choice means all twelve setups, the agent's included; that is why the tools are
        // built even though there is no question to ask.
        QTest::newRow("empty case file") << QByteArray("[]") << QStringList() << "benchmark: 0 questions × 12 setups"
                                         << true;
        // Names must match in full and in case: "ask" is just the beginning of several names, and
        // "Ask-none" differs in its capital.
        QTest::newRow("no setup matches") << casesFile(2) << QStringList{"ask", "Ask-none"}
                                          << "benchmark: 2 questions × 0 setups" << false;
    }
    void noRunsWriteNoFile() {
        QFETCH(QByteArray, cases);
        QFETCH(QStringList, only);
        QFETCH(QString, questionsLine);
        QFETCH(bool, agentTools);
        AnswersRig rig;
        rig.build();
        const Outcome o = runAll(rig, cases, QSet<QString>(only.begin(), only.end()));
        QCOMPARE(o.exited, std::optional<int>(0));
        // Checked on disk, because Outcome shows an empty list for a missing file too.
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("out.json"))));
        const QString log = rig.log();
        QVERIFY2(log.contains(questionsLine), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("benchmark: done, 0 runs")));
        QCOMPARE(log.contains(QStringLiteral(" agent tools in ")), agentTools);
    }

    // A live question: the reply without its remember block, no searches recorded.
    void liveRunShowsTheVisibleText() {
        AnswersRig rig;
        // The remember block comes after the answer in the same reply, and the line break before
        // it has to go as well: the expected text is exactly "In May."
        rig.fast->when(QStringLiteral("When is launch"),
                       test::Reply::streamed(QStringLiteral("In May.\n<remember>\n- Launch is in May\n</remember>"), {3, 7}));
        rig.build();
        const Outcome o = runAll(rig, casesFile(1), {"live-none"});
        QCOMPARE(o.results.size(), 1);
        const QJsonObject r = o.results[0].toObject();
        QCOMPARE(r[QStringLiteral("setup")].toString(), QStringLiteral("live-none"));
        QCOMPARE(r[QStringLiteral("reply")].toString(), QStringLiteral("In May."));
        QVERIFY(r.contains(QStringLiteral("firstText")));
        // A live run without tools reports "searched" as false and an empty list, whereas "steps"
        // and "error" are missing from the record altogether.
        QVERIFY(!r[QStringLiteral("searched")].toBool());
        QVERIFY(r[QStringLiteral("searches")].toArray().isEmpty());
        QVERIFY(!r.contains(QStringLiteral("error")) && !r.contains(QStringLiteral("steps")));
    }

    // The old search road: the plain hints runner in workspace mode, each
    // searched source recorded; a search makes the run "searched".
    void searchOldRecordsTheSources_data() {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("searched");
        QTest::newRow("two sources") << QStringList{"Wiki", "Jira"} << true;
        QTest::newRow("no search") << QStringList() << false;
    }
    void searchOldRecordsTheSources() {
        QFETCH(QStringList, sources);
        QFETCH(bool, searched);
        AnswersRig rig;
        QList<StreamEvent> events;
        for (const QString &s : sources)
            events << StreamEvent::searching(s);
        // The streamed text is an unfinished object. It is enough to set "firstText", while the
        // recorded reply comes from the complete object returned at the end.
        events << StreamEvent::text(QStringLiteral("{\"opener\":\"In May.\""));
        // The reply names Wiki in both rows. In the "no search" row the text thus still says
        // "Sources: Wiki" while "searches" stays empty, which proves that searches are taken from
        // the events and not from the answer.
        const auto hints = std::make_shared<EventRunner>(events, QStringLiteral("{\"opener\":\"In May.\",\"sources\":[\"Wiki\"]}"));
        const auto smart = rig.smart;
        // Only the Hints purpose gets the scripted events; other purposes get the smart runner.
        // The shared pointers are captured by value, so the runners live as long as the function
        // does.
        rig.runnerFor = [hints, smart](Purpose p) -> LLMRunnerPtr {
            return p == Purpose::Hints ? LLMRunnerPtr(hints) : LLMRunnerPtr(smart);
        };
        rig.build();
        const Outcome o = runAll(rig, casesFile(1), {"search-old"});
        QCOMPARE(o.results.size(), 1);
        const QJsonObject r = o.results[0].toObject();
        QCOMPARE(r[QStringLiteral("reply")].toString(), QStringLiteral("In May.\nSources: Wiki"));
        QStringList recorded;
        for (const QJsonValue &v : r[QStringLiteral("searches")].toArray())
            recorded << v.toString();
        QCOMPARE(recorded, sources);
        QCOMPARE(r[QStringLiteral("searched")].toBool(), searched);
        QVERIFY(r.contains(QStringLiteral("firstText")));
        // Both parts must be in the log for a run with searches; without one, the "searched"
        // ending has to be missing.
        QCOMPARE(rig.log().contains(QStringLiteral("search-old")) &&
                     rig.log().contains(QStringLiteral("s, searched")),
                 searched);
    }

    // Ask mode whose fast pass asks for a search: the agent pass answers and
    // its searches follow the "searching your tools" status.
    void askFallsBackToTheSearchingPass() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        // The fast runner answers with the marker alone, which is the sign to go on to the
        // searching pass. The marker must not turn up in the recorded reply.
        rig.fast->when(QStringLiteral("When is launch"), test::Reply::ok(QStringLiteral("[[SEARCH]]")));
        const auto agent = std::make_shared<EventRunner>(
            QList<StreamEvent>{StreamEvent::searching(QStringLiteral("Wiki")), StreamEvent::searching(QStringLiteral("Jira")),
                               StreamEvent::text(QStringLiteral("Launch is in May."))},
            QStringLiteral("Launch is in May."));
        const auto fast = rig.fast;
        // Here Hints stays with the fast runner and other purposes get the agent, so the answer
        // about May can only come from the second pass.
        rig.runnerFor = [agent, fast](Purpose p) -> LLMRunnerPtr {
            return p == Purpose::Hints ? LLMRunnerPtr(fast) : LLMRunnerPtr(agent);
        };
        rig.build();
        const Outcome o = runAll(rig, casesFile(1), {"ask-none"});
        QCOMPARE(o.results.size(), 1);
        const QJsonObject r = o.results[0].toObject();
        QCOMPARE(r[QStringLiteral("reply")].toString(), QStringLiteral("Launch is in May."));
        QVERIFY(r[QStringLiteral("searched")].toBool());
        QStringList recorded;
        for (const QJsonValue &v : r[QStringLiteral("searches")].toArray())
            recorded << v.toString();
        // Three entries for two searches: the first is the status shown when the second pass takes
        // over, the others come from the agent's events in their order.
        QCOMPARE(recorded, (QStringList{"Searching your tools…", "Searching Wiki…", "Searching Jira…"}));
        QVERIFY(rig.log().contains(QStringLiteral("benchmark: q1 ask-none ")));
        QVERIFY(rig.log().contains(QStringLiteral("s, searched")));
    }

    // The agent road against a loopback model: the tools are built once and
    // logged, the agent looks in memory, and the run keeps its steps and
    // trail; the "agent:" line names where it found the answer. A search
    // that finds nothing leaves the trail empty and the run unsearched.
    void searchAgentKeepsStepsAndTrail_data() {
        // The trail names places where something was found, not tools that were called. The rig
        // gets a learned fact but no meetings, so the second tool comes back empty.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("trail");
        QTest::newRow("found in memory") << "search_memory" << QStringList{"Your memory · launch"};
        QTest::newRow("nothing found") << "search_meetings" << QStringList();
    }
    void searchAgentKeepsStepsAndTrail() {
        QFETCH(QString, tool);
        QFETCH(QStringList, trail);
        // Declared before the rig, so it is destroyed after it and the model never outlives the
        // server it talks to.
        test::LoopbackServer server;
        AnswersRig rig;
        rig.withCompatibleProvider(server.url(QStringLiteral("/v1")).toString());
        rig.build();
        LearnedMemory memory;
        // The fact contains "launch", the word the scripted tool call searches for.
        memory.remember({QStringLiteral("The launch moves to May")}, QStringLiteral("Planning"),
                        QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
        rig.model->memory()->setLearned(memory);
        // Replies are served in the order they are queued: the first request gets the tool call,
        // the second the final card. Swapped, the agent would finish without using a tool.
        server.enqueue(test::chatCompletionsToolCall(tool, QStringLiteral(R"({"query":"launch"})")));
        server.enqueue(test::chatCompletionsReply(
            QStringLiteral("{\"opener\":\"In May.\",\"points\":[\"Ann owns it\"],\"sources\":[\"Memory\"]}")));
        const Outcome o = runAll(rig, casesFile(1), {"search-agent"});
        QCOMPARE(o.exited, std::optional<int>(0));
        QCOMPARE(o.results.size(), 1);
        const QJsonObject r = o.results[0].toObject();
        QVERIFY2(!r.contains(QStringLiteral("error")), qPrintable(r[QStringLiteral("error")].toString()));
        QCOMPARE(r[QStringLiteral("reply")].toString(), QStringLiteral("In May.\nAnn owns it\nSources: Memory"));
        QCOMPARE(r[QStringLiteral("trail")].toArray(), QJsonArray::fromStringList(trail));
        QVERIFY(r[QStringLiteral("steps")].toInt() >= 1);
        // Calling a tool is not enough to count as searched: in the second row a step is taken,
        // but nothing was found.
        QCOMPARE(r[QStringLiteral("searched")].toBool(), !trail.isEmpty());
        QVERIFY(r.contains(QStringLiteral("firstText")));
        QCOMPARE(rig.model->agentSetup()->agentTools().size(), size_t(2)); // memory and past meetings
        const QString log = rig.log();
        QVERIFY2(log.contains(QStringLiteral("benchmark: 2 agent tools in ")), qPrintable(log));
        // Building the tools comes before the line that announces the runs, so its time is not
        // part of a question's. A missing second text gives -1 and fails the check too.
        QVERIFY(log.indexOf(QStringLiteral("agent tools in")) < log.indexOf(QStringLiteral("questions ×")));
        QVERIFY(log.contains(QStringLiteral("\nagent: ")) || log.contains(QStringLiteral(" agent: ")));
        QCOMPARE(log.contains(QStringLiteral(" · found in Your memory · launch")), !trail.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("found in Past meetings")));
        QVERIFY(log.contains(QStringLiteral("benchmark: q1 search-agent ")));
        QCOMPARE(log.contains(QStringLiteral("s, searched")), !trail.isEmpty());
        // One request for the tool call and one for the answer; more would mean that the agent
        // went on after its final reply.
        QCOMPARE(server.requests().size(), 2);
    }

    void unreadableCasesEndWithStatusOne_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("nope");
        // One case without its question makes the whole file unreadable; it isn't skipped on its
        // own.
        QTest::newRow("missing question") << QByteArray("[{\"id\":\"q1\"}]");
        // Valid JSON, but not a list. Compare "[]" in noRunsWriteNoFile, which is accepted and
        // ends with 0.
        QTest::newRow("an object") << QByteArray("{}");
    }
    void unreadableCasesEndWithStatusOne() {
        QFETCH(QByteArray, content);
        AnswersRig rig;
        AppModel &model = rig.build();
        std::optional<int> exited;
        Bench bench(neighboursOf(model));
        bench.exitProcess = [&](int status) { exited = status; };
        rig.env().writeFile(QStringLiteral("cases.json"), content);
        const QString path = rig.env().path(QStringLiteral("cases.json"));
        // The empty set chooses all setups, so the missing runs are due to the case file and not
        // to the choice.
        AnswersRig::wait(bench.runBenchmark(path, rig.env().path(QStringLiteral("out.json")), {}));
        QCOMPARE(exited, std::optional<int>(1));
        QVERIFY(rig.log().contains(QStringLiteral("benchmark: can't read ") + path));
        // The reading error ends the run before anything is saved, so no empty result file is left
        // behind.
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("out.json"))));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMemoryBenchmark)
#include "tst_memorybenchmark.moc"
