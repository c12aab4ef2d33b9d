#include "host/SingleInstance.h"

#include "base/AppPaths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

namespace doduvadiv {

namespace {
const char *const socketBuffer = "buffer";

QString socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return AppPaths::privateTempDirectory();
    const QString dir = runtime + QStringLiteral("/doduvadiv");
    AppPaths::makeOwnerOnlyDirectory(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

// The arguments of one line, or absent for anything but {"arguments": [texts]}.
std::optional<QStringList> argumentsOf(const QByteArray &line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("arguments"));
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString &dataRoot) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(dataRoot).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return socketFolder() + QStringLiteral("/instance-") + QString::fromLatin1(hash);
}

bool SingleInstance::listening() const { return m_server && m_server->isListening(); }

SingleInstance::Outcome SingleInstance::claim(const QString &dataRoot, const QStringList &arguments) {
    const QString path = socketPath(dataRoot);
    const QDeadlineTimer deadline(answerTime);
    // True when nobody listens there (no socket, or one left by a process that died).
    const auto nobodyThere = [&](QLocalSocket &socket) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            return false;
        return socket.error() == QLocalSocket::ServerNotFoundError ||
               socket.error() == QLocalSocket::ConnectionRefusedError;
    };
    QLocalSocket socket;
    if (!nobodyThere(socket))
        return socket.state() == QLocalSocket::ConnectedState ? handOver(socket, arguments, deadline)
                                                              : Outcome::NotAnswering;
    // Launches started together take turns here, so the one that comes
    // second finds the first listening instead of removing its socket.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(int(deadline.remainingTime())))
        return Outcome::NotAnswering;
    QLocalSocket again;
    if (!nobodyThere(again))
        return again.state() == QLocalSocket::ConnectedState ? handOver(again, arguments, deadline)
                                                             : Outcome::NotAnswering;
    return listen(path) ? Outcome::First : Outcome::NotAnswering;
}

SingleInstance::Outcome SingleInstance::handOver(QLocalSocket &socket, const QStringList &arguments,
                                                 const QDeadlineTimer &deadline) {
    const QByteArray line =
        QJsonDocument(QJsonObject{{QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}})
            .toJson(QJsonDocument::Compact) +
        '\n';
    socket.write(line);
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(deadline.remainingTime()));
        else if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer.startsWith("ok\n") ? Outcome::HandedOver : Outcome::NotAnswering;
}

bool SingleInstance::listen(const QString &path) {
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Only called when nobody answered on the path: a file there is stale.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly).size() > maxClients) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A client that never finishes its line is dropped.
        QTimer::singleShot(clientTime, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::readFrom(QLocalSocket *socket) {
    QByteArray buffer = socket->property(socketBuffer).toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > maxLineBytes)
            socket->abort();
        else
            socket->setProperty(socketBuffer, buffer);
        return;
    }
    socket->setProperty(socketBuffer, QVariant());
    const auto arguments = end <= maxLineBytes ? argumentsOf(buffer.left(end)) : std::nullopt;
    if (!arguments) {
        socket->abort();
        return;
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT argumentsReceived(*arguments);
}

} // namespace doduvadiv
