#pragma once

#include "support/ForwardingSecretStore.h"

#include <condition_variable>
#include <mutex>

namespace doduvadiv::test {

// The real keyring with its reads held until `release()`, as a keyring
// waiting on its user's unlock prompt holds them.
class HeldReads : public ForwardingSecretStore {
public:
    using ForwardingSecretStore::ForwardingSecretStore;
    std::optional<QByteArray> read(const QString &s, const QString &a, QString *e) override {
        {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_open; });
        }
        return ForwardingSecretStore::read(s, a, e);
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

} // namespace doduvadiv::test
