// The stream helper every answer uses: a runner's events, sent from any
// thread, reach the main thread in order, and of several waiting texts only
// the newest is handed on.
#include "support/TestMain.h"
#include "model/ask/AskPipeline.h"

#include "base/Async.h"
#include "base/Error.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThread>
#include <QTest>
#include <QtConcurrent>

using namespace doduvadiv;

namespace {
QString textUpTo(int n) {
    QString text;
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("w%1 ").arg(i);
    return text;
}

// Sends `count` growing texts, with a search after the first half, from a
// pool thread. `blocking`: the caller waits for all of them before it goes on,
// so they all wait in the queue together.
class ThreadedRunner : public LLMRunner {
public:
    using LLMRunner::run;
    ThreadedRunner(int count, bool blocking, bool fail) : m_count(count), m_blocking(blocking), m_fail(fail) {}
    QCoro::Task<QString> run(QString, LLMMode, CancelToken) const override { co_return QString(); }
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler onEvent, CancelToken) const override {
        const int count = m_count;
        QFuture<void> sending = QtConcurrent::run([onEvent, count] {
            QString text;
            for (int i = 1; i <= count; ++i) {
                text += QStringLiteral("w%1 ").arg(i);
                onEvent(StreamEvent::text(text));
                if (i == count / 2)
                    onEvent(StreamEvent::searching(QStringLiteral("Wiki")));
            }
        });
        if (m_blocking)
            sending.waitForFinished();
        else
            co_await sending;
        if (m_fail)
            throw Error(QStringLiteral("the model went away"));
        co_return textUpTo(count);
    }

private:
    int m_count;
    bool m_blocking;
    bool m_fail;
};

struct Delivered {
    QList<StreamEvent> events;
    bool offMainThread = false;
};

StreamPump::Deliver recorder(std::shared_ptr<Delivered> into) {
    return [into](const StreamEvent &e) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            into->offMainThread = true;
        into->events.append(e);
    };
}
} // namespace

class TestStreamPump : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Many texts from another thread: each arrives on the main thread, each
    // holds more than the one before, the search sits between the halves,
    // and the whole reply is the last text handed on.
    void eventsArriveInOrderOnTheMainThread() {
        const int count = 2000;
        auto delivered = std::make_shared<Delivered>();
        const QString reply = doduvadiv::waitFor(StreamPump::run(std::make_shared<ThreadedRunner>(count, false, false),
                                                             QStringLiteral("p"), LLMMode::Fast, {}, recorder(delivered)));
        QCOMPARE(reply, textUpTo(count));
        QVERIFY(!delivered->offMainThread);
        QVERIFY(!delivered->events.isEmpty());
        QCOMPARE(delivered->events.last(), StreamEvent::text(textUpTo(count)));
        const qsizetype half = textUpTo(count / 2).size();
        qsizetype previous = 0;
        int searches = 0;
        for (const StreamEvent &e : std::as_const(delivered->events)) {
            if (e.isSearching()) {
                ++searches;
                QVERIFY(previous <= half);
                continue;
            }
            QVERIFY(e.value.size() > previous);
            if (searches == 0)
                QVERIFY(e.value.size() <= half);
            previous = e.value.size();
        }
        QCOMPARE(searches, 1);
        QVERIFY(delivered->events.size() <= count + 1);
    }

    // Everything waits at once: only the newest text is handed on, after the
    // search that came before it; a failure comes back after the events.
    void waitingTextsCollapseToTheNewest_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("answer") << false;
        QTest::newRow("failure") << true;
    }
    void waitingTextsCollapseToTheNewest() {
        QFETCH(bool, fail);
        auto delivered = std::make_shared<Delivered>();
        auto running = StreamPump::run(std::make_shared<ThreadedRunner>(500, true, fail), QStringLiteral("p"),
                                       LLMMode::Fast, {}, recorder(delivered));
        std::optional<QString> failure;
        try {
            doduvadiv::waitFor(std::move(running));
        } catch (const std::exception &e) {
            failure = describe(e);
        }
        QCOMPARE(failure.has_value(), fail);
        QCOMPARE(delivered->events, (QList<StreamEvent>{StreamEvent::searching(QStringLiteral("Wiki")),
                                                         StreamEvent::text(textUpTo(500))}));
        QCoreApplication::processEvents(); // the queued turn finds nothing more to hand on
        QCOMPARE(delivered->events.size(), 2);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestStreamPump)
#include "tst_streampump.moc"
