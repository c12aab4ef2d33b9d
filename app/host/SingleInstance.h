#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

namespace doduvadiv {

// One running application per data root. The first launch listens on a
// private local socket; a later launch hands its arguments to it as one JSON
// line ({"arguments": […]}), waits for "ok" and exits. Clients that send
// garbage, too much or nothing are dropped without disturbing the others.
// Main thread.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome { First, HandedOver, NotAnswering };

    static inline const QString notAnsweringText = QStringLiteral("doduvadiv is already running but not answering");
    static constexpr std::chrono::milliseconds answerTime{2000};
    // How long a connection may take to send its line, and how long the line
    // may be (a launch hands over a link and a few options); how many
    // connections are served at once (more are closed at once).
    static constexpr std::chrono::milliseconds clientTime{5000};
    static constexpr qint64 maxLineBytes = 64 * 1024;
    static constexpr int maxClients = 8;

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket for a data root: a hash of the root names it, in a private
    // folder of the user's runtime folder, so separate roots never meet.
    static QString socketPath(const QString &dataRoot);

    // Hands `arguments` to a running instance, or becomes the running one.
    // Waits at most `answerTime` for the other side.
    Outcome claim(const QString &dataRoot, const QStringList &arguments);

    bool listening() const;

Q_SIGNALS:
    // A later launch's arguments (program name not included).
    void argumentsReceived(const QStringList &arguments);

private:
    Outcome handOver(QLocalSocket &socket, const QStringList &arguments, const QDeadlineTimer &deadline);
    bool listen(const QString &path);
    void accept();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};

} // namespace doduvadiv
