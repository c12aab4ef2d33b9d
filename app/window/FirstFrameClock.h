#pragma once
// The main thread's CPU time once a window's first frame was drawn and
// flushed, for the start-up's figures; main thread only. Header-only, so that
// the benches' smallest Qt Widgets program reads its figure the same way.
//
// The flush ends the paint that began with the window's first paint event:
// an event posted then at a high priority is the next one delivered after
// it, where a queued call would come after every event queued meanwhile (the
// stored meetings' list among them) and count their work too.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <functional>

namespace doduvadiv::app {

class FirstFrameClock : public QObject {
public:
    // Deletes itself once it told `then`, or after a minute without a paint of `window`.
    FirstFrameClock(QWidget *window, std::function<void(double cpuMs)> then)
        : QObject(qApp), m_window(window), m_then(std::move(then)) {
        qApp->installEventFilter(this);
        QTimer::singleShot(std::chrono::minutes(1), this, [this] { deleteLater(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

protected:
    void customEvent(QEvent *) override {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        m_then(double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        deleteLater();
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(double)> m_then;
};

} // namespace doduvadiv::app
