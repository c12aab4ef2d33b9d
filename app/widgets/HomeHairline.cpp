/*
 * Fills its whole one-point-high rectangle, looking the colour up from the current palette at each
 * paint, so no colour is stored.
 */
#include "widgets/HomeHairline.h"

#include "widgets/HomeColors.h"

#include <QPainter>

namespace doduvadiv::app {

HomeHairline::HomeHairline(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HomeHairline::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Hairline, palette()));
}

} // namespace doduvadiv::app
