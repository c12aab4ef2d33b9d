#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures of the Artifacts screens (artifact kinds, the
// detail's actions), SVG in black on a 24-unit grid, joined into Symbols' table.
const QHash<QString, QByteArray> &archiveSymbols();

} // namespace doduvadiv::app
