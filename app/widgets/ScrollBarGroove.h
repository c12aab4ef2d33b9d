#pragma once

#include <QProxyStyle>

class QScrollBar;

namespace doduvadiv::app {

// A scroll bar whose groove is drawn once per size, state and palette and
// copied after that (without an alpha channel when it is opaque, so the copy
// is a plain one); the handle and the arrows are drawn on a copy of it, and
// that whole bar is kept too, for as long as the handle stays where it is.
// Fusion fills its groove and a tall handle with gradients and outlines them,
// which the raster painter splits over Qt's global thread pool and waits for
// (RasterBands): a list that grows on every streamed chunk drew that on every
// chunk, and a page whose content changes drew the handle each time. What it
// draws itself, it draws in bands, so a first window's bars wait for no pool
// thread either. Other styles are left alone (their groove may follow the
// handle). Main thread.
class ScrollBarGroove : public QProxyStyle {
    Q_OBJECT
public:
    // Gives the bar the cached groove when the application's style allows it.
    static void apply(QScrollBar *bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;

private:
    explicit ScrollBarGroove(QStyle *base);
    // Fusion draws its bar without antialiasing: a fill or line is one span a
    // device row (one more for room).
    static constexpr int barSpansPerRow = 2;
};

} // namespace doduvadiv::app
