#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace doduvadiv::app {

// The Ask screen's symbols (composer, answers, attachments, recents), drawn
// like the others in black on a 24-unit grid.
const QHash<QString, QByteArray> &askSymbols();

} // namespace doduvadiv::app
