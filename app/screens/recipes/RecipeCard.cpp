/*
 * Measures and paints a recipe card straight onto a painter, with the palette, hover state and
 * rectangle passed in. height() gives the room a card needs, and paintContent() walks down the
 * same fonts and gaps, so the two have to be changed together. paint() lays the frame first and
 * the content over it. TrailingIcon draws a text with a symbol after it, and its width() lets the
 * card reserve that room beforehand.
 */
#include "screens/recipes/RecipeCard.h"
#include "widgets/RecipeLook.h"

#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {


// Must stay equal to what paint() returns. With a text 20 wide and a font height of 16, the icon
// is 12 and the whole is 20 + 3 + 12 = 35.
int TrailingIcon::width(const QString &text, const QFont &font) {
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(text) + 3 + fm.height() * 3 / 4;
}

// Leaves its font and pen set on the painter, so a caller that needs its own back has to save and
// restore around the call.
int TrailingIcon::paint(QPainter &p, int left, int centreY, const QString &text, const QString &symbol,
                        const QFont &font, const QColor &color) {
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(left, centreY - fm.height() / 2, textWidth + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text);
    const int icon = fm.height() * 3 / 4;
    const QPixmap pixmap = Symbols::pixmap(symbol, icon, color, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    // A missing symbol is skipped but its room still counts in the result, so the layout does not
    // shift.
    if (!pixmap.isNull())
        p.drawPixmap(QPoint(left + textWidth + 3, centreY - icon / 2), pixmap);
    return textWidth + 3 + icon;
}

// Measuring and drawing both go through these four functions; a font changed here moves the card's
// height and its text together.
QFont RecipeCard::titleFont() { return Fonts::system(14, QFont::DemiBold); }
QFont RecipeCard::blurbFont() { return TextStyles::callout(); }
QFont RecipeCard::bylineFont() { return TextStyles::caption(); }
QFont RecipeCard::hintFont() { return TextStyles::caption(QFont::DemiBold); }

QString RecipeCard::byline(const Recipe &recipe, bool showsCategory) {
    QString by;
    switch (recipe.origin) {
    case Recipe::Origin::BuiltIn:
        by = QStringLiteral("Doduvadiv");
        break;
    case Recipe::Origin::Mine:
        by = QCoreApplication::translate("RecipeCard", "Yours");
        break;
    case Recipe::Origin::Team:
        by = recipe.author ? QCoreApplication::translate("RecipeCard", "Team · %1").arg(*recipe.author)
                           : QCoreApplication::translate("RecipeCard", "Team");
        break;
    }
    // The category goes in front, so a recipe of one's own reads as the category's title, a dot,
    // then "Yours".
    return showsCategory ? title(recipe.category) + QStringLiteral(" · ") + by : by;
}

int RecipeCard::height() {
    // The same fonts for the life of the program: worked out once.
    static const int card = [] {
        // Title, gap, two blurb lines, gaps, footer: line heights of 17, 15 and 13 give 17 + 5 +
        // 30 + 5 + 4 + 13 = 74. Two blurb lines are counted even for a short blurb, so all cards
        // are equally tall. The taller of this and the tile decides.
        const int text = QFontMetrics(titleFont()).lineSpacing() + 5 + 2 * QFontMetrics(blurbFont()).lineSpacing() + 5 +
                         4 + std::max(QFontMetrics(bylineFont()).lineSpacing(), QFontMetrics(hintFont()).lineSpacing());
        return 2 * padding + std::max(tile, text);
    }();
    return card;
}

QRect RecipeCard::viewButtonRect(const QRect &card) {
    // QRect::right() is the last pixel inside, hence the + 1. On a card from 0, 200 wide, a button
    // of 24 would start at 166 and end at 189, leaving 10 pixels free.
    return QRect(card.right() - 10 - viewButton + 1, card.top() + 10, viewButton, viewButton);
}

void RecipeCard::paint(QPainter &p, const QRect &card, const Recipe &recipe, bool showsCategory, bool hovered,
                       const QPalette &palette, qreal dpr) {
    // The frame has to come first: its filled background would cover the content.
    paintFrame(p, card, hovered, palette);
    paintContent(p, card, recipe, showsCategory, hovered, palette, dpr);
}

void RecipeCard::paintFrame(QPainter &p, const QRect &card, bool hovered, const QPalette &palette) {
    const QColor accent = HomeColors::color(HomeColor::Accent, palette);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so moving in by half a pixel puts the border on
    // whole pixels inside the card.
    const QRectF shape = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hovered ? RecipeLook::faded(accent, 0.35) : HomeColors::color(HomeColor::Border, palette), 1));
    p.setBrush(HomeColors::color(hovered ? HomeColor::Surface : HomeColor::Recessed, palette));
    p.drawRoundedRect(shape, 12, 12);
    const QRect content = card.adjusted(padding, padding, -padding, -padding);
    p.setPen(Qt::NoPen);
    p.setBrush(RecipeLook::faded(accent, hovered ? 0.20 : 0.12));
    p.drawRoundedRect(QRect(content.topLeft(), QSize(tile, tile)), 10, 10);
    p.restore();
}

