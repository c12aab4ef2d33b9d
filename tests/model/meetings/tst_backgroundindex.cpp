/*
 * Drives the background context index through a real app model whose AI runner answers from a
 * script. Rig writes tasks and settings into the test's data folder before it builds the model;
 * run() then starts a gathering pass and spins the event loop until it ends. Jobs take the queued
 * replies in order, so a test queues them before the run. Results are read from the index in
 * memory, from the saved context-index.json and from the event log.
 */
#include "support/TestMain.h"
#include "support/ModelDoubles.h"
#include "model/AppModel.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "briefing/ContextIndex.h"
#include "support/FakeRunner.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace {
// The tests list their tasks newest first, so list order and creation order agree and scripted
// replies can be matched to tasks by position.
WorkItem task(const QString &title, int minutesAgo) {
    WorkItem t;
    t.id = JSON::newUUID();
    t.title = title;
    t.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return t;
}

// A model whose background runner answers from a script, on a workspace
// with the given tasks, setup complete and the command-line provider checked.
struct Rig {
    test::TestEnv env;
    std::shared_ptr<test::FakeRunner> fake = std::make_shared<test::FakeRunner>();
    std::unique_ptr<AppModel> model;

    explicit Rig(const std::vector<WorkItem> &tasks, bool ready = true) {
        // Tasks and settings must be in place before the model is built and started below, because
        // that is where it picks them up.
        JSONListStore<WorkItem>::onFile(env.path(QStringLiteral("tasks.json"))).save(tasks);
        Settings::setValue(QStringLiteral("setupComplete"), true);
        Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("claudeCode"));
        Settings::setValue(QStringLiteral("claudeCodeReady"), ready);
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        AppServices services;
        services.appLanguage = QStringLiteral("en");
        // The lambda captures a copy of the shared pointer, not the Rig, so the model's services
        // do not depend on the Rig's address. Whatever the Purpose, the same fake answers, and its
        // state sees the prompts.
        auto runner = fake;
        services.runnerOverride = [runner](Purpose) { return runner; };
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(*model);
    }
    BackgroundIndex *index() const { return model->index(); }
    // Runs the index and waits for its end.
    bool run(bool force) {
        // The spy exists before the run starts, so an early end is not missed. If indexing() is
        // off once runIndex returns, no pass is under way and the result is false at once; false
        // can also mean that a pass took longer than 5 s.
        QSignalSpy finished(index(), &BackgroundIndex::runFinished);
        index()->runIndex(force);
        return index()->indexing() ? finished.wait(5000) : false;
    }
    QString log() const {
        // Flushed first, so that entries still waiting to be written are in the file when it is
        // read.
        model->log().flush();
        return QString::fromUtf8(env.readFile(QStringLiteral("events.log")));
    }
    // Reads the file through a new store, so it shows what was saved and not what the index holds
    // in memory.
    std::vector<ContextBrief> stored() const {
        return JSONListStore<ContextBrief>::onFile(env.path(QStringLiteral("context-index.json"))).load();
    }
};
} // namespace

class TestBackgroundIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnlyWhenAllowed() {
        Rig rig({task(QStringLiteral("Ship it"), 1)});
        // The hourly run needs the setting; a forced one does not.
        QVERIFY(!rig.run(false));
        // A refused run leaves no time stamp, so it does not count as the last run.
        QVERIFY(!rig.model->settings()->lastIndexRun());
        QVERIFY(rig.fake->state->workspacePrompts.isEmpty());
        rig.fake->state->workspace.push_back(test::Reply::ok(QStringLiteral("A brief.")));
        QVERIFY(rig.run(true));
        QVERIFY(rig.model->settings()->lastIndexRun());
        // One prompt over both calls: the refused run asked nothing.
        QCOMPARE(rig.fake->state->workspacePrompts.size(), 1);
        QVERIFY(rig.fake->state->workspacePrompts[0].startsWith(
            QStringLiteral("Gather context ahead of time for one of the user's tasks.\n\nTASK: Ship it")));

