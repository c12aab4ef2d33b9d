/*
 * Turns events into JSON and queues them in a sender that posts them in batches. The sender starts
 * closed; `setUp` gives it the address and starts it, and `optIn` opens it. Events captured before
 * both have happened are dropped, not kept for later.
 */
#include "telemetry/AnalyticsClient.h"

#include "telemetry/Analytics.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace doduvadiv {

AnalyticsClient::AnalyticsClient(std::chrono::milliseconds interval)
    : m_sender({.name = QStringLiteral("Doduvadiv.analytics"),
                .capacity = 1000,
                .batchSize = 50,
                .sendAt = 50,
                .interval = interval,
                .timeout = 10.0,
                .body = [this](const QJsonArray &batch) {
                    // Runs when a batch is built, so it finds the token that `setUp` stored after
                    // construction. It holds `this`, so the client must stay in place as long as
                    // its sender.
                    return QJsonDocument(QJsonObject{{QStringLiteral("api_key"), m_token},
                                                     {QStringLiteral("batch"), batch}})
                        .toJson(QJsonDocument::Compact);
                },
                .consent = &Analytics::enabled}) {
    m_sender.setAllowed(false);
}

QUrl AnalyticsClient::endpoint(const QString &host) {
    QString base = host.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url = HTTPCalls::formURL(base + QStringLiteral("/batch/"));
    // An empty host is refused separately, as it would leave just the path. The invalid URL
    // returned is what Analytics::start tests for.
    if (base.isEmpty() || !url.isValid() || !HTTPCalls::isSafeForCredentials(url))
        return {};
    return url;
}

void AnalyticsClient::setUp(const QString &token, const QUrl &host, const QString &libraryVersion) {
    // A second call changes nothing, even with another token or host.
    if (m_set)
        return;
    m_set = true;
    // The token is read by the body builder on the sender's thread, after this
    // write has been handed over with `start`.
    m_token = token;
    m_libraryVersion = libraryVersion;
    m_sender.start(host, {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
}

void AnalyticsClient::optIn() {
    m_optedIn = true;
    m_sender.setAllowed(true);
}

void AnalyticsClient::optOut() {
    m_optedIn = false;
    m_sender.setAllowed(false);
    // Drops what is still queued, so events captured before the refusal don't go out after a later
    // opt-in.
    m_sender.clear();
}

void AnalyticsClient::registerSuperProperties(const QVariantMap &properties) {
    for (auto it = properties.begin(); it != properties.end(); ++it)
        m_super.insert(it.key(), it.value());
}

void AnalyticsClient::capture(const QString &event, const QVariantMap &properties) {
    if (!m_set || !m_optedIn)
        return;
    // Later inserts win: an event's own property replaces a registered one, and the two library
    // entries replace both.
    QVariantMap all = m_super;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        all.insert(it.key(), it.value());
    all.insert(QStringLiteral("$lib"), library);
    all.insert(QStringLiteral("$lib_version"), m_libraryVersion);
    // Scrubbed before queueing, and stamped with the time of capture, since sending may come
    // later.
    m_sender.add(QJsonObject{
        {QStringLiteral("event"), event},
        {QStringLiteral("distinct_id"), m_distinctID},
        {QStringLiteral("properties"), Analytics::scrub(QJsonObject::fromVariantMap(all))},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    });
}

} // namespace doduvadiv
