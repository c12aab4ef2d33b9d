#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace doduvadiv::app {

// Named symbols ("doc.on.doc", "checkmark", …) as tinted pictures: a bundled
// SVG where we ship one, else the freedesktop icon of the same meaning from the
// desktop's theme. Main thread.
class Symbols {
public:
    static bool isBundled(const QString &name);
    static QString freedesktopName(const QString &name);
    // A square picture `size` device-independent pixels wide, in `tint`; null when unknown.
    static QPixmap pixmap(const QString &name, int size, const QColor &tint, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, const QColor &tint);
};

} // namespace doduvadiv::app
