#include "base/Async.h"
#include "llm/AIProvider.h"
#include "llm/APIError.h"
#include "llm/LLMRunner.h"
#include "support/TestEnv.h"

#include <QMutex>
#include <QtTest>

using namespace doduvadiv;

namespace {
// Runner with only the basic operation: records what it was sent.
class RecordingRunner : public LLMRunner {
public:
    using LLMRunner::run;
    mutable QStringList prompts;
    bool fail = false;
    QCoro::Task<QString> run(QString prompt, LLMMode, CancelToken = CancelToken()) const override
    {
        prompts << prompt;
        if (fail)
            throw LLMError::timedOut();
        co_return QStringLiteral("reply to ") + prompt;
    }
};
} // namespace

class TestRunnerInterface : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultRunWithoutImagesSendsPromptUnchanged()
    {
        RecordingRunner runner;
        QCOMPARE(doduvadiv::waitFor(runner.run(QStringLiteral("hello"), LLMMode::fast, ImageInputs{})), QStringLiteral("reply to hello"));
        QCOMPARE(runner.prompts, QStringList{QStringLiteral("hello")});
    }

    void defaultRunNamesImageFiles()
    {
        RecordingRunner runner;
        ImageInputs images{{QByteArray("a"), QStringLiteral("image/png"), QUrl::fromLocalFile(QStringLiteral("/one/dir/shot.png"))},
                           {QByteArray("b"), QStringLiteral("image/jpeg"), QUrl::fromLocalFile(QStringLiteral("/other/photo.jpg"))}};
        doduvadiv::waitFor(runner.run(QStringLiteral("Look"), LLMMode::workspace, images));
        QCOMPARE(runner.prompts.value(0),
                 QStringLiteral("Look\n\n(The user attached images you can't see: shot.png, photo.jpg)"));
    }

    void defaultStreamDeliversOneEvent()
    {
        RecordingRunner runner;
        QList<StreamEvent> events;
        const QString reply = doduvadiv::waitFor(runner.stream(QStringLiteral("x"), LLMMode::fast, {}, [&](StreamEvent e) { events << e; }));
        QCOMPARE(events, QList<StreamEvent>{StreamEvent::text(reply)});

        runner.fail = true;
        events.clear();
        QVERIFY_THROWS_EXCEPTION(LLMError, doduvadiv::waitFor(runner.stream(QStringLiteral("x"), LLMMode::fast, {}, [&](StreamEvent e) { events << e; })));
        QVERIFY(events.isEmpty());
    }

    void llmErrorDescriptions()
    {
        const QString long1000 = QString(1000, QLatin1Char('x'));
        QCOMPARE(LLMError::failed(1, long1000).description(), QStringLiteral("claude exited 1: ") + QString(300, QLatin1Char('x')));
        QCOMPARE(LLMError::notFound(QStringLiteral("/a/claude")).description(), QStringLiteral("claude CLI not found at /a/claude"));
        QCOMPARE(LLMError::timedOut().description(), QStringLiteral("claude timed out"));
    }

    void imageEqualityComparesPaths()
    {
        ImageInput a{QByteArray("x"), QStringLiteral("image/png"), QUrl::fromLocalFile(QStringLiteral("/a.png"))};
        ImageInput b = a;
        QCOMPARE(a, b);
        b.path = QUrl::fromLocalFile(QStringLiteral("/b.png"));
        QVERIFY(!(a == b));
    }

    void providerRawValues()
    {
        QVERIFY(!AIProvider::fromRawValue(QStringLiteral("anthropic")));
        QCOMPARE(AIProvider::fromRawValue(QStringLiteral("apiKey"))->value(), AIProvider::anthropic);
        QCOMPARE(AIProvider::allCases().size(), 7);
        for (AIProvider p : AIProvider::allCases())
            QCOMPARE(AIProvider::fromRawValue(p.rawValue())->value(), p.value());
        QCOMPARE(AIProvider(AIProvider::anthropic).keyAccount(), QStringLiteral("anthropic-api-key"));
        QCOMPARE(AIProvider(AIProvider::hosted).keyAccount(), QStringLiteral("api-key-hosted"));
        QCOMPARE(AIProvider(AIProvider::cursor).keyAccount(), QStringLiteral("api-key-cursor"));
        QVERIFY(!AIProvider(AIProvider::claudeCode).usesAPI());
        QVERIFY(!AIProvider(AIProvider::cursor).usesAPI());
        QVERIFY(AIProvider(AIProvider::hosted).usesAPI());
        QCOMPARE(AIProvider(AIProvider::hosted).defaultModels(), AIProvider(AIProvider::gemini).defaultModels());
        QCOMPARE(AIProvider(AIProvider::openaiCompatible).defaultModels().fast, QString());
    }

    void readable_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error object") << "{\"error\":{\"message\":\"Rate limited\"}}" << "Rate limited";
        QTest::newRow("error string") << "{\"error\":\"Bad key\"}" << "Bad key";
        QTest::newRow("top message") << "{\"message\":\"Nope\"}" << "Nope";
        const QString numeric = "{\"error\":{\"message\":42}}";
        QTest::newRow("numeric message") << numeric << numeric;
        const QString html = QStringLiteral("<html>") + QString(1994, QLatin1Char('y'));
        QTest::newRow("html") << html << html.left(300);
        QTest::newRow("array") << "[1,2]" << "[1,2]";
    }
    void readable()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(APIError::readable(body), expected);
    }

    void apiErrorDescriptions()
    {
        QCOMPARE(APIError::http(429, "{\"error\":{\"message\":\"Slow down\"}}").description(), QStringLiteral("API error 429: Slow down"));
        QCOMPARE(APIError::http(0, QStringLiteral("Could not connect.")).description(), QStringLiteral("API error 0: Could not connect."));
        QCOMPARE(APIError::refused(QStringLiteral("safety")).description(), QStringLiteral("Claude declined this request (safety)"));
        QCOMPARE(APIError::noKey().description(), QStringLiteral("No Anthropic API key. Add one in Settings › AI."));
        QCOMPARE(APIError::empty().description(), QStringLiteral("The model returned no text"));
    }

    void modelProblem_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("expected");
        QTest::newRow("404") << 404 << "whatever" << true;
        QTest::newRow("400 model") << 400 << "Unknown MODEL name" << true;
        QTest::newRow("400 other") << 400 << "bad request" << false;
        QTest::newRow("500 not found") << 500 << "Resource Not Found" << true;
        QTest::newRow("401") << 401 << "invalid key" << false;
    }
    void modelProblem()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, expected);
        QCOMPARE(APIError::http(status, body).isModelProblem(), expected);
    }
    void modelProblemOtherKinds()
    {
        QVERIFY(!APIError::refused(QStringLiteral("not found")).isModelProblem());
        QVERIFY(!APIError::noKey().isModelProblem());
        QVERIFY(!APIError::empty().isModelProblem());
    }
};

QTEST_GUILESS_MAIN(TestRunnerInterface)
#include "tst_runnerinterface.moc"
