/*
 * Filters the application's events for the first accepted paint, and lets whichever timer ends
 * first, the bound's or the delay's, reach fire().
 */
#include "window/AfterPaint.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace doduvadiv::app {

void AfterPaint::start(std::function<bool(QWidget *)> counts, std::chrono::milliseconds delay,
                       std::chrono::milliseconds bound, std::function<void()> then) {
    auto *wait = new AfterPaint(std::move(counts), delay, std::move(then));
    QTimer::singleShot(bound, wait, [wait] { wait->fire(); });
}

AfterPaint::AfterPaint(std::function<bool(QWidget *)> counts, std::chrono::milliseconds delay,
                       std::function<void()> then)
    : QObject(qApp), m_counts(std::move(counts)), m_delay(delay), m_then(std::move(then)) {
    qApp->installEventFilter(this);
}

bool AfterPaint::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && m_counts(static_cast<QWidget *>(watched))) {
        qApp->removeEventFilter(this);
        // The bound's timer keeps running, so it still wins over a longer delay.
        QTimer::singleShot(m_delay, this, [this] { fire(); });
    }
    return false;
}

void AfterPaint::fire() {
    if (!m_then)
        return;
    qApp->removeEventFilter(this);
    deleteLater();
    // Emptied before the call, so the other timer finds nothing to run even if the callback spins
    // an event loop.
    std::exchange(m_then, nullptr)();
}

} // namespace doduvadiv::app
