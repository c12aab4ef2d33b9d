#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures of the onboarding guides (a closed book, a book's
// pages), SVG in black on a 24-unit grid, joined into Symbols' table.
const QHash<QString, QByteArray> &guideSymbols();

} // namespace doduvadiv::app
