#include "support/TestMain.h"
#include "base/Async.h"
#include "base/TaskHandle.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace {
QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int value, CancelToken cancel = CancelToken()) {
    co_await sleepFor(delay, cancel);
    co_return value;
}

// Notes when its frame ends, however it ends.
struct EndMark {
    bool *ended;
    ~EndMark() { *ended = true; }
};
QCoro::Task<int> markedAnswer(std::chrono::milliseconds delay, CancelToken cancel, bool *ended) {
    EndMark mark{ended};
    co_await sleepFor(delay, cancel);
    co_return 1;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
    co_await sleepFor(delay);
    throw Error(QStringLiteral("boom"));
}

// A coroutine that outlives its owner must notice and stop.
class Owner : public QObject {
public:
    int touched = 0;
};
QCoro::Task<void> touchLater(QPointer<Owner> owner, bool *stopped) {
    co_await sleepFor(20ms);
    if (!owner) {
        *stopped = true;
        co_return;
    }
    owner->touched++;
}

template <typename T> T await(QCoro::Task<T> task) { return doduvadiv::waitFor(std::move(task)); }
} // namespace

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeoutPassesResultThrough() { QCOMPARE(await(withTimeout(answerAfter(10ms, 7), 2s)), 7); }

    void timeoutFires() {
        QElapsedTimer t;
        t.start();
        CancelToken work;
        QVERIFY_THROWS_EXCEPTION(TimeoutError, await(withTimeout(answerAfter(60s, 7, work), 50ms, work)));
        QVERIFY(t.elapsed() < 20000);
        QVERIFY(work.isCancelled());
    }

    // The abandoned work is stopped, not left running: its frame has ended by
    // the time the time-out is reported.
    void timeoutEndsTheAbandonedWork() {
        bool ended = false;
        CancelToken outer;
        const CancelToken work = outer.child();
        QVERIFY_THROWS_EXCEPTION(TimeoutError, await(withTimeout(markedAnswer(5s, work, &ended), 30ms, work)));
        QVERIFY(ended);
        QVERIFY(!outer.isCancelled()); // only the given-up part is cancelled
    }

    void timeoutCarriesTheCallersError() {
        try {
            CancelToken work;
            await(withTimeout(answerAfter(5s, 7, work), 20ms, work,
                              TimeoutError(QStringLiteral("The server didn't answer in time"))));
            QFAIL("no time-out");
        } catch (const TimeoutError &e) {
            QCOMPARE(e.description(), QStringLiteral("The server didn't answer in time"));
        }
    }

    void errorsPassThrough() {
        try {
            await(withTimeout(failAfter(10ms), 2s));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.description(), QStringLiteral("boom"));
        }
    }

    void immediateResult() {
        auto now = []() -> QCoro::Task<QString> { co_return QStringLiteral("now"); };
        QCOMPARE(await(withTimeout(now(), 1s)), QStringLiteral("now"));
    }

    void cancelToken() {
        CancelToken token;
        CancelToken copy = token;
        QVERIFY(!copy.isCancelled());
        token.cancel();
        QVERIFY(copy.isCancelled());
        QVERIFY_THROWS_EXCEPTION(CancelledError, copy.check());
    }

    void stopActions() {
        QObject context;
        CancelToken token;
        int first = 0, dropped = 0, second = 0;
        auto a = token.onCancel(&context, [&] { ++first; });
        {
            auto gone = token.onCancel(&context, [&] { ++dropped; });
        }
        auto b = token.onCancel(&context, [&] { ++second; });
        token.cancel();
        // Run inside cancel() on the context's thread, once.
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
        QCOMPARE(dropped, 0);
        token.cancel();
        QCOMPARE(first, 1);

        // An action registered late runs on the next turn of the event loop.
        int late = 0;
        auto c = token.onCancel(&context, [&] { ++late; });
        QCOMPARE(late, 0);
        QTRY_COMPARE(late, 1);

        // An action dropped by an earlier one never runs.
        CancelToken other;
        int victim = 0;
        CancelToken::Registration victimStop;
        auto killer = other.onCancel(&context, [&] { victimStop = CancelToken::Registration(); });
        victimStop = other.onCancel(&context, [&] { ++victim; });
        other.cancel();
        QCOMPARE(victim, 0);

        // No action once its context is gone.
        CancelToken third;
        int orphan = 0;
        auto *doomed = new QObject;
        auto d = third.onCancel(doomed, [&] { ++orphan; });
        delete doomed;
        third.cancel();
        QCOMPARE(orphan, 0);
    }

    void childTokens() {
        CancelToken parent;
        const CancelToken child = parent.child();
        const CancelToken grandchild = child.child();
        child.cancel();
        QVERIFY(!parent.isCancelled());
        QVERIFY(grandchild.isCancelled());

        const CancelToken sibling = parent.child();
        QObject context;
        bool stopped = false;
        auto stop = sibling.onCancel(&context, [&] { stopped = true; });
        parent.cancel();
        QVERIFY(sibling.isCancelled());
        QVERIFY(stopped);
        QVERIFY(parent.child().isCancelled()); // born cancelled
    }

    void sleepEndsWhenCancelled() {
        CancelToken token;
        QTimer::singleShot(20ms, [token] { token.cancel(); });
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(CancelledError, await(sleepFor(60s, token)));
        QVERIFY(t.elapsed() < 20000);
        QVERIFY_THROWS_EXCEPTION(CancelledError, await(sleepFor(10s, token))); // already cancelled
    }

    void guardStopsWhenOwnerIsGone() {
        auto *owner = new Owner;
        bool stopped = false;
        auto task = touchLater(QPointer<Owner>(owner), &stopped);
        delete owner;
        doduvadiv::waitFor(std::move(task));
        QVERIFY(stopped);

        Owner alive;
        stopped = false;
        doduvadiv::waitFor(touchLater(QPointer<Owner>(&alive), &stopped));
        QVERIFY(!stopped);
        QCOMPARE(alive.touched, 1);
    }

    // Work begins on the next turn of the event loop, also when nobody keeps
    // its handle; cancelled before that turn it never begins, and what its
    // body holds is freed at once: an owner that cancels its work as it goes
    // (at exit, with no turn to come) leaves nothing behind.
    void taskBeginsOnTheNextTurnUnlessCancelled() {
        int ran = 0;
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        TaskHandle::start([held, &ran](CancelToken) -> QCoro::Task<void> {
            ++ran;
            co_return;
        });
        held.reset();
        QCOMPARE(ran, 0); // not before the code that started it returns
        QTRY_COMPARE(ran, 1);
        QTRY_VERIFY(watch.expired());

        ran = 0;
        auto kept = std::make_shared<int>(0);
        watch = kept;
        TaskHandle task = TaskHandle::start([kept, &ran](CancelToken) -> QCoro::Task<void> {
            ++ran;
            co_return;
        });
        kept.reset();
        QVERIFY(!task.isDone());
        task.cancel();
        QVERIFY(task.isDone());
        QVERIFY(watch.expired()); // with no turn of the loop
        doduvadiv::waitFor(task.wait());
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
