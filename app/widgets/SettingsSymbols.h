#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures of the settings screen (its tab bar, rows and help
// section), SVG in black on a 24-unit grid, joined into Symbols' table.
const QHash<QString, QByteArray> &settingsSymbols();

} // namespace doduvadiv::app
