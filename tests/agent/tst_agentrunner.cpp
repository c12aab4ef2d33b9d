// The agent's loop over a scripted back end: steps, races, tool calls run
// together, the forced final answer, and every way a run ends.
#include "support/TestMain.h"
#include "agent/AgentRunner.h"
#include "base/Async.h"
#include "net/APIError.h"
#include "support/ScriptedChatBackend.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTest>

using namespace doduvadiv;
using Step = test::ScriptedChatBackend::Step;

// Lets failures_data() use a list of steps as a column. The macro specialises a Qt template, so it
// has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<Step>)

namespace {
// Tests compare this with the schema in the request byte for byte, so it must reach the back end
// without being reformatted.
const QByteArray kSchema = R"({"type":"object","properties":{"query":{"type":"string"}}})";

// A tool that answers "<name>: <arguments>" after `delay`, noting starts and ends.
struct Journal {
    QMutex mutex;
    QStringList events;
    // Locked, because tools of one step overlap and may note at the same time; the list then shows
    // the order in which the notes were made.
    void note(const QString &e) {
        QMutexLocker lock(&mutex);
        events << e;
    }
};

AgentTool tool(const QString &name, const QString &source, std::shared_ptr<Journal> journal = nullptr,
               std::chrono::milliseconds delay = std::chrono::milliseconds(0), bool honoursCancel = true,
               ToolCategory category = ToolCategory::Documents) {
    return AgentTool{name, source, category, "finds " + name, kSchema, 30.0,
                     [=](QString arguments, CancelToken cancel) -> QCoro::Task<QString> {
                         if (journal)
                             journal->note("start " + name);
                         if (delay.count() > 0) {
                             // With honoursCancel false the sleep gets a fresh token that nobody
                             // cancels, so it lasts its full length whatever the runner does. That
                             // is how a tool that hangs is imitated.
                             auto waiting = sleepFor(delay, honoursCancel ? cancel : CancelToken());
                             co_await std::move(waiting);
                         }
                         if (journal)
                             journal->note("end " + name);
                         co_return name + ": " + arguments;
                     }};
}

// The query is put into the JSON unescaped, so it must hold no quotes or backslashes. The default
// gives {"query":"x"}, which shows up as "x" in the trail.
ChatToolCall call(const QString &id, const QString &name, const QString &query = "x") {
    return {id, name, "{\"query\":\"" + query + "\"}"};
}

// What one run left behind: either an outcome, or no outcome and the description of the error it
// threw. Progress and texts are filled in both cases.
struct Run {
    std::optional<AgentOutcome> outcome;
    QString error;
    QList<AgentProgress> progress;
    QStringList texts;
    std::shared_ptr<QStringList> textsSince; // texts, and any reported after the run ended
};

// Runs the agent to its end and turns a thrown Error into text. The text callback shares ownership
// of its list, because an abandoned stream can still report after this function has returned;
// r.texts is a copy taken at that moment, while textsSince remains the live list.
Run run(const AgentRunner &runner, const QString &prompt = "Who owns billing?") {
    Run r;
    auto texts = std::make_shared<QStringList>();
    try {
        r.outcome = doduvadiv::waitFor(runner.run(
            prompt, [&r](const AgentProgress &p) { r.progress << p; },
            [texts](const QString &t) { *texts << t; }));
    } catch (const Error &e) {
        r.error = e.description();
    }
    r.texts = *texts;
    r.textsSince = texts;
    return r;
}

// Throws if the turn is not a user turn, so a wrong kind of turn fails the test too.
QString userText(const ChatTurn &turn) { return std::get<ChatTurn::User>(turn.value).text; }
} // namespace

// Each loop test scripts the model's replies, one Step per request, runs the agent and then reads
// the requests the back end recorded. rules() and timing() call the runner's static helpers
// directly and need no script.
class TestAgentRunner : public QObject {
    Q_OBJECT
    std::shared_ptr<test::ScriptedChatBackend> m_backend;

    AgentRunner runner(std::vector<AgentTool> tools = {}) { return AgentRunner(m_backend, "m1", std::move(tools)); }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so recorded requests and counters
    // start afresh. A stream left over from an earlier test keeps its own back end and cannot
    // disturb the new one.
    void init() { m_backend = std::make_shared<test::ScriptedChatBackend>(); }