        // Setup not complete, or no usable provider: nothing, forced or not.
        rig.model->settings()->setSetupComplete(false);
        QVERIFY(!rig.run(true));
        // Here setup is complete and only claudeCodeReady is false, so the provider check alone
        // has to stop the run.
        Rig unready({task(QStringLiteral("Ship it"), 1)}, false);
        QVERIFY(!unready.run(true));
        QVERIFY(!unready.model->settings()->lastIndexRun());
    }

    void aFailedJobIsLoggedAndSkipped() {
        Rig rig({task(QStringLiteral("First"), 1), task(QStringLiteral("Second"), 2), task(QStringLiteral("Third"), 3)});
        // One reply per task: the first has blanks to trim, the second fails, and the third is
        // 5000 characters long, to be cut to briefCharacters.
        rig.fake->state->workspace.push_back(test::Reply::ok(QStringLiteral("  Brief one.\n")));
        rig.fake->state->workspace.push_back(test::Reply::error(QStringLiteral("no network")));
        rig.fake->state->workspace.push_back(test::Reply::ok(QString(5000, QLatin1Char('x'))));
        QSignalSpy progress(rig.index(), &BackgroundIndex::indexProgressChanged);
        QVERIFY(rig.run(true));
        const QString log = rig.log();
        QVERIFY2(log.contains(QStringLiteral("background context: Second failed: no network")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("background context: 2 of 3 gathered")), qPrintable(log));
        QVERIFY(!rig.index()->indexing());
        QCOMPARE(rig.index()->indexProgress(), QString());
        QVERIFY(progress.count() >= 3); // "1 of 3: First", … then empty
        const auto briefs = rig.stored();
        // The failed task leaves no entry, so briefs[1] belongs to "Third".
        QCOMPARE(briefs.size(), std::size_t(2));
        QCOMPARE(briefs[0].brief, QStringLiteral("Brief one."));
        QCOMPARE(briefs[1].brief.size(), BackgroundIndex::briefCharacters);
        QCOMPARE(briefs[1].kind, ContextBrief::Kind::Task);
        QCOMPARE(rig.index()->brief(briefs[0].id).value().brief, QStringLiteral("Brief one."));
        // Asking with no id gives no brief.
        QVERIFY(!rig.index()->brief(std::nullopt));
    }

    void blankRepliesStoreNothing() {
        Rig rig({task(QStringLiteral("Only"), 1)});
        // Trimming leaves nothing of this reply. The run still ends normally, but the task counts
        // as not gathered and no empty brief is saved.
        rig.fake->state->workspace.push_back(test::Reply::ok(QStringLiteral(" \n\n ")));
        QVERIFY(rig.run(true));
        QVERIFY(rig.stored().empty());
        QVERIFY(rig.log().contains(QStringLiteral("background context: 0 of 1 gathered")));
    }

    void regatheringReplacesAndMovesToTheEnd() {
        const WorkItem first = task(QStringLiteral("First"), 1);
        const WorkItem second = task(QStringLiteral("Second"), 2);
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
        Rig rig({first, second});
        // The brief from a day ago is due again, while the one made just now is not. That is why a
        // single reply is enough for two tasks.
        rig.index()->setBriefs({ContextBrief{first.id, ContextBrief::Kind::Task, "First", "stale", old, {}},
                                ContextBrief{second.id, ContextBrief::Kind::Task, "Second", "fresh",
                                             QDateTime::currentDateTimeUtc(), {}}});
        rig.fake->state->workspace.push_back(test::Reply::ok(QStringLiteral("renewed")));
        QVERIFY(rig.run(true));
        const auto briefs = rig.index()->briefs();
        QCOMPARE(briefs.size(), std::size_t(2));
        // The renewed brief is taken out of its old place and appended: [first, second] becomes
        // [second, first].
        QCOMPARE(briefs[0].id, second.id);
        QCOMPARE(briefs[1].id, first.id);
        QCOMPARE(briefs[1].brief, QStringLiteral("renewed"));
    }

    void nothingToGatherStillLooksUpPeople() {
        Rig rig({});
        QSignalSpy indexing(rig.index(), &BackgroundIndex::indexingChanged);
        // run() returns true only if indexing is still on after runIndex returns, so even a pass
        // without jobs ends later, from the event loop.
        QVERIFY(rig.run(true));
        QCOMPARE(indexing.count(), 2); // on, then off once the look-up ended
        QVERIFY(rig.log().contains(QStringLiteral("background context: everything is fresh")));
    }

    void briefsOfDeletedSubjectsArePruned() {
        Rig rig({});
        const QString gone = JSON::newUUID();
        // The brief is new, so its age cannot be the reason it goes; its id simply matches no task
        // in the empty workspace.
        rig.index()->setBriefs({ContextBrief{gone, ContextBrief::Kind::Task, "Gone", "old",
                                             QDateTime::currentDateTimeUtc(), {}}});
        QVERIFY(rig.run(true));
        QVERIFY(rig.index()->briefs().empty());
        QVERIFY(QFile::exists(rig.env.path(QStringLiteral("context-index.json")))); // saved though no job ran
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestBackgroundIndex)
#include "tst_backgroundindex.moc"
