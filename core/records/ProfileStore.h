#pragma once

#include "records/UserProfile.h"

#include <QString>

namespace doduvadiv {

// Reads and writes "profile.json". Holds no state: every call goes to the file.
struct ProfileStore {
    QString url;

    explicit ProfileStore(QString url) : url(std::move(url)) {}

    // The stored profile, or the empty profile when the file is missing or
    // does not decode. Never fails.
    UserProfile load() const;
    // Writes atomically, pretty-printed with sorted keys. A file that is there
    // but does not decode is kept aside first, never overwritten; a failed
    // write is logged. Never throws.
    void save(const UserProfile &profile) const;
};

} // namespace doduvadiv
