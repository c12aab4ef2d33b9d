/*
 * Pins down what a runner inherits when it implements only the basic run operation, and the stored
 * names and key accounts of the AI providers. The recording runner overrides that one method, so
 * calls with images and calls to stream go through the interface's defaults and end up in it. The
 * tests compare the recorded prompts, the returned text and the delivered events.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "llm/AIProvider.h"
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
    // One entry for each basic run, in call order, so a test sees both the final prompt text and
    // how often it was sent.
    mutable QStringList prompts;
    bool fail = false;
    QCoro::Task<QString> run(QString prompt, LLMMode, CancelToken = CancelToken()) const override
    {
        // Stored before the failure check, so failed calls are listed too.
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
        // The third argument picks the overload for images, which this class does not override.
        // With an empty list nothing is added to the prompt.
        QCOMPARE(doduvadiv::waitFor(runner.run(QStringLiteral("hello"), LLMMode::Fast, ImageInputs{})), QStringLiteral("reply to hello"));
        QCOMPARE(runner.prompts, QStringList{QStringLiteral("hello")});
    }

    void defaultRunNamesImageFiles()
    {
        RecordingRunner runner;
        // The two files lie in different directories, but the prompt names only shot.png and
        // photo.jpg: neither directories nor image bytes reach a runner that cannot take images.
        ImageInputs images{{QByteArray("a"), QStringLiteral("image/png"), QUrl::fromLocalFile(QStringLiteral("/one/dir/shot.png"))},
                           {QByteArray("b"), QStringLiteral("image/jpeg"), QUrl::fromLocalFile(QStringLiteral("/other/photo.jpg"))}};
        doduvadiv::waitFor(runner.run(QStringLiteral("Look"), LLMMode::Workspace, images));
        QCOMPARE(runner.prompts.value(0),
                 QStringLiteral("Look\n\n(The user attached images you can't see: shot.png, photo.jpg)"));
    }

    void defaultStreamDeliversOneEvent()
    {
        RecordingRunner runner;
        QList<StreamEvent> events;
        // Without its own streaming, a runner delivers the complete reply as a single text event
        // and also returns it.
        const QString reply = doduvadiv::waitFor(runner.stream(QStringLiteral("x"), LLMMode::Fast, {}, [&](StreamEvent e) { events << e; }));
        QCOMPARE(events, QList<StreamEvent>{StreamEvent::text(reply)});

        // When the run fails the exception comes through and no event is sent, so a listener gets
        // no partial or empty text.
        runner.fail = true;
        events.clear();
        QVERIFY_THROWS_EXCEPTION(LLMError, doduvadiv::waitFor(runner.stream(QStringLiteral("x"), LLMMode::Fast, {}, [&](StreamEvent e) { events << e; })));
        QVERIFY(events.isEmpty());
    }

    void imageEqualityComparesPaths()
    {
        ImageInput a{QByteArray("x"), QStringLiteral("image/png"), QUrl::fromLocalFile(QStringLiteral("/a.png"))};
        // The copy shares bytes and type. Changing only the path is enough to make the two
        // unequal.
        ImageInput b = a;
        QCOMPARE(a, b);
        b.path = QUrl::fromLocalFile(QStringLiteral("/b.png"));
        QVERIFY(!(a == b));
    }

    void providerRawValues()
    {
        // The stored value for Anthropic is "apiKey", so the provider's plain name is not
        // recognised and gives no value.
        QVERIFY(!AIProvider::fromRawValue(QStringLiteral("anthropic")));
        QCOMPARE(AIProvider::fromRawValue(QStringLiteral("apiKey"))->value(), AIProvider::Anthropic);
        QCOMPARE(AIProvider::allCases().size(), 7);
        // Each provider has to survive being written out and read back, otherwise a saved choice
        // would be lost.
        for (AIProvider p : AIProvider::allCases())
            QCOMPARE(AIProvider::fromRawValue(p.rawValue())->value(), p.value());
        // Anthropic's account name does not follow the "api-key-" prefix pattern of the next two,
        // so it cannot be built by the same rule.
        QCOMPARE(AIProvider(AIProvider::Anthropic).keyAccount(), QStringLiteral("anthropic-api-key"));
        QCOMPARE(AIProvider(AIProvider::Hosted).keyAccount(), QStringLiteral("api-key-hosted"));
        QCOMPARE(AIProvider(AIProvider::Cursor).keyAccount(), QStringLiteral("api-key-cursor"));
        QVERIFY(!AIProvider(AIProvider::ClaudeCode).usesAPI());
        QVERIFY(!AIProvider(AIProvider::Cursor).usesAPI());
        QVERIFY(AIProvider(AIProvider::Hosted).usesAPI());
        QCOMPARE(AIProvider(AIProvider::Hosted).defaultModels(), AIProvider(AIProvider::Gemini).defaultModels());
        // An OpenAI-compatible service has no model known in advance, so the default is an empty
        // string.
        QCOMPARE(AIProvider(AIProvider::OpenAICompatible).defaultModels().fast, QString());
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRunnerInterface)
#include "tst_runnerinterface.moc"
