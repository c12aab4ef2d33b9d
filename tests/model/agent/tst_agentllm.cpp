#include "support/TestMain.h"
#include "model/agent/AgentLLM.h"

#include "base/Async.h"
#include "net/APIError.h"

#include <QTest>

using namespace doduvadiv;

class TestAgentLLM : public QObject {
    Q_OBJECT

    // The agent's answer to whatever it is asked, remembering the prompts.
    static AgentLLM::Ask answering(QStringList *asked, const QString &answer) {
        return [asked, answer](QString prompt) -> QCoro::Task<QString> {
            asked->append(prompt);
            co_return answer;
        };
    }

private Q_SLOTS:
    // Both runs and the stream put the bare prompt to the agent: no mode,
    // no image names.
    void everyRoadAsksTheBarePrompt() {
        QStringList asked;
        const AgentLLM llm(answering(&asked, QString(5000, 'a')));
        const ImageInputs images{ImageInput{"\x89PNG", "image/png", QUrl::fromLocalFile("/tmp/shot.png")}};
        QCOMPARE(doduvadiv::waitFor(llm.run("Who owns billing?", LLMMode::Fast)), QString(5000, 'a'));
        QCOMPARE(doduvadiv::waitFor(llm.run("Who owns billing?", LLMMode::Workspace, images)), QString(5000, 'a'));
        QList<StreamEvent> events;
        const QString streamed = doduvadiv::waitFor(
            llm.stream("Who owns billing?", LLMMode::Fast, images, [&](StreamEvent e) { events << e; }));
        QCOMPARE(streamed, QString(5000, 'a'));
        QCOMPARE(events, QList<StreamEvent>{StreamEvent::text(QString(5000, 'a'))});
        QCOMPARE(asked, QStringList(3, "Who owns billing?"));
    }

    // A failed run reports no event and throws the agent's error.
    void failuresComeThroughUnchanged() {
        const AgentLLM llm([](QString) -> QCoro::Task<QString> {
            throw APIError::empty();
            co_return QString();
        });
        QList<StreamEvent> events;
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(llm.stream("q", LLMMode::Fast, {}, [&](StreamEvent e) {
                                     events << e;
                                 })));
        QVERIFY(events.isEmpty());
        QVERIFY_THROWS_EXCEPTION(APIError, doduvadiv::waitFor(llm.run("q", LLMMode::Fast)));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAgentLLM)
#include "tst_agentllm.moc"
