#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures of the in-call panel, the pill and the cards (SVG in
// black on a 24-unit grid), joined into Symbols' table.
const QHash<QString, QByteArray> &cardSymbols();

} // namespace doduvadiv::app
