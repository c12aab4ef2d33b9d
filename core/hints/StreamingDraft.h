#pragma once

#include <QString>

#include <functional>
#include <mutex>

namespace doduvadiv {

// The reply of an answer draft as it streams in, shared between the task
// that streams it (any thread) and the question task that shows it in a card.
// Text that arrives before the card exists is kept and shown when the card's
// listener is attached. Share it through a shared_ptr.
class StreamingDraft {
public:
    using Listener = std::function<void(const QString &)>;

    // A new piece: replaces the text and tells the listener, outside the lock.
    void store(const QString &text) {
        Listener listener;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_text = text;
            listener = m_listener;
        }
        if (listener)
            listener(text);
    }

    // Starts telling `listener`, at once with the text already held.
    void attach(Listener listener) {
        QString text;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_listener = listener;
            text = m_text;
        }
        if (!text.isEmpty() && listener)
            listener(text);
    }

    // Late pieces still replace the text but reach nobody.
    void detach() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_listener = [](const QString &) {};
    }

    QString text() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

private:
    mutable std::mutex m_lock;
    QString m_text;
    Listener m_listener;
};

} // namespace doduvadiv
