#pragma once

#include "widgets/paint/PaintKey.h"

#include <QImage>
#include <QPixmap>

#include <functional>
#include <optional>

class QPainter;

namespace doduvadiv::app {

// The one store of drawn pictures the widgets copy instead of drawing again:
// bounded by size (least recently used first out), shared by the whole
// process, keyed by PaintKey. It is never destroyed, so no pixmap in it
// outlives the application at exit. Main thread.
namespace PixmapCache {

std::optional<QPixmap> find(const PaintKey &key);
void insert(const PaintKey &key, const QPixmap &pixmap);
std::optional<QImage> findImage(const PaintKey &key);
void insertImage(const PaintKey &key, const QImage &image);

// A picture `size` points at `ratio`, filled with `fill` and then drawn by
// `draw` (a painter on it, no render hints set): the draw-once-and-copy
// recipe, without the store.
QPixmap draw(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &draw);
QImage drawImage(QSize size, qreal ratio, const QColor &fill, const std::function<void(QPainter &)> &draw);

// The kept picture for `key`, else the one `draw` makes (as draw() above), kept.
QPixmap drawn(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
              const std::function<void(QPainter &)> &draw);
QImage drawnImage(const PaintKey &key, QSize size, qreal ratio, const QColor &fill,
                  const std::function<void(QPainter &)> &draw);

// Makes room for at least this many kilobytes beside the default budget
// (a screen that draws pictures ahead of showing them); never shrinks it.
void reserve(int kilobytes);
// The budget, in kilobytes.
int limit();

} // namespace PixmapCache

} // namespace doduvadiv::app
