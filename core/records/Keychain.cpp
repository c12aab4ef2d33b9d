#include "records/Keychain.h"
#include "records/KeychainSilence.h"

#include "base/AppPaths.h"
#include "base/EventLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringDecoder>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace doduvadiv {

namespace {
QMutex g_keychainMutex;
std::shared_ptr<SecretStore> g_backend;
std::atomic<quint64> g_changes{0};

const QString kNoBackend = QStringLiteral("No system keyring is available");

void fail(QString *error, const QString &text) {
    if (error)
        *error = text;
}

// A keyring that does not answer would hold the main thread until the bus
// gives up (25 s a call): its reads run on a thread of their own and are
// waited for a bounded time. One left waiting makes the keyring "silent":
// main-thread reads fail at once until it returns, and for a while after
// it returns with an error.
constexpr std::chrono::milliseconds kMainThreadWait{3'000};
constexpr std::chrono::minutes kQuietAfterFailure{5};

struct MainThreadRead {
    bool done = false;
    bool abandoned = false;
    std::optional<QByteArray> bytes;
    QString error;
};

// The main thread's reads run on one thread kept for the process: a thread
// started per read first runs behind every busy thread on its processor
// (milliseconds on a loaded machine), a waiting one is woken at once. Made
// once and never destroyed, so the thread may still wait at exit.
struct Reader {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable readDone;
    std::function<void()> next;
    bool waitingForSilentRead = false;
    std::chrono::steady_clock::time_point quietUntil;
};

Reader &reader() {
    static Reader *const made = [] {
        auto *r = new Reader;
        std::thread([r] {
            std::unique_lock lock(r->mutex);
            for (;;) {
                r->work.wait(lock, [r] { return bool(r->next); });
                std::function<void()> job = std::exchange(r->next, {});
                lock.unlock();
                job();
                job = {};
                lock.lock();
            }
        }).detach();
        return r;
    }();
    return *made;
}

bool onMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::optional<QByteArray> readWithBoundedWait(std::shared_ptr<SecretStore> store, const QString &service,
                                              const QString &account, QString *error) {
    Reader &r = reader();
    std::unique_lock lock(r.mutex);
    if (r.waitingForSilentRead || std::chrono::steady_clock::now() < r.quietUntil) {
        fail(error, keyringNotAnswering);
        return std::nullopt;
    }
    auto read = std::make_shared<MainThreadRead>();
    r.next = [&r, read, store = std::move(store), service, account] {
        QString reason;
        std::optional<QByteArray> bytes = store->read(service, account, &reason);
        std::lock_guard done(r.mutex);
        read->bytes = std::move(bytes);
        read->error = std::move(reason);
        read->done = true;
        if (read->abandoned) {
            r.waitingForSilentRead = false;
            r.quietUntil = read->error.isEmpty() ? std::chrono::steady_clock::time_point() : std::chrono::steady_clock::now() + kQuietAfterFailure;
            EventLog::writeShared(read->error.isEmpty() ? QStringLiteral("the keyring answers again")
                                                        : QStringLiteral("error: ") + read->error);
        }
        r.readDone.notify_all();
    };
    r.work.notify_one();
    if (!r.readDone.wait_for(lock, kMainThreadWait, [&] { return read->done; })) {
        read->abandoned = true;
        r.waitingForSilentRead = true;
        EventLog::writeShared(QStringLiteral("error: the keyring did not answer within %1 s; keys read as missing until it does")
                                  .arg(kMainThreadWait.count() / 1000));
        fail(error, keyringNotAnswering);
        return std::nullopt;
    }
    if (!read->error.isEmpty())
        fail(error, read->error);
    return std::move(read->bytes);
}
} // namespace

void Keychain::setBackend(std::shared_ptr<SecretStore> backend) {
    QMutexLocker lock(&g_keychainMutex);
    g_backend = std::move(backend);
    ++g_changes;
}

quint64 Keychain::changes() { return g_changes.load(); }

std::shared_ptr<SecretStore> Keychain::backend() {
    QMutexLocker lock(&g_keychainMutex);
    return g_backend;
}

Keychain::Keychain(const std::optional<QString> &workspace) : m_workspace(AppPaths::validWorkspace(workspace)) {}

QString Keychain::serviceName() const {
    QString service = qEnvironmentVariableIsSet("DODUVADIV_KEYCHAIN_SERVICE")
                          ? qEnvironmentVariable("DODUVADIV_KEYCHAIN_SERVICE")
                          : defaultService;
    if (m_workspace)
        service += QStringLiteral(".ws.") + *m_workspace;
    return service;
}

std::optional<QString> Keychain::get(const QString &account, QString *error) const {
    const std::shared_ptr<SecretStore> store = backend();
    if (!store) {
        fail(error, kNoBackend);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = onMainThread() ? readWithBoundedWait(store, serviceName(), account, error)
                                                           : store->read(serviceName(), account, error);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool Keychain::set(const std::optional<QString> &value, const QString &account, QString *error) const {
    const std::shared_ptr<SecretStore> store = backend();
    QString reason;
    bool ok = false;
    if (!store) {
        reason = kNoBackend;
    } else {
        const QString service = serviceName();
        // The store replaces an item with the same service and account, so a
        // new value is written over the old one: a failed write keeps the key
        // the user had. Only absent or empty deletes.
        if (value && !value->isEmpty())
            ok = store->write(service, account, value->toUtf8(), QStringLiteral("Doduvadiv: ") + account, &reason);
        else
            ok = store->remove(service, account, &reason);
        // Counted whatever the outcome: a refused write may still have changed the item.
        ++g_changes;
    }
    if (!ok) {
        if (reason.isEmpty())
            reason = QStringLiteral("The system keyring refused the change");
        fail(error, reason);
        // The account name only; never the value.
        EventLog::writeShared(QStringLiteral("error: couldn't store keychain item %1: %2").arg(account, reason));
    }
    return ok;
}

} // namespace doduvadiv
