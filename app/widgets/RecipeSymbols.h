#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The pictures of the built-in recipes and the recipe cards (SVG, black on clear).
const QHash<QString, QByteArray> &recipeSymbols();

} // namespace doduvadiv::app
