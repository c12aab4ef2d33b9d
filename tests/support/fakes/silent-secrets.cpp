// A keyring that never answers: owns org.freedesktop.secrets on the session
// bus (DBUS_SESSION_BUS_ADDRESS) and swallows every call to any of its
// objects, so a client waits until its own time-out. Prints "ready" once the
// name is its own; runs until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {
class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    // Handled, and never replied to.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Silent silent;
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "silent-secrets: no session bus\n");
        return 1;
    }
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        std::fprintf(stderr, "silent-secrets: the name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
