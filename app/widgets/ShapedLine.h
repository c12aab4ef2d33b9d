#pragma once

#include <QGlyphRun>
#include <QList>

class QFont;
class QPaintDevice;
class QPainter;
class QTextLine;

namespace doduvadiv::app {

// One line of text as it was shaped: drawing it again places the kept glyphs
// and never shapes the text a second time. Drawn left to right from the left
// edge, as a line drawn at a point. Main thread.
struct ShapedLine {
    QList<QGlyphRun> runs;
    qreal baseline = 0; // where the runs put the baseline
    qreal ascent = 0, descent = 0;
    qreal advance = 0; // the line's width as text measures it

    // `text` on one line in `font` for `device`, in the base `direction`.
    static ShapedLine of(const QString &text, const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction);
    // A line of a laid-out paragraph.
    static ShapedLine of(const QTextLine &line);

    // With its baseline at `y` (whole pixels, as text drawn at a point), from `x`.
    void draw(QPainter &painter, qreal x, int y) const;
    // Centred in the height of `top` .. `top + height`, as text aligned to the middle of a rectangle.
    void drawCentred(QPainter &painter, qreal x, int top, int height) const;
};

} // namespace doduvadiv::app
