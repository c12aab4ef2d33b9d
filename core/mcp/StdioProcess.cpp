/*
 * Runs a child process and turns its line-by-line JSON output into answers for coroutines that
 * wait on them. launch() starts the child and wires its signals; send() writes a line, registers a
 * Waiting under the message id and suspends. receive() cuts standard output into lines and
 * finishes the Waiting whose id matches, while failAll() ends those still pending when the child
 * exits or a write fails. The signal handlers and send() share m_waiting without a lock, so
 * everything must stay on the object's own thread.
 */
#include "mcp/StdioProcess.h"

#include "base/Text.h"
#include "mcp/MCPError.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

#include <cmath>

namespace doduvadiv {

// One request waiting for its reply; finished once, by the reply, the timer,
// the child's end or the caller's cancel.
struct StdioProcess::Waiting {
    QPointer<detail::Race> race;
    std::optional<QJsonObject> reply;
    std::exception_ptr error;

    void finish(std::optional<QJsonObject> object, std::exception_ptr failure) {
        // The first outcome wins: a timeout, cancel or exit that arrives after the reply changes
        // nothing.
        if (!race || race->finished)
            return;
        // The result is stored before the race ends, because send() reads it as soon as it
        // resumes.
        reply = std::move(object);
        error = std::move(failure);
        race->finish(error != nullptr);
    }
};

namespace {

// An id that is an integer, or a string that reads wholly as a decimal integer.
std::optional<qint64> replyID(const QJsonValue &id) {
    if (id.isDouble()) {
        const double d = id.toDouble();
        // Below 9.0e15 a double holds every integer exactly, so 7.0 becomes 7 while 7.5 is
        // refused.
        if (std::abs(d) < 9.0e15 && d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    if (id.isString()) {
        QString text = id.toString();
        if (text.startsWith(u'+'))
            text.remove(0, 1);
        bool ok = false;
        const qint64 value = text.toLongLong(&ok, 10);
        // toLongLong skips surrounding white space, so " 7" would convert; the space checks refuse
        // it, while "+7" has already become "7".
        if (ok && !text.isEmpty() && !text.at(0).isSpace() && !text.back().isSpace())
            return value;
    }
    return std::nullopt;
}

QString expandHome(const QString &path) {
    if (path == u"~")
        return QDir::homePath();
    // Only the "~" is cut and the slash stays: "~/bin/x" becomes the home folder plus "/bin/x". A
    // form such as "~name/x" is left unchanged.
    if (path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

StdioProcess::StdioProcess() = default;

StdioProcess::~StdioProcess() {
    // Handlers are cut off first, so the kill below cannot call back into an object being
    // destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QStringList StdioProcess::searchDirectories() {
    const QString home = QDir::homePath();
    return {home + QStringLiteral("/.local/bin"), QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"),
            home + QStringLiteral("/.volta/bin"),  home + QStringLiteral("/.bun/bin"),   home + QStringLiteral("/.cargo/bin"),
            QStringLiteral("/usr/bin"),            QStringLiteral("/bin"),            QStringLiteral("/usr/sbin"),
            QStringLiteral("/sbin")};
}

QString StdioProcess::childPath() {
    return searchDirectories().join(u':') + u':' + qEnvironmentVariable("PATH");
}

std::shared_ptr<StdioProcess> StdioProcess::launch(const QString &command, const QStringList &args,
                                                   const QMap<QString, QString> &env) {
    std::shared_ptr<StdioProcess> self(new StdioProcess);
    QProcess &p = self->m_process;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), childPath());
    // Written after PATH, so a PATH given by the caller replaces the composed one.
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    p.setProcessEnvironment(environment);
    if (command.contains(u'/')) {
        p.setProgram(expandHome(command));
        p.setArguments(args);
    } else {
        // env looks the name up in the child's PATH. A missing command therefore still starts env,
        // and shows up as an early exit with env's error text rather than as a failed start.
        p.setProgram(QStringLiteral("/usr/bin/env"));
        p.setArguments(QStringList{command} + args);
    }
    p.setWorkingDirectory(QDir::homePath());
    p.setProcessChannelMode(QProcess::SeparateChannels);

    // The handlers hold a plain pointer; a shared one would be kept by the object's own
    // connections and it would never be freed.
    StdioProcess *raw = self.get();
    connect(&p, &QProcess::readyReadStandardOutput, raw, [raw] { raw->receive(raw->m_process.readAllStandardOutput()); });
    connect(&p, &QProcess::readyReadStandardError, raw, [raw] { raw->readError(); });
    connect(&p, &QProcess::finished, raw, [raw] {
        // Drains the last error output first, so that exitDetail() can include it.
        raw->readError();
        raw->failAll(std::make_exception_ptr(MCPError::startFailed(raw->exitDetail())));
    });
    // A write to a child that closed its input: the request fails as if the child had ended.
    connect(&p, &QProcess::errorOccurred, raw, [raw](QProcess::ProcessError error) {
        if (error == QProcess::WriteError)
            raw->failAll(std::make_exception_ptr(MCPError::startFailed(raw->exitDetail())));
    });

    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(-1)) {
        const QString reason = p.errorString();
        p.disconnect(raw);
        throw MCPError::startFailed(command + QStringLiteral(": ") + reason);
    }
    return self;
}

bool StdioProcess::isRunning() const { return m_process.state() == QProcess::Running; }

qint64 StdioProcess::processId() const { return m_process.processId(); }

QString StdioProcess::exitDetail() const {
    const QString tail = m_errorTail.trimmed();
    return tail.isEmpty() ? QStringLiteral("the server exited") : tail;
}

void StdioProcess::readError() {
    const QByteArray bytes = m_process.readAllStandardError();
    if (bytes.isEmpty())
        return;
    // Only the tail is kept, so a chatty child costs nothing.
    const QString text = m_errorDecoder.decode(bytes.right(errorTailCharacters * 8));
    // The 400 * 8 = 3200 bytes decoded hold at least 800 characters even at four bytes each,
    // enough to fill the tail.
    m_errorTail = Text::suffix(m_errorTail + text, errorTailCharacters);
}

void StdioProcess::receive(const QByteArray &chunk) {
    if (chunk.isEmpty())
        return;
    // Matches are collected here and finished after the loop, so code resumed by a reply finds the
    // buffer and m_waiting settled.
    QList<std::pair<std::shared_ptr<Waiting>, QJsonObject>> ready;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype newline = chunk.indexOf('\n', from);
        if (newline < 0) {
            if (!m_discarding) {
                m_buffer.append(QByteArrayView(chunk).sliced(from));
                if (m_buffer.size() > maxLineBytes) {
                    m_buffer.clear();
                    m_buffer.squeeze();
                    // The start of the line is gone, so the rest is skipped up to its line feed,
                    // across as many chunks as that takes.
                    m_discarding = true;
                }
            }
            break;
        }
        if (m_discarding) {
            m_discarding = false;
            from = newline + 1;
            continue;
        }
        QByteArray line;
        if (m_buffer.isEmpty()) {
            line = chunk.sliced(from, newline - from);
        } else {
            // Joins a line split over chunks: `{"id"` then `:7}` gives `{"id":7}`. The swap hands
            // over the bytes and leaves m_buffer empty for the next line.
            m_buffer.append(QByteArrayView(chunk).sliced(from, newline - from));
            line.swap(m_buffer);
        }
        from = newline + 1;
        // The last piece can push a buffered line past the limit, which the check above does not
        // see.
        if (line.size() > maxLineBytes)
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject object = document.object();
        const std::optional<qint64> id = replyID(object.value(QStringLiteral("id")));
        if (!id)
            continue;
        // Taking the entry out means a repeated or late reply with the same id finds nobody and is
        // dropped.
        if (std::shared_ptr<Waiting> waiting = m_waiting.take(*id))
            ready.append({std::move(waiting), object});
    }
    for (auto &[waiting, object] : ready)
        waiting->finish(std::move(object), nullptr);
}

void StdioProcess::failAll(const std::exception_ptr &error) {
    // The table is emptied before anyone is finished, so a request added meanwhile is not failed
    // with the old ones.
    const QHash<qint64, std::shared_ptr<Waiting>> all = std::exchange(m_waiting, {});
    for (const std::shared_ptr<Waiting> &waiting : all)
        waiting->finish(std::nullopt, error);
}

void StdioProcess::stop() {
    // The finished handler stays connected, so requests still waiting fail once the child exits.
    disconnect(&m_process, &QProcess::readyReadStandardOutput, this, nullptr);
    disconnect(&m_process, &QProcess::readyReadStandardError, this, nullptr);
    if (m_process.state() != QProcess::NotRunning)
        m_process.terminate();
}

QCoro::Task<std::optional<QJsonObject>> StdioProcess::send(QJsonObject message, std::optional<qint64> id,
                                                           CancelToken cancel) {
    const std::shared_ptr<StdioProcess> self = shared_from_this(); // alive until the reply
    cancel.check();
    if (m_process.state() != QProcess::Running)
        throw MCPError::startFailed(exitDetail());
    // Compact JSON escapes line feeds inside strings, so the one appended below is the only one in
    // the message.
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line.append('\n');
    if (!id) {
        m_process.write(line);
        co_return std::nullopt;
    }

    // The waiter exists before the line can reach the child.
    auto waiting = std::make_shared<Waiting>();
    auto *race = new detail::Race;
    waiting->race = race;
    m_waiting.insert(*id, waiting);
    const qint64 key = *id;
    // Removes the entry only while it is still this request's, so a later request that reused the
    // id keeps its own.
    const auto withdraw = [this, key, waiting] {
        if (m_waiting.value(key) == waiting)
            m_waiting.remove(key);
    };
    auto *timer = new QTimer(race);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, race, [waiting, withdraw] {
        withdraw();
        waiting->finish(std::nullopt, std::make_exception_ptr(MCPError::timedOut()));
    });
    CancelToken::Registration stopWaiting = cancel.onCancel(race, [waiting, withdraw] {
        withdraw();
        waiting->finish(std::nullopt, std::make_exception_ptr(CancelledError()));
    });
    timer->start(m_replyTimeout);
    if (m_process.write(line) < 0)
        waiting->finish(std::nullopt, std::make_exception_ptr(MCPError::startFailed(exitDetail())));
    co_await race->ended();
    stopWaiting = CancelToken::Registration();
    // Needed after a failed write, which finishes without withdrawing; after a reply the entry is
    // already gone.
    withdraw();
    // Deletion waits for the event loop, since the race may still be on the call stack; its child
    // timer goes with it.
    race->deleteLater();
    if (waiting->error)
        std::rethrow_exception(waiting->error);
    co_return std::move(waiting->reply);
}

} // namespace doduvadiv
