/*
 * Starts a whole AppModel on a private data folder and checks what it shows, reads and writes, and
 * in what order. Tests put files and settings in place before the model is built, since start-up
 * reads them. Those about start-up order use buildUnstarted() and look at the model between steps,
 * with the recorder noting window calls and holding back drawn frames; the others use build().
 * Work on the background pool can outlast the start, so tests that compare files or signals
 * afterwards wait for Rig::settled(). The later tests run single features through the built model.
 */
#include "support/TestMain.h"
#include "model/AppModel.h"
#include "model/ask/AskPipeline.h"
#include "model/meetings/MeetingWordIndex.h"
#include "model/meetings/TranscriptCleanup.h"

#include "base/Async.h"
#include "base/Settings.h"
#include "base/ThreadPools.h"
#include "memory/MirnRig.h"
#include "records/SampleMeeting.h"
#include "records/TestRecords.h"
#include "support/AppModelRig.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

using namespace doduvadiv;
using namespace std::chrono_literals;

using Rig = test::AppModelRig;

namespace {
// Occupies every thread of the background pool until released, so work the
// start-up hands to the pool is still waiting when the test looks at it.
class PoolHold {
public:
    // The semaphore starts empty, so each job blocks in acquire() and keeps its thread. The jobs
    // own the gate through their copy of the shared pointer, so it outlives this object if they
    // are still waking up when it is destroyed.
    PoolHold() {
        for (int i = 0; i < m_held; ++i)
            ThreadPools::background().start([gate = m_gate] { gate->acquire(); });
    }
    ~PoolHold() { release(); }
    // Swapping the count for 0 makes a second call harmless: with 4 threads the first call frees 4
    // permits, and the destructor's later call frees none.
    void release() { m_gate->release(std::exchange(m_held, 0)); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    // One job for each thread the pool may use; with fewer, a free thread would run the work that
    // is meant to wait.
    int m_held = ThreadPools::background().maxThreadCount();
};

// Which file is at `path` and when it was last written: an atomic save
// replaces the file, so a rewrite changes the pair even within one tick.
QPair<qint64, qint64> fileStamp(const QString &path) {
    struct stat info {};
    // A missing file gives -1 twice. Two missing files would compare equal, so a caller has to
    // check that the first number is not negative.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {-1, -1};
    // The time is in nanoseconds: 5 s and 20 ns give 5,000,000,020. Whole seconds alone would miss
    // a second write within the same second.
    return {qint64(info.st_ino), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}
} // namespace

class TestAppModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartOnAnEmptyFolder() {
        Rig rig;
        auto model = rig.buildUnstarted();
        QCOMPARE(model->live()->status(), AppModel::waitingStatus);
        QCOMPARE(AppModel::current(), model.get());
        // The launch event is recorded by the time the model is handed back, and only once.
        QCOMPARE(rig.recorder->events.size(), 1);
        QCOMPARE(rig.recorder->events[0].first, QStringLiteral("app_launched"));
        QCOMPARE(rig.recorder->events[0].second.value("setup_complete").toBool(), false);
        QCOMPARE(rig.recorder->events[0].second.value("provider").toString(), QStringLiteral("none"));
        // The setup window, after the constructor has returned.
        QVERIFY(!rig.recorder->calls.contains(QStringLiteral("setup.show 0")));
        // The setup window is opened from the event loop, so it appears only once this wait lets
        // the loop run.
        QTRY_VERIFY(rig.recorder->calls.contains(QStringLiteral("setup.show 0")));
        QVERIFY(test::started(*model));
        // The sample meeting, once.
        QCOMPARE(model->meetings()->meetings().size(), std::size_t(1));
        QVERIFY(SampleMeeting::isSample(model->meetings()->meetings().front()));
        QVERIFY(model->detector() && !model->detector()->isRunning());
        QVERIFY(model->watchdog() && !model->watchdog()->isActive()); // it runs while a meeting is live
        QCOMPARE(model->watchdog()->interval(), 5000);

        // The first model has to be gone before the second is built on the same folder, and
        // current() must not go on pointing at it.
        model.reset();
        QVERIFY(!AppModel::current());
        auto again = rig.build();
        QCOMPARE(again->meetings()->meetings().size(), std::size_t(1)); // never a second sample
    }

