#pragma once

#include "records/SecretStore.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace doduvadiv::test {

// The real keyring with its reads held until `release()`, as a keyring
// waiting on its user's unlock prompt holds them.
class HeldReads : public SecretStore {
public:
    explicit HeldReads(std::shared_ptr<SecretStore> real) : m_real(std::move(real)) {}
    std::optional<QByteArray> read(const QString &s, const QString &a, QString *e) override {
        {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_open; });
        }
        return m_real->read(s, a, e);
    }
    bool remove(const QString &s, const QString &a, QString *e) override { return m_real->remove(s, a, e); }
    bool write(const QString &s, const QString &a, const QByteArray &v, const QString &l, QString *e) override {
        return m_real->write(s, a, v, l, e);
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }

private:
    std::shared_ptr<SecretStore> m_real;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

} // namespace doduvadiv::test
