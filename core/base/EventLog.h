#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QThreadPool;

namespace doduvadiv {

// The workspace's diary, "events.log": one line per event, appended off the
// caller's thread in call order. Above 5,000,000 bytes the file moves to
// "events.log.1" (replacing the older copy) and a new file begins.
class EventLog {
public:
    static constexpr qint64 rotationBytes = 5'000'000;

    explicit EventLog(const QString &folder);
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    const QString &path() const { return m_path; }

    // Never fails and never waits for the disk.
    void write(const QString &text);
    // The same for many lines at once, in order, with one stamp and one
    // append for all of them.
    void write(const QStringList &texts);
    // Waits until every line handed over so far is on disk (tests, quitting).
    void flush();

    // Where each line (without stamp) is offered to the remote diagnostics log.
    static void setForwarder(std::function<void(const QString &)> forwarder);

    // The log that code without a log of its own writes to (stores keeping
    // an unreadable file aside): the app model's, once it installed it. None
    // before that, nor in a process without one (the MCP server).
    static std::shared_ptr<EventLog> shared();
    static void setShared(std::shared_ptr<EventLog> log);
    // Writes to the shared log; without one the line goes nowhere.
    static void writeShared(const QString &text);

private:
    QString m_path;
    std::unique_ptr<QThreadPool> m_queue;
};

} // namespace doduvadiv
