// The meetings' words kept by record version: taken once per version, off
// the main thread, and right for the list a question saw.
#include "support/TestMain.h"
#include "model/meetings/MeetingWordIndex.h"

#include "base/ThreadPools.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QThreadPool>

using namespace doduvadiv;

namespace {
std::vector<MeetingRecord> fixture() {
    std::vector<MeetingRecord> out;
    for (int i = 0; i < 90; ++i) {
        MeetingRecord m = test::meeting(JSON::newUUID(), i % 6 == 0 ? QStringList()
                                                                    : QStringList{QStringLiteral("budget %1 review").arg(i),
                                                                                  QStringLiteral("Un café à İstanbul")});
        out.push_back(i % 4 == 0 ? test::withMixedText(m, quint32(i)) : m);
    }
    return out;
}

void expectWordsOf(const MeetingSnapshot &list, const MeetingWordIndex::Words &words) {
    for (std::size_t i = 0; i < list.meetings.size(); ++i) {
        const MeetingWordIndex::WordsPtr found = words.value(list.stamps[i]);
        QVERIFY(found);
        const MeetingSearch::MeetingWords expected = MeetingSearch::wordsOf(list.meetings[i]);
        QCOMPARE(found->description, expected.description);
        QCOMPARE(found->transcript, expected.transcript);
    }
}
} // namespace

class TestMeetingWordIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows: the question joins the fresh list's taking while it runs, or
    // after it is done but before its starter resumed (a loaded machine).
    void eachVersionIsTakenOnce_data() {
        QTest::addColumn<bool>("takenBeforeJoined");
        QTest::newRow("joined at once") << false;
        QTest::newRow("taken before joined") << true;
    }
    void eachVersionIsTakenOnce() {
        QFETCH(bool, takenBeforeJoined);
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        auto *index = new MeetingWordIndex(&list);
        list.setMeetings(fixture());
        if (takenBeforeJoined)
            QVERIFY(ThreadPools::background().waitForDone(60000));
        const MeetingSnapshotPtr first = list.snapshot();
        const MeetingWordIndex::Words words = QCoro::waitFor(index->wordsFor(first));
        expectWordsOf(*first, words);
        QCOMPARE(index->missing(*first), 0);

        // One meeting changes: only its new version is taken; the others' words are the same objects.
        MeetingRecord changed = first->meetings[5];
        changed.transcript.push_back(test::line(99, QStringLiteral("Zebra crossing")));
        list.upsert(changed);
        const MeetingSnapshotPtr second = list.snapshot();
        QCOMPARE(index->missing(*second), 1);
        const MeetingWordIndex::Words again = QCoro::waitFor(index->wordsFor(second));
        expectWordsOf(*second, again);
        QVERIFY(again.value(second->stamps[5])->containsTranscript(QStringLiteral("zebra")));
        for (std::size_t i = 0; i < second->stamps.size(); ++i)
            if (i != 5)
                QCOMPARE(again.value(second->stamps[i]).get(), words.value(first->stamps[i]).get());

        // A question that took its list before the change still gets that list's words.
        expectWordsOf(*first, QCoro::waitFor(index->wordsFor(first)));
    }

    // A list read afresh is taken at once in the background; a question
    // asked meanwhile waits for that taking rather than starting its own.
    void aFreshListIsTakenInTheBackground() {
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        MeetingWordIndex index(&list);
        list.setMeetings(fixture());
        QCOMPARE(index.missing(*list.snapshot()), 0); // being taken
        const MeetingWordIndex::Words words = QCoro::waitFor(index.wordsFor(list.snapshot()));
        expectWordsOf(*list.snapshot(), words);
    }

    // Held (the start-up holds it until its window is shown), a fresh list
    // is not taken; letting go takes what changed meanwhile.
    void aHeldIndexTakesNothingUntilLetGo() {
        test::TestEnv env;
        MeetingList list(env.path(QStringLiteral("meetings")));
        MeetingWordIndex index(&list);
        index.hold();
        list.setMeetings(fixture());
        QTest::qWait(int(MeetingWordIndex::quietPause.count()) + 200);
        QCOMPARE(index.missing(*list.snapshot()), qsizetype(list.meetings().size()));
        index.letGo();
        QCOMPARE(index.missing(*list.snapshot()), 0); // being taken
        expectWordsOf(*list.snapshot(), QCoro::waitFor(index.wordsFor(list.snapshot())));
    }

    // Words are taken on the background pool with every one of its threads busy
    // (here its only one takes them): the taking does the work itself
    // instead of queueing it behind itself.
    void wordsAreTakenWithThePoolFull() {
        test::TestEnv env;
        QThreadPool *pool = &ThreadPools::background();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        MeetingList list(env.path(QStringLiteral("meetings")));
        MeetingWordIndex index(&list);
        index.hold();
        list.setMeetings(fixture());
        std::optional<MeetingWordIndex::Words> words;
        QCoro::connect(index.wordsFor(list.snapshot()), &index, [&](MeetingWordIndex::Words w) { words = std::move(w); });
        QTRY_VERIFY_WITH_TIMEOUT(words.has_value(), 60000);
        pool->setMaxThreadCount(threads);
        expectWordsOf(*list.snapshot(), *words);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingWordIndex)
#include "tst_meetingwordindex.moc"
