/*
 * Keeps the pill styles in one constant table and answers questions about them from it. Lookups by
 * style go through row(), lookups by text search the raw column, and stored() and store() use that
 * text to carry the choice to and from AppSettings.
 */
#include "panel/PillStyle.h"

#include "model/settings/AppSettings.h"

namespace doduvadiv::app::PillStyles {

namespace {
struct Row {
    PillStyle style;
    const char *raw;
    const char *name;
    const char *blurb;
    QSize size;
};
// row() uses the enum's number as the index, so the order here must match PillStyle, and a new
// style needs a row at the same position. The raw text is what settings keep: changing one makes a
// saved choice unknown.
const Row rows[] = {
    {PillStyle::Tide, "tide", "Tide", "A small disc; the water rises while people talk.", {58, 58}},
    {PillStyle::Waterline, "waterline", "Waterline", "Voices rise above a waterline, with their reflection.", {128, 40}},
    {PillStyle::Edge, "edge", "Edge tab", "Tucks against the screen edge, with a hint count.", {26, 78}},
    {PillStyle::Ticker, "ticker", "Ticker", "Shows the last term it explained and how many so far.", {240, 38}},
    {PillStyle::Halo, "halo", "Halo", "The mark in a ring that turns while someone speaks.", {62, 62}},
    {PillStyle::Surface, "surface", "Surface", "Just a thin line that ripples. The quietest.", {120, 26}},
};
const Row &row(PillStyle style) { return rows[int(style)]; }
} // namespace

QList<PillStyle> all() {
    QList<PillStyle> styles;
    for (const Row &r : rows)
        styles.append(r.style);
    return styles;
}
QString rawValue(PillStyle style) { return QString::fromLatin1(row(style).raw); }
std::optional<PillStyle> fromRaw(const QString &raw) {
    for (const Row &r : rows)
        if (raw == QLatin1String(r.raw))
            return r.style;
    return std::nullopt;
}
QString name(PillStyle style) { return QString::fromUtf8(row(style).name); }
QString blurb(PillStyle style) { return QString::fromUtf8(row(style).blurb); }
QSize size(PillStyle style) { return row(style).size; }

PillStyle stored() {
    // Text that matches no row, in exact case, gives Tide.
    return fromRaw(AppSettings::pillStyle()).value_or(PillStyle::Tide);
}
void store(PillStyle style) { AppSettings::setPillStyle(rawValue(style)); }

} // namespace doduvadiv::app::PillStyles
