#pragma once

#include <QColor>

namespace doduvadiv::app::AskLook {

// A colour at the given opacity (tints of the label and accent colours).
inline QColor withAlpha(QColor c, float alpha) {
    c.setAlphaF(alpha);
    return c;
}

} // namespace doduvadiv::app::AskLook
