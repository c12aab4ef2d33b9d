// The agent's back end per provider, its tool list and the past-meetings search.
#include "support/AnswersRig.h"

#include "base/DateStyle.h"
#include "llm/AnthropicChat.h"
#include "llm/GeminiChat.h"
#include "llm/OpenAIChat.h"

#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using Digest = AgentSetup::MeetingDigest;

namespace {
Digest digest(const QString &title, const QString &summary, QStringList points = {}) {
    return Digest{title, QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC), summary, std::move(points)};
}
} // namespace

class TestAgentSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backendFollowsTheProvider_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("backend"); // empty: none
        QTest::addColumn<QString>("model");
        QTest::newRow("anthropic") << "apiKey" << "anthropic" << "fast-a";
        QTest::newRow("openai without a key") << "openai" << "openai" << "fast-a";
        QTest::newRow("compatible") << "openaiCompatible" << "openai" << "fast-a";
        QTest::newRow("gemini") << "gemini" << "gemini" << "fast-a";
        QTest::newRow("hosted") << "hosted" << "gemini" << Runners::hostedFastModel;
        QTest::newRow("claude code") << "claudeCode" << "" << "";
        QTest::newRow("cursor") << "cursor" << "" << "";
        QTest::newRow("none") << "" << "" << "";
    }
    void backendFollowsTheProvider() {
        QFETCH(QString, provider);
        QFETCH(QString, backend);
        QFETCH(QString, model);
        AnswersRig rig;
        if (!provider.isEmpty()) {
            Settings::setValue(QStringLiteral("aiProvider"), provider);
            Settings::setValue(QStringLiteral("model.fast.") + provider, QStringLiteral("fast-a"));
        }
        AppModel &m = rig.build();
        const std::optional<AgentSetup::Backend> b = m.agentSetup()->agentBackend();
        QCOMPARE(b.has_value(), !backend.isEmpty());
        if (!b)
            return;
        const ChatBackend *raw = b->backend.get();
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
        QCOMPARE(tools.size(), size_t(2));
        QCOMPARE(tools[0].name, QStringLiteral("search_memory"));
        QCOMPARE(tools[0].displayName, QStringLiteral("Your memory"));
        QCOMPARE(tools[1].name, QStringLiteral("search_meetings"));
        QCOMPARE(tools[1].displayName, QStringLiteral("Past meetings"));
        const QString found =
            AnswersRig::wait(tools[0].run(QStringLiteral(R"({"query":"launch"})"), CancelToken()));
        QVERIFY2(found.contains(QStringLiteral("The launch moves to May")), qPrintable(found));
    }

    void preparationNeedsResearchAndABackend() {
        AnswersRig rig;
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        AppModel &m = rig.build();
        m.agentSetup()->setAgentTools({AgentTool{}});
        m.agentSetup()->prepareAgentTools();
        QVERIFY(m.agentSetup()->agentTools().empty());
        QTest::qWait(50);
        QVERIFY(m.agentSetup()->agentTools().empty());
        QVERIFY(!rig.log().contains(QStringLiteral("agent: ")));
    }

    void searchMeetingsRanksByWords_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles"); // of the hits, in order
        QTest::newRow("short words only") << "Q3 at it" << QStringList();
        QTest::newRow("two-letter code and a word; three at most") << "Q3 budget" << QStringList{"A", "B", "C"};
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
        const QStringList hits = text.split(QStringLiteral("\n\n"));
        QCOMPARE(hits.size(), 2);
        QVERIFY(hits[0].startsWith(QStringLiteral("Roadmap (") + DateStyle::abbreviated(meetings[0].date) + QStringLiteral("): ") + QString(500, QLatin1Char('s')) +
                                   QStringLiteral("\n  - point 1")));
        QVERIFY(hits[0].endsWith(QStringLiteral("\n  - point 5")));
        QVERIFY(hits[1].endsWith(QStringLiteral("): ")));
    }
};

QTEST_GUILESS_MAIN(TestAgentSetup)
#include "tst_agentsetup.moc"
