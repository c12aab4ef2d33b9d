// The agent's back end per provider, its tool list and the past-meetings
// search; its two background roads (the hint engine's investigation hook and
// the agent behind the runner interface) on a real OpenAI-compatible client
// talking to a loopback model.
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "support/AnswersRig.h"
#include "base/DateStyle.h"
#include "llm/AnthropicChat.h"
#include "llm/GeminiChat.h"
#include "llm/OpenAIChat.h"
#include "model/AppModel.h"
#include "base/Async.h"
#include "base/Settings.h"
#include "llm/LanguageRunner.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "team/AccountClient.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <ctime>

using namespace doduvadiv;
using test::AnswersRig;
using Digest = AgentSetup::MeetingDigest;
using namespace doduvadiv::test;

namespace {
// Every digest carries the same moment, so the order of hits in the search tests cannot come from
// the date. That leaves the word score and the place in the list.
Digest digest(const QString &title, const QString &summary, QStringList points = {}) {
    return Digest{title, QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC), summary, std::move(points)};
}
} // namespace

namespace {
// Twenty look-up tools of as many sources, each answering with its number.
std::vector<AgentTool> sources(int count) {
    std::vector<AgentTool> tools;
    for (int i = 0; i < count; ++i) {
        AgentTool tool;
        // The number ties the three views of a tool together: a scripted call to src3__find must
        // come back as "Source 3" in the trail and in the log.
        tool.name = QStringLiteral("src%1__find").arg(i);
        tool.displayName = QStringLiteral("Source %1").arg(i);
        tool.category = ToolCategory::Custom;
        tool.description = QStringLiteral("Finds records of source %1").arg(i);
        // One required string named query. The scripted call's arguments {"query":"billing"} fit
        // it, and that value is what the trail shows after the source's name.
        tool.schema = R"({"type":"object","properties":{"query":{"type":"string"}},"required":["query"]})";
        tool.timeout = 5;
        // The index is captured by value because the tool runs long after the loop has ended.
        // Captures of a coroutine lambda live in the lambda object, not in the coroutine's frame,
        // so a body that awaited something before reading i would need tool.run to stay alive
        // until then.
        tool.run = [i](QString, CancelToken) -> QCoro::Task<QString> {
            co_return QStringLiteral("Billing belongs to Dana (source %1)").arg(i);
        };
        tools.push_back(std::move(tool));
    }
    return tools;
}

// Bytes that are not a JSON object give an empty object, so lookups in it return empty values and
// no error.
QJsonObject body(const ReceivedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// Walks the messages in order and overwrites, so the last user message wins. The result is empty
// when there is none, or when its content is not a plain string.
QString lastUserText(const ReceivedRequest &request) {
    QString text;
    for (const QJsonValue &m : body(request).value("messages").toArray())
        if (m.toObject().value("role").toString() == "user")
            text = m.toObject().value("content").toString();
    return text;
}
} // namespace

// Two rigs serve these slots. AnswersRig builds a model for checks that need no answering server:
// the choice of back end and the tool list. The nested Rig adds a loopback server, so a whole
// agent run goes through the real client and over HTTP. The meeting search is a static function
// and needs neither.
class TestAgentSetup : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are destroyed in reverse order: the model goes first, while the server it talks
        // to and the environment its log is read from still exist.
        TestEnv env;
        LoopbackServer server;
        std::unique_ptr<AppModel> model;

        // Time zone, settings and language are all in place before the model is constructed, so
        // nothing it reads while starting can be an earlier value.
        explicit Rig(const QString &provider = QStringLiteral("openaiCompatible"), const QString &language = "en") {
            qputenv("TZ", "UTC");
            // The C library takes up a changed TZ for certain only after this call.
            tzset();
            Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
            Settings::setValue(QStringLiteral("aiProvider"), provider);
            Settings::setValue(QStringLiteral("compatibleBaseURL"), server.url("/v1").toString());
            Settings::setValue(QStringLiteral("model.fast.") + provider, QStringLiteral("fast-model"));
            // With this on, the app language decides the reply language: "de" passed to the
            // constructor ends up as the "German" instruction that investigationRunsTheAgent looks
            // for.
            Settings::setValue(QStringLiteral("aiFollowsAppLanguage"), true);
            AppServices services;
            services.appLanguage = language;
            model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
            test::started(*model);
        }
        // agentLLMAndFailures destroys the model itself, so there may be nothing left to retire
        // here.
        ~Rig() {
            if (model)
                model->retire();
        }
        AgentSetup &agent() const { return *model->agentSetup(); }
        // Flushes first, since the file may lag behind what was logged. It needs a living model;
        // after model.reset() a test has to read events.log through env.
        QString log() const {
            model->log().flush();
            return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
        }
    };

