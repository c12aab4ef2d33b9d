/*
 * Times key presses and frames on the main thread and leaves the file to a writer thread.
 * eventFilter() formats each line and write() queues it under m_mutex; writeOut() takes the queue
 * and appends it to the file. Frames are measured by running the window's update inside the
 * filter: m_inFrame marks that span, and the paint events delivered within it gather in m_painted.
 * The destructor stops the filter first, then has the writer drain the queue and joins it before
 * the members they share go.
 */
#include "window/FrameLog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace doduvadiv::app {

namespace {

qint64 nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

void FrameLog::watch(QWidget *window) {
    const QByteArray path = qgetenv("DODUVADIV_FRAME_LOG");
    if (!path.isEmpty() && window)
        new FrameLog(window, path);
}

FrameLog::FrameLog(QWidget *window, const QByteArray &path) : QObject(window), m_window(window) {
    // Opened for appending, so a new run adds its lines after those already in the file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    m_writer = std::thread([this, fd] { writeOut(fd); });
    // The application's filter: the key reaches the window's QWindow first, and
    // the paints go to its child widgets, which no filter on the window sees.
    qApp->installEventFilter(this);
}

FrameLog::~FrameLog() {
    qApp->removeEventFilter(this);
    if (!m_writer.joinable())
        return;
    {
        // Set under the lock, so the writer cannot test the condition, miss the flag and then
        // sleep through the wake-up.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

void FrameLog::write(QByteArray line) {
    {
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    m_wake.notify_one();
}

void FrameLog::writeOut(int fd) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_lines.empty(); });
        std::deque<QByteArray> lines;
        // Takes the whole queue in one step, so the slow file write runs unlocked and does not
        // hold up the main thread.
        lines.swap(m_lines);
        const bool stop = m_stop;
        lock.unlock();
        QByteArray out;
        for (const QByteArray &line : lines)
            out += line;
        for (qsizetype done = 0; done < out.size();) {
            // A write may take only part of the bytes, so the loop goes on from where it ended; a
            // failure drops the rest of this batch.
            const ssize_t n = ::write(fd, out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        lock.lock();
        // Tests the flag as it was when the batch was taken. If the stop came during the write,
        // another round follows and picks up the lines queued before it.
        if (stop && m_lines.empty())
            break;
    }
    ::close(fd);
}

bool FrameLog::eventFilter(QObject *watched, QEvent *event) {
    if (!m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // As the window's QWindow receives it, before any widget handles it.
        if (watched == m_window->windowHandle()) {
            const QWidget *focus = QApplication::focusWidget();
            // Without a focus widget the line keeps its number of fields: "none" and four zeros.
            const QRect at = focus ? QRect(focus->mapTo(m_window, QPoint(0, 0)), focus->size()) : QRect();
            write("key " + QByteArray::number(nanoseconds(CLOCK_MONOTONIC)) + ' ' +
                  QByteArray::number(nanoseconds(CLOCK_THREAD_CPUTIME_ID)) + ' ' +
                  QByteArray::number(static_cast<QKeyEvent *>(event)->key()) + ' ' +
                  (focus ? focus->metaObject()->className() : "none") + ' ' + QByteArray::number(at.x()) + ' ' +
                  QByteArray::number(at.y()) + ' ' + QByteArray::number(at.width()) + ' ' +
                  QByteArray::number(at.height()) + '\n');
        }
        break;
    case QEvent::Paint:
        if (m_inFrame && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Moved from the widget's coordinates to the window's: a child at 20, 40 that paints
            // 10 by 10 from its corner adds 20, 40, 10, 10. The union is one bounding rectangle,
            // so it also covers gaps between separate paints.
            m_painted |= static_cast<QPaintEvent *>(event)->rect().translated(widget->mapTo(m_window, QPoint(0, 0)));
        }
        break;
    case QEvent::UpdateRequest:
        // The window draws its dirty widgets and flushes them in this event:
        // handled here, so the frame's end is the moment after the flush.
        if (watched == m_window && !m_inFrame) {
            const qint64 start = nanoseconds(CLOCK_MONOTONIC);
            m_inFrame = true;
            m_painted = QRect();
            // Called directly, because sending the event would bring it back through this filter.
            // The call goes through QObject, where event() is public.
            static_cast<QObject *>(m_window.data())->event(event);
            m_inFrame = false;
            // An update that painted nothing leaves no line.
            if (!m_painted.isEmpty())
                write("frame " + QByteArray::number(start) + ' ' + QByteArray::number(nanoseconds(CLOCK_MONOTONIC)) +
                      ' ' + QByteArray::number(nanoseconds(CLOCK_THREAD_CPUTIME_ID)) + ' ' +
                      QByteArray::number(m_painted.x()) + ' ' + QByteArray::number(m_painted.y()) + ' ' +
                      QByteArray::number(m_painted.width()) + ' ' + QByteArray::number(m_painted.height()) + '\n');
            // The window has already handled the event, so Qt must not deliver it a second time.
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace doduvadiv::app
