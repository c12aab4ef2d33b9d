#pragma once

#include "memory/LearnedMemory.h"
#include "memory/LocalMemory.h"
#include "memory/PersonNote.h"

#include <memory>
#include <mutex>
#include <vector>

namespace doduvadiv {

// The on-device memory index shared by the model, the card look-ups of the
// hint engine and the agent's memory tool (which runs on the thread pool):
// one lock around update and query.
class SharedLocalMemory {
public:
    // Hands the index the memory and notes (it rebuilds only when they
    // changed), then takes the best lines.
    QString context(const LearnedMemory &memory, const std::vector<PersonNote> &people, const QString &query,
                    int limit);

private:
    std::mutex m_mutex;
    LocalMemory m_local;
};
using SharedLocalMemoryPtr = std::shared_ptr<SharedLocalMemory>;

} // namespace doduvadiv
