/*
 * Starts a private D-Bus daemon and, on request, dunst on an Xvfb display, then drives and reads
 * dunst through the dunstctl program. startBus() has to succeed first, since it fills in the
 * address and the connection that the rest uses. Both starts wait with a time limit and leave the
 * cause of a failure in m_problem. The destructor ends what still runs.
 */
#include "support/NotificationRig.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <csignal>

namespace doduvadiv::test {

// QDBusConnection has no default constructor; an unregistered name gives a disconnected one until
// startBus() replaces it.
NotificationRig::NotificationRig() : m_bus(QStringLiteral("none")) {}

NotificationRig::~NotificationRig() {
    // Dunst goes first, while its bus and display still exist; m_display is destroyed only after
    // this body.
    stopDunst();
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

bool NotificationRig::startBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        m_problem = QStringLiteral("dbus-daemon is not installed (scripts/install-deps installs it)");
        return false;
    }
    // A configuration of our own without the system's service folders: the
    // session one would start any installed notification service (dunst) on
    // the first call, on whatever DISPLAY the test has.
    QFile config(m_configDir.filePath(QStringLiteral("bus.conf")));
    if (!m_configDir.isValid() || !config.open(QIODevice::WriteOnly)) {
        m_problem = QStringLiteral("cannot write the private bus's configuration");
        return false;
    }
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig>\n"
                 "  <type>session</type>\n"
                 "  <listen>unix:tmpdir=/tmp</listen>\n"
                 "  <auth>EXTERNAL</auth>\n"
                 "  <policy context=\"default\">\n"
                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "    <allow eavesdrop=\"true\"/>\n"
                 "    <allow own=\"*\"/>\n"
                 "  </policy>\n"
                 "</busconfig>\n");
    config.close();
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QElapsedTimer waited;
    waited.start();
    QByteArray line;
    // The address can arrive in pieces, so output is gathered up to the newline. The loop ends
    // early if the daemon exits, otherwise after about 10 seconds.
    while (!line.contains('\n') && waited.elapsed() < 10000 && m_daemon.state() != QProcess::NotRunning) {
        m_daemon.waitForReadyRead(200);
        line += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromUtf8(line).trimmed();
    if (m_address.isEmpty()) {
        m_problem = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    // Qt keeps connections by name for the whole process, so a fresh name keeps two rigs in one
    // program apart.
    m_connectionName = QStringLiteral("rig-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_bus = QDBusConnection::connectToBus(m_address, m_connectionName);
    if (!m_bus.isConnected()) {
        m_problem = QStringLiteral("cannot connect to the private bus");
        return false;
    }
    return true;
}

bool NotificationRig::startDunst() {
    if (QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty()) {
        m_problem = QStringLiteral("dunst is not installed (scripts/install-deps installs it)");
        return false;
    }
    if (m_display.display().isEmpty() && !m_display.start()) {
        m_problem = m_display.problem();
        return false;
    }
    m_dunst = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("DISPLAY"), m_display.display());
    // Dunst can also draw on Wayland; left set, this could put its windows on the desktop instead
    // of the Xvfb display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_dunst->setProcessEnvironment(env);
    m_dunst->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No user configuration: the defaults, the same on every machine.
    m_dunst->start(QStringLiteral("dunst"), {QStringLiteral("-config"), QStringLiteral("/dev/null")});
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        // A running process is not enough: the service can be called once it owns its name on the
        // bus, so that is polled.
        if (m_bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")))
            return true;
        QThread::msleep(50);
    }
    m_problem = QStringLiteral("dunst did not come up");
    return false;
}

void NotificationRig::stopDunst() {
    if (!m_dunst)
        return;
    m_dunst->terminate();
    // A dunst held by pauseDunst() does not act on the terminate signal, so it uses up these 3
    // seconds and then needs the kill, which works on a stopped process too.
    if (!m_dunst->waitForFinished(3000))
        m_dunst->kill();
    m_dunst->waitForFinished(3000);
    m_dunst.reset();
}

void NotificationRig::pauseDunst() {
    // processId() is 0 when nothing runs, and kill() with 0 would stop the test's own process
    // group.
    if (m_dunst && m_dunst->processId() > 0)
        ::kill(static_cast<pid_t>(m_dunst->processId()), SIGSTOP);
}

void NotificationRig::resumeDunst() {
    if (m_dunst && m_dunst->processId() > 0)
        ::kill(static_cast<pid_t>(m_dunst->processId()), SIGCONT);
}

int NotificationRig::dunstctl(const QStringList &arguments, QByteArray *output) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("DISPLAY"), m_display.display());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("dunstctl"), arguments);
    // Also false when dunstctl could not be started; `output` is then left untouched.
    if (!p.waitForFinished(10000))
        return -1;
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitCode();
}

int NotificationRig::displayed() const {
    QByteArray out;
    if (dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}, &out) != 0)
        return -1;
    return out.trimmed().toInt();
}

QJsonArray NotificationRig::closedHistory() const {
    // Dunst puts a notification in its history when it closes, so those on screen are closed
    // first. Although const, this empties the screen.
    dunstctl({QStringLiteral("close-all")});
    QByteArray out;
    dunstctl({QStringLiteral("history")}, &out);
    // {"type": "aa{sv}", "data": [[{"summary": {"type": "s", "data": "…"}, …}, …]]}
    const QJsonArray outer = QJsonDocument::fromJson(out).object().value(QStringLiteral("data")).toArray();
    QJsonArray items;
    // The entries sit in the first inner array; unreadable output ends as an empty result. Each
    // field loses its type wrapper: a summary of {"type": "s", "data": "Hi"} becomes "Hi".
    for (const QJsonValue &entry : outer.isEmpty() ? QJsonArray() : outer.first().toArray()) {
        const QJsonObject object = entry.toObject();
        items.append(QJsonObject{
            {QStringLiteral("summary"), object.value(QStringLiteral("summary")).toObject().value(QStringLiteral("data"))},
            {QStringLiteral("body"), object.value(QStringLiteral("body")).toObject().value(QStringLiteral("data"))},
        });
    }
    return items;
}

} // namespace doduvadiv::test
