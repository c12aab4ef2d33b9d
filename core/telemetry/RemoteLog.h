#pragma once

#include "telemetry/BatchSender.h"
#include "telemetry/ErrorKind.h"

#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace doduvadiv {

// Short diagnostic records for the log-ingestion service, as OTLP logs over
// HTTP with JSON bodies: a fixed message, a level and typed attributes. Only
// with the user's consent (read at every `log`) and only once analytics has
// started it. Records queue (at most 1,000) on a thread of its own and leave
// 100 at a time: every 10 s, at once when 100 wait, and on `flush`. `log`,
// `forward` and `flush` may be called from any thread.
class RemoteLog {
public:
    // The raw value is the record's OTLP severity number.
    enum class Level { Debug = 5, Info = 9, Warn = 13, Error = 17 };
    static std::optional<Level> level(int raw);
    static QString severityText(Level level);

    // Mirrored event-log lines: the first row whose prefix begins the line
    // sends that prefix (never the rest of the line) at its level.
    struct Forwarded {
        QString prefix;
        Level level;
    };
    static const QList<Forwarded> &forwarded();

    // What `start` is told besides the service: the consent (read on the
    // caller's thread of every `log`), the installation's distinct id, the
    // application's version and the system's name and version.
    struct Identity {
        std::function<bool()> consent;
        QString distinctID;
        QString version;
        QString osVersion;
    };

    // `interval`: between periodic sends (tests shorten it).
    explicit RemoteLog(std::chrono::milliseconds interval = std::chrono::seconds(10));
    // The process's one remote log.
    static RemoteLog &shared();

    // Once per process; later calls do nothing. Records go to `host` + "/i/v1/logs"
    // with `token` as bearer token; an address that is not https (or http on
    // this computer) sends nothing. "production" keeps info and up, any other
    // environment debug too.
    void start(const QString &token, const QString &host, const QString &environment, Identity identity);
    bool isStarted() const { return m_on.load(); }

    void log(Level level, const QString &message, QVariantMap attributes = {});
    // One event-log line, without its stamp.
    void forward(const QString &line);
    // Sends one batch and waits at most `limit` for its POST. False when the limit ran out.
    bool flush(std::chrono::milliseconds limit);
    std::shared_ptr<QSemaphore> beginFlush() { return m_sender.beginFlush(); }

    // Attributes of a failure: "error.type", "error.domain", "error.code"; none without one.
    static QVariantMap describe(const std::optional<ErrorKind> &error);
    // OTLP attributes, sorted by key; values other than Bool, integers,
    // doubles and strings are left out.
    static QJsonArray otlp(const QVariantMap &attributes);
    // Where records go for a host: the host and "i/v1/logs" joined by one "/";
    // invalid for a host that is not an address credentials may travel to.
    static QUrl endpoint(const QString &host);

    // Tests: records waiting, POSTs started.
    int waiting() const { return m_sender.waiting(); }
    int posts() const { return m_sender.posts(); }

private:
    QByteArray body(const QJsonArray &batch) const;

    std::atomic<bool> m_on = false;
    std::atomic<int> m_minimum = int(Level::Info);
    mutable QMutex m_lock; // guards m_identity and m_resource
    Identity m_identity;
    QJsonArray m_resource;
    BatchSender m_sender;
};

} // namespace doduvadiv
