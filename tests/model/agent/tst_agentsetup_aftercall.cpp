// The agent's two background roads: the hint engine's investigation hook
// and the agent behind the runner interface, on a real OpenAI-compatible
// client talking to a loopback model.
#include "model/AppModel.h"

#include "base/Async.h"
#include "base/Settings.h"
#include "llm/LanguageRunner.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <ctime>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// Twenty look-up tools of as many sources, each answering with its number.
std::vector<AgentTool> sources(int count) {
    std::vector<AgentTool> tools;
    for (int i = 0; i < count; ++i) {
        AgentTool tool;
        tool.name = QStringLiteral("src%1__find").arg(i);
        // This display name, not the tool's own name, is what the trail and the log lines show for
        // a source.
        tool.displayName = QStringLiteral("Source %1").arg(i);
        tool.category = ToolCategory::Custom;
        tool.description = QStringLiteral("Finds records of source %1").arg(i);
        tool.schema = R"({"type":"object","properties":{"query":{"type":"string"}},"required":["query"]})";
        tool.timeout = 5;
        // Each tool keeps its own copy of the index, since the loop variable is gone by the time a
        // tool is called. The query is ignored: the answer depends on the index alone.
        tool.run = [i](QString, CancelToken) -> QCoro::Task<QString> {
            co_return QStringLiteral("Billing belongs to Dana (source %1)").arg(i);
        };
        tools.push_back(std::move(tool));
    }
    return tools;
}

QJsonObject body(const ReceivedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// Returns the content of the last message with the role user, or an empty string when there is
// none. The agent's question and the appended reply language are looked for there.
QString lastUserText(const ReceivedRequest &request) {
    QString text;
    for (const QJsonValue &m : body(request).value("messages").toArray())
        if (m.toObject().value("role").toString() == "user")
            text = m.toObject().value("content").toString();
    return text;
}
} // namespace

// Each slot builds its own Rig, takes one or both roads from the model's agent setup and runs them
// against scripted replies. What a run did is then read from three places: the returned value, the
// requests the server received and events.log.
class TestAgentSetup : public QObject {
    Q_OBJECT

    struct Rig {
        // Declared first so that it is destroyed last, after the model whose log it gives access
        // to and after the server.
        TestEnv env;
        LoopbackServer server;
        std::unique_ptr<AppModel> model;

