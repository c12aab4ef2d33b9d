/*
 * Runs a child process for a waiting coroutine and turns the way it ends into a returned text or a
 * thrown error. Both public entries go to runChild, which keeps the process, its clock and its
 * output in a ChildCall, starts the child and waits on a Race. Qt signals then collect output
 * until the child's end, a failed start, the time-out, the output limit or a cancel leads to
 * settle(). The first result wins, goes into a shared Outcome and wakes the coroutine. The child
 * may outlive its answer, so whichever of the two ends last disposes of the ChildCall.
 */
#include "net/ProcessRunner.h"

#include "base/AppPaths.h"
#include "base/Async.h"
#include "net/LLMError.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

namespace doduvadiv {

// Read at the moment a child is asked to end, so a change also reaches calls already running.
int ProcessRunner::killGraceMs = 3000;

// Begins with a colon because it is appended straight to a folder.
QString ProcessRunner::searchPathTail()
{
    // The tools' usual places; /usr/local/bin is where Linux installs them.
    return QStringLiteral(":/usr/bin:/bin:/opt/homebrew/bin:/usr/local/bin");
}

// Decodes whole lines only, so a UTF-8 character split between two reads stays intact. For
// "ab\ncd" then "e\n": the first call delivers "ab" and leaves m_lineStart 3 and m_scanFrom 5; the
// second finds the line feed at 6 and delivers the three bytes from 3, "cde".
void ProcessRunner::LineBuffer::append(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    QList<QString> lines;
    {
        QMutexLocker locker(&m_lock);
        m_all.append(data);
        qsizetype newline;
        while ((newline = m_all.indexOf('\n', m_scanFrom)) >= 0) {
            lines << QString::fromUtf8(m_all.constData() + m_lineStart, newline - m_lineStart);
            m_lineStart = newline + 1;
            m_scanFrom = m_lineStart;
        }
        m_scanFrom = m_all.size();
    }
    // QMutex is not recursive: a handler that came back to this buffer with the lock held would
    // deadlock.
    if (m_onLine)
        for (QString &line : lines)
            m_onLine(std::move(line));
}

QString ProcessRunner::LineBuffer::finish()
{
    std::optional<QString> last;
    QString all;
    {
        QMutexLocker locker(&m_lock);
        if (m_lineStart < m_all.size())
            last = QString::fromUtf8(m_all.constData() + m_lineStart, m_all.size() - m_lineStart);
        // Marks everything as delivered, so a repeated finish() hands on no line twice, though it
        // returns the whole text again.
        m_lineStart = m_scanFrom = m_all.size();
        all = QString::fromUtf8(m_all);
    }
    if (last && m_onLine)
        m_onLine(std::move(*last));
    return all;
}

namespace {

// One child process and its race against the clock. Lives on the caller's
// thread; deletes itself once the child has ended (or been killed).
class ChildCall : public QObject {
    Q_OBJECT
public:
    QProcess process;
    QTimer clock;
    QByteArray output;
    QByteArray errorOutput;
    std::unique_ptr<ProcessRunner::LineBuffer> lines;
    // Set once a result is stored; standard output that arrives later is read and dropped.
    bool done = false;
    // A cancel was asked for; while the child is still ending, the result stays open.
    bool cancelled = false;
    qint64 maxOutput = -1; // no limit
    qint64 received = 0;   // output bytes taken so far

    // Cuts `data` to what the output limit leaves; true when it had to.
    bool limit(QByteArray &data)
    {
        if (maxOutput < 0)
            return false;
        // With maxOutput 10 and received 8, five new bytes have room for 2: they are cut to 2,
        // received becomes 10 and the answer is true. Output that fills the limit exactly is not
        // over it.
        const qint64 room = maxOutput - received;
        const bool over = data.size() > room;
        if (over)
            data.truncate(qsizetype(std::max<qint64>(room, 0)));
        received += data.size();
        return over;
    }
    void keepError(const QByteArray &data)
    {
        // Standard error past the limit is dropped without ending the child.
        if (maxOutput < 0 || errorOutput.size() < maxOutput)
            errorOutput.append(maxOutput < 0 ? data : data.left(qsizetype(maxOutput - errorOutput.size())));
    }
    using Outcome = std::variant<std::monostate, QString, LLMError, CancelledError, Error>;
    // Shared with the coroutine, which reads the result even when this object is already gone. The
    // empty state means that nothing was settled.
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    // Owned by the waiting coroutine; the call may outlive it after a time-out.
    QPointer<detail::Race> waiter;

