#pragma once

#include "telemetry/BatchSender.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace doduvadiv {

// Our product-analytics client: events wait in memory only (at most 1,000)
// and go to <host>/batch/ as {"api_key", "batch": [...]} in batches of at
// most 50, every 10 s and at quit. Every event passes the before-send hook
// (`Analytics::scrub`) before it is queued. Opted out, nothing is queued or
// sent and the queue is emptied. Main thread, its sending aside.
class AnalyticsClient {
public:
    static inline const QString library = QStringLiteral("doduvadiv-linux");

    AnalyticsClient(std::chrono::milliseconds interval = std::chrono::seconds(10));

    // Once: where events go and the project token.
    void setUp(const QString &token, const QUrl &host, const QString &libraryVersion);
    void optIn();
    void optOut();
    bool optedIn() const { return m_optedIn; }
    void registerSuperProperties(const QVariantMap &properties);
    void setDistinctID(const QString &id) { m_distinctID = id; }
    void capture(const QString &event, const QVariantMap &properties);

    std::shared_ptr<QSemaphore> beginFlush() { return m_sender.beginFlush(); }
    // Tests.
    int waiting() const { return m_sender.waiting(); }
    int posts() const { return m_sender.posts(); }

    // <host>/batch/, or invalid for a host credentials may not go to.
    static QUrl endpoint(const QString &host);

private:
    QString m_token;
    QString m_libraryVersion;
    QString m_distinctID;
    QVariantMap m_super;
    bool m_set = false;
    bool m_optedIn = false;
    BatchSender m_sender;
};

} // namespace doduvadiv
