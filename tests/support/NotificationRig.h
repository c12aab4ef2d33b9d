#pragma once

#include "support/XvfbDisplay.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace doduvadiv::test {

// A bus of the test's own (a private dbus-daemon), optionally with dunst on
// a private Xvfb as its notification service, so tests that read dunst's
// history do not meet another test's notifications. The bus starts no
// service on demand: without startDunst() it has no notification service at
// all.
class NotificationRig {
public:
    NotificationRig();
    ~NotificationRig();
    NotificationRig(const NotificationRig &) = delete;
    NotificationRig &operator=(const NotificationRig &) = delete;

    // False (with problem()) when dbus-daemon is missing or does not start.
    bool startBus();
    // Xvfb plus dunst on the bus; false (with problem()) when either is missing.
    bool startDunst();
    // Ends dunst: the service leaves the bus.
    void stopDunst();
    // Stops dunst's process without ending it, and lets it go on: a service
    // that is slow to answer but still there.
    void pauseDunst();
    void resumeDunst();

    QDBusConnection bus() const { return m_bus; }
    QString problem() const { return m_problem; }

    // dunstctl on this bus and display; its exit code (-1 when it hung).
    int dunstctl(const QStringList &arguments, QByteArray *output = nullptr) const;
    // How many notifications are on screen.
    int displayed() const;
    // Closes every shown notification, then returns the history (newest
    // first) as {summary, body} objects.
    QJsonArray closedHistory() const;

private:
    QTemporaryDir m_configDir;
    QProcess m_daemon;
    std::unique_ptr<QProcess> m_dunst;
    XvfbDisplay m_display;
    QString m_address;
    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_problem;
};

} // namespace doduvadiv::test
