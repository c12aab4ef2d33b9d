#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace doduvadiv::app {

// The six looks of the minimized pill, in the picker's order; the chosen one
// is stored under "pillStyle" as its raw value.
enum class PillStyle { Tide, Waterline, Edge, Ticker, Halo, Surface };

namespace PillStyles {
QList<PillStyle> all();
QString rawValue(PillStyle style);
// No style for a raw value outside the table.
std::optional<PillStyle> fromRaw(const QString &raw);
QString name(PillStyle style);
QString blurb(PillStyle style);
QSize size(PillStyle style);
// The stored choice; missing or unknown reads as tide.
PillStyle stored();
void store(PillStyle style);
} // namespace PillStyles

} // namespace doduvadiv::app
