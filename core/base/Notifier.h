#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace doduvadiv {

// The one way the application posts a local notification: a briefing that
// is ready, a task that is due, team notices. A notification has an
// identifier that names its kind ("briefing-…", "task-…"); posting the same
// identifier again replaces the earlier one. Main thread.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Whether a notification service answers.
    virtual QCoro::Task<bool> available() = 0;
    // Asks again whether notifications can be shown; false (with lastError)
    // when they cannot.
    virtual QCoro::Task<bool> authorize() = 0;
    // Why the last authorize() failed, while the process lives.
    virtual std::optional<QString> lastError() const = 0;
    // Posts one notification, shown at once or once when the minute of `at`
    // starts; returns at once and swallows failures.
    virtual void post(QString id, QString title, QString body, QVariantMap info,
                      std::optional<QDateTime> at = std::nullopt) = 0;
    // Identifiers of the requests not yet shown.
    virtual QStringList pendingIdentifiers() const = 0;
    // Takes requests not yet shown away (shown ones stay).
    virtual void withdrawPending(const QStringList &ids) = 0;
};

// No notification service: nothing is ever shown.
class NoNotifier : public Notifier {
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<bool> authorize() override { co_return false; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    void post(QString, QString, QString, QVariantMap, std::optional<QDateTime>) override {}
    QStringList pendingIdentifiers() const override { return {}; }
    void withdrawPending(const QStringList &) override {}
};

} // namespace doduvadiv