    void answersAtOnce() {
        m_backend->script = {Step{"Ana owns billing."}};
        const Run r = run(runner({tool("a__find", "Alpha")}));
        QCOMPARE(r.outcome->text, QStringLiteral("Ana owns billing."));
        QCOMPARE(r.outcome->steps, 1);
        QVERIFY(!r.outcome->summarized);
        QVERIFY(r.outcome->trail.isEmpty());
        QCOMPARE(r.outcome->timings.size(), 1);
        // Nothing follows the colon, because the step called no tool.
        QVERIFY(QRegularExpression("^step 1 \\d+ ms: $").match(r.outcome->timings[0]).hasMatch());
        QCOMPARE(r.progress, QList<AgentProgress>({{1, 4, {}}}));
        const auto &request = m_backend->requests.at(0);
        QCOMPARE(request.model, QStringLiteral("m1"));
        // The source is put in front of the tool's own description, so the model can tell where a
        // tool looks.
        QCOMPARE(request.tools.at(0).description, QStringLiteral("[Alpha] finds a__find"));
        QCOMPARE(request.tools.at(0).schema, kSchema);
        // The rules and the task share the first user turn, with the task last.
        QVERIFY(userText(request.turns.at(0)).startsWith("HOW TO SEARCH\n"));
        QVERIFY(userText(request.turns.at(0)).endsWith("The task follows.\n\nWho owns billing?"));
    }

    // Two calls run together, results in call order; a name that is not listed
    // gets its error; sources and trail hold each name once.
    void oneStepRunsItsCallsTogether() {
        auto journal = std::make_shared<Journal>();
        // Four calls cover the cases: a slow tool, a name that is not offered, a fast tool, and an
        // exact repeat of the fast call. The repeat still has to get a result, since every call id
        // needs its answer.
        m_backend->script = {Step{"Let me look.", {call("1", "a__slow", "q1"), call("2", "nope"), call("3", "a__fast", "q2"),
                                                   call("4", "a__fast", "q2")}},
                             Step{"Done."}};
        const Run r = run(runner({tool("a__slow", "Alpha", journal, std::chrono::milliseconds(300)),
                                  tool("a__fast", "Alpha", journal)}));
        QCOMPARE(r.outcome->text, QStringLiteral("Done."));
        QCOMPARE(r.outcome->steps, 2);
        QCOMPARE(journal->events.first(), QStringLiteral("start a__slow"));
        QCOMPARE(journal->events.last(), QStringLiteral("end a__slow")); // the fast one ended while it slept
        // Three calls to Alpha give one source. The unlisted name has no source, so it is shown as
        // it was called.
        QCOMPARE(r.progress, QList<AgentProgress>({{1, 4, {}}, {1, 4, {"Alpha", "nope"}}, {2, 4, {}}}));
        // Asking for q2 twice leaves one entry, and the failed call leaves none.
        QCOMPARE(r.outcome->trail, QStringList({"Alpha · q1", "Alpha · q2"}));
        QCOMPARE(r.texts, QStringList{""}); // withdrawn once before the tools run
        const auto &turns = m_backend->requests.at(1).turns;
        // The task, the model's turn with its calls, and one turn holding all the results.
        QCOMPARE(turns.size(), 3);
        const auto results = std::get<ChatTurn::ToolResults>(turns.at(2).value);
        QCOMPARE(results.size(), 4);
        QCOMPARE(results[0].content, QStringLiteral("a__slow: {\"query\":\"q1\"}"));
        QCOMPARE(results[1].id, QStringLiteral("2"));
        QCOMPARE(results[1].content, QStringLiteral("Error: nope is not one of the connected tools. Use one from the list."));
        QCOMPARE(results[2].content, QStringLiteral("a__fast: {\"query\":\"q2\"}"));
        QCOMPARE(r.outcome->timings.size(), 2);
        QVERIFY(r.outcome->timings[0].endsWith(" ms: Alpha, nope"));
    }

