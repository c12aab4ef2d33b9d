/*
 * Adds one style rule to a button's own sheet on a new line; a sheet that already contains it
 * stays untouched, so repeated calls don't pile up copies.
 */
#include "widgets/MenuButton.h"

#include <QToolButton>

namespace doduvadiv::app {

void hideMenuArrow(QToolButton *button) {
    static const QString rule = QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }");
    const QString sheet = button->styleSheet();
    if (!sheet.contains(rule))
        button->setStyleSheet(sheet.isEmpty() ? rule : sheet + QLatin1Char('\n') + rule);
}

} // namespace doduvadiv::app
