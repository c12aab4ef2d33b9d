#pragma once

#include "records/TermEntry.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv::GlossaryGuide {

// The glossary as one Markdown guide for new joiners, grouped by initial
// letter. Pure; any thread.
QString markdown(const std::vector<TermEntry> &entries, const std::optional<QString> &team, const QDateTime &date);

} // namespace doduvadiv::GlossaryGuide
