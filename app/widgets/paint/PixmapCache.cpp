#include "widgets/paint/PixmapCache.h"

#include <QCache>
#include <QPainter>

#include <variant>

namespace doduvadiv::app::PixmapCache {

namespace {
// Kilobytes: Qt's own picture cache's budget, with the scroll bars' and the
// symbols' that used to be kept apart.
constexpr int defaultLimit = 16 * 1024;

using Picture = std::variant<QPixmap, QImage>;

QCache<QByteArray, Picture> &store() {
    static auto *kept = new QCache<QByteArray, Picture>(defaultLimit); // never destroyed
    return *kept;
}

qsizetype kilobytes(const QSize &pixels, int depth) {
    return std::max<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * std::max(depth, 1) / 8 / 1024);
}

template <typename T> std::optional<T> found(const PaintKey &key) {
    if (const Picture *picture = store().object(key.bytes()))
        if (const T *p = std::get_if<T>(picture))
            return *p;
    return std::nullopt;
}
} // namespace

std::optional<QPixmap> find(const PaintKey &key) {
    return found<QPixmap>(key);
}
std::optional<QImage> findImage(const PaintKey &key) {
    return found<QImage>(key);
}

void insert(const PaintKey &key, const QPixmap &pixmap) {
    store().insert(key.bytes(), new Picture(pixmap), kilobytes(pixmap.size(), pixmap.depth()));
}

void insertImage(const PaintKey &key, const QImage &image) {
    store().insert(key.bytes(), new Picture(image), kilobytes(image.size(), image.depth()));
}

QPixmap draw(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &paint) {
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(fill);
    QPainter p(&picture);
    paint(p);
    p.end();
    return picture;
}

QImage drawImage(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &paint) {
    QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(fill);
    QPainter p(&picture);
    paint(p);
    p.end();
    return picture;
}

QPixmap drawn(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
              const std::function<void(QPainter &)> &paint) {
    if (std::optional<QPixmap> kept = find(key))
        return *kept;
    QPixmap picture = draw(size, ratio, fill, paint);
    insert(key, picture);
    return picture;
}

QImage drawnImage(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
                  const std::function<void(QPainter &)> &paint) {
    if (std::optional<QImage> kept = findImage(key))
        return *kept;
    QImage picture = drawImage(size, ratio, fill, paint);
    insertImage(key, picture);
    return picture;
}

void reserve(int kilobytes) {
    if (store().maxCost() < defaultLimit + kilobytes)
        store().setMaxCost(defaultLimit + kilobytes);
}

int limit() {
    return int(store().maxCost());
}

} // namespace doduvadiv::app::PixmapCache
