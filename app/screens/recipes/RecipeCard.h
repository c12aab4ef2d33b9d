#pragma once

#include "learning/Recipe.h"

#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

class QPainter;

namespace doduvadiv::app {

// A label with its icon after the text, 3 apart, centred on one line.
struct TrailingIcon {
    // Draws it with its left edge at `left`, centred on `centreY`; returns its width.
    static int paint(QPainter &p, int left, int centreY, const QString &text, const QString &symbol,
                     const QFont &font, const QColor &color);
    static int width(const QString &text, const QFont &font);
};

// One recipe as a card of the recipes grid: its icon tile, title, two lines
// of blurb and a byline, with a view button and a "Run" hint while the
// pointer is over it. The grid draws the cards, so this only lays out and
// paints one in a given rectangle. Main thread.
class RecipeCard {
public:
    static constexpr int padding = 16;
    static constexpr int tile = 38;
    static constexpr int viewButton = 26;

    // "Doduvadiv", "Yours", "Team · <author>" or "Team"; after the
    // category's title and " · " when the card shows it.
    static QString byline(const Recipe &recipe, bool showsCategory);
    // The same height for every card, whatever its texts.
    static int height();
    // The view button's circle in a card at `card`.
    static QRect viewButtonRect(const QRect &card);
    static void paint(QPainter &p, const QRect &card, const Recipe &recipe, bool showsCategory, bool hovered,
                      const QPalette &palette, qreal dpr);
    // The two parts of `paint`: the card's shape and its icon tile, the same
    // for every card of a size, then what the recipe puts on them.
    static void paintFrame(QPainter &p, const QRect &card, bool hovered, const QPalette &palette);
    static void paintContent(QPainter &p, const QRect &card, const Recipe &recipe, bool showsCategory, bool hovered,
                             const QPalette &palette, qreal dpr);

    static QFont titleFont();
    static QFont blurbFont();
    static QFont bylineFont();
    static QFont hintFont();
};

} // namespace doduvadiv::app
