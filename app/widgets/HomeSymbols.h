#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures of the home page (task status, ask box, coaching),
// SVG in black on a 24-unit grid, joined into Symbols' table.
const QHash<QString, QByteArray> &homeSymbols();

} // namespace doduvadiv::app
