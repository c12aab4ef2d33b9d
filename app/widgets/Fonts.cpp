#include "widgets/Fonts.h"

#include <QFontDatabase>

namespace doduvadiv::app {

namespace {
// Qt keeps fractional sizes only in points; at the logical 96 dots per inch a
// point is 4/3 of a pixel on every platform we render for.
constexpr qreal pointsPerPixel = 72.0 / 96.0;
} // namespace

QFont Fonts::resized(QFont font, qreal size) {
    font.setPointSizeF(size * pointsPerPixel);
    return font;
}

QFont Fonts::system(qreal size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(weight);
    font.setItalic(false);
    return resized(font, size);
}

QFont Fonts::monospaced(qreal size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setWeight(weight);
    return resized(font, size);
}

qreal Fonts::size(const QFont &font) {
    if (font.pointSizeF() > 0)
        return font.pointSizeF() / pointsPerPixel;
    return font.pixelSize();
}

} // namespace doduvadiv::app