    // A data folder left readable by others (an older version, a loose
    // umask) is made owner-only when the model opens it.
    void aLooseDataFolderIsMadePrivate() {
        Rig rig;
        const QString meetings = rig.env.path(QStringLiteral("meetings"));
        QVERIFY(QDir().mkpath(meetings));
        // In Qt's permission bits 0x7755 gives the owner full rights and lets group and others
        // read and enter. The mask 0x0077 used below picks out the bits of group and others, which
        // must all be cleared.
        for (const QString &folder : {rig.env.root(), meetings})
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        auto model = rig.build();
        // The root is checked without waiting, as it has to be private by the time the model is
        // built; the folder inside may follow later.
        QCOMPARE(QFileInfo(rig.env.root()).permissions() & 0x0077, QFileDevice::Permissions());
        // The folders inside are tightened on the pool, behind the owner-only root.
        QTRY_COMPARE(QFileInfo(meetings).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void aUserWithMeetingsNeverGetsTheSample() {
        Rig rig;
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(test::meeting(JSON::newUUID(), {"hi"}));
        auto model = rig.build();
        QCOMPARE(model->meetings()->meetings().size(), std::size_t(1));
        QVERIFY(!SampleMeeting::isSample(model->meetings()->meetings().front()));
        // The flag is set although no sample was made, so the question is settled for later starts
        // as well.
        QVERIFY(Settings::boolean(QStringLiteral("sampleMeetingSeeded")));
    }

    void setupCompleteShowsTheMainWindowAndStartsDetection() {
        Rig rig;
        Settings::setValue(QStringLiteral("setupComplete"), true);
        auto model = rig.build();
        QVERIFY(model->detector()->isRunning());
        // Detection already runs when build() returns, but the window may come a little later,
        // hence the wait.
        QTRY_VERIFY(rig.recorder->calls.contains(QStringLiteral("main.show -")));
        QVERIFY(!rig.recorder->calls.contains(QStringLiteral("setup.show 0")));
        // "autoDetect" off stops the poll timer; on again starts it.
        model->settings()->setAutoDetect(false);
        QVERIFY(!model->detector()->isRunning());
        model->settings()->setAutoDetect(true);
        QVERIFY(model->detector()->isRunning());
    }

    void detectionWaitsForSetup() {
        Rig rig;
        auto model = rig.build();
        // Turning the setting on is not enough before setup is complete; finishSetup() is what
        // starts the detector, and it marks setup as done.
        model->settings()->setAutoDetect(true);
        QVERIFY(!model->detector()->isRunning());
        model->finishSetup();
        QVERIFY(model->detector()->isRunning());
        QVERIFY(model->settings()->setupComplete());
    }

    void demoModePresetsWinOverDefaults() {
        Rig rig;
        // The services are taken from the rig and changed by hand, because the demo flag and scene
        // must be set before the model's constructor reads them.
        AppServices services = rig.services();
        services.demo = true;
        services.demoScene = QStringLiteral("welcome");
        AppModel model(AppPaths::dataFolder(std::nullopt), services);
        QVERIFY(test::started(model));
        QVERIFY(model.settings()->setupComplete());
        QVERIFY(!model.settings()->autoDetect());
        QVERIFY(!model.settings()->useMirn());
        QVERIFY(model.settings()->showingSignInSplash()); // the welcome scene shows the splash
        QVERIFY(model.meetings()->meetings().empty());      // no sample in demo mode
    }

    void startUpRecoversACrashCopyFirst() {
        Rig rig;
        MeetingRecord copy = test::meeting(JSON::newUUID(), {"one", "two"});
        // A record without an end time stands for a call that was cut off while it was running.
        copy.endedAt.reset();
        copy.startedAt = rig.clock->now().addSecs(-3600);
        rig.env.writeFile(CrashCopy::fileName, QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact));
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(test::meeting(JSON::newUUID(), {"older"}));
        auto model = rig.build();
        // The recovered call heads the list, is marked as interrupted, and its copy is gone from
        // the folder, so the next start cannot recover it a second time.
        QCOMPARE(model->meetings()->meetings().front().id, copy.id);
        QCOMPARE(model->meetings()->meetings().front().interrupted, std::optional<bool>(true));
        QVERIFY(!QFileInfo::exists(rig.env.path(CrashCopy::fileName)));
        QVERIFY(rig.log(*model).contains(QStringLiteral("recovered meeting: Weekly sync (2 lines)")));
    }

    // What a fresh folder's first start writes that its first window does
    // not show (the told notes, none yet; the servers' scan, set up with a
    // provider) waits until that window has drawn its first frame.
    void firstStartWritesWhatTheWindowDoesNotShowAfterItsFirstFrame_data() {
        QTest::addColumn<bool>("setUp");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("files");
        // The window column holds the recorder's text for the window that opens first. Only the
        // row with a provider also expects the servers' file.
        QTest::newRow("setup") << false << "setup.show 0" << QStringList{"told.json"};
        QTest::newRow("set up with a provider") << true << "main.show -" << QStringList{"told.json", "mcp-servers.json"};
    }
    void firstStartWritesWhatTheWindowDoesNotShowAfterItsFirstFrame() {
        QFETCH(bool, setUp);
        QFETCH(QString, window);
        QFETCH(QStringList, files);
        Rig rig;
        if (setUp) {
            Settings::setValue(QStringLiteral("setupComplete"), true);
            rig.configureProvider();
        }
        // From here callbacks that wait for a drawn frame collect in paintWaits until drawn() is
        // called, which stops the start-up at that point.
        rig.recorder->holdPaints = true;
        auto model = rig.buildUnstarted();
        QTRY_VERIFY(rig.recorder->calls.contains(window));
        QVERIFY(!rig.recorder->paintWaits.empty());
        for (const QString &file : files)
            QVERIFY2(!QFileInfo::exists(rig.env.path(file)), qPrintable(file));
        // The files are checked straight after this call with no wait, so they have to be written
        // while the frame's callbacks run.
        rig.recorder->drawn();
        for (const QString &file : files)
            QVERIFY2(QFileInfo::exists(rig.env.path(file)), qPrintable(file));
        // Later steps of the start-up can wait for further frames. With paints still held, drawn()
        // has to be called again and again or the start would never finish.
        QVERIFY(QTest::qWaitFor([&] {
            rig.recorder->drawn();
            return model->isStarted();
        }, 20000));
    }

    void tasksBackfilledIsWrittenWithUUIDsOnly() {
        Rig rig;
        // The settings hold one real UUID and one text that is not a UUID. After the start the
        // first is kept, the second is gone and the new meeting's id has joined.
        const QString known = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        Settings::setValue(QStringLiteral("tasksBackfilled"), QStringList{known, QStringLiteral("not-a-uuid")});
        MeetingRecord m = test::meeting(JSON::newUUID());
        m.startedAt = rig.clock->now().addDays(-2);
        QStringList words;
        // 250 words in one line, together with the recap and a start two days ago, make a meeting
        // that gets its id written. The short call without a recap in
        // aStartWithNothingToBackfillLeavesTheSettingsFileAlone does not.
        for (int i = 0; i < 250; ++i)
            words << QStringLiteral("word");
        m.transcript = {test::line(1, words.join(' '))};
        m.summary = MeetingSummary{};
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(m);
        auto model = rig.build();
        QStringList stored = AppSettings::textList(Settings::value(QStringLiteral("tasksBackfilled")));
        // Both lists are sorted because the order in which the ids are stored is not part of what
        // is checked.
        stored.sort();
        QStringList expected{known, m.id};
        expected.sort();
        QCOMPARE(stored, expected);
    }

    // The list read ahead, its lines unread, is shown before the whole
    // records, which then replace it.
    void theListShowsBeforeItsLines() {
        Rig rig;
        const QString folder = rig.env.path(QStringLiteral("meetings"));
        MeetingStore store(folder);
        for (int i = 0; i < 3; ++i) {
            MeetingRecord m = test::meeting(JSON::newUUID(), {"first line", "second line"});
            m.startedAt = rig.clock->now().addDays(-i - 1);
            QVERIFY(store.save(m));
        }
        // What the start-up says of its list, in order (its events may come
        // while the model is still being built).
        static QStringList said;
        said.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("doduvadiv.start.info=true"));
        const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c, const QString &m) {
            if (QByteArrayView(c.category) == "doduvadiv.start")
                said << m;
        });
        // The guard is made before the model and therefore runs after the model is destroyed, so
        // messages sent during its destruction still reach a valid handler.
        const auto restore = qScopeGuard([before] {
            qInstallMessageHandler(before);
            QLoggingCategory::setFilterRules(QString());
        });
        // The reading starts before there is a model, so the list can be on hand when the model
        // wants it.
        MeetingStore::readAhead(folder);
        rig.recorder->holdPaints = true;
        auto model = rig.buildUnstarted();
        QVERIFY(QTest::qWaitFor([&] { return said.contains(QStringLiteral("stored meetings listed: 3")); }));
        // The lines are not read beside the window drawing the list: only once it has.
        QTest::qWait(200);
        QCOMPARE(said.filter(QStringLiteral("stored meetings")), QStringList(QStringLiteral("stored meetings listed: 3")));
        QVERIFY(!rig.recorder->paintWaits.empty());
        QVERIFY(QTest::qWaitFor([&] {
            rig.recorder->drawn();
            return model->isStarted();
        }, 20000));
        // Exactly two messages in this order: the list without its lines first, the whole records
        // second.
        QCOMPARE(said.filter(QStringLiteral("stored meetings")),
                 QStringList({QStringLiteral("stored meetings listed: 3"), QStringLiteral("stored meetings shown: 3")}));
        for (const MeetingRecord &m : model->meetings()->meetings()) {
            QVERIFY(!m.transcript.isUnread());
            QCOMPARE(m.transcript.size(), std::size_t(2));
        }
        QVERIFY(Rig::settled(*model));
    }

    // At the first start the one-time clean-up works on the files before the
    // lines are read: the list takes the cleaned records once and never shows
    // the echoed lines. Once done, a start leaves the files as they are.
    void theFirstStartCleansTheFilesBeforeTheLinesAreRead_data() {
        QTest::addColumn<bool>("due");
        QTest::newRow("first start") << true;
        QTest::newRow("clean-up done") << false;
    }
    void theFirstStartCleansTheFilesBeforeTheLinesAreRead() {
        QFETCH(bool, due);
        Rig rig;
        // The key says whether the clean-up is done, so a row where it is due stores false.
        Settings::setValue(TranscriptCleanup::doneKey, !due);
        const QString folder = rig.env.path(QStringLiteral("meetings"));
        using Line = MeetingRecord::Line;
        // A line from call() has no speaker and one from you() is marked as the user's own. The
        // clean-up needs that difference to tell an echo from what was said on the call.
        const auto call = [](double t, const char *text) {
            return Line{t, QString::fromUtf8(text), std::nullopt, std::nullopt};
        };
        const auto you = [](double t, const char *text) {
            return Line{t, QString::fromUtf8(text), Line::you, std::nullopt};
        };
        MeetingRecord echoing = test::meeting(JSON::newUUID());
        echoing.title = QStringLiteral("Pricing review");
        echoing.startedAt = rig.clock->now().addDays(-3);
        // The lines at 1.6 and 5.4 repeat the call's words from 1 and 5, 0.6 and 0.4 seconds
        // later, and are removed. The line at 14 has no such twin and stays, so 5 lines become 3.
        echoing.transcript = {call(1, "Thanks everyone for joining the pricing review today"),
                              you(1.6, "Thanks everyone for joining the pricing review today"),
                              call(5, "The enterprise tier moves to annual billing next quarter"),
                              you(5.4, "The enterprise tier moves to annual billing next quarter"),
                              you(14, "I can chase finance for those churn numbers myself")};
        MeetingRecord clean = test::meeting(JSON::newUUID(), {"nothing echoed here"});
        clean.startedAt = rig.clock->now().addDays(-4);
        MeetingStore store(folder);
        QVERIFY(store.save(echoing) && store.save(clean));
        // Read before the start, so the comparison at the end shows that a meeting without echoes
        // was not written again.
        const QByteArray cleanBytes =
            rig.env.readFile(QStringLiteral("meetings/") + clean.id + QStringLiteral(".json"));
        const std::size_t expected = due ? 3 : 5;

        MeetingStore::readAhead(folder);
        auto model = rig.buildUnstarted();
        // Every whole record the list ever holds.
        std::size_t largest = 0;
        // Keeps the largest transcript the list ever held for this meeting. Had the uncleaned
        // record been shown even briefly, the result would be 5 and not 3. Records whose lines are
        // unread are passed over, as their size says nothing yet.
        QObject::connect(model->meetings(), &MeetingList::meetingsChanged, model.get(), [&] {
            if (const MeetingRecord *m = model->meetings()->find(echoing.id); m && !m->transcript.isUnread())
                largest = std::max(largest, m->transcript.size());
        });
        QVERIFY(test::started(*model));
        QCOMPARE(largest, expected);
        QTRY_COMPARE(model->meetings()->find(echoing.id)->transcript.size(), expected);
        // The store is asked as well, so the cleaned lines must be on disk and not just in the
        // list. The meeting from three days ago comes before the one from four days ago.
        QCOMPARE(store.all().front().transcript.size(), expected);
        QVERIFY(Settings::value(TranscriptCleanup::doneKey).toBool());
        QCOMPARE(rig.env.readFile(QStringLiteral("meetings/") + clean.id + QStringLiteral(".json")), cleanBytes);
        QCOMPARE(rig.log(*model).contains(QStringLiteral("transcript: 2 echoed mic lines removed from Pricing review")),
                 due);
        QVERIFY(Rig::settled(*model));
    }

    void theListIsHandedOnOnceTheCrashCopyHasJoinedIt() {
        // The word index takes the list to the pool once the window is shown
        // and the stored meetings are in; a change while it holds the list
        // (the recovery's save) copied every meeting.
        Rig rig;
        MeetingStore store(rig.env.path(QStringLiteral("meetings")));
        // Derived from the index's own limit, so the list stays above it if that limit changes;
        // the recovered meeting adds one more.
        const int stored = int(MeetingWordIndex::waitLimit) + 6; // enough to be taken at once
        for (int i = 0; i < stored; ++i)
            store.save(test::meeting(JSON::newUUID(), {"older"}));
        MeetingRecord copy = test::meeting(JSON::newUUID(), {"one", "two"});
        copy.endedAt.reset();
        rig.env.writeFile(CrashCopy::fileName, QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact));
        // Made before the model, so that a job start-up gives to the pool stays queued. The start
        // still has to finish while the pool is blocked.
        PoolHold hold;
        auto model = rig.buildUnstarted();
        // The recovered meeting alone: the stored ones are still being read.
        QCOMPARE(model->meetings()->meetings().size(), std::size_t(1));
        // The value -1 means no change has been seen yet. Only the first notification is recorded:
        // the handler returns at once on later ones.
        qsizetype missingWhenListed = -1;
        bool windowStepFirst = false;
        QObject::connect(model->meetings(), &MeetingList::meetingsChanged, model.get(), [&] {
            if (missingWhenListed >= 0)
                return;
            missingWhenListed = model->askPipeline()->meetingWords()->missing(*model->meetings()->snapshot());
            windowStepFirst = rig.recorder->calls.contains(QStringLiteral("setup.show 0"));
        });
        QVERIFY(test::started(*model));
        // This pointer is one owner of the list and the model holds another. The count above 2
        // checked below therefore shows a further owner, the take that is waiting for the pool.
        const MeetingSnapshotPtr list = model->meetings()->snapshot();
        QCOMPARE(list->meetings.size(), std::size_t(stored + 1));
        QVERIFY(model->meetings()->find(copy.id));
        // Nothing is taken before the window is shown and the list is whole ...
        QVERIFY(windowStepFirst);
        // When the list first changed, all its meetings were still missing from the index, the
        // recovered one included, so nothing had been taken too early.
        QCOMPARE(missingWhenListed, qsizetype(stored + 1));
        // Meetings stop counting as missing once they are taken, which is why this reaches 0 while
        // the pool is still blocked.
        QVERIFY(QTest::qWaitFor([&] { return model->askPipeline()->meetingWords()->missing(*list) == 0; }));
        // ... then one take, of the list with the recovered meeting in it ...
        QCOMPARE(model->askPipeline()->meetingWords()->missing(*list), qsizetype(0));
        // ... and it holds the very list the model shows: nothing was copied.
        QVERIFY(list.use_count() > 2);
        // The jobs have to be let go before the wait below, since the model cannot settle while
        // its work is stuck in the pool.
        hold.release();
        QVERIFY(Rig::settled(*model));
    }

    void startUpSavesTheMemoryOnlyWhenThereIsSomethingToKeep_data() {
        // The test saves one meeting with a recap. "learned" stores a memory that knows it,
        // "behind" an empty memory, "broken" text that is not JSON and "none" no file at all.
        QTest::addColumn<QString>("stored"); // what "memory.json" holds before the start
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("no file: written") << "none" << true;
        QTest::newRow("every recap learned: left as it is") << "learned" << false;
        QTest::newRow("a recap not learned yet: saved") << "behind" << true;
        QTest::newRow("undecodable: kept aside, then saved") << "broken" << true;
    }
    void startUpSavesTheMemoryOnlyWhenThereIsSomethingToKeep() {
        QFETCH(QString, stored);
        QFETCH(bool, rewritten);
        Rig rig;
        MeetingRecord recapped = test::meeting(JSON::newUUID(), {"the rollout of the billing service"});
        recapped.summary = MeetingSummary{};
        recapped.summary->keyPoints = {QStringLiteral("Billing rolls out on Friday.")};
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(recapped);
        LearnedMemory memory;
        // The same learning that the start-up would do, so in this row there is nothing left for
        // it to add.
        if (stored == QLatin1String("learned"))
            memory.learn(recapped);
        // Indented, unlike our own compact writes: a rewrite shows.
        QByteArray before = QJsonDocument(memory.toJson()).toJson(QJsonDocument::Indented);
        if (stored == QLatin1String("broken"))
            before = "not a memory";
        if (stored != QLatin1String("none"))
            rig.env.writeFile(QStringLiteral("memory.json"), before);

        auto model = rig.build();
        QVERIFY(model->memory()->learned().learnedMeetings.contains(recapped.id));
        const QString path = rig.env.path(QStringLiteral("memory.json"));
        // Any write by the model is compact and differs from the indented text, even with equal
        // content. In the "none" row no file was written, but the comparison still works because a
        // new file cannot match that indented text.
        QCOMPARE(rig.env.readFile(QStringLiteral("memory.json")) != before, rewritten);
        // Checked for rows without a rewrite too: the file left alone must hold the same memory as
        // the model.
        QCOMPARE(MemoryStore(path).read(), std::optional<LearnedMemory>(model->memory()->learned()));
        // The undecodable file is moved to a name of its own and so is not lost when the new
        // memory is saved; the other rows must leave no such file.
        const QStringList aside =
            QDir(rig.env.root()).entryList({QStringLiteral("memory.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), stored == QLatin1String("broken") ? 1 : 0);
        QVERIFY(Rig::settled(*model));
    }

    void aStartWithNothingToBackfillLeavesTheSettingsFileAlone() {
        Rig rig;
        MeetingRecord m = test::meeting(JSON::newUUID(), {"a short call"});
        m.startedAt = rig.clock->now().addDays(-2);
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(m);
        {
            // The inner block destroys the first model before the stamp is taken, so none of its
            // writes can fall between the two stamps.
            auto first = rig.build(); // writes what a first start writes once
            QVERIFY(Rig::settled(*first));
        }
        // The first start stores the key even when its list is empty. The second start then finds
        // it and has no reason to write.
        QVERIFY(Settings::contains(QStringLiteral("tasksBackfilled")));
        const QPair<qint64, qint64> before = fileStamp(Settings::fileName());
        // Rules out the pair for a missing file, which would make the comparison below pass
        // without a settings file.
        QVERIFY(before.first >= 0);
        auto again = rig.build();
        QVERIFY(Rig::settled(*again));
        QCOMPARE(fileStamp(Settings::fileName()), before);
        QVERIFY(AppSettings::textList(Settings::value(QStringLiteral("tasksBackfilled"))).isEmpty());
    }

    void retireStopsEverything() {
        Rig rig;
        Settings::setValue(QStringLiteral("setupComplete"), true);
        auto model = rig.build();
        QVERIFY(model->detector()->isRunning());
        // Cleared so that the calls found below can only come from retire() and not from the
        // start-up.
        rig.recorder->calls.clear();
        // After this the model object still exists, but its detector, watchdog and minute timer
        // are null and it is no longer the current one. Code that may run later has to check these
        // pointers.
        model->retire();
        QVERIFY(!model->detector());
        QVERIFY(!model->watchdog());
        QVERIFY(!model->minuteTimer());
        QVERIFY(rig.recorder->calls.contains(QStringLiteral("panel.hide 0")));
        QVERIFY(rig.recorder->calls.contains(QStringLiteral("setup.close")));
        QVERIFY(!AppModel::current());
        // A second model of the next workspace is the current one; the first stays quiet.
        auto next = rig.build();
        QCOMPARE(AppModel::current(), next.get());
    }

    void startUpRelearnsRecappedMeetings() {
        Rig rig;
        MeetingRecord recapped = test::meeting(JSON::newUUID(), {"the rollout of the billing service"});
        recapped.summary = MeetingSummary{};
        // The recap has only a summary and no key points, which is enough for the meeting to be
        // learned. The other meeting has no recap and must stay out.
        recapped.summary->summary = QStringLiteral("Billing rollout agreed.");
        const MeetingRecord open = test::meeting(JSON::newUUID(), {"no recap yet"});
        MeetingStore store(rig.env.path(QStringLiteral("meetings")));
        store.save(recapped);
        store.save(open);
        auto model = rig.build();
        QVERIFY(model->memory()->learned().learnedMeetings.contains(recapped.id));
        QVERIFY(!model->memory()->learned().learnedMeetings.contains(open.id));
        // Saved at start-up, learned or not.
        QCOMPARE(MemoryStore(rig.env.path(QStringLiteral("memory.json"))).load(), model->memory()->learned());
    }

    // The memory tool only on the login shell's PATH: the model is built
    // without waiting for the shell, and takes the tool once it answers.
    void findsTheMemoryToolWithoutWaiting() {
        // A tool in one of these places would be found without the login shell, and the check that
        // the model starts without it would fail.
        for (const char *p : {"/opt/homebrew/bin/mirn", "/usr/local/bin/mirn", "/usr/bin/mirn"})
            if (QFileInfo::exists(QString::fromLatin1(p)))
                QSKIP("mirn is installed in a fixed place on this machine");
        test::MirnRig tools;
        // Long enough for a build under load: a build that waited would end
        // without the tool, the shell still held.
        const double timeout = ToolLocator::loginShellTimeout;
        ToolLocator::loginShellTimeout = 120;
        const auto restore = qScopeGuard([timeout] { ToolLocator::loginShellTimeout = timeout; });
        const QString mirn = tools.tools.link(QStringLiteral("mirn"), QStringLiteral("login"), QStringLiteral("mirn"));
        // The shell is held before the model is built, so its answer cannot arrive before the
        // check that there is no tool yet.
        tools.tools.holdLoginShell();
        Rig rig;
        auto model = rig.build();
        QVERIFY(!model->memory()->mirn());
        // The spy is made after the build, so the single signal expected below is the one for the
        // tool being found.
        QSignalSpy found(model->memory(), &WorkspaceMemory::mirnChanged);
        tools.tools.releaseLoginShell();
        QTRY_VERIFY_WITH_TIMEOUT(model->memory()->mirn(), 60000);
        QCOMPARE(model->memory()->mirn()->executable, mirn);
        QCOMPARE(found.count(), 1);
    }

    void installsTheMemoryTool_data() {
        QTest::addColumn<QString>("npmAt");      // under the private home
        QTest::addColumn<QByteArray>("scenario"); // the fake npm's
        QTest::addColumn<QString>("expected");   // empty: success
        // The npm path decides the outcome, because the fake npm puts the tool in its own folder.
        // From .local/bin the model finds it; from the versioned folder the install works but the
        // model's search misses it.
        QTest::newRow("installed where the tool is looked for")
            << ".local/bin/npm" << QByteArray("install") << QString();
        // The installer finds it beside npm; the model's own search does not.
        QTest::newRow("installed outside the search list")
            << ".nvm/versions/node/v20.11.0/bin/npm" << QByteArray("install") << WorkspaceMemory::mirnNotFound;
        QTest::newRow("npm fails") << ".volta/bin/npm" << QByteArray("fail")
                                   << "npm couldn't install mirn: ";
    }
    void installsTheMemoryTool() {
        QFETCH(QString, npmAt);
        QFETCH(QByteArray, scenario);
        QFETCH(QString, expected);
        // A real npm or tool in a fixed place could be picked up in place of the fakes, and the
        // test would then install for real.
        for (const char *p : {"/opt/homebrew/bin/npm", "/usr/local/bin/npm", "/opt/homebrew/bin/mirn",
                              "/usr/local/bin/mirn", "/usr/bin/mirn"})
            if (QFileInfo::exists(QString::fromLatin1(p)))
                QSKIP("npm or mirn is installed in a fixed place on this machine");
        test::MirnRig tools; // before the model's own environment, which stays on top
        const QString npm = tools.place(QStringLiteral("npm"), npmAt);
        // The prefix is the folder that holds the fake npm, so for ".local/bin/npm" the tool ends
        // up as ".local/bin/mirn" under the private home.
        tools.set("FAKE_NPM", scenario)
            .set("FAKE_NPM_PREFIX", QFileInfo(npm).absolutePath().toUtf8())
            .set("FAKE_MIRN_PROGRAM", test::fakeProgram(QStringLiteral("mirn")).toUtf8());
        Rig rig;
        // Turned off first, so that the setting found on after a successful install, and still off
        // after a failed one, says something.
        Settings::setValue(QStringLiteral("useMirn"), false);
        auto model = rig.build();
        QVERIFY(!model->memory()->mirn());
        QSignalSpy installing(model->memory(), &WorkspaceMemory::installingMirnChanged);

        // The task runs up to its first wait as soon as it is called, so the installing flag is
        // already set before waitFor().
        auto task = model->memory()->installMirn();
        QVERIFY(model->memory()->installingMirn());
        const std::optional<QString> result = doduvadiv::waitFor(std::move(task));
        QVERIFY(!model->memory()->installingMirn());
        // One signal for the start and one for the end, whether the install worked or not.
        QCOMPARE(installing.count(), 2);
        const QString log = rig.log(*model);
        if (expected.isEmpty()) {
            // No value means success; otherwise the result is the message for the user.
            QCOMPARE(result, std::optional<QString>());
            QVERIFY(model->memory()->mirn());
            QCOMPARE(model->memory()->mirn()->executable, tools.home.filePath(QStringLiteral(".local/bin/mirn")));
            QVERIFY(model->settings()->useMirn());
            QCOMPARE(Settings::value(QStringLiteral("useMirn")).toString(), QStringLiteral("true"));
            QVERIFY(log.contains(QStringLiteral("mirn installed at ") + model->memory()->mirn()->executable));
            QVERIFY(!log.contains(QStringLiteral("mirn install: ")));
            // The tool's workspace was checked after the install (npm's prefix, install, setup).
            QVERIFY(tools.calls().size() > 3);
            // Calls 0 to 2 are the three named above, so the check of the workspace is the fourth.
            QCOMPARE(tools.calls()[3].value(0), QStringLiteral("status"));
            return;
        }
        QVERIFY(result);
        // Only the start is compared, because for a failed npm the text goes on with details after
        // the colon.
        QVERIFY2(result->startsWith(expected), qPrintable(*result));
        QVERIFY(!model->memory()->mirn());
        QVERIFY(!model->settings()->useMirn());
        // Only the installer's own failures are logged (line breaks escaped,
        // so the first line stands for the whole).
        QCOMPARE(log.contains(QStringLiteral("mirn install: ") + result->section(u'\n', 0, 0)),
                 expected != WorkspaceMemory::mirnNotFound);
    }

    // The one status line is the live meeting's: one notification per change.
    void aCallWithoutAProviderAsksForSetup() {
        Rig rig;
        // Setup is marked as complete but no provider is configured, so it is the missing provider
        // that stops the call and brings the setup window back.
        Settings::setValue(QStringLiteral("setupComplete"), true);
        auto model = rig.build();
        QSignalSpy status(model->live(), &LiveMeeting::statusChanged);
        model->live()->startLive(QStringLiteral("Zoom"));
        QVERIFY(!model->live()->isActive());
        QCOMPARE(model->live()->status(), QStringLiteral("Finish setup to start listening"));
        QCOMPARE(status.count(), 1);
        QVERIFY(rig.recorder->calls.contains(QStringLiteral("setup.show 0")));
        model->live()->setStatus(AppModel::waitingStatus);
        QCOMPARE(model->live()->status(), AppModel::waitingStatus);
        QCOMPARE(status.count(), 2);
    }

    // A recap through the model keeps its tasks in "tasks.json" and teaches the memory.
    void recapSavesTasksAndTeachesTheMemory() {
        Rig rig;
        rig.configureProvider();
        // Marked as seeded so that no sample joins the list, and the tasks and memory checked
        // below come from this one meeting.
        Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
        // The reply is given to a prompt that contains "myTasks" in quotes. It lists one task,
        // which is why one is expected in the file.
        rig.runner->when(QStringLiteral("\"myTasks\""),
                         test::Reply::ok(QStringLiteral(R"({"title": "Billing sync", "summary": "Rollout agreed.",
                             "keyPoints": ["rollout"], "myTasks": [{"task": "Send the rollout notes"}]})")));
        const MeetingRecord meeting = test::meeting(JSON::newUUID(), {"the rollout of the billing service"});
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(meeting);
        auto model = rig.build();
        QVERIFY(model->providers()->isConfigured());
        QVERIFY(model->meetings()->find(meeting.id));
        model->recap()->summarize(meeting.id);
        QTRY_VERIFY(model->meetings()->find(meeting.id)->summary);
        QVERIFY(model->recap()->summarizing().isEmpty());
        // Read through a fresh store on the file, so the task must really have been written and
        // not just be held by the model.
        const auto tasks = JSONListStore<WorkItem>::onFile(rig.env.path(QStringLiteral("tasks.json"))).load();
        QCOMPARE(tasks.size(), std::size_t(1));
        QCOMPARE(tasks.front().meetingID, std::optional<QString>(meeting.id));
        QVERIFY(model->memory()->learned().learnedMeetings.contains(meeting.id));
        QCOMPARE(MemoryStore(rig.env.path(QStringLiteral("memory.json"))).load(), model->memory()->learned());
    }

    void reloadReadsWhatASyncChanged() {
        Rig rig;
        auto model = rig.build();
        // The start-up clean-up rewrites the sample meeting on the pool; a
        // reload that reads its file before it is shown sees a change.
        QVERIFY(Rig::settled(*model));
        // The spies come after the model has settled, so they count what the reloads cause and not
        // the end of the start-up.
        QSignalSpy meetings(model->meetings(), &MeetingList::meetingsChanged);
        QSignalSpy background(model->data(), &WorkspaceData::backgroundChanged);
        QThread::msleep(300); // a late pool write would show here
        model->reloadFromDisk();
        // Counted directly after the call with no wait, so the reload has to be finished when it
        // returns.
        QCOMPARE(meetings.count(), 0); // nothing changed, nothing redrawn
        MeetingStore(rig.env.path(QStringLiteral("meetings"))).save(test::meeting(JSON::newUUID(), {"synced"}));
        rig.env.writeFile(QStringLiteral("background.txt"), "I lead the platform team.");
        // A meeting and the background text both changed on disk; each gives one signal. The list
        // then has 2 meetings, the sample and the synced one.
        model->reloadFromDisk();
        QCOMPARE(meetings.count(), 1);
        QCOMPARE(background.count(), 1);
        QCOMPARE(model->meetings()->meetings().size(), std::size_t(2));
        QCOMPARE(model->data()->background(), QStringLiteral("I lead the platform team."));
    }

    void prepOpensAFreshAskChat() {
        Rig rig;
        rig.configureProvider();
        auto model = rig.build();
        // An earlier conversation, limited to one meeting, is put in place so that the test can
        // see both being replaced.
        model->askChat()->setChat({ChatLine("old-q", ChatLine::Role::User, "Earlier question", rig.clock->now(), std::nullopt),
                                   ChatLine("old-a", ChatLine::Role::Assistant, "Earlier answer", rig.clock->now(), std::nullopt)});
        model->askChat()->setChatScope(QStringLiteral("some-meeting"));
        QSignalSpy wanted(model->askChat(), &AskChat::askWanted);
        UpcomingMeeting event;
        event.title = "Budget review";
        event.start = rig.clock->now().addSecs(3600);
        event.attendees = {"Bob"};
        model->calendar()->prep(event);
        QCOMPARE(wanted.size(), 1);
        // The scope has to be cleared, or the new question would be asked about the earlier
        // meeting only.
        QCOMPARE(model->askChat()->chatScope(), std::nullopt);
        QVERIFY(!model->askChat()->chat().empty());
        const ChatLine &first = model->askChat()->chat().front();
        QCOMPARE(first.role, ChatLine::Role::User);
        QCOMPARE(first.text, model->calendar()->prepQuestion(event));
        // The earlier conversation was filed, not lost.
        QVERIFY(!model->askChat()->pastChats().empty());
        // The filed conversation is searched for its question, so it must have been kept with its
        // lines and not as an empty entry.
        QVERIFY(std::any_of(model->askChat()->pastChats().front().lines.begin(),
                            model->askChat()->pastChats().front().lines.end(),
                            [](const ChatLine &l) { return l.text == "Earlier question"; }));
    }

    void translation_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // The reply and failure columns exclude each other: a text under failure makes the runner
        // fail, and the reply is then not used. The line breaks and spaces around the reply are
        // cut from the result.
        QTest::newRow("trimmed") << true << "\n  Hola a todos.\n" << "" << "Hola a todos." << "";
        QTest::newRow("no AI") << false << "Hola" << "" << "" << Translator::noAIForTranslation;
        QTest::newRow("blank reply") << true << " \n\t " << "" << "" << Translator::emptyTranslation;
        // A runner's error gets the prefix "Couldn't translate: ". The row after it fails with a
        // message the translator itself uses, and that is passed on without the prefix.
        QTest::newRow("runner failure") << true << "" << "HTTP 500" << "" << "Couldn't translate: HTTP 500";
        QTest::newRow("known message kept") << true << "" << Translator::emptyTranslation << "" << Translator::emptyTranslation;
    }
    void translation() {
        QFETCH(bool, configured);
        QFETCH(QString, reply);
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        Rig rig;
        if (configured)
            rig.configureProvider();
        // The reply is tied to the words "into Spanish", so it is given only if the prompt names
        // the target language that way.
        rig.runner->when(QStringLiteral("into Spanish"), failure.isEmpty() ? test::Reply::ok(reply) : test::Reply::error(failure));
        auto model = rig.build();
        QString got;
        QString failed;
        // A failure arrives as an exception. Keeping result and error in two strings lets one pair
        // of comparisons cover both outcomes, with the unused one left empty.
        try {
            auto task = model->translator()->translation(QStringLiteral("Hello everyone."), QStringLiteral("Spanish"));
            got = doduvadiv::waitFor(std::move(task));
        } catch (const std::exception &e) {
            failed = describe(e);
        }
        QCOMPARE(got, expected);
        QCOMPARE(failed, error);
        // Without a provider no prompt may be sent, even though the runner has a reply ready.
        QCOMPARE(rig.runner->state->fastPrompts.size(), configured ? 1 : 0);
        if (configured)
            QVERIFY(rig.runner->state->fastPrompts.front().endsWith(QStringLiteral("TEXT\nHello everyone.")));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAppModel)
#include "tst_appmodel.moc"