        // The model is used as soon as it is constructed; the settings come before it for that
        // reason. The provider's name is part of the fast model's key, so the rig for openai
        // writes model.fast.openai.
        explicit Rig(const QString &provider = QStringLiteral("openaiCompatible"), const QString &language = "en") {
            qputenv("TZ", "UTC");
            tzset();
            Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
            Settings::setValue(QStringLiteral("aiProvider"), provider);
            Settings::setValue(QStringLiteral("compatibleBaseURL"), server.url("/v1").toString());
            Settings::setValue(QStringLiteral("model.fast.") + provider, QStringLiteral("fast-model"));
            Settings::setValue(QStringLiteral("aiFollowsAppLanguage"), true);
            AppServices services;
            services.appLanguage = language;
            model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        }
        // The check matters for the test that resets the model halfway.
        ~Rig() {
            if (model)
                model->retire();
        }
        AgentSetup &agent() const { return *model->agentSetup(); }
        QString log() const {
            // Without the flush, a line just logged might not be in the file yet.
            model->log().flush();
            return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
        }
    };

private Q_SLOTS:
    // Which road exists: the hook needs background research and a back end;
    // the runner a back end and a source beyond memory and past meetings.
    void whenTheyExist_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("research");
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("hook");
        QTest::addColumn<bool>("runner");
        // Differs from the "openai with web search" row in the provider: the same web setting is a
        // source there and none here.
        QTest::newRow("compatible, no sources") << "openaiCompatible" << true << true << true << false;
        QTest::newRow("research off") << "openaiCompatible" << false << false << false << false;
        QTest::newRow("openai with web search") << "openai" << false << true << false << true;
        QTest::newRow("openai without web search") << "openai" << true << false << true << false;
        // Research and web search are both on, and still neither road exists, because this
        // provider has no back end for the agent.
        QTest::newRow("command-line assistant") << "claudeCode" << true << true << false << false;
    }
    void whenTheyExist() {
        QFETCH(QString, provider);
        QFETCH(bool, research);
        QFETCH(bool, web);
        QFETCH(bool, hook);
        QFETCH(bool, runner);
        Rig rig(provider);
        // Changed after the model was built: the roads are asked for below, so they must follow
        // the settings as they are at that moment.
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
        // Twenty tools against a budget of AgentSetup::runBudget.tools, so the cut checked below
        // is put to work.
        rig.agent().setAgentTools(sources(20));
        rig.server.enqueue(chatCompletionsToolCall("src3__find", R"({"query":"billing"})"));
        rig.server.enqueue(chatCompletionsReply("Dana owns billing."));
        const HintEngineConfig::Investigate hook = rig.agent().investigation();
        QVERIFY(hook);
        QList<AgentProgress> progress;
        QStringList texts;
        // The callbacks write to locals by reference. That holds because waitFor keeps this frame
        // alive until the run has ended.
        const HintEngineConfig::Investigation found = doduvadiv::waitFor(hook(
            "Who owns billing?", [&](AgentProgress p) { progress << p; }, [&](QString t) { texts << t; },
            CancelToken()));
        QCOMPARE(found.text, QStringLiteral("Dana owns billing."));
        // An entry is the display name, a middle dot and the query: src3__find with
        // {"query":"billing"} gives "Source 3 · billing".
        QCOMPARE(found.trail, QStringList{"Source 3 · billing"});
        QVERIFY(!progress.isEmpty());
        // Joined first, so it does not matter into how many pieces the text was split.
        QVERIFY(texts.join(QString()).contains("Dana owns billing."));
        QCOMPARE(rig.server.requests().size(), 2);
        const ReceivedRequest &first = rig.server.requests()[0];
        QVERIFY(body(first).value("tools").toArray().size() <= AgentSetup::runBudget.tools);
        QVERIFY(lastUserText(first).endsWith(LanguageRunner::instruction("German")));
        // Tried repeatedly, as the line need not be there when the result arrives; each try
        // flushes the log again.
        QTRY_VERIFY(rig.log().contains(" · found in Source 3 · billing"));
        QVERIFY(rig.log().contains("agent: "));
    }

    // The runner road gives the text alone; a failing back end is logged
    // and its error comes through; a model gone before the run throws the
    // empty-reply error and logs nothing.
    void agentLLMAndFailures() {
        Rig rig(QStringLiteral("openai"));
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, rig.server.url("/v1").toString());
        // For openai this is the source that makes the runner exist, so it has to be set before
        // agentLLM() is called.
        Settings::setValue(QStringLiteral("searchTheWeb"), true);
        const LLMRunnerPtr llm = rig.agent().agentLLM();
        const HintEngineConfig::Investigate hook = rig.agent().investigation();
        QVERIFY(llm && hook);
        rig.server.enqueue(chatCompletionsReply("Dana owns billing."));
        QCOMPARE(doduvadiv::waitFor(llm->run("Who owns billing?", LLMMode::Fast)), QStringLiteral("Dana owns billing."));

        rig.server.enqueue(ScriptedResponse::json(R"({"error":{"message":"overloaded"}})", 500));
        // Runs with empty callbacks, so the hook has to manage without them, on the failing path
        // too.
        QVERIFY_THROWS_EXCEPTION(std::exception, doduvadiv::waitFor(hook("q", {}, {}, CancelToken())));
        QTRY_VERIFY(rig.log().contains("agent failed: "));

        // Goes without retire(). The rig's destructor then finds no model, and rig.log() may not
        // be used from here on.
        rig.model.reset();
        const QByteArray before = rig.env.readFile(QStringLiteral("events.log"));
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(llm->run("q", LLMMode::Fast)));
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(hook("q", {}, {}, CancelToken())));
        QCOMPARE(rig.env.readFile(QStringLiteral("events.log")), before);
        // Unchanged by the last two calls: they fail before sending anything.
        QCOMPARE(rig.server.requests().size(), 2);
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, QString());
    }
};

QTEST_GUILESS_MAIN(TestAgentSetup)
#include "tst_agentsetup_aftercall.moc"
