/*
 * Hands records from any thread to a worker that batches and POSTs them on its own thread. Callers
 * append makers to a list under a lock and wake the worker, which builds the records and keeps
 * them in a queue that needs no lock. The timer, a full enough queue and a flush all go through
 * the worker's send(), which takes one batch at a time. Whatever send() decides, it calls the
 * given callback, so a waiting flush is released.
 */
#include "telemetry/BatchSender.h"

#include <QSemaphore>

namespace doduvadiv {

namespace {
// The reply is never read: a short one is all a collector sends.
constexpr HTTPCalls::ReplyLimit replyLimit(64 * HTTPCalls::kilobytes);
} // namespace

BatchSender::BatchSender(Config config) {
    m_thread.setObjectName(config.name);
    m_worker = new BatchSenderWorker(std::move(config), m_allowed);
    m_worker->moveToThread(&m_thread);
    // Runs as the thread ends, so the worker and its child timer are destroyed on the thread they
    // belong to.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

BatchSender::~BatchSender() {
    // A POST in flight ends while the worker's loop still turns: aborted
    // only as the thread finishes, its coroutine would wait for ever.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->stop(); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection); // after the abort's wake-up
    // The worker is deleted before wait() returns, and a QThread must not be destroyed while it
    // still runs.
    m_thread.quit();
    m_thread.wait();
}

void BatchSender::start(QUrl endpoint, HTTPHeaders headers) {
    QMetaObject::invokeMethod(m_worker, [w = m_worker, endpoint = std::move(endpoint), headers = std::move(headers)] {
        w->start(endpoint, headers);
    });
}

void BatchSender::add(QJsonObject record) {
    add(Maker([record = std::move(record)] { return record; }));
}

void BatchSender::add(Maker make) {
    bool first = false;
    {
        QMutexLocker lock(m_handLock.get());
        first = m_handed->isEmpty();
        m_handed->append(std::move(make));
    }
    // Only the add that finds the list empty wakes the worker: three adds before it runs make one
    // wake-up that takes all three.
    if (first)
        QMetaObject::invokeMethod(m_worker, [w = m_worker, lock = m_handLock, handed = m_handed] {
            QList<Maker> taken;
            {
                QMutexLocker locked(lock.get());
                taken.swap(*handed);
            }
            // Makers run after the lock is released, so a slow one doesn't hold up callers of
            // add().
            for (const Maker &make : taken)
                w->add(make());
        });
}

void BatchSender::clear() {
    {
        // Records wait in two places, as makers here and built in the worker, so both are emptied.
        QMutexLocker lock(m_handLock.get());
        m_handed->clear();
    }
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->clear(); });
}

std::shared_ptr<QSemaphore> BatchSender::beginFlush() {
    // Shared with the queued call, so the semaphore outlives a caller that stopped waiting.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(m_worker, [w = m_worker, done] { w->send([done] { done->release(); }); });
    return done;
}

bool BatchSender::flush(std::chrono::milliseconds limit) { return beginFlush()->tryAcquire(1, int(limit.count())); }

int BatchSender::waiting() const {
    int count = 0;
    // Blocks until the worker answers; called on the sender's own thread, it would deadlock.
    QMetaObject::invokeMethod(m_worker, [w = m_worker, &count] { count = w->waiting(); }, Qt::BlockingQueuedConnection);
    return count;
}

int BatchSender::posts() const {
    int count = 0;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, &count] { count = w->posts(); }, Qt::BlockingQueuedConnection);
    return count;
}

BatchSenderWorker::BatchSenderWorker(BatchSender::Config config, std::shared_ptr<std::atomic<bool>> allowed)
    : m_config(std::move(config)), m_allowed(std::move(allowed)) {}

// A POST still in flight is aborted; its completion finds nothing to do.
BatchSenderWorker::~BatchSenderWorker() { m_stop.cancel(); }

void BatchSenderWorker::start(QUrl endpoint, HTTPHeaders headers) {
    if (m_on)
        return;
    m_endpoint = std::move(endpoint);
    m_headers = std::move(headers);
    m_on = true;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_config.interval);
    connect(m_timer, &QTimer::timeout, this, [this] { send({}); });
    m_timer->start();
}

void BatchSenderWorker::add(QJsonObject record) {
    if (!m_on)
        return;
    m_records.append(std::move(record));
    if (m_records.size() > m_config.capacity)
        m_records.remove(0, m_records.size() - m_config.capacity);
    // At or above, not equal: the queue can grow past sendAt while a POST is in flight and send()
    // turns requests away.
    if (m_records.size() >= m_config.sendAt)
        send({});
}

void BatchSenderWorker::send(std::function<void()> done) {
    // A refusal here leaves the records queued for a later attempt. Consent comes last, so it is
    // asked only when a POST could otherwise go.
    if (!m_on || m_sending || m_records.isEmpty() || !m_endpoint.isValid() || !m_allowed->load() ||
        (m_config.consent && !m_config.consent())) {
        if (done)
            done();
        return;
    }
    // With 130 waiting and a batchSize of 100, the oldest 100 go and 30 stay for a later send.
    const qsizetype count = std::min<qsizetype>(m_records.size(), m_config.batchSize);
    QJsonArray batch;
    for (qsizetype i = 0; i < count; ++i)
        batch.append(m_records.at(i));
    m_records.remove(0, count);
    QByteArray body = m_config.body(batch);
    if (body.isEmpty()) {
        if (done)
            done();
        return;
    }
    // Set before post() is called, since the coroutine starts running at once and may even finish,
    // clearing the flag, before the call returns.
    m_sending = true;
    ++m_posts;
    QCoro::connect(post(std::move(body), std::move(done)), this, [] {});
}

QCoro::Task<void> BatchSenderWorker::post(QByteArray body, std::function<void()> done) {
    QPointer<BatchSenderWorker> self(this);
    try {
        auto sending = HTTPCalls::post(m_endpoint, m_headers, std::move(body), replyLimit, m_config.timeout, m_stop);
        co_await std::move(sending);
    } catch (...) {
        // Any outcome ends the batch: nothing is retried or reported.
    }
    // The worker may be gone by now, but the callback is still owed to whoever waits on the flush.
    if (self)
        self->m_sending = false;
    if (done)
        done();
}

} // namespace doduvadiv
