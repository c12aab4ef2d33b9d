#include "widgets/ScrollBarGroove.h"

#include <QApplication>
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace doduvadiv::app {

namespace {
// Rows from which the raster painter hands a fill's spans to Qt's thread pool.
constexpr qreal tallHandle = 96;
} // namespace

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
    // A tall handle is filled on the pool as well: then the whole bar, handle
    // where it is, is kept too, in a small cache of its own so that scrolling
    // cannot push other copies out of the shared one. Everything the handle's
    // place and look follow from is in its key. A short handle is drawn as it
    // comes (a list whose length changes on every keystroke would only fill
    // the cache).
    const QRect handle = baseStyle()->subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget);
    const bool tall = handle.height() * ratio >= tallHandle; // its rows, whichever way the bar lies
    const QString barKey = !tall ? QString() : key + QStringLiteral("-%1-%2-%3-%4-%5-%6-%7")
                                     .arg(slider->minimum)
                                     .arg(slider->maximum)
                                     .arg(slider->sliderPosition)
                                     .arg(slider->pageStep)
                                     .arg(int(slider->upsideDown))
                                     .arg(int(slider->direction))
                                     .arg(int(slider->subControls));
    // Kilobytes; never destroyed, so no pixmap outlives the application at exit.
    static auto *bars = new QCache<QString, QPixmap>(4 * 1024);
    if (const QPixmap *bar = tall ? bars->object(barKey) : nullptr) {
        painter->drawPixmap(slider->rect.topLeft(), *bar);
        return;
    }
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
    QStyleOptionSlider rest = *slider;
    rest.subControls &= ~SC_ScrollBarGroove;
    if (groove.hasAlphaChannel() || !tall) {
        // What lies under a groove with holes is not the bar's to keep.
        painter->drawPixmap(slider->rect.topLeft(), groove);
        baseStyle()->drawComplexControl(CC_ScrollBar, &rest, painter, widget);
        return;
    }
    auto *bar = new QPixmap(groove.copy());
    bar->setDevicePixelRatio(ratio);
    QPainter p(bar);
    rest.rect = QRect(QPoint(0, 0), size);
    baseStyle()->drawComplexControl(CC_ScrollBar, &rest, &p, widget);
    p.end();
    painter->drawPixmap(slider->rect.topLeft(), *bar);
    const QSize pixels = bar->size();
    bars->insert(barKey, bar, std::max(1, pixels.width() * pixels.height() * 4 / 1024));
}

} // namespace doduvadiv::app
