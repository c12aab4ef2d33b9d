#pragma once

#include "base/Async.h"
#include "net/HTTPCalls.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace doduvadiv {

class BatchSenderWorker;

// A bounded queue of JSON records that goes out in POSTs of the oldest
// records, from a thread of its own (its network manager, its timer): on a
// timer, at once when `sendAt` records wait, and on `flush`. One POST in
// flight at most; a batch is never re-queued (a failed POST loses it); the
// reply's status and body are ignored. `add`, `clear` and `flush` may be
// called from any thread and, `flush` aside, return at once.
class BatchSender {
public:
    struct Config {
        QString name;           // the thread's name
        int capacity = 1000;    // the oldest records go beyond this
        int batchSize = 100;    // records per POST
        int sendAt = 100;       // this many waiting sends at once
        std::chrono::milliseconds interval = std::chrono::seconds(10);
        double timeout = 10.0;  // the POST's idle time-out in seconds
        // The POST's body for a batch, oldest first.
        std::function<QByteArray(const QJsonArray &batch)> body;
        // Asked on the sender's thread before each POST; none: always.
        std::function<bool()> consent;
    };

    explicit BatchSender(Config config);
    ~BatchSender();
    BatchSender(const BatchSender &) = delete;
    BatchSender &operator=(const BatchSender &) = delete;

    // Switches sending on, once: before, records are dropped. An invalid
    // endpoint keeps everything queued (bounded) and sends nothing.
    void start(QUrl endpoint, HTTPHeaders headers);
    void add(QJsonObject record);
    // A record built on the sender's thread, keeping the caller's share small.
    using Maker = std::function<QJsonObject()>;
    void add(Maker make);
    // Drops every waiting record.
    void clear();
    // Whether POSTs may leave; checked on the sender's thread before each.
    void setAllowed(bool allowed) { m_allowed->store(allowed); }
    // Sends one batch and waits until its POST has ended or `limit` has
    // passed; returns at once when a POST is in flight or nothing can go.
    // False when the limit ran out.
    bool flush(std::chrono::milliseconds limit);
    // The first half of `flush`: asks for the batch and returns what its
    // end releases, so several senders can be waited for within one limit.
    std::shared_ptr<QSemaphore> beginFlush();

    // Tests: records waiting, and POSTs started so far.
    int waiting() const;
    int posts() const;

private:
    QThread m_thread;
    BatchSenderWorker *m_worker;
    // Records handed over but not yet taken by the worker: one wake-up per
    // burst instead of one per record.
    std::shared_ptr<QMutex> m_handLock = std::make_shared<QMutex>();
    std::shared_ptr<QList<Maker>> m_handed = std::make_shared<QList<Maker>>();
    std::shared_ptr<std::atomic<bool>> m_allowed = std::make_shared<std::atomic<bool>>(true);
};

// Lives on the sender's thread; every member is touched only there.
class BatchSenderWorker : public QObject {
    Q_OBJECT
public:
    BatchSenderWorker(BatchSender::Config config, std::shared_ptr<std::atomic<bool>> allowed);
    ~BatchSenderWorker() override;

    void start(QUrl endpoint, HTTPHeaders headers);
    void add(QJsonObject record);
    void clear() { m_records.clear(); }
    // Aborts a POST in flight; its coroutine ends on the next turn of this thread's loop.
    void stop() { m_stop.cancel(); }
    void send(std::function<void()> done);
    int waiting() const { return int(m_records.size()); }
    int posts() const { return m_posts; }

private:
    QCoro::Task<void> post(QByteArray body, std::function<void()> done);

    BatchSender::Config m_config;
    std::shared_ptr<std::atomic<bool>> m_allowed;
    QList<QJsonObject> m_records;
    QTimer *m_timer = nullptr;
    bool m_on = false;
    bool m_sending = false;
    QUrl m_endpoint;
    HTTPHeaders m_headers;
    CancelToken m_stop;
    int m_posts = 0;
};

} // namespace doduvadiv