private Q_SLOTS:
    void backendFollowsTheProvider_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("backend"); // empty: none
        QTest::addColumn<QString>("model");
        QTest::newRow("anthropic") << "apiKey" << "anthropic" << "fast-a";
        QTest::newRow("openai without a key") << "openai" << "openai" << "fast-a";
        QTest::newRow("compatible") << "openaiCompatible" << "openai" << "fast-a";
        QTest::newRow("gemini") << "gemini" << "gemini" << "fast-a";
        // The expected model is the account's own constant although the test writes "fast-a" under
        // model.fast.hosted as well: for this provider the setting must not win.
        QTest::newRow("hosted") << "hosted" << "gemini" << AccountClient::fastModel;
        QTest::newRow("claude code") << "claudeCode" << "" << "";
        QTest::newRow("cursor") << "cursor" << "" << "";
        QTest::newRow("none") << "" << "" << "";
    }
    void backendFollowsTheProvider() {
        QFETCH(QString, provider);
        QFETCH(QString, backend);
        QFETCH(QString, model);
        AnswersRig rig;
        // The row "none" leaves the provider unwritten, which is not the same as writing an empty
        // name.
        if (!provider.isEmpty()) {
            Settings::setValue(QStringLiteral("aiProvider"), provider);
            Settings::setValue(QStringLiteral("model.fast.") + provider, QStringLiteral("fast-a"));
        }
        AppModel &m = rig.build();
        const std::optional<AgentSetup::Backend> b = m.agentSetup()->agentBackend();
        QCOMPARE(b.has_value(), !backend.isEmpty());
        // Rows without a back end end here, so their empty model name is not compared.
        if (!b)
            return;
        const ChatBackend *raw = b->backend.get();
        // The concrete class tells which client was built. "openai" and "openaiCompatible" share
        // one class, hence the same expected kind; a client of another class shows up as "?" in
        // the failure message.
        const QString kind = dynamic_cast<const AnthropicChat *>(raw) ? QStringLiteral("anthropic")
                             : dynamic_cast<const OpenAIChat *>(raw) ? QStringLiteral("openai")
                             : dynamic_cast<const GeminiChat *>(raw) ? QStringLiteral("gemini")
                                                                     : QStringLiteral("?");
        QCOMPARE(kind, backend);
        QCOMPARE(b->model, model);
    }

    void toolsAlwaysHoldMemoryAndMeetings() {
        AnswersRig rig;
        AppModel &m = rig.build();
        LearnedMemory memory;
        memory.remember({QStringLiteral("The launch moves to May")}, QStringLiteral("Planning"),
                        QDateTime(QDate(2025, 3, 3), QTime(12, 0), Qt::UTC));
        m.memory()->setLearned(memory);
        const AgentSetup::ToolsBuilder builder = m.agentSetup()->agentToolsBuilder();
        m.memory()->setLearned(LearnedMemory()); // the builder keeps its snapshot
        const std::vector<AgentTool> tools = AnswersRig::wait(builder());
        // QCOMPARE leaves the function on a mismatch, so the two indexes used below are in range.
        // The cast is there because it compares values of one type.
        QCOMPARE(tools.size(), size_t(2));
        QCOMPARE(tools[0].name, QStringLiteral("search_memory"));
        QCOMPARE(tools[0].displayName, QStringLiteral("Your memory"));
        QCOMPARE(tools[1].name, QStringLiteral("search_meetings"));
        QCOMPARE(tools[1].displayName, QStringLiteral("Past meetings"));
        // The tool takes its arguments as raw JSON text. The live memory is empty by now, so the
        // May fact can only come from what the builder held on to.
        const QString found =
            AnswersRig::wait(tools[0].run(QStringLiteral(R"({"query":"launch"})"), CancelToken()));
        QVERIFY2(found.contains(QStringLiteral("The launch moves to May")), qPrintable(found));
    }

    void preparationNeedsResearchAndABackend() {
        AnswersRig rig;
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        AppModel &m = rig.build();
        // A placeholder tool goes in first, so the empty list afterwards shows that preparation
        // drops an old list, not merely that it adds nothing.
        m.agentSetup()->setAgentTools({AgentTool{}});
        m.agentSetup()->prepareAgentTools();
        QVERIFY(m.agentSetup()->agentTools().empty());
        // Gives a task that should not have been started the time to fill the list or write its
        // log line.
        QTest::qWait(50);
        QVERIFY(m.agentSetup()->agentTools().empty());
        QVERIFY(!rig.log().contains(QStringLiteral("agent: ")));
    }

    // With research on and a back end, the list is built in a task the meeting keeps (and cancels at its end).
    void preparationBuildsInATaskOfTheMeeting() {
        AnswersRig rig;
        rig.withCompatibleProvider();
        AppModel &m = rig.build();
        QVERIFY(m.settings()->investigateInBackground());
        // Compared as a difference, because the meeting may already hold other tasks. The second
        // count is taken before the event loop runs again.
        const qsizetype before = m.live()->taskCount();
        m.agentSetup()->prepareAgentTools();
        QCOMPARE(m.live()->taskCount(), before + 1);
        // Building ends in the event loop, which this check keeps turning. The two are memory and
        // past meetings.
        QTRY_COMPARE(m.agentSetup()->agentTools().size(), size_t(2));
        QVERIFY(rig.log().contains(QStringLiteral("agent: 2 tools ready in ")));
    }

    void searchMeetingsRanksByWords_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles"); // of the hits, in order
        QTest::newRow("short words only") << "Q3 at it" << QStringList();
        // "Q3" is too short to count. If it did, D ("Q3 Budget") would score 2 and lead. As it is,
        // all four score 1 on "budget", keep their list order, and D falls to the limit of three.
        QTest::newRow("two-letter code and a word; three at most") << "Q3 budget" << QStringList{"A", "B", "C"};
        // A has both words in its summary; C has one in its summary and one in a point. B and D
        // score 1 each; equal scores keep list order and the limit drops D.
        QTest::newRow("scores 2,1,2,1") << "budget pricing" << QStringList{"A", "C", "B"};
        QTest::newRow("inside a longer word") << "pric" << QStringList{"A", "C"};
        QTest::newRow("no hit") << "payroll" << QStringList();
    }
    void searchMeetingsRanksByWords() {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        const std::vector<Digest> meetings = {
            digest("A", "Budget and pricing review"), digest("B", "Budget only"),
            digest("C", "The new pricing", {"budget next"}), digest("D", "Q3 Budget")};
        const QString text = AgentSetup::searchMeetings(query, meetings);
        QStringList got;
        // A hit starts with its title and a space, and the titles are single letters.
        // SkipEmptyParts makes an empty text count as no hits, where a plain split would give one
        // empty string.
        for (const QString &hit : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
            got << hit.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(got, titles);
    }

    void searchMeetingsWritesShortHits() {
        QStringList points;
        for (int i = 1; i <= 7; ++i)
            points << QStringLiteral("point %1").arg(i);
        const std::vector<Digest> meetings = {digest("Roadmap", QString(600, QLatin1Char('s')), points),
                                              digest("Roadmap bare", QString())};
        const QString text = AgentSetup::searchMeetings(QStringLiteral("roadmap"), meetings);
        // Empty parts are kept here, so a stray separator would push the count above two.
        const QStringList hits = text.split(QStringLiteral("\n\n"));
        QCOMPARE(hits.size(), 2);
        // 600 characters of summary are cut to 500 with no mark at the cut, as the line break
        // follows directly. Seven points are cut to the first five.
        QVERIFY(hits[0].startsWith(QStringLiteral("Roadmap (") + DateStyle::abbreviated(meetings[0].date) + QStringLiteral("): ") + QString(500, QLatin1Char('s')) +
                                   QStringLiteral("\n  - point 1")));
        QVERIFY(hits[0].endsWith(QStringLiteral("\n  - point 5")));
        // With neither summary nor points, only the heading with its trailing space is left.
        QVERIFY(hits[1].endsWith(QStringLiteral("): ")));
    }

    // Which road exists: the hook needs background research and a back end;
    // the runner a back end and a source beyond memory and past meetings.
    void whenTheyExist_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("research");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("hook");
        QTest::addColumn<bool>("runner");
        // Web search is switched on in this row, yet there is no runner: for the compatible
        // provider the setting does not count as a source.
        QTest::newRow("compatible, no sources") << "openaiCompatible" << true << true << true << false;
        QTest::newRow("research off") << "openaiCompatible" << false << false << false << false;
        // Research is off and the runner still exists, so only the hook depends on that setting.
        QTest::newRow("openai with web search") << "openai" << false << true << false << true;
        QTest::newRow("openai without web search") << "openai" << true << false << true << false;
        QTest::newRow("command-line assistant") << "claudeCode" << true << true << false << false;
    }
    void whenTheyExist() {
        QFETCH(QString, provider);
        QFETCH(bool, research);
        QFETCH(bool, web);
        QFETCH(bool, hook);
        QFETCH(bool, runner);
        Rig rig(provider);
        rig.model->settings()->setInvestigateInBackground(research);
        Settings::setValue(QStringLiteral("searchTheWeb"), web);
        QCOMPARE(bool(rig.agent().investigation()), hook);
        QCOMPARE(bool(rig.agent().agentLLM()), runner);
    }

    // One run: at most 12 of 20 kept tools, the bare question for the
    // choice and the reply language appended to what is run; the callbacks
    // pass through; the log names the sources in turn.
    void investigationRunsTheAgent() {
        Rig rig(QStringLiteral("openaiCompatible"), QStringLiteral("de"));
        // Set directly, so no background building is involved, and more than the budget, so a
        // choice has to be made.
        rig.agent().setAgentTools(sources(20));
        // The replies are served in order: the first request gets the tool call, the second, sent
        // with the tool's result, gets the final text.
        rig.server.enqueue(chatCompletionsToolCall("src3__find", R"({"query":"billing"})"));
        rig.server.enqueue(chatCompletionsReply("Dana owns billing."));
        const HintEngineConfig::Investigate hook = rig.agent().investigation();
        QVERIFY(hook);
        QList<AgentProgress> progress;
        QStringList texts;
        const HintEngineConfig::Investigation found = doduvadiv::waitFor(hook(
            "Who owns billing?", [&](AgentProgress p) { progress << p; }, [&](QString t) { texts << t; },
            CancelToken()));
        QCOMPARE(found.text, QStringLiteral("Dana owns billing."));
        QCOMPARE(found.trail, QStringList{"Source 3 · billing"});
        QVERIFY(!progress.isEmpty());
        QVERIFY(texts.join(QString()).contains("Dana owns billing."));
        // One request per scripted reply, so choosing among the twenty tools costs none of its
        // own.
        QCOMPARE(rig.server.requests().size(), 2);
        const ReceivedRequest &first = rig.server.requests()[0];
        QVERIFY(body(first).value("tools").toArray().size() <= AgentSetup::runBudget.tools);
        QVERIFY(lastUserText(first).endsWith(LanguageRunner::instruction("German")));
        QTRY_VERIFY(rig.log().contains(" · found in Source 3 · billing"));
        QVERIFY(rig.log().contains("agent: "));
    }

    // The runner road gives the text alone; a failing back end is logged
    // and its error comes through; a model gone before the run throws the
    // empty-reply error and logs nothing.
    void agentLLMAndFailures() {
        Rig rig(QStringLiteral("openai"));
        // Set through a static call and not on the rig, so it does not end with the rig; the last
        // line of the test sets it again.
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, rig.server.url("/v1").toString());
        Settings::setValue(QStringLiteral("searchTheWeb"), true);
        // Both roads are taken while the model lives and kept, so that they can be called after it
        // is gone.
        const LLMRunnerPtr llm = rig.agent().agentLLM();
        const HintEngineConfig::Investigate hook = rig.agent().investigation();
        QVERIFY(llm && hook);
        rig.server.enqueue(chatCompletionsReply("Dana owns billing."));
        QCOMPARE(doduvadiv::waitFor(llm->run("Who owns billing?", LLMMode::Fast)), QStringLiteral("Dana owns billing."));

        rig.server.enqueue(ScriptedResponse::json(R"({"error":{"message":"overloaded"}})", 500));
        QVERIFY_THROWS_EXCEPTION(std::exception, doduvadiv::waitFor(hook("q", {}, {}, CancelToken())));
        QTRY_VERIFY(rig.log().contains("agent failed: "));

        rig.model.reset();
        // Read after the reset, so anything logged while the model was being destroyed is already
        // part of the comparison.
        const QByteArray before = rig.env.readFile(QStringLiteral("events.log"));
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(llm->run("q", LLMMode::Fast)));
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(hook("q", {}, {}, CancelToken())));
        QCOMPARE(rig.env.readFile(QStringLiteral("events.log")), before);
        // One request from the runner and one from the failing hook: the 500 was not tried again,
        // and neither call after the reset reached the server.
        QCOMPARE(rig.server.requests().size(), 2);
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, QString());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAgentSetup)
#include "tst_agentsetup.moc"
