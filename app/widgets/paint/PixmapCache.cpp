/*
 * Keeps drawn pictures in one cache bounded by cost, where pixmaps and images share the keys and
 * the budget. The public functions pick the picture type and pass to the templates: found() looks
 * up, made() paints, kept() stores, and keptOrMade() chains the three. Pictures are handed out as
 * Qt's implicitly shared copies, so a later eviction does not touch one already returned.
 */
#include "widgets/paint/PixmapCache.h"

#include <QCache>
#include <QPainter>

#include <variant>

namespace doduvadiv::app::PixmapCache {

namespace {
// Kilobytes: a few screens' worth of cards beside the scroll bars and symbols.
constexpr int defaultLimit = 16 * 1024;

using Picture = std::variant<QPixmap, QImage>;

QCache<QByteArray, Picture> &store() {
    static auto *pictures = new QCache<QByteArray, Picture>(defaultLimit); // never destroyed
    return *pictures;
}

qsizetype kilobytes(const QSize &pixels, int depth) {
    // 200 by 100 pixels at 32 bits are 80000 bytes, a cost of 78. The product is widened first so
    // it cannot overflow an int, and the floor of 1 makes the smallest picture count too.
    return std::max<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * std::max(depth, 1) / 8 / 1024);
}

template <typename T> std::optional<T> found(const PaintKey &key) {
    if (const Picture *picture = store().object(key.bytes()))
        if (const T *p = std::get_if<T>(picture))
            return *p;
    return std::nullopt;
}

template <typename T> void kept(const PaintKey &key, const T &picture) {
    // The cache owns the new Picture, and deletes it at once if it costs more than the whole
    // budget.
    store().insert(key.bytes(), new Picture(picture), kilobytes(picture.size(), picture.depth()));
}

// The unnamed pointer only selects the overload, since a return type alone cannot.
QPixmap blank(QSize pixels, QPixmap *) {
    return QPixmap(pixels);
}
QImage blank(QSize pixels, QImage *) {
    return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
}

template <typename T>
T made(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &paint) {
    T picture = blank(size * ratio, static_cast<T *>(nullptr));
    // Set before painting, so the painter works in points: 10 by 10 at ratio 2 has 20 by 20
    // pixels.
    picture.setDevicePixelRatio(ratio);
    picture.fill(fill);
    QPainter p(&picture);
    paint(p);
    p.end();
    return picture;
}

template <typename T>
T keptOrMade(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
             const std::function<void(QPainter &)> &paint) {
    if (std::optional<T> picture = found<T>(key))
        return *picture;
    T picture = made<T>(size, ratio, fill, paint);
    kept(key, picture);
    return picture;
}
} // namespace

std::optional<QPixmap> find(const PaintKey &key) {
    return found<QPixmap>(key);
}
std::optional<QImage> findImage(const PaintKey &key) {
    return found<QImage>(key);
}
void insert(const PaintKey &key, const QPixmap &pixmap) {
    kept(key, pixmap);
}
void insertImage(const PaintKey &key, const QImage &image) {
    kept(key, image);
}

QPixmap draw(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &paint) {
    return made<QPixmap>(size, ratio, fill, paint);
}
QImage drawImage(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &paint) {
    return made<QImage>(size, ratio, fill, paint);
}

QPixmap drawn(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
              const std::function<void(QPainter &)> &paint) {
    return keptOrMade<QPixmap>(key, size, ratio, fill, paint);
}
QImage drawnImage(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
                  const std::function<void(QPainter &)> &paint) {
    return keptOrMade<QImage>(key, size, ratio, fill, paint);
}

void reserve(int kilobytes) {
    // Requests do not add up: 1000 and then 500 leave the budget at 17384.
    if (store().maxCost() < defaultLimit + kilobytes)
        store().setMaxCost(defaultLimit + kilobytes);
}

int limit() {
    return int(store().maxCost());
}

} // namespace doduvadiv::app::PixmapCache
