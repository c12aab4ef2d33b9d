/*
 * Turns diagnostic records into OTLP JSON and passes them to a batch sender. `start` stores the
 * identity and the resource attributes, sets the lowest level kept and starts the sender; until it
 * has raised `m_on`, `log` drops what it gets. `forward` looks an event-log line up in a fixed
 * table and ends in `log`, which checks level and consent before it queues a function that builds
 * the record later. The sender calls back into `body` to wrap a batch, so identity and resource
 * are read under `m_lock` there too.
 */
#include "telemetry/RemoteLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <array>

namespace doduvadiv {

// Only the four listed numbers pass: 9 gives Info, 10 gives nullopt. A plain cast would let 10
// through, and `severityText` would then have no text for it.
std::optional<RemoteLog::Level> RemoteLog::level(int raw) {
    for (Level l : {Level::Debug, Level::Info, Level::Warn, Level::Error})
        if (int(l) == raw)
            return l;
    return std::nullopt;
}

QString RemoteLog::severityText(Level level) {
    switch (level) {
    case Level::Debug:
        return QStringLiteral("DEBUG");
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warn:
        return QStringLiteral("WARN");
    case Level::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}

// The first match wins, so the bare "error" must stay below the longer "error: …" rows. Above them
// it would catch "error: canvas reply had no HTML" first and send it as "error" at Error instead
// of Warn. A prefix must not be empty, because `forward` reads its first character.
const QList<RemoteLog::Forwarded> &RemoteLog::forwarded() {
    static const QList<Forwarded> rows{
        {QStringLiteral("error: summary failed"), Level::Error},
        {QStringLiteral("error: research"), Level::Error},
        {QStringLiteral("error: mic transcription"), Level::Error},
        {QStringLiteral("error: document failed"), Level::Error},
        {QStringLiteral("error: daily review failed"), Level::Error},
        {QStringLiteral("error: coaching failed"), Level::Error},
        {QStringLiteral("error: canvas reply had no HTML"), Level::Warn},
        {QStringLiteral("error: canvas failed"), Level::Error},
        {QStringLiteral("error"), Level::Error},
        {QStringLiteral("mic: access not granted"), Level::Warn},
        {QStringLiteral("mic transcription started"), Level::Info},
        {QStringLiteral("capture started"), Level::Info},
        {QStringLiteral("session started"), Level::Info},
        {QStringLiteral("session stopped"), Level::Info},
        {QStringLiteral("audio replay finished"), Level::Debug},
        {QStringLiteral("recap deferred"), Level::Info},
        {QStringLiteral("recap after an interrupted call"), Level::Info},
        {QStringLiteral("recovered meeting"), Level::Info},
        {QStringLiteral("setup finished"), Level::Info},
        {QStringLiteral("follow-up draft failed"), Level::Warn},
        {QStringLiteral("fast answer failed"), Level::Warn},
        {QStringLiteral("reminders: notifications not allowed"), Level::Warn},
        {QStringLiteral("servers scanned"), Level::Debug},
        {QStringLiteral("sources refreshed"), Level::Debug},
        {QStringLiteral("workspace: switching"), Level::Info},
        {QStringLiteral("daily review: couldn"), Level::Warn},
        {QStringLiteral("google calendar"), Level::Debug},
    };
    return rows;
}

// `body` is called through `this`, so the sender must not outlive the fields it reads. `m_sender`
// is declared last in the class and is therefore destroyed first, before the lock, the identity
// and the resource. The sender gets no consent function; `log` has asked by the time a record
// reaches it.
RemoteLog::RemoteLog(std::chrono::milliseconds interval)
    : m_sender({.name = QStringLiteral("Doduvadiv.remoteLog"),
                .capacity = 1000,
                .batchSize = 100,
                .sendAt = 100,
                .interval = interval,
                .timeout = 10.0,
                .body = [this](const QJsonArray &batch) { return body(batch); },
                .consent = {}}) {}

RemoteLog &RemoteLog::shared() {
    static RemoteLog *log = new RemoteLog; // lives until the process ends, with its thread
    return *log;
}

QUrl RemoteLog::endpoint(const QString &host) {
    QString base = host.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An empty host, or one of slashes only, still gives the path "/i/v1/logs" here, which is why
    // the next check looks at `base` as well as at the URL.
    const QUrl url = HTTPCalls::formURL(base + QStringLiteral("/i/v1/logs"));
    if (base.isEmpty() || !url.isValid() || !HTTPCalls::isSafeForCredentials(url))
        return {};
    return url;
}

void RemoteLog::start(const QString &token, const QString &host, const QString &environment, Identity identity) {
    if (m_on.load())
        return;
    // Built before the lock because it copies the version and system out of `identity`, which is
    // moved away below.
    const QVariantMap resource{
        {QStringLiteral("service.name"), QStringLiteral("doduvadiv-linux")},
        {QStringLiteral("service.version"), identity.version},
        {QStringLiteral("deployment.environment"), environment},
        {QStringLiteral("os.type"), QStringLiteral("linux")},
        {QStringLiteral("os.version"), identity.osVersion},
    };
    {
        QMutexLocker lock(&m_lock);
        m_identity = std::move(identity);
        m_resource = otlp(resource);
    }
    m_minimum.store(int(environment == QLatin1String("production") ? Level::Info : Level::Debug));
    m_sender.start(endpoint(host), {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                    {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}});
    // Raised last: a `log` on another thread that sees true also finds the identity, the minimum
    // level and a started sender.
    m_on.store(true);
}

void RemoteLog::log(Level level, const QString &message, QVariantMap attributes) {
    // Two atomic reads turn away unwanted records before any lock is taken. In production the
    // minimum is 9, so a Debug record (5) stops here.
    if (!m_on.load() || int(level) < m_minimum.load())
        return;
    std::function<bool()> consent;
    QString distinctID;
    {
        // The consent function is copied under the lock but called after it is released. The mutex
        // is not recursive, so a consent function that itself logs would otherwise deadlock.
        QMutexLocker lock(&m_lock);
        consent = m_identity.consent;
        distinctID = m_identity.distinctID;
    }
    // A missing consent function counts as a refusal.
    if (!consent || !consent())
        return;
    // Replaces a value the caller may have given under the same key.
    attributes.insert(QStringLiteral("analyticsDistinctId"), distinctID);
    // Taken now and not in the maker, so the record carries the time of the call however long it
    // waits in the queue. Milliseconds times 1,000,000 are nanoseconds: 1,700,000,000,000 ms
    // becomes 1.7e18, which fits in 64 bits but is too large for a JSON number to hold exactly,
    // hence the string below.
    const quint64 nanos = quint64(QDateTime::currentMSecsSinceEpoch()) * 1'000'000ULL;
    // The record's JSON is made on the log's own thread.
    m_sender.add(BatchSender::Maker([level, nanos, message, attributes = std::move(attributes)] {
        return QJsonObject{
            {QStringLiteral("timeUnixNano"), QString::number(nanos)},
            {QStringLiteral("severityNumber"), int(level)},
            {QStringLiteral("severityText"), severityText(level)},
            {QStringLiteral("body"), QJsonObject{{QStringLiteral("stringValue"), message}}},
            {QStringLiteral("attributes"), otlp(attributes)},
        };
    }));
}

void RemoteLog::forward(const QString &line) {
    // Most lines ("heard: …") start with a letter no row starts with: one look decides.
    static const std::array<bool, 128> firsts = [] {
        std::array<bool, 128> seen{};
        // One flag for each first character, modulo 128. Characters beyond ASCII can share a flag,
        // as "š" (353) does with "a" (97), but that only costs a walk through the rows; a line
        // that matches a row is never turned away.
        for (const Forwarded &row : forwarded())
            seen[size_t(row.prefix.front().unicode()) % 128] = true;
        return seen;
    }();
    if (line.isEmpty() || !firsts[size_t(line.front().unicode()) % 128])
        return;
    for (const Forwarded &row : forwarded())
        if (line.startsWith(row.prefix)) {
            log(row.level, row.prefix, {{QStringLiteral("source"), QStringLiteral("events.log")}});
            return;
        }
}

bool RemoteLog::flush(std::chrono::milliseconds limit) { return m_sender.flush(limit); }

QVariantMap RemoteLog::describe(const std::optional<ErrorKind> &error) {
    if (!error)
        return {};
    return {{QStringLiteral("error.type"), error->type},
            {QStringLiteral("error.domain"), error->domain},
            {QStringLiteral("error.code"), error->code}};
}

// Each value is wrapped in an object named after its type: an int 5 under "n" becomes
// {"key":"n","value":{"intValue":"5"}}. Integers are written as strings, as OTLP's JSON form does
// for 64-bit numbers.
QJsonArray RemoteLog::otlp(const QVariantMap &attributes) {
    QJsonArray list; // QVariantMap iterates in key order
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        QJsonObject value;
        switch (it.value().typeId()) {
        case QMetaType::Bool:
            value.insert(QStringLiteral("boolValue"), it.value().toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            value.insert(QStringLiteral("intValue"), QString::number(it.value().toLongLong()));
            break;
        // Kept apart from the signed types because values above 9,223,372,036,854,775,807 do not
        // fit in a qint64.
        case QMetaType::ULongLong:
            value.insert(QStringLiteral("intValue"), QString::number(it.value().toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            value.insert(QStringLiteral("doubleValue"), it.value().toDouble());
            break;
        case QMetaType::QString:
            value.insert(QStringLiteral("stringValue"), it.value().toString());
            break;
        default:
            // Continues the loop, not the switch, so an unsupported value adds no entry at all.
            continue;
        }
        list.append(QJsonObject{{QStringLiteral("key"), it.key()}, {QStringLiteral("value"), value}});
    }
    return list;
}

// Nests the batch as resourceLogs, scopeLogs, logRecords, so the resource attributes are written
// once per POST and not once per record. The fields are copied under the lock and the JSON is
// built after it, so a `log` on another thread does not wait for the serialising.
QByteArray RemoteLog::body(const QJsonArray &batch) const {
    QJsonArray resource;
    QString version;
    {
        QMutexLocker lock(&m_lock);
        resource = m_resource;
        version = m_identity.version;
    }
    const QJsonObject scopeLogs{
        {QStringLiteral("scope"), QJsonObject{{QStringLiteral("name"), QStringLiteral("doduvadiv")},
                                              {QStringLiteral("version"), version}}},
        {QStringLiteral("logRecords"), batch},
    };
    const QJsonObject resourceLogs{
        {QStringLiteral("resource"), QJsonObject{{QStringLiteral("attributes"), resource}}},
        {QStringLiteral("scopeLogs"), QJsonArray{scopeLogs}},
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("resourceLogs"), QJsonArray{resourceLogs}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace doduvadiv
