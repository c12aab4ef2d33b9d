#pragma once

#include "base/BundleInfo.h"
#include "records/Keychain.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace doduvadiv {

// Anonymous installation counting with the usage-statistics service: a
// one-time launch count without identifier whatever the consent, and only
// with "Count me as a user" an "install" ping, then at most one "active" ping
// a week, under a random identifier that a forget request erases. Every
// request is fire-and-forget (10 s, only 204 counts, failures silent and
// retried at the next occasion). Also the administrator's statistics client.
// State lives in the user defaults. Main thread.
class UsageCount : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 activeIntervalSeconds = 604'800;
    static inline const QString adminKeyAccount = QStringLiteral("vcohe-lpddt-gfx");
    static inline const QString noEndpointText = QStringLiteral("No stats endpoint or admin key");

    struct Context {
        BundleInfo bundle;
        bool installed = false;
        bool demo = false;
        QString version;
        QString appLanguage;
        QString os;
        Keychain keychain{std::nullopt};
    };

    struct Stats {
        struct Count {
            std::optional<QString> version;
            std::optional<QString> lang;
            qint64 n = 0;
        };
        struct Week {
            QString week;
            qint64 installs = 0;
            qint64 active = 0;
        };
        qint64 installs = 0;
        qint64 active7 = 0;
        qint64 active30 = 0;
        QList<Count> versions;
        QList<Count> languages;
        QList<Week> weeks;

        // Every member required, counts whole numbers; throws DecodeError.
        static Stats fromJson(const QJsonObject &object);
    };

    struct Download {
        QString tag;
        QString date;
        qint64 count = 0;
    };

    explicit UsageCount(Context context, QObject *parent = nullptr);

    // "countMeAsUser", off unless it holds a Bool true.
    static bool enabled();
    // On: clears a queued forget. Off with an identifier: queues a forget and sends it.
    void setEnabled(bool on);
    // The service's base address from the bundle; none when missing, not an
    // address, or not one credentials may travel to.
    std::optional<QUrl> endpoint() const;

    void countFirstLaunch(bool existing);
    void pingIfDue(const QDateTime &now);
    void forgetIfPending();

    // The administrator's figures; throws CaptureFailure with the user's text,
    // or the transfer's and decoding's own errors.
    QCoro::Task<Stats> stats();
    // The published releases (at most 100), as the code host lists them.
    QCoro::Task<QList<Download>> downloads();
    static QList<Download> downloadsFrom(const QByteArray &json);

Q_SIGNALS:
    // A request's reply arrived (tests wait for it): its path and whether it counted.
    void answered(const QString &path, bool accepted);

private:
    QString anonymousID();
    QJsonObject common() const;
    void send(const QString &path, QJsonObject body, std::function<void()> onAccepted);
    QCoro::Task<void> exchange(QUrl url, QByteArray body, QString path, std::function<void()> onAccepted);

    Context m_context;
};

} // namespace doduvadiv
