#pragma once

#include "support/ForwardingSecretStore.h"

#include <atomic>

namespace doduvadiv::test {

// The real keyring, its reads counted (the main thread's run on another thread).
class CountedReads : public ForwardingSecretStore {
public:
    using ForwardingSecretStore::ForwardingSecretStore;
    std::atomic<int> reads{0};
    std::optional<QByteArray> read(const QString &s, const QString &a, QString *e) override {
        ++reads;
        return ForwardingSecretStore::read(s, a, e);
    }
};

} // namespace doduvadiv::test