    CancelToken::Registration stop;

    // Asks the child to end; a child that ignores it is killed after the grace.
    void terminate()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        QPointer<ChildCall> guard(this);
        // With this object as context, the timer goes away with the call and cannot fire on a
        // deleted one.
        QTimer::singleShot(ProcessRunner::killGraceMs, this, [guard] {
            if (guard && guard->process.state() != QProcess::NotRunning)
                guard->process.kill();
        });
    }

    void settle(Outcome result)
    {
        // Several ends can follow each other, such as a time-out and then the child's exit; only
        // the first counts.
        if (done)
            return;
        done = true;
        clock.stop();
        *outcome = std::move(result);
        // The result has to be in place before this, since the coroutine reads it once woken.
        if (waiter)
            waiter->finish(false);
    }
};

QCoro::Task<QString> runChild(QString folder, QString executable, QStringList arguments,
                              QMap<QString, QString> extraEnvironment, double timeout,
                              std::optional<LineHandler> onLine, CancelToken cancel, qint64 maxOutput)
{
    // The executable must be given as a path: a bare name would be looked up in the current
    // folder, not along PATH.
    const QFileInfo info(executable);
    if (!info.isFile() || !info.isExecutable())
        throw LLMError::notFound(executable);
    cancel.check();

    // Has no parent. The coroutine deletes it when the child is gone by the time the answer is
    // taken, else the finished handler does.
    auto *call = new ChildCall;
    call->maxOutput = maxOutput;
    QProcess &process = call->process;
    process.setProgram(executable);
    process.setArguments(arguments);
    // Must come before the start: a child cannot be launched in a missing working folder.
    AppPaths::makeOwnerOnlyDirectory(folder);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // For /home/u/bin/tool the path begins with /home/u/bin, so helpers beside the tool are found
    // first. The caller's entries go in afterwards and may replace even PATH.
    environment.insert(QStringLiteral("PATH"), info.absolutePath() + ProcessRunner::searchPathTail());
    for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());

