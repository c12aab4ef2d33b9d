#pragma once

#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace doduvadiv::app::RecipeLook {

// The red of a failure under the controls.
inline QColor problem() { return QColor(0xD7, 0x37, 0x2F); }

// A recipe's picture; a name we have no picture for (a later version's, a
// teammate's) shows the picture of a new recipe.
inline QPixmap symbol(const QString &name, int size, const QColor &tint, qreal dpr) {
    const QPixmap known = Symbols::pixmap(name, size, tint, dpr);
    return known.isNull() ? Symbols::pixmap(QStringLiteral("sparkles"), size, tint, dpr) : known;
}

inline QColor faded(QColor c, qreal alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

inline void setTextColor(QWidget *w, const QColor &color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

// The red line under the controls that says what failed; hidden while nothing did.
inline QLabel *problemLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("problem"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::callout());
    setTextColor(label, problem());
    label->hide();
    return label;
}

} // namespace doduvadiv::app::RecipeLook
