#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures of the tasks, spaces and coaching screens (SVG in
// black on a 24-unit grid), joined into Symbols' table.
const QHash<QString, QByteArray> &taskSymbols();

} // namespace doduvadiv::app
