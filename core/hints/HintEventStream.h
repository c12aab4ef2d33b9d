#pragma once

#include "hints/HintEvent.h"

#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace doduvadiv {

// The engine's output: every event leaves through `event` on the thread the
// stream lives on, in the order it was yielded, from whichever thread.
// `finish` delivers what was yielded before it; later events are dropped.
class HintEventStream : public QObject {
    Q_OBJECT
public:
    explicit HintEventStream(QObject *parent = nullptr) : QObject(parent) {}

    // Safe from any thread.
    void yield(HintEvent e) {
        bool post = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_finished)
                return;
            m_buffer.push_back(std::move(e));
            if (QThread::currentThread() != thread() && !m_drainPosted)
                post = m_drainPosted = true;
        }
        if (post)
            QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
        else if (QThread::currentThread() == thread())
            drain();
    }

    // Ends the stream: everything yielded before this call is still
    // delivered, in order, then `finished` is emitted; later yields are
    // dropped. Call on the stream's thread.
    void finish() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_finished)
                return;
            m_finished = true;
        }
        if (m_draining) {
            // Called by a receiver: the drain under way delivers the rest and ends the stream.
            m_endAfterDrain = true;
            return;
        }
        drain();
        Q_EMIT finished();
    }

    // Ends the stream at once, dropping what is still buffered (for an owner
    // being destroyed, whose receivers may be gone). Call on the stream's thread.
    void close() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_buffer.clear();
            if (m_finished)
                return;
            m_finished = true;
        }
        if (m_draining) {
            m_endAfterDrain = true;
            return;
        }
        Q_EMIT finished();
    }

    bool isFinished() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_finished;
    }

Q_SIGNALS:
    void event(const doduvadiv::HintEvent &event);
    void finished();

private:
    // Delivers everything buffered, oldest first; a yield made by a receiver
    // joins the queue instead of jumping ahead.
    void drain() {
        if (m_draining)
            return;
        m_draining = true;
        for (;;) {
            HintEvent next;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_drainPosted = false;
                if (m_buffer.empty())
                    break;
                next = std::move(m_buffer.front());
                m_buffer.pop_front();
            }
            Q_EMIT event(next);
        }
        m_draining = false;
        if (m_endAfterDrain) {
            m_endAfterDrain = false;
            Q_EMIT finished();
        }
    }

    mutable std::mutex m_lock;
    std::deque<HintEvent> m_buffer;
    bool m_finished = false;
    bool m_drainPosted = false;
    bool m_draining = false;      // only touched on the stream's thread
    bool m_endAfterDrain = false; // likewise
};

} // namespace doduvadiv