void RecipeCard::paintContent(QPainter &p, const QRect &card, const Recipe &recipe, bool showsCategory, bool hovered,
                              const QPalette &palette, qreal dpr) {
    const QColor accent = HomeColors::color(HomeColor::Accent, palette);
    const QColor strong = HomeColors::color(HomeColor::Strong, palette);
    const QColor muted = HomeColors::color(HomeColor::Muted, palette);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect content = card.adjusted(padding, padding, -padding, -padding);
    const QRect tileRect(content.topLeft(), QSize(tile, tile));
    const QPixmap icon = RecipeLook::symbol(recipe.symbol, 20, accent, dpr);
    // The centre of an even-sized QRect rounds down, and the added pixel makes up for it. In a
    // tile of 40 the centre is 19, so the icon starts at 10 and leaves 10 on both sides.
    if (!icon.isNull())
        p.drawPixmap(tileRect.center() - QPoint(10, 10) + QPoint(1, 1), icon);

    const int left = tileRect.right() + 1 + 14;
    const int width = content.right() + 1 - left;
    int y = content.top();
    const QFontMetrics titleMetrics(titleFont());
    p.setFont(titleFont());
    p.setPen(strong);
    // The 30 pixels at the right are kept free for the view button even when it is not drawn, so
    // the title is not cut differently on hover.
    p.drawText(QRect(left, y, width - 30, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(recipe.title(), Qt::ElideRight, width - 30));
    y += titleMetrics.lineSpacing() + 5;
    const int blurbLine = QFontMetrics(blurbFont()).lineSpacing();
    p.setPen(muted);
    CardParts::paintLines(p, QRect(left, y, width, 2 * blurbLine), recipe.blurb(), blurbFont(), 2);
    // The y steps here repeat the sum in height(); a gap changed in one place only would push the
    // footer off its room.
    y += 2 * blurbLine + 5 + 4;

    const int footer = std::max(QFontMetrics(bylineFont()).lineSpacing(), QFontMetrics(hintFont()).lineSpacing());
    const int centreY = y + footer / 2;
    const QString run = QCoreApplication::translate("RecipeCard", "Run");
    const int hintWidth = TrailingIcon::width(run, hintFont());
    const QFontMetrics byMetrics(bylineFont());
    p.setFont(bylineFont());
    p.setPen(RecipeLook::faded(muted, 0.85));
    // The hint's width is taken off whether or not it shows, so the byline stays put on hover. A
    // width of 200 with a hint of 35 leaves 157.
    const int bylineWidth = width - hintWidth - 8;
    p.drawText(QRect(left, y, bylineWidth, footer), Qt::AlignLeft | Qt::AlignVCenter,
               byMetrics.elidedText(byline(recipe, showsCategory), Qt::ElideRight, bylineWidth));
    if (hovered) {
        // Starting a hint's width before the right edge makes the arrow end flush with the
        // content.
        TrailingIcon::paint(p, left + width - hintWidth, centreY, run, QStringLiteral("arrow.right"), hintFont(),
                            accent);
        const QRectF eye = viewButtonRect(card);
        p.setPen(QPen(HomeColors::color(HomeColor::Border, palette), 1));
        p.setBrush(RecipeLook::faded(HomeColors::color(HomeColor::Background, palette), 0.8));
        p.drawEllipse(eye.adjusted(0.5, 0.5, -0.5, -0.5));
        const QPixmap eyeIcon = Symbols::pixmap(QStringLiteral("eye"), 12, strong, dpr);
        if (!eyeIcon.isNull())
            p.drawPixmap(eye.center() - QPointF(6, 6), eyeIcon);
    }
    // Also undoes the font and pen that TrailingIcon::paint() leaves behind.
    p.restore();
}

} // namespace doduvadiv::app
