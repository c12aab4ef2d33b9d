#pragma once

#include "widgets/NamedColors.h"

#include <QLabel>
#include <QVariant>

namespace doduvadiv::app::SharingInk {

// Gives a label a named text colour that follows the palette: `follow`
// repaints every such label under a widget whose palette changed.
inline void set(QLabel *label, NamedColor color, const QPalette &palette) {
    label->setProperty("sharingInk", int(color));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(color, palette));
    label->setPalette(pal);
}

inline void follow(QWidget *root) {
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QVariant ink = label->property("sharingInk");
        if (ink.isValid())
            set(label, NamedColor(ink.toInt()), root->palette());
    }
}

} // namespace doduvadiv::app::SharingInk
