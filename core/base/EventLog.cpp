#include "base/EventLog.h"

#include "base/Clock.h"
#include "base/JSON.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>

namespace doduvadiv {

namespace {
QMutex g_logMutex;
std::function<void(const QString &)> g_forwarder;
std::shared_ptr<EventLog> g_shared;

constexpr auto ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void writeWhole(const QString &path, const QByteArray &line) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.setPermissions(ownerReadWrite);
        f.write(line);
    }
}

void append(const QString &path, const QByteArray &line) {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadWrite)) {
        writeWhole(path, line);
        return;
    }
    const qint64 size = f.size();
    if (size > EventLog::rotationBytes) {
        f.close();
        const QString older = path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(path, older);
        writeWhole(path, line);
        return;
    }
    f.seek(size);
    f.write(line);
}
} // namespace

EventLog::EventLog(const QString &folder)
    : m_path(folder + QStringLiteral("/events.log")), m_queue(std::make_unique<QThreadPool>()) {
    m_queue->setMaxThreadCount(1);
    m_queue->setObjectName(QStringLiteral("Doduvadiv.log"));
}

EventLog::~EventLog() { m_queue->waitForDone(); }

void EventLog::write(const QString &text) {
    const QString stamp = JSON::formatDate(Clock::shared()->now());
    std::function<void(const QString &)> forward;
    {
        QMutexLocker lock(&g_logMutex);
        forward = g_forwarder;
    }
    if (forward)
        forward(text);
    QByteArray line = (stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
    QString path = m_path;
    m_queue->start([path, line] { append(path, line); });
}

void EventLog::flush() { m_queue->waitForDone(); }

void EventLog::setForwarder(std::function<void(const QString &)> forwarder) {
    QMutexLocker lock(&g_logMutex);
    g_forwarder = std::move(forwarder);
}

std::shared_ptr<EventLog> EventLog::shared() {
    QMutexLocker lock(&g_logMutex);
    return g_shared;
}

void EventLog::setShared(std::shared_ptr<EventLog> log) {
    QMutexLocker lock(&g_logMutex);
    g_shared = std::move(log);
}

void EventLog::writeShared(const QString &text) {
    if (const std::shared_ptr<EventLog> log = shared())
        log->write(text);
}

} // namespace doduvadiv
