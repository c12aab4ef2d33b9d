#pragma once

#include "memory/LearnedMemory.h"

#include <QString>

namespace doduvadiv {

// Reads and writes a workspace's "memory.json": one compact line with sorted
// keys, every member required. Holds nothing but the file's path; load and
// save block on the caller's thread.
struct MemoryStore {
    QString path;

    explicit MemoryStore(QString path) : path(std::move(path)) {}

    // The stored memory, or an empty one when the file is missing or does not
    // decode. Never fails.
    LearnedMemory load() const;
    // The stored memory, or nothing when the file is missing or does not decode.
    std::optional<LearnedMemory> read() const;
    // Writes atomically. A file that is there but does not decode is kept
    // aside first, never overwritten; a failed save is logged and returns false.
    bool save(const LearnedMemory &memory) const;
};

} // namespace doduvadiv
