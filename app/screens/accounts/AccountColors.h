#pragma once

#include "memory/CustomerCalls.h"

#include <QColor>
#include <QPalette>

namespace doduvadiv::app {

// The colours of the accounts pages beyond the home palette's (page,
// card fill, hairlines) and the status colours, light or dark after the
// palette. Resolve when painting. Main thread.
class AccountColors {
  public:
    // The widest the pages' column grows, centred in the window.
    static constexpr int pageWidth = 1100;

    static QColor background(const QPalette &palette);
    static QColor surface(const QPalette &palette);
    static QColor border(const QPalette &palette);
    // Green, orange, grey.
    static QColor status(CustomerCalls::Company::Status status, const QPalette &palette);
    // The colour at an opacity.
    static QColor faded(QColor color, qreal opacity);
};

} // namespace doduvadiv::app
