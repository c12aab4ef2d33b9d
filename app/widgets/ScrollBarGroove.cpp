#include "widgets/ScrollBarGroove.h"

#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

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
    // A tall handle is filled on the pool as well: then the whole bar, handle
    // where it is, is kept too. Everything the handle's place and look follow
    // from is in its key. A short handle is drawn as it comes (a list whose
    // length changes on every keystroke would only fill the cache).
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
    QPixmap groove;
    if (std::optional<QPixmap> kept = PixmapCache::find(key)) {
        groove = *kept;
    } else {
        groove = PixmapCache::draw(size, ratio, Qt::transparent, [&](QPainter &p) {
            QStyleOptionSlider only = *slider;
            only.rect = QRect(QPoint(0, 0), size);
            only.subControls = SC_ScrollBarGroove;
            baseStyle()->drawComplexControl(CC_ScrollBar, &only, &p, widget);
        });
        // Without an alpha channel it is copied row by row; with one, blended span by span on the pool.
        QImage image = groove.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        bool opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width() && opaque; ++x)
                opaque = qAlpha(line[x]) == 255;
        }
        if (opaque) {
            groove = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
            groove.setDevicePixelRatio(ratio);
        }
        PixmapCache::insert(key, groove);
    }
    QStyleOptionSlider rest = *slider;
    rest.subControls &= ~SC_ScrollBarGroove;
    if (groove.hasAlphaChannel() || !tall) {
        // What lies under a groove with holes is not the bar's to keep.
        painter->drawPixmap(slider->rect.topLeft(), groove);
        baseStyle()->drawComplexControl(CC_ScrollBar, &rest, painter, widget);
        return;
    }
    QPixmap bar = groove.copy();
    bar.setDevicePixelRatio(ratio);
    QPainter p(&bar);
    rest.rect = QRect(QPoint(0, 0), size);
    baseStyle()->drawComplexControl(CC_ScrollBar, &rest, &p, widget);
    p.end();
    painter->drawPixmap(slider->rect.topLeft(), bar);
    PixmapCache::insert(barKey, bar);
}

} // namespace doduvadiv::app
