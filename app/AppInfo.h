/*
 * Supplies the version, fixed at compile time, that Launcher prints and registers.
 */
#pragma once

#include <QString>

namespace doduvadiv::app {

inline QString versionString() { return QStringLiteral(DODUVADIV_VERSION); }

} // namespace doduvadiv::app
