#include "widgets/ShapedLine.h"

#include <QPainter>
#include <QTextLayout>

namespace doduvadiv::app {

ShapedLine ShapedLine::of(const QString &text, const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    // Else the glyphs are let go at the end of the layout and shaped again for the runs.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? of(line) : ShapedLine{};
}

ShapedLine ShapedLine::of(const QTextLine &line) {
    return {line.glyphRuns(), line.y() + line.ascent(), line.ascent(), line.descent(), line.horizontalAdvance()};
}

void ShapedLine::draw(QPainter &painter, qreal x, int y) const {
    for (const QGlyphRun &run : runs)
        painter.drawGlyphRun(QPointF(x, y - baseline), run);
}

void ShapedLine::drawCentred(QPainter &painter, qreal x, int top, int height) const {
    // The baseline where a rectangle's middle puts it: on a whole pixel.
    draw(painter, x, qRound(top + (height - ascent - descent) / 2 + ascent));
}

} // namespace doduvadiv::app
