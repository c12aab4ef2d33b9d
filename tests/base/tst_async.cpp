#include "base/Async.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTest>

using namespace doduvadiv;
using namespace std::chrono_literals;

namespace {
QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int value) {
    co_await sleepFor(delay);
    co_return value;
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
        QVERIFY_THROWS_EXCEPTION(TimeoutError, await(withTimeout(answerAfter(5s, 7), 50ms)));
        QVERIFY(t.elapsed() < 4000);
    }

    void timeoutCarriesTheCallersError() {
        try {
            await(withTimeout(answerAfter(5s, 7), 20ms, TimeoutError(QStringLiteral("The server didn't answer in time"))));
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
};

QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
