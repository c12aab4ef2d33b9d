#pragma once

#include "base/Async.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace doduvadiv {

using LineHandler = std::function<void(QString)>;

// The one place that starts command-line programs: argument vector (no shell),
// the folder its owner gave as working folder, a controlled search path,
// standard input at end of file, and a time-out. Failures are LLMError
// (notFound, failed, timedOut); a child that cannot be launched gives an Error
// with the platform's reason. Cancelling `cancel` ends the child (SIGTERM, a
// kill after killGraceMs) and the call throws CancelledError once the child is
// gone. A plain value: copies run their children in the same folder.
class ProcessRunner {
public:
    // Children run in `folder` (made owner-only when missing): the app gives
    // its workspace's data folder.
    explicit ProcessRunner(QString folder) : m_folder(std::move(folder)) {}
    const QString &folder() const { return m_folder; }
    // A copy whose children may write at most `bytes` of output: past it the
    // child is ended and the call answers the first `bytes` as its output
    // (standard error kept to the same size). For tools whose output is read
    // in part, so a huge or endless one cannot fill memory.
    ProcessRunner withOutputLimit(qint64 bytes) const {
        ProcessRunner limited = *this;
        limited.m_maxOutputBytes = bytes;
        return limited;
    }

    // Cuts a child's standard output into lines as it arrives.
    class LineBuffer {
    public:
        explicit LineBuffer(LineHandler onLine) : m_onLine(std::move(onLine)) {}
        // Delivers every line completed by `data` (outside the lock).
        void append(const QByteArray &data);
        // Delivers an unterminated last line; returns all output as text.
        QString finish();

    private:
        QMutex m_lock;
        QByteArray m_all;          // every byte received
        qsizetype m_lineStart = 0; // start of the pending (unterminated) bytes in m_all
        qsizetype m_scanFrom = 0;  // pending bytes before this hold no line feed
        LineHandler m_onLine;
    };

    // Standard output and standard error together, in the order written.
    QCoro::Task<QString> run(QString executable, QStringList arguments, QMap<QString, QString> extraEnvironment,
                             double timeout, CancelToken cancel = CancelToken()) const;
    // Calls onLine with every standard-output line while the child runs;
    // returns the whole standard output.
    QCoro::Task<QString> stream(QString executable, QStringList arguments, QMap<QString, QString> extraEnvironment,
                                double timeout, LineHandler onLine, CancelToken cancel = CancelToken()) const;

    // A timed-out or cancelled child that ignores the termination request is killed after this.
    static int killGraceMs;
    // Appended after the executable's own folder as the child's search path.
    static QString searchPathTail();

private:
    QString m_folder;
    qint64 m_maxOutputBytes = -1; // no limit
};

} // namespace doduvadiv
