#include "widgets/ScrollBarGroove.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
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
    const QString key = QStringLiteral("doduvadiv-groove-%1x%2@%3-%4-%5-%6-%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(slider->palette.cacheKey())
                            .arg(int(slider->state))
                            .arg(int(slider->activeSubControls))
                            .arg(int(slider->orientation));
    QPixmap groove;
    if (!QPixmapCache::find(key, &groove)) {
        groove = QPixmap(size * ratio);
        groove.setDevicePixelRatio(ratio);
        groove.fill(Qt::transparent);
        QPainter p(&groove);
        QStyleOptionSlider only = *slider;
        only.rect = QRect(QPoint(0, 0), size);
        only.subControls = SC_ScrollBarGroove;
        baseStyle()->drawComplexControl(CC_ScrollBar, &only, &p, widget);
        p.end();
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
        QPixmapCache::insert(key, groove);
    }
    painter->drawPixmap(slider->rect.topLeft(), groove);
    QStyleOptionSlider rest = *slider;
    rest.subControls &= ~SC_ScrollBarGroove;
    baseStyle()->drawComplexControl(CC_ScrollBar, &rest, painter, widget);
}

} // namespace doduvadiv::app
