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
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// The turn of one launch among launches started together: an advisory lock
// on a file beside the socket. The kernel lets go of it when the holder ends,
// and taking it writes nothing to the disk (a lock file with the holder's
// process in it is flushed to the disk as it is made, and removed after).
class Turn {
public:
    explicit Turn(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~Turn() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    // Whether the turn came before the deadline. A launch waits here only
    // while another takes its own turn, a few milliseconds.
    bool take(const QDeadlineTimer &deadline) const {
        if (m_fd < 0)
            return false;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
                return false;
            QThread::msleep(5);
        }
        return true;
    }

private:
    int m_fd;
};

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
    const Turn turn(path + QStringLiteral(".lock"));
    if (!turn.take(deadline))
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
    // No socket options: the socket's folder is the user's alone, and a
    // socket made owner-only by Qt goes through a temporary folder of its own
    // (made, renamed and removed at every start).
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
