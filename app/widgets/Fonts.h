#pragma once

#include <QFont>

namespace doduvadiv::app {

// Fonts in the sizes the screens name. Sizes are device-independent pixels, the
// unit of all geometry, and may be fractional. Main thread.
class Fonts {
public:
    static QFont system(qreal size, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);
    // The same font at another size.
    static QFont resized(QFont font, qreal size);
    // The size of a font made here, in device-independent pixels.
    static qreal size(const QFont &font);
};

} // namespace doduvadiv::app
