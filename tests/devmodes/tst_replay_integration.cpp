// The real program replaying a transcript with "--replay": the real hint
// engine asks the loopback model, the meeting is stored with its hints and
// recap, or, without "--save", not at all.
#include "support/TestMain.h"
#include "ReplayRun.h"

using namespace doduvadiv;

namespace tst_replay_integration {
// Five lines, matching the transcript size checked later. "rollback flag" is spoken here and is
// the term the stored hints must contain.
const QByteArray standup = "[00:00] Ana: Morning. Where is the ledger migration?\n"
                           "[00:06] Bo: Ninety percent of accounts moved overnight.\n"
                           "[00:12] Ana: And the rollback flag still works?\n"
                           "[00:18] Bo: Yes, the rollback flag sends checkout back in a minute.\n"
                           "[00:26] Ana: Good. Thanks everyone.\n";
// The glossary is empty, so the expected hint term doesn't come from the pack.
const QByteArray pack = R"({"meetingTitle":"Ledger standup","attendees":["Ana Li","Bo Tan"],"summary":"","glossary":[]})";
} // namespace tst_replay_integration

using namespace tst_replay_integration;

class TestReplayIntegration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedReplayIsStoredWithHintsAndRecap() {
        test::ReplayRun run;
        QVERIFY(run.collectAnalytics());
        const QString file = run.write("standup.txt", standup);
        // Only the transcript's path goes on the command line. The pack shares its base name, and
        // the stored title "Ledger standup" shows that the program picked it up.
        run.write("standup.pack.json", pack);
        QVERIFY(run.start({"--replay", file, "--speed", "8", "--save"}));
        QVERIFY2(run.waitFor("session stopped: Replay finished"), run.log().constData());
        // The recap is waited for separately before quitting, because the stored meeting must
        // already hold it.
        QVERIFY2(run.waitFor("summary saved for "), run.log().constData());
        QCOMPARE(run.waitForFirst([&] { return run.events("meeting_ended"); })["saved"], QJsonValue(true));
        QVERIFY(run.quit());

        const QByteArray log = run.log();
        const qsizetype started = log.indexOf("session started: replay");
        const qsizetype finished = log.indexOf("replay finished\n");
        QVERIFY(started >= 0);
        // indexOf gives -1 for missing text, so this also fails when the line was never logged.
        // Together the checks fix the order: started, replay finished, session stopped.
        QVERIFY(finished > started);
        QVERIFY(log.indexOf("session stopped: Replay finished") > finished);
        const std::vector<MeetingRecord> stored = run.stored();
        // Must hold before front() is used, which is undefined on an empty vector.
        QCOMPARE(stored.size(), size_t(1));
        const MeetingRecord &m = stored.front();
        QCOMPARE(m.app, QStringLiteral("replay"));
        QCOMPARE(m.title, QStringLiteral("Ledger standup"));
        QCOMPARE(m.transcript.size(), size_t(5));
        QVERIFY(std::any_of(m.hints.begin(), m.hints.end(), [](const Hint &h) { return h.term == "rollback flag"; }));
        // Tested first because the next line dereferences it.
        QVERIFY(m.summary);
        QCOMPARE(m.summary->summary, QStringLiteral("The team reviewed the ledger migration and the rollback flag."));
        // Shows that the loopback model was really asked during the replay.
        QVERIFY(run.model.spotted > 0);
    }

    // A test run: its end says so where it leaves the program (the status
    // line itself shows only in the panel and the tray menu).
    void unsavedReplayStoresNothing() {
        test::ReplayRun run;
        QVERIFY(run.collectAnalytics());
        QVERIFY(run.start({"--replay", run.write("standup.txt", standup), "--speed", "8"}));
        QVERIFY2(run.waitFor("session stopped: Replay finished"), run.log().constData());
        // Waiting for the event proves the meeting did end, so the empty store below isn't just a
        // replay that never ran.
        const QJsonObject ended = run.waitForFirst([&] { return run.events("meeting_ended"); });
        QCOMPARE(ended["app"].toString(), QStringLiteral("replay"));
        QCOMPARE(ended["saved"], QJsonValue(false));
        QVERIFY(run.quit());
        QVERIFY(run.stored().empty());
        // Without "--save" the model must not even be asked for a recap.
        QCOMPARE(run.model.recaps, 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestReplayIntegration)
#include "tst_replay_integration.moc"
