#pragma once

#include "base/Async.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace doduvadiv {

// A local MCP server as a child process speaking one JSON message per line:
// requests go to its standard input, replies are read from its standard output
// and matched to the waiting request by id, and the tail of its standard error
// becomes the text of start and exit failures. Lives on the thread that made
// it (the pool's), and is driven by that thread's event loop.
//
// Dropping the last holder ends a child still running (QProcess does so);
// stop() asks it to end without waiting.
class StdioProcess : public QObject, public std::enable_shared_from_this<StdioProcess> {
    Q_OBJECT

public:
    // Waits for one reply at most this long.
    static constexpr std::chrono::seconds replyTimeout{90};
    // A standard-output line longer than this is dropped whole (bounded memory).
    static constexpr qsizetype maxLineBytes = qsizetype(64) * 1024 * 1024;
    static constexpr qsizetype errorTailCharacters = 400;

    // Launches at once: a command without "/" runs through "/usr/bin/env" so
    // the search path finds it; "~/" is the home folder. `env` is written over
    // this process's environment after PATH is composed. Throws
    // MCPError::startFailed.
    static std::shared_ptr<StdioProcess> launch(const QString &command, const QStringList &args,
                                                const QMap<QString, QString> &env);
    ~StdioProcess() override;

    // Writes one message. With an id, waits for the reply object with that id
    // (MCPError::timedOut after the reply limit, startFailed when the child
    // ends); without one, returns once the line is handed to the child.
    QCoro::Task<std::optional<QJsonObject>> send(QJsonObject message, std::optional<qint64> id,
                                                 CancelToken cancel = CancelToken());
    // Stops reading and asks a running child to terminate; does not wait.
    void stop();

    bool isRunning() const;
    qint64 processId() const;

    // The folders put in front of the child's PATH, home expanded.
    static QStringList searchDirectories();
    // The child's PATH: the search folders, then this process's PATH.
    static QString childPath();

    // Shortens the reply limit (tests).
    void setReplyTimeoutForTesting(std::chrono::milliseconds limit) { m_replyTimeout = limit; }

private:
    struct Waiting;
    StdioProcess();
    void receive(const QByteArray &chunk);
    void readError();
    void failAll(const std::exception_ptr &error);
    QString exitDetail() const;

    QProcess m_process;
    QByteArray m_buffer;          // standard output not yet ended by a line feed
    qsizetype m_scanned = 0;      // m_buffer before this holds no line feed
    bool m_discarding = false;    // inside an over-long line, dropped up to its line feed
    QHash<qint64, std::shared_ptr<Waiting>> m_waiting;
    QString m_errorTail;
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
    std::chrono::milliseconds m_replyTimeout = replyTimeout;
};

} // namespace doduvadiv