    const bool streaming = onLine.has_value();
    if (streaming) {
        call->lines = std::make_unique<ProcessRunner::LineBuffer>(std::move(*onLine));
        // Kept apart so that error text doesn't turn up among the lines handed to onLine.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, call,
                         [call] {
                             // After a time-out or a cancel nobody listens any more.
                             QByteArray data = call->process.readAllStandardOutput();
                             if (call->done || call->cancelled)
                                 return;
                             const bool over = call->limit(data);
                             call->lines->append(data);
                             if (over) {
                                 // Enough read: the child ends, the call answers what it has.
                                 call->terminate();
                                 call->settle(call->lines->finish());
                             }
                         });
        QObject::connect(&process, &QProcess::readyReadStandardError, call,
                         [call] { call->keepError(call->process.readAllStandardError()); });
    } else {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, call, [call] {
            // Read before the test, so that the output of a child still ending does not pile up in
            // QProcess's buffer.
            QByteArray data = call->process.readAllStandardOutput();
            if (call->done || call->cancelled)
                return;
            const bool over = call->limit(data);
            call->output.append(data);
            if (over) {
                call->terminate();
                call->settle(QString::fromUtf8(call->output));
            }
        });
    }

    QObject::connect(&process, &QProcess::finished, call, [call, streaming](int exitCode, QProcess::ExitStatus status) {
        // The answer was given earlier and the coroutine left the object to this handler.
        if (call->done) {
            call->deleteLater();
            return;
        }
        if (call->cancelled) {
            call->settle(CancelledError());
            return;
        }
        QProcess &p = call->process;
        // A child killed by a signal never counts as success.
        const int code = status == QProcess::CrashExit && exitCode == 0 ? 1 : exitCode;
        // Takes what arrived but has not been read yet; without it the end of the output could be
        // lost.
        QByteArray rest = p.readAllStandardOutput();
        const bool over = call->limit(rest);
        // Passing the limit in this last read counts as success whatever the exit code, as it does
        // when the limit is passed earlier.
        const bool succeeded = over || (code == 0 && status == QProcess::NormalExit);
        if (streaming) {
            call->lines->append(rest);
            const QString out = call->lines->finish();
            call->keepError(p.readAllStandardError());
            const QString err = QString::fromUtf8(call->errorOutput);
            if (succeeded)
                call->settle(out);
            else
                call->settle(LLMError::failed(code, err.isEmpty() ? out : err));
        } else {
            call->output.append(rest);
            const QString out = QString::fromUtf8(call->output);
            if (succeeded)
                call->settle(out);
            else
                call->settle(LLMError::failed(code, out));
        }
    });
    QObject::connect(&process, &QProcess::errorOccurred, call, [call, executable](QProcess::ProcessError error) {
        // Only a failed start brings no finished signal, so it must be settled here. A crash is
        // settled by the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        call->settle(Error(QStringLiteral("Couldn't start %1: %2").arg(executable, call->process.errorString())));
    });

    call->clock.setSingleShot(true);
    QObject::connect(&call->clock, &QTimer::timeout, call, [call] {
        // The call ends now; the child is asked to end and killed later if need be.
        call->terminate();
        call->settle(LLMError::timedOut());
    });
    // Seconds to milliseconds: 2.5 gives 2500. A negative time-out counts as 0.
    call->clock.start(std::chrono::milliseconds(qint64(qMax(0.0, timeout) * 1000.0)));

    // Cancelled: the call ends once the child is gone, so whoever runs next
    // never runs beside it.
    call->stop = cancel.onCancel(call, [call] {
        if (call->done || call->cancelled)
            return;
        call->cancelled = true;
        // Otherwise a time-out during the grace period would settle the call before the child is
        // gone.
        call->clock.stop();
        // Without a running child no finished signal will come to settle the call.
        if (call->process.state() == QProcess::NotRunning)
            call->settle(CancelledError());
        else
            call->terminate();
    });

    auto *waiter = new detail::Race;
    call->waiter = waiter;
    // Both are taken before the wait, because the call may be deleted before the coroutine goes
    // on.
    auto result = call->outcome;
    QPointer<ChildCall> guard(call);
    // Comes after every connection, since a failed start may be reported from within start().
    process.start(QIODevice::ReadOnly);
    try {
        co_await waiter->ended();
    } catch (const CancelledError &) {
        // Given up at program end: the child goes with the program.
        if (guard) {
            guard->process.kill();
            guard->process.waitForFinished(1000);
            // Deleted directly: deleteLater() needs an event loop, which may not turn again at
            // program end.
            delete guard.data();
        }
        throw;
    }
    waiter->deleteLater();
    // A timed-out child still running deletes itself when it ends.
    if (guard && guard->process.state() == QProcess::NotRunning)
        guard->deleteLater();
    ChildCall::Outcome outcome = std::move(*result);
    // Each error type is thrown from its own alternative, so callers can still catch LLMError
    // apart from a plain Error.
    if (auto *text = std::get_if<QString>(&outcome))
        co_return std::move(*text);
    if (auto *cancelled = std::get_if<CancelledError>(&outcome))
        throw *cancelled;
    if (auto *error = std::get_if<LLMError>(&outcome))
        throw *error;
    if (auto *error = std::get_if<Error>(&outcome))
        throw *error;
    throw Error(QStringLiteral("The program ended without a result"));
}

} // namespace

QCoro::Task<QString> ProcessRunner::run(QString executable, QStringList arguments,
                                        QMap<QString, QString> extraEnvironment, double timeout,
                                        CancelToken cancel) const
{
    // Not a coroutine: the child's task owns copies of everything, the folder too.
    return runChild(m_folder, std::move(executable), std::move(arguments), std::move(extraEnvironment), timeout,
                    std::nullopt, std::move(cancel), m_maxOutputBytes);
}

QCoro::Task<QString> ProcessRunner::stream(QString executable, QStringList arguments,
                                           QMap<QString, QString> extraEnvironment, double timeout, LineHandler onLine,
                                           CancelToken cancel) const
{
    // The optional holds a value even when onLine is an empty function, so this is still
    // streaming; LineBuffer then skips the delivery.
    return runChild(m_folder, std::move(executable), std::move(arguments), std::move(extraEnvironment), timeout,
                    std::optional<LineHandler>(std::move(onLine)), std::move(cancel), m_maxOutputBytes);
}

} // namespace doduvadiv

#include "ProcessRunner.moc"
