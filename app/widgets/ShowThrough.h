#pragma once

#include <QAbstractScrollArea>
#include <QString>

namespace doduvadiv::app {

// Lets what lies behind a text view (or any scroll area) show through it, and
// only there: a style sheet without a selector reaches every child too, the
// view's context menus among them, which then draw black or with invisible
// items instead of in the application's palette.
inline void showThrough(QAbstractScrollArea *view) {
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
}

} // namespace doduvadiv::app
