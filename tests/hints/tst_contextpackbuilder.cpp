/*
 * Tests how ContextPackBuilder turns a model's reply into a pack, and when the cached copy may be
 * used again. A scripted runner supplies the replies, and a manual clock moves time so that the
 * age limit can be tested to the second. Each test creates its TestEnv first and sets the clock
 * after it, then works on a cache file inside that environment.
 */
#include "support/TestMain.h"
#include "support/FakeRunner.h"
#include "base/Clock.h"
#include "base/JSON.h"
#include "hints/ContextPackBuilder.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTest>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// The JSON sits in a code fence with prose around it, so the builder has to find it in the text.
// Its builtAt is a decoy that the build has to overwrite.
const QString packReply = QStringLiteral(
    "Here is the pack:\n```json\n{\"meetingTitle\": \"Weekly sync\", \"attendees\": [\"Bob\"], \"summary\": \"Status\", "
    "\"glossary\": [{\"term\": \"Kafka\", \"meaning\": \"A queue\", \"userKnows\": true}], "
    "\"builtAt\": \"2020-01-01T00:00:00Z\"}\n```\nHope it helps.");
} // namespace

class TestContextPackBuilder : public QObject {
    Q_OBJECT
    std::shared_ptr<ManualClock> clock;
    // After the test environment, which resets the shared clock.
    void useManualClock() {
        clock = std::make_shared<ManualClock>();
        Clock::setShared(clock);
    }

private Q_SLOTS:

    void buildsAndCaches() {
        TestEnv env;
        useManualClock();
        auto runner = std::make_shared<FakeRunner>();
        runner->state->workspace.push_back(Reply::ok(packReply));
        const QString cache = env.path(QStringLiteral("context-pack.json"));
        // The last argument is the greatest age in seconds: after 599 the cache still counts, at
        // 600 it does not.
        const ContextPackBuilder builder{runner, cache, 600};
        const ContextPack pack = doduvadiv::waitFor(builder.build(QStringLiteral("Weekly sync"), UserProfile()));
        QCOMPARE(pack.meetingTitle, QStringLiteral("Weekly sync"));
        QCOMPARE(pack.glossary.size(), size_t(1));
        QCOMPARE(pack.builtAt, clock->now()); // the time of the build, not the model's
        QCOMPARE(runner->state->workspacePrompts.size(), 1);

        // Written in the record's field order.
        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList order{"\"meetingTitle\"", "\"attendees\"", "\"summary\"", "\"glossary\"", "\"term\"",
                                "\"meaning\"",      "\"userKnows\"", "\"builtAt\""};
        // Starts below any position, so the first key may stand anywhere. A missing key gives -1,
        // which is never greater, so it fails like one in the wrong place.
        qsizetype at = -1;
        for (const QString &key : order) {
            const qsizetype next = text.indexOf(key);
            QVERIFY2(next > at, qPrintable(key));
            at = next;
        }
        // The reply's glossary entry names no source, and an absent value has to be left out of
        // the file altogether.
        QVERIFY(!text.contains(QStringLiteral("\"source\"")));

        clock->advance(599);
        const auto cached = builder.cached();
        QVERIFY(cached);
        // The whole pack is compared, so writing and reading it back must not lose anything, the
        // build time included.
        QCOMPARE(*cached, pack);
        clock->advance(1); // exactly maxAge old: not used
        QVERIFY(!builder.cached());
    }

    void cacheEdgeCases() {
        TestEnv env;
        useManualClock();
        const QString cache = env.path(QStringLiteral("context-pack.json"));
        const ContextPackBuilder builder{std::make_shared<FakeRunner>(), cache, 600};
        QVERIFY(!builder.cached()); // missing
        env.writeFile(QStringLiteral("context-pack.json"), "not json");
        QVERIFY(!builder.cached());
        env.writeFile(QStringLiteral("context-pack.json"), "{\"meetingTitle\": \"x\", \"builtAt\": 600000000}");
        QVERIFY(!builder.cached()); // an older build's number date is ignored
        // Without a build time the age is unknown, so the file is not used although its title can
        // be read.
        env.writeFile(QStringLiteral("context-pack.json"), "{\"meetingTitle\": \"x\"}");
        QVERIFY(!builder.cached());
        // One hour ahead makes the age negative, which is below the limit of 600.
        const QString future = JSON::formatDate(clock->now().addSecs(3600));
        env.writeFile(QStringLiteral("context-pack.json"),
                      QStringLiteral("{\"meetingTitle\": \"x\", \"builtAt\": \"%1\"}").arg(future).toUtf8());
        QVERIFY(builder.cached()); // built in the future counts as fresh
    }

    void failedBuildKeepsTheCache() {
        TestEnv env;
        useManualClock();
        auto runner = std::make_shared<FakeRunner>();
        // The two replies are used up in order: the first build gets text without JSON, the second
        // an error from the runner.
        runner->state->workspace.push_back(Reply::ok(QStringLiteral("I could not find a meeting.")));
        runner->state->workspace.push_back(Reply::error(QStringLiteral("Claude Code timed out")));
        env.writeFile(QStringLiteral("context-pack.json"), "{\"meetingTitle\": \"old\"}");
        const ContextPackBuilder builder{runner, env.path(QStringLiteral("context-pack.json")), 600};
        // Written out by hand because the message matters here: it has to quote the start of the
        // reply. The second failure needs only the exception type.
        try {
            doduvadiv::waitFor(builder.build(std::nullopt, UserProfile()));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY(e.description().startsWith(QStringLiteral("No ContextPack JSON in: I could not find")));
        }
        QVERIFY_THROWS_EXCEPTION(Error, doduvadiv::waitFor(builder.build(std::nullopt, UserProfile())));
        // Compared byte for byte after both failures, so a failed build must neither rewrite nor
        // remove the earlier file.
        QCOMPARE(env.readFile(QStringLiteral("context-pack.json")), QByteArray("{\"meetingTitle\": \"old\"}"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestContextPackBuilder)
#include "tst_contextpackbuilder.moc"
