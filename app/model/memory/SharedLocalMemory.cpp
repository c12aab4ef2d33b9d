/*
 * Updates the index and queries it under one lock, so the lines returned come from the memory and
 * notes this call passed in.
 */
#include "model/memory/SharedLocalMemory.h"

namespace doduvadiv {

QString SharedLocalMemory::context(const LearnedMemory &memory, const std::vector<PersonNote> &people,
                                   const QString &query, int limit) {
    const std::lock_guard lock(m_mutex);
    m_local.update(memory, people);
    return m_local.context(query, limit);
}

} // namespace doduvadiv
