/*
 * Runs WebSearch against a loopback HTTP server and checks both directions: the path, headers and
 * JSON body sent for each provider, and the answer text with its source list built from the
 * scripted reply. The server is replaced around each test, and the three provider addresses point
 * to it meanwhile. A test queues its reply before it waits on the search, then reads the recorded
 * requests by index in the order they were sent.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/WebSearch.h"
#include "net/APIError.h"
#include "net/ServiceAddresses.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "WebSearchReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
using Sources = QList<WebSearch::Source>;
} // namespace

class TestWebSearch : public QObject {
    Q_OBJECT
    LoopbackServer *m_server = nullptr;

private Q_SLOTS:
    // Qt Test calls this before each test function and data row, so recorded requests count from 0
    // again. The bases differ in how much of the path they hold: OpenAI's ends in /v1 and gives
    // /v1/responses, while Anthropic's has no path and still gives /v1/messages.
    void init() {
        m_server = new LoopbackServer(this);
        ServiceAddresses::setOverride(ServiceAddresses::Service::Anthropic, m_server->url("").toString());
        ServiceAddresses::setOverride(ServiceAddresses::Service::OpenAI, m_server->url("/v1").toString());
        ServiceAddresses::setOverride(ServiceAddresses::Service::Gemini, m_server->url("/v1beta").toString());
    }
    void cleanup() {
        for (auto s : {ServiceAddresses::Service::Anthropic, ServiceAddresses::Service::OpenAI, ServiceAddresses::Service::Gemini})
            ServiceAddresses::setOverride(s, {});
        // The parent is the test object, which lives for the whole run, so without this delete one
        // server per test would stay open.
        delete m_server;
    }

    void toolConstants() {
        QCOMPARE(WebSearch::querySchema().size(), 165);
        QVERIFY(QJsonDocument::fromJson(WebSearch::querySchema()).isObject());
        QCOMPARE(WebSearch::chatTool().name, QStringLiteral("search_web"));
        QCOMPARE(WebSearch::query(R"({"query":"acme prices"})"), QStringLiteral("acme prices"));
        // A query of the wrong type and input that isn't JSON both come back as an empty string,
        // not as an exception.
        QCOMPARE(WebSearch::query(R"({"query":5})"), QString());
        QCOMPARE(WebSearch::query("nonsense"), QString());
    }

    void blankQuerySendsNothing() {
        TestEnv env;
        const WebSearch web(WebSearch::OpenAI{"k", "m"});
        // Spaces, newline and tab count as blank: the search ends with an empty string, and the
        // request count below shows that it did so before the network.
        QCOMPARE(doduvadiv::waitFor(web.search(" \n\t ", 5)), QString());
        QCOMPARE(m_server->requests().size(), 0);
    }

    void geminiRequest() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(websearch_replies::gemini));
        const WebSearch web(WebSearch::Gemini{"gk", "gemini-flash-latest", QString(), "web"});
        QCOMPARE(doduvadiv::waitFor(web.search("  Acme funding ", 7)),
                 QStringLiteral("Acme raised $5M.\n\nWeb sources:\n- News: https://news.example/a"));
        const ReceivedRequest &r = m_server->requests().first();
        QCOMPARE(r.path, QByteArray("/v1beta/models/gemini-flash-latest:generateContent"));
        QCOMPARE(r.header("x-goog-api-key"), QByteArray("gk"));
        QVERIFY(!r.headers.contains("x-doduvadiv-feature")); // the public base never gets it
        const QJsonObject body = bodyOf(r);
        const QString prompt = body.value("contents").toArray()[0].toObject().value("parts").toArray()[0].toObject().value("text").toString();
        // The outer spaces of the query are gone here: the search trims it before it builds the
        // prompt.
        QVERIFY(prompt.startsWith("Search the public web for: Acme funding\nReply with the key facts"));
        QCOMPARE(body.value("tools").toArray()[0].toObject(), (QJsonObject{{"google_search", QJsonObject()}}));
        QCOMPARE(body.value("generationConfig").toObject().value("thinkingConfig").toObject().value("thinkingLevel").toString(), QStringLiteral("low"));

        // A reply without text or sources gives an empty result, not an error, and the request can
        // still be inspected.
        m_server->enqueue(ScriptedResponse::json("{}"));
        // With an explicit base the feature value travels as a header, and a model name that
        // already starts with models/ doesn't get the prefix twice.
        const WebSearch hosted(WebSearch::Gemini{"token", "models/m", m_server->url("/ai/v1beta").toString(), "web"});
        QCOMPARE(doduvadiv::waitFor(hosted.search("q", 5)), QString());
        QCOMPARE(m_server->requests()[1].path, QByteArray("/ai/v1beta/models/m:generateContent"));
        QCOMPARE(m_server->requests()[1].header("x-doduvadiv-feature"), QByteArray("web"));
    }

    void anthropicAndOpenAIRequests() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(websearch_replies::anthropic));;
        const WebSearch claude(WebSearch::Anthropic{"ak", "claude-haiku-5-5"});
        QCOMPARE(doduvadiv::waitFor(claude.search("q", 5)), QStringLiteral("Fact one.\n\nWeb sources:\n- A: https://a.example"));
        const ReceivedRequest &a = m_server->requests()[0];
        QCOMPARE(a.path, QByteArray("/v1/messages"));
        QCOMPARE(a.header("x-api-key"), QByteArray("ak"));
        QCOMPARE(bodyOf(a).value("max_tokens").toInt(), 1024);
        QCOMPARE(bodyOf(a).value("tools").toArray()[0].toObject(),
                 (QJsonObject{{"type", "web_search_20250305"}, {"name", "web_search"}, {"max_uses", 3}}));

        m_server->enqueue(ScriptedResponse::json(websearch_replies::openAI));
        const WebSearch gpt(WebSearch::OpenAI{"ok", "gpt-5-mini"});
        QCOMPARE(doduvadiv::waitFor(gpt.search("q", 5)), QStringLiteral("Fact two.\n\nWeb sources:\n- B: https://b.example"));
        const ReceivedRequest &o = m_server->requests()[1];
        QCOMPARE(o.path, QByteArray("/v1/responses"));
        QCOMPARE(o.header("authorization"), QByteArray("Bearer ok"));
        // 27 is the length of the fixed opening with its trailing space, so the query q itself is
        // left out of the comparison.
        QCOMPARE(bodyOf(o).value("input").toString().left(27), QStringLiteral("Search the public web for: "));
        QCOMPARE(bodyOf(o).value("tools").toArray()[0].toObject(), (QJsonObject{{"type", "web_search"}}));
    }

    void failuresPassThrough() {
        TestEnv env;
        m_server->enqueue(ScriptedResponse::json(R"({"error":{"message":"quota"}})", 429));
        const WebSearch gpt(WebSearch::OpenAI{"ok", "m"});
        try {
            doduvadiv::waitFor(gpt.search("q", 5));
            QFAIL("expected 429");
        } catch (const APIError &e) {
            QCOMPARE(e.description(), QStringLiteral("API error 429: quota"));
        }
        const WebSearch badModel(WebSearch::Gemini{"k", "bad model name", QString(), std::nullopt});
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(badModel.search("q", 5)));
    }

    void format_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<QString>("result");
        // Text without sources is dropped altogether: the result is empty, not Facts.
        QTest::newRow("no sources") << "Facts" << Sources{} << "";
        QTest::newRow("blank text") << " \n " << Sources{{"A", "https://a"}} << "";
        // Titles are compared without regard to case and the first one wins, so the second entry
        // goes although its URL differs.
        QTest::newRow("titles differing in case") << "F" << Sources{{"News", "https://1"}, {"NEWS", "https://2"}}
                                                  << "F\n\nWeb sources:\n- News: https://1";
        // A missing title is replaced by the URL, which makes the second entry a duplicate of the
        // first; the third has no URL and is left out.
        QTest::newRow("same url without titles") << "F" << Sources{{"", "https://u"}, {"", "https://u"}, {"T", ""}}
                                                 << "F\n\nWeb sources:\n- https://u: https://u";
        Sources six;
        for (int i = 1; i <= 6; ++i)
            six.append({QStringLiteral("S%1").arg(i), QStringLiteral("https://%1").arg(i)});
        // The list stops after five entries, so S6 is missing from the result.
        QTest::newRow("five of six") << "F" << six
                                     << "F\n\nWeb sources:\n- S1: https://1\n- S2: https://2\n- S3: https://3\n- S4: https://4\n- S5: https://5";
    }
    void format() {
        QFETCH(QString, text);
        QFETCH(Sources, sources);
        QFETCH(QString, result);
        QCOMPARE(WebSearch::format(text, sources), result);
    }
};


DODUVADIV_TEST_GUILESS_MAIN(TestWebSearch)
#include "tst_websearch.moc"
