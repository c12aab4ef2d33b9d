#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The bundled pictures the section screens ask for beside the cards' and the
// home page's (headers, menus, rows), SVG in black on a 24-unit grid, joined
// into Symbols' table: a desktop without an icon theme shows them too.
const QHash<QString, QByteArray> &screenSymbols();

} // namespace doduvadiv::app
