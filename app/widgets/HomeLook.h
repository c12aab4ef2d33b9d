#pragma once

#include "model/home/HomeRules.h"
#include "widgets/ClampedText.h"

#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"

#include <QFont>

namespace doduvadiv::app {

// Small helpers the home page's parts share: texts in a home colour, the
// colour of a rule's band. Main thread.
namespace HomeLook {

inline ClampedText::Ink ink(HomeColor role) {
    return [role](const QPalette &p) { return HomeColors::color(role, p); };
}
inline ClampedText::Ink ink(NamedColor name) {
    return [name](const QPalette &p) { return NamedColors::color(name, p); };
}
inline QColor bandColor(HomeRules::Band band, const QPalette &p) {
    switch (band) {
    case HomeRules::Band::Orange:
        return NamedColors::color(NamedColor::Orange, p);
    case HomeRules::Band::Accent:
        return HomeColors::color(HomeColor::Accent, p);
    case HomeRules::Band::Green:
        return NamedColors::color(NamedColor::Green, p);
    case HomeRules::Band::Red:
        return NamedColors::color(NamedColor::Red, p);
    case HomeRules::Band::Muted:
        break;
    }
    return HomeColors::color(HomeColor::Muted, p);
}
inline ClampedText::Ink ink(HomeRules::Band band) {
    return [band](const QPalette &p) { return bandColor(band, p); };
}

// A text of `lines` lines at most (0: all) in a font and colour.
inline ClampedText *text(const QFont &font, int lines, ClampedText::Ink ink = {}, QWidget *parent = nullptr) {
    auto *t = new ClampedText(QString(), parent);
    t->setFont(font);
    t->setMaxLines(lines);
    t->setInk(std::move(ink));
    return t;
}

} // namespace HomeLook
} // namespace doduvadiv::app
