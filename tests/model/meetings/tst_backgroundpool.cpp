// The app's long work runs on its own pool: with every thread of Qt's global
// pool taken (the raster painter splits large fills over it and waits), the
// work still ends, and the global pool holds nothing of ours.
#include "support/TestMain.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/MeetingWordIndex.h"

#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QCoro/QCoroTask>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

using namespace doduvadiv;

class TestBackgroundPool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appWorkLeavesQtsPoolFree_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("meeting words taken") << "words";
        QTest::newRow("meeting list let go of") << "release";
    }

    void appWorkLeavesQtsPoolFree() {
        QFETCH(QString, kind);
        test::TestEnv env;
        QThreadPool *global = QThreadPool::globalInstance();
        const int held = global->maxThreadCount();
        // The semaphore starts with no permits, so each task started below blocks and keeps its
        // thread. Every task shares ownership, so the gate lives as long as any of them.
        auto gate = std::make_shared<QSemaphore>();
        for (int i = 0; i < held; ++i)
            global->start([gate] { gate->acquire(); });
        // Starting a task does not mean it runs yet; the test goes on only once every thread is
        // really taken.
        QTRY_COMPARE(global->activeThreadCount(), held);

        MeetingList list(env.path(QStringLiteral("meetings")));
        std::vector<MeetingRecord> meetings;
        for (int i = 0; i < 40; ++i)
            meetings.push_back(test::meeting(JSON::newUUID(), {QStringLiteral("budget %1 review").arg(i)}));
        list.setMeetings(std::move(meetings));
        MeetingWordIndex index(&list);
        bool done = false;
        if (kind == u"words") {
            // The callback runs from the event loop, which the QTRY check further down spins. It
            // expects one entry for each of the 40 meetings.
            QCoro::connect(index.wordsFor(list.snapshot()), &index,
                           [&](const MeetingWordIndex::Words &words) { done = words.size() == 40; });
        } else {
            // A copy, so the list holds no reference to it and the weak pointer expires as soon as
            // release() has let go.
            auto snapshot = std::make_shared<const MeetingSnapshot>(*list.snapshot());
            const std::weak_ptr<const MeetingSnapshot> watched = snapshot;
            MeetingList::release(std::move(snapshot));
            QTRY_VERIFY_WITH_TIMEOUT(watched.expired(), 20000);
            done = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        // Still exactly the blocked tasks, no more.
        QCOMPARE(global->activeThreadCount(), held);
        // One permit per blocked task, then a wait until they have all left the pool.
        gate->release(held);
        QVERIFY(global->waitForDone(10000));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestBackgroundPool)
#include "tst_backgroundpool.moc"
