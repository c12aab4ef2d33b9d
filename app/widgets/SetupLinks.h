#pragma once

#include <QString>

namespace doduvadiv::app::SetupLinks {

// Web pages the setup screens open. The memory tool's own page is
// MirnBridge::downloadURL.
inline const QString nodeDownload = QStringLiteral("https://nodejs.org/en/download");

} // namespace doduvadiv::app::SetupLinks
