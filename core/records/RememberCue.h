#pragma once

#include <QString>

namespace doduvadiv::RememberBlock {

// Whether a message may state facts worth keeping: it has files, or a
// sentence of four or more words that neither asks nor requests. Told notes
// and the Ask reply blocks both use it, so it sits below both.
bool mayContainFacts(const QString &question, bool hasFiles);

} // namespace doduvadiv::RememberBlock
