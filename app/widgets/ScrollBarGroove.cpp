#include "widgets/ScrollBarGroove.h"

#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <cmath>

namespace doduvadiv::app {

ScrollBarGroove::ScrollBarGroove(QStyle *base) : QProxyStyle(base) {}

void ScrollBarGroove::apply(QScrollBar *bar) {
    // Fusion's groove is the same wherever the handle is; that is checked pixel by pixel.
    static ScrollBarGroove *shared = [] {
        const QString name = QApplication::style()->name();
        QStyle *base = name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ? QStyleFactory::create(name)
                                                                                      : nullptr;
        return base ? new ScrollBarGroove(base) : nullptr; // lives as long as the process
    }();
    if (shared && bar)
        bar->setStyle(shared);
}

void ScrollBarGroove::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                         const QWidget *widget) const {
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider || !(slider->subControls & SC_ScrollBarGroove)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size = slider->rect.size();
    PaintKey key("scrollBarGroove");
    key << size << ratio << slider->palette.cacheKey() << int(slider->state) << int(slider->activeSubControls)
        << slider->orientation;
    // A tall handle costs as much as the groove: then the whole bar, handle
    // where it is, is kept too. Everything the handle's place and look follow
    // from is in its key. A bar with a short handle is drawn each time, not
    // kept (a list whose length changes on every keystroke would only fill
    // the cache).
    const QRect handle = baseStyle()->subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget);
    const bool tall = RasterBands::fillsOnPool(handle.height() * ratio); // its rows, whichever way the bar lies
    PaintKey barKey("scrollBar");
    if (tall)
        barKey << key << slider->minimum << slider->maximum << slider->sliderPosition << slider->pageStep
               << slider->upsideDown << slider->direction << int(slider->subControls);
    if (const std::optional<QPixmap> bar = tall ? PixmapCache::find(barKey) : std::nullopt) {
        painter->drawPixmap(slider->rect.topLeft(), *bar);
        return;
    }
    // The style's drawing a band at a time (RasterBands), on a picture of the
    // bar's size; with `parts`, only the rows of those (the rest is groove).
    auto drawn = [&](QStyleOptionSlider part, QImage &picture, std::initializer_list<SubControl> parts) {
        part.rect = QRect(QPoint(0, 0), size);
        QList<std::pair<int, int>> rows;
        for (const SubControl sub : parts) {
            // Fusion's outlines reach a pixel or two past a part's rectangle.
            constexpr int outline = 3;
            const QRect r = baseStyle()->subControlRect(CC_ScrollBar, &part, sub, widget);
            if (r.isValid() && part.orientation == Qt::Vertical)
                rows.append({int(std::floor((r.top() - outline) * ratio)), int(std::ceil((r.bottom() + 1 + outline) * ratio))});
            else if (r.isValid())
                rows.append({0, picture.height()});
        }
        if (parts.size() > 0 && rows.isEmpty())
            return;
        RasterBands::paintInto(picture, [&](QPainter &p) { baseStyle()->drawComplexControl(CC_ScrollBar, &part, &p, widget); },
                               barSpansPerRow, rows);
    };
    QPixmap groove;
    if (std::optional<QPixmap> kept = PixmapCache::find(key)) {
        groove = *kept;
    } else {
        QStyleOptionSlider only = *slider;
        only.subControls = SC_ScrollBarGroove;
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        drawn(only, image, {});
        // Without an alpha channel it is copied row by row; with one, blended span by span on the pool.
        bool opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width() && opaque; ++x)
                opaque = qAlpha(line[x]) == 255;
        }
        groove = QPixmap::fromImage(opaque ? image.convertToFormat(QImage::Format_RGB32) : image);
        groove.setDevicePixelRatio(ratio);
        PixmapCache::insert(key, groove);
    }
    QStyleOptionSlider rest = *slider;
    rest.subControls &= ~SC_ScrollBarGroove;
    if (groove.hasAlphaChannel() || !tall) {
        // What lies under a groove with holes is not the bar's to keep; a
        // short handle fills fewer rows than go to the pool, and is drawn as
        // it comes, over the copied groove.
        painter->drawPixmap(slider->rect.topLeft(), groove);
        baseStyle()->drawComplexControl(CC_ScrollBar, &rest, painter, widget);
        return;
    }
    // The handle and the arrows on a copy of the groove, copied in turn; Fusion
    // draws nothing else over its groove.
    QImage image = groove.toImage();
    image.setDevicePixelRatio(ratio);
    drawn(rest, image, {SC_ScrollBarSubLine, SC_ScrollBarSlider, SC_ScrollBarAddLine});
    QPixmap bar = QPixmap::fromImage(std::move(image));
    bar.setDevicePixelRatio(ratio);
    painter->drawPixmap(slider->rect.topLeft(), bar);
    PixmapCache::insert(barKey, bar);
}

} // namespace doduvadiv::app