    // Some models write a tool call as JSON in their reply instead of using the tool channel. Such
    // text is run as a call when it names an offered tool; otherwise it is the answer, JSON and
    // all.
    void textCalls_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("called");
        QTest::newRow("listed tool") << R"(I'll search. {"name":"a__find","arguments":{"query":"billing"}})" << true;
        QTest::newRow("unlisted tool is the answer") << R"({"name":"other","arguments":{}})" << false;
    }
    void textCalls() {
        QFETCH(QString, reply);
        QFETCH(bool, called);
        m_backend->script = {Step{reply}, Step{"Final."}};
        const Run r = run(runner({tool("a__find", "Alpha")}));
        QCOMPARE(r.outcome->text, called ? QStringLiteral("Final.") : reply);
        // In the second row the run ends after one request and "Final." is left unused.
        QCOMPARE(m_backend->requests.size(), called ? 2 : 1);
        if (called) {
            const auto &turns = m_backend->requests.at(1).turns;
            // The model's turn is sent back as the back end's form of a plain text reply, not as a
            // structured call it did not make.
            QCOMPARE(std::get<ChatTurn::Assistant>(turns.at(1).value).raw, m_backend->textReplyRaw(reply));
            QCOMPARE(r.outcome->trail, QStringList{"Alpha · billing"});
        }
    }

    void lastStepEndsWithCalls() {
        auto r0 = runner({tool("a__find", "Alpha")});
        // Both allowed steps end in calls, so there is still no answer when the steps run out. A
        // third request then asks for one.
        r0.maxSteps = 2;
        m_backend->script = {Step{"", {call("c", "a__find")}}, Step{"", {call("d", "a__find", "y")}}, Step{"Summed up."}};
        const Run r = run(r0);
        QCOMPARE(r.outcome->text, QStringLiteral("Summed up."));
        QVERIFY(r.outcome->summarized);
        QCOMPARE(r.outcome->steps, 2);
        QCOMPARE(r.outcome->timings.size(), 3);
        // The final call has a timing of its own but does not count as a step, so its line repeats
        // the number 2.
        QVERIFY(r.outcome->timings[2].startsWith("step 2 "));
        const auto &last = m_backend->requests.at(2);
        // Without tools in the request the model has no more searches to ask for and must answer
        // from what the turns already hold.
        QVERIFY(last.tools.isEmpty());
        QCOMPARE(userText(last.turns.last()), AgentRunner::stopMessage);
    }

    void noSearchTimeGoesStraightToTheFinalCall_data() {
        QTest::addColumn<int>("maxSteps");
        // The search can be left out in two ways: no steps are allowed, or the time kept back for
        // the final call leaves too little of the default total to search in. Both must give the
        // same single request.
        QTest::addColumn<double>("summaryTimeout");
        QTest::newRow("no steps") << 0 << 4.0;
        QTest::newRow("summary takes the budget") << 4 << 13.0;
    }
    void noSearchTimeGoesStraightToTheFinalCall() {
        QFETCH(int, maxSteps);
        QFETCH(double, summaryTimeout);
        AgentRunner r0 = runner({tool("a__find", "Alpha")});
        r0.maxSteps = maxSteps;
        r0.summaryTimeout = summaryTimeout;
        m_backend->script = {Step{"From what I know."}};
        const Run r = run(r0, "Task.");
        QVERIFY(r.progress.isEmpty());
        QCOMPARE(r.outcome->steps, 0);
        QVERIFY(r.outcome->summarized);
        QVERIFY(r.outcome->timings.at(0).startsWith("step 0 "));
        const auto &turns = m_backend->requests.at(0).turns;
        // The stop message follows the task directly, as there were no calls or results to put
        // between them.
        QCOMPARE(turns.size(), 2);
        QVERIFY(userText(turns.at(0)).endsWith("\n\nTask."));
        QCOMPARE(userText(turns.at(1)), AgentRunner::stopMessage);
        // The final call gets at least two seconds, however the budget was divided.
        QVERIFY(m_backend->requests.at(0).timeout >= 2.0);
    }

    // An empty error column stands for the description of APIError::empty(), which failures()
    // fills in. The total is set per row because it appears in the message of a failed final call.
    void failures_data() {
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("error");
        // A failure during the search ends the run with the back end's own error, and no final
        // call is tried.
        QTest::newRow("search step fails") << QList<Step>{Step{.fail = true}} << 14.0 << "API error 503: down";
        QTest::newRow("neither text nor calls") << QList<Step>{Step{}} << 14.0 << "";
        // The total of 14.9 is cut to whole seconds, not rounded, and so reads "14 seconds".
        QTest::newRow("final call empty") << QList<Step>{Step{"", {call("c", "a__find")}}, Step{}} << 14.9
                                          << "API error 0: No answer within 14 seconds";
        // Here the back end's 503 is replaced by the message about the time.
        QTest::newRow("final call fails after streaming")
            << QList<Step>{Step{"", {call("c", "a__find")}}, Step{.streamed = {"partial"}, .fail = true}} << 25.0
            << "API error 0: No answer within 25 seconds";
    }
    void failures() {
        QFETCH(QList<Step>, script);
        QFETCH(double, total);
        QFETCH(QString, error);
        AgentRunner r0 = runner({tool("a__find", "Alpha")});
        // One step is enough: a call in it uses up the limit and leads straight to the final call.
        r0.maxSteps = 1;
        r0.totalTimeout = total;
        m_backend->script = script;
        const Run r = run(r0);
        QVERIFY(!r.outcome);
        if (error.isEmpty())
            QCOMPARE(r.error, APIError::empty().description());
        else
            QCOMPARE(r.error, error);
        if (QTest::currentDataTag() == QLatin1String("final call fails after streaming"))
            QCOMPARE(r.texts, QStringList{"partial"}); // not withdrawn
    }

    // A model call that outlives the search time is abandoned and cancelled;
    // what it streams afterwards reaches nobody.
    void stalledStepGoesToTheFinalCall() {
        // The search gets 3 - 1 = 2 seconds, so a reply delayed by 6 seconds cannot make it. As
        // this back end also ignores cancellation, the runner has to walk away from it instead of
        // waiting for it to stop.
        AgentRunner r0 = runner({tool("a__find", "Alpha")});
        r0.totalTimeout = 3.0;
        r0.summaryTimeout = 1.0;
        m_backend->script = {Step{.streamed = {"thinking"}, .delay = std::chrono::seconds(6), .ignoresCancel = true,
                                  .streamedLate = {"too late"}},
                             Step{"Short answer."}};
        const Run r = run(r0);
        QCOMPARE(r.outcome->text, QStringLiteral("Short answer."));
        // The abandoned step is not counted.
        QCOMPARE(r.outcome->steps, 0);
        QVERIFY(r.outcome->summarized);
        QVERIFY(m_backend->requests.at(0).timeout <= 2.0);
        QCOMPARE(r.texts, QStringList{"thinking"});
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->wokeLate, 1, 30000); // the abandoned stream wakes up and reports
        // Checked after the late stream has woken up; checked any earlier, this would pass without
        // proving anything.
        QCOMPARE(*r.textsSince, QStringList{"thinking"});
    }

    void stalledStepIsCancelled() {
        AgentRunner r0 = runner();
        r0.totalTimeout = 3.0;
        r0.summaryTimeout = 1.0;
        m_backend->script = {Step{.delay = std::chrono::seconds(30)}, Step{"ok"}};
        QCOMPARE(run(r0).outcome->text, QStringLiteral("ok"));
        // The default wait is far shorter than the 30 second delay, so a pass shows that the sleep
        // was cut short and did not simply end.
        QTRY_COMPARE(m_backend->cancelled, 1);
    }

    // A tool that never returns and ignores its token is given up at the
    // search deadline (less a second, at least one) and the run goes on.
    void toolsGetWhatIsLeftOfTheSearchTime() {
        auto journal = std::make_shared<Journal>();
        // The search has 4 - 1 = 3 seconds, and less one second the tool gets about 2 of the 6 it
        // sleeps. The second held back leaves time for the model to act on the error.
        AgentRunner r0 = runner({tool("a__hang", "Alpha", journal, std::chrono::seconds(6), false)});
        r0.totalTimeout = 4.0;
        r0.summaryTimeout = 1.0;
        m_backend->script = {Step{"", {call("c", "a__hang")}}, Step{"Without it."}};
        const Run r = run(r0);
        QCOMPARE(r.outcome->text, QStringLiteral("Without it."));
        const auto results = std::get<ChatTurn::ToolResults>(m_backend->requests.at(1).turns.at(2).value);
        QCOMPARE(results.at(0).content, QStringLiteral("Error: Alpha took too long and was skipped. Try another "
                                                       "connected source or answer with what you have."));
        // A call that was given up brought nothing, so it does not appear among the sources used.
        QVERIFY(r.outcome->trail.isEmpty());
        // The abandoned tool runs to its end and frees its frame, not left to the process's exit.
        QTRY_VERIFY_WITH_TIMEOUT(journal->events.contains(QStringLiteral("end a__hang")), 30000);
    }

    // Fifty calls in one step, one answering 10 MB of invalid UTF-8: every
    // result in call order, each cut for the model.
    void manyCallsAndHugeResults() {
        QList<ChatToolCall> calls;
        // The ids are the loop's numbers, so a result out of place shows at once. The odd one sits
        // at 7, in the middle, to show that its neighbours are not affected.
        for (int i = 0; i < 50; ++i)
            calls << call(QString::number(i), i == 7 ? "a__huge" : "a__find", QString::number(i));
        m_backend->script = {Step{"", calls}, Step{"ok"}};
        AgentTool huge = tool("a__huge", "Huge");
        huge.run = [](QString, CancelToken) -> QCoro::Task<QString> {
            // The byte 0xff cannot occur in UTF-8, so decoding gives replacement characters and
            // the runner receives a huge but valid string.
            co_return QString::fromUtf8(QByteArray(10 * 1024 * 1024, '\xff'));
        };
        const Run r = run(runner({tool("a__find", "Alpha"), huge}));
        QCOMPARE(r.outcome->text, QStringLiteral("ok"));
        const auto results = std::get<ChatTurn::ToolResults>(m_backend->requests.at(1).turns.at(2).value);
        QCOMPARE(results.size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(results[i].id, QString::number(i));
        QCOMPARE(results[8].content, QStringLiteral("a__find: {\"query\":\"8\"}"));
        // The cut is counted in characters of the decoded string, and the 6000 include anything
        // the runner may add to it.
        QCOMPARE(results[7].content.size(), 6000);
        QCOMPARE(r.progress.at(1).sources, QStringList({"Alpha", "Huge"}));
        // All fifty queries differ, so nothing is merged in the trail.
        QCOMPARE(r.outcome->trail.size(), 50);
    }

    // A model never sees one name twice; the later tool of a name is the one run.
    void duplicateNamesOfferedOnce() {
        m_backend->script = {Step{"", {call("c", "dup")}}, Step{"ok"}};
        const Run r = run(runner({tool("dup", "First"), tool("other", "Other"), tool("dup", "Second")}));
        QCOMPARE(m_backend->requests.at(0).tools.size(), 2);
        // The surviving "dup" also stands at the later position, after "other", and the rules list
        // the tools in that same order.
        QCOMPARE(m_backend->requests.at(0).tools.at(1).description, QStringLiteral("[Second] finds dup"));
        QCOMPARE(r.outcome->trail, QStringList{"Second · x"});
        // The search rules name each offered tool once, as offered.
        const QString rules = userText(m_backend->requests.at(0).turns.at(0));
        QVERIFY2(rules.contains("connected:\n- other (Other, documents)\n- dup (Second, documents)\n1. "), qPrintable(rules));
    }

    // Checks the text for no tools and for two. Rule 5, on the web, is added when a tool has the
    // Web category; the name does not decide it, as my_web shows.
    void rules() {
        const QString none = AgentRunner::rules({});
        QVERIFY(none.contains("the only ones connected:\n(none)\n1. Read the notes"));
        QVERIFY(!none.contains("5. "));
        QVERIFY(none.endsWith("did not see.\nThe task follows."));
        const QString text = AgentRunner::rules(
            {tool("a__find", "Alpha"), tool("my_web", "Web", nullptr, {}, true, ToolCategory::Web)});
        QVERIFY(text.contains("connected:\n- a__find (Alpha, documents)\n- my_web (Web, web)\n1. "));
        QVERIFY(text.contains("you did not see.\n5. search_web searches the public internet. Use it only"));
    }

    void timing() {
        const auto since = std::chrono::steady_clock::now() - std::chrono::milliseconds(3140);
        // The last digit is left open, which allows up to 9 ms to pass between taking the start
        // time and the call.
        QVERIFY(QRegularExpression("^step 2 314\\d ms: A, B$")
                    .match(AgentRunner::timing(2, since, {"A", "B"})).hasMatch());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAgentRunner)
#include "tst_agentrunner.moc"
