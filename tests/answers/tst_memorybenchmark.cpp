// The memory benchmark: its setups, result records and card text, and runs
// in the model with a scripted model behind every purpose.
#include "AnswersRig.h"

#include "base/JSON.h"

#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;
using test::AnswersRig;
using Bench = MemoryBenchmark;

namespace {
// The ids run from q1 to qn, and the order of results is checked against them. Each question
// starts with "When is launch", the text the scripted model's reply is keyed on, so one script
// answers all cases: casesFile(2) asks "When is launch 1?" and "When is launch 2?".
QByteArray casesFile(int n) {
    QJsonArray cases;
    for (int i = 1; i <= n; ++i)
        cases.append(QJsonObject{{"id", QStringLiteral("q%1").arg(i)}, {"question", QStringLiteral("When is launch %1?").arg(i)}});
    return QJsonDocument(cases).toJson();
}
// The word before the brace makes the whole text invalid as JSON, so card reading has to find the
// object inside it. It has no sources key, which is why the expected text ends in a bare "Sources:
// ".
QByteArray cardReply() { return QByteArray("Here: {\"opener\":\"In May.\",\"points\":[\"Ann owns it\",\"Budget set\"]}"); }
} // namespace

class TestMemoryBenchmark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twelveSetupsInOrder() {
        QStringList names;
        for (const Bench::BenchSetup &s : Bench::setups())
            names << s.name;
        // The order is part of the contract: runs follow it however the setups were named, and
        // agentWithoutAnAPIProviderFailsItsRuns takes its setup with last().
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
        // A reply without an object is passed through word for word, with no Sources line added.
        QTest::newRow("no JSON") << "Just words." << "Just words.";
        // The opener keeps its line even when it is missing, so the text starts with a line break.
        // Missing points add no lines at all.
        QTest::newRow("sources, no opener") << "{\"sources\":[\"Jira\",\"Wiki\"]}" << "\nSources: Jira, Wiki";
    }
    void cardText() {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QCOMPARE(Bench::cardText(raw), text);
    }

    void switchIsParsed() {
        // The doubled comma yields an empty name between the two real ones. It has to be dropped,
        // as the set compared below holds exactly two names.
        const std::optional<Bench::Switch> s =
            Bench::parse({"doduvadiv", "--benchmark", "c.json", "o.json", "--setups", "ask-none,,card-none"});
        QVERIFY(s);
        QCOMPARE(s->cases, QStringLiteral("c.json"));
        QCOMPARE(s->out, QStringLiteral("o.json"));
        QCOMPARE(s->only, (QSet<QString>{"ask-none", "card-none"}));
        // With the output path missing there is no switch at all, rather than one with an empty
        // path.
        QVERIFY(!Bench::parse({"doduvadiv", "--benchmark", "c.json"}));
    }

    void resultKeysSortedAndOptionalsLeftOut() {
        Bench::BenchResult r;
        r.id = QStringLiteral("q1");
        const QByteArray json = QJsonDocument(r.toJson()).toJson();
        // An optional that was never set must leave its key out, not write a null or a zero, so a
        // reader can tell "not measured" from a measured 0.
        QVERIFY(!json.contains("firstText") && !json.contains("error") && !json.contains("steps") && !json.contains("trail"));
        r.firstText = 0.25;
        r.trail = QStringList{"Wiki"};
        r.steps = 2;
        // A full round trip, so toJson and fromJson must agree on key names and types. The double
        // is compared exactly, which works because 0.25 has an exact binary form.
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
        Bench bench(&model);
        // The benchmark reports its end through this hook. Recording the status here keeps the
        // test process running and lets the checks below see it.
        bench.exitProcess = [&](int status) { exited = status; };
        rig.env().writeFile(QStringLiteral("cases.json"), casesFile(2));
        const QString out = rig.env().path(QStringLiteral("out.json"));
        // The set names card-none first and adds a name that matches no setup. The unknown name is
        // ignored, which leaves 2 cases × 2 setups = 4 runs.
        AnswersRig::wait(bench.runBenchmark(rig.env().path(QStringLiteral("cases.json")), out,
                                            {"card-none", "ask-none", "search-agent-typo"}));
        QCOMPARE(exited, std::optional<int>(0));
        const QJsonArray results = JSON::readFile(out).document.array();
        QStringList order;
        for (const QJsonValue &v : results)
            order << v[QStringLiteral("id")].toString() + QLatin1Char(' ') + v[QStringLiteral("setup")].toString();
        // Cases form the outer loop and setups the inner one, in the order of setups(): ask-none
        // comes before card-none although the call named them the other way round.
        QCOMPARE(order, (QStringList{"q1 ask-none", "q1 card-none", "q2 ask-none", "q2 card-none"}));
        // Index 1 is "q1 card-none" by the order just checked, so this check must come after that
        // one.
        const QJsonObject card = results[1].toObject();
        QCOMPARE(card[QStringLiteral("reply")].toString(), QStringLiteral("In May.\nAnn owns it\nBudget set\nSources: "));
        QCOMPARE(card[QStringLiteral("memoryChars")].toInt(), 0);
        QVERIFY(card.contains(QStringLiteral("firstText")));
        QVERIFY(JSON::readFile(out).document.toJson().contains("\n    ")); // pretty
        const QString log = rig.log();
        QVERIFY(log.contains(QStringLiteral("benchmark: 2 questions × 2 setups")));
        QVERIFY(log.contains(QStringLiteral("benchmark: done, 4 runs")));
        // The misspelt name must not match search-agent by its beginning, so nothing from the
        // agent may show in the log.
        QVERIFY(!log.contains(QStringLiteral("agent tools in")));
    }

    void agentWithoutAnAPIProviderFailsItsRuns() {
        AnswersRig rig;
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        AppModel &model = rig.build();
        Bench bench(&model);
        // This calls a single run directly, without a cases file or the exit hook, so the failure
        // is read from the returned record and not from a status.
        const Bench::BenchResult r = AnswersRig::wait(
            bench.benchmark(Bench::BenchCase{QStringLiteral("q1"), QStringLiteral("Who owns billing?")}, Bench::setups().last()));
        QVERIFY(r.error && r.error->contains(Bench::noAgent));
        // A failed run still returns a record, but only with its error: no reply text, and the
        // optionals stay unset, so toJson would leave out their keys.
        QVERIFY(r.reply.isEmpty() && !r.searched && !r.steps && !r.trail);
        QVERIFY(!rig.log().contains(QStringLiteral("Who owns billing?, searched")));
    }

    void unreadableCasesEndWithStatusOne_data() {
        QTest::addColumn<QByteArray>("content");
        // The three rows fail at different depths: text that doesn't parse, an array whose item
        // lacks a question, and valid JSON that isn't an array.
        QTest::newRow("not JSON") << QByteArray("nope");
        QTest::newRow("missing question") << QByteArray("[{\"id\":\"q1\"}]");
        QTest::newRow("an object") << QByteArray("{}");
    }
    void unreadableCasesEndWithStatusOne() {
        QFETCH(QByteArray, content);
        AnswersRig rig;
        AppModel &model = rig.build();
        std::optional<int> exited;
        Bench bench(&model);
        bench.exitProcess = [&](int status) { exited = status; };
        rig.env().writeFile(QStringLiteral("cases.json"), content);
        const QString path = rig.env().path(QStringLiteral("cases.json"));
        AnswersRig::wait(bench.runBenchmark(path, rig.env().path(QStringLiteral("out.json")), {}));
        QCOMPARE(exited, std::optional<int>(1));
        QVERIFY(rig.log().contains(QStringLiteral("benchmark: can't read ") + path));
        // The cases are read before anything is written, so a bad file leaves no empty output
        // behind that could pass for a finished run.
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("out.json"))));
    }
};

QTEST_GUILESS_MAIN(TestMemoryBenchmark)
#include "tst_memorybenchmark.moc"
