#pragma once

#include "widgets/Fonts.h"

namespace doduvadiv::app {

// The text styles the cards and the panel name (caption, callout, headline…),
// as system fonts of fixed sizes.
namespace TextStyles {
inline QFont caption2(QFont::Weight w = QFont::Normal) { return Fonts::system(10, w); }
inline QFont caption(QFont::Weight w = QFont::Normal) { return Fonts::system(11, w); }
inline QFont callout(QFont::Weight w = QFont::Normal) { return Fonts::system(12.5, w); }
inline QFont body(QFont::Weight w = QFont::Normal) { return Fonts::system(13, w); }
inline QFont headline() { return Fonts::system(13, QFont::DemiBold); }
inline QFont title3(QFont::Weight w = QFont::Normal) { return Fonts::system(15, w); }
} // namespace TextStyles

} // namespace doduvadiv::app
