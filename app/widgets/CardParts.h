#pragma once

#include "widgets/NamedColors.h"

#include "records/HintResearch.h"

#include <QColor>
#include <QLabel>
#include <QTextLayout>
#include <QToolButton>

#include <array>
#include <optional>
#include <utility>

class QHBoxLayout;
class QPainter;

namespace doduvadiv::app {

// One line of plain text that ends in "…" when its room is too narrow; the
// whole text stays the label's text.
class OneLineLabel : public QLabel {
public:
    explicit OneLineLabel(QWidget *parent = nullptr) : QLabel(parent) {}
    // What shows at the current width.
    QString shownText() const;
    // Room for the ellipsis only: the row decides how much of the text shows.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Without a tooltip of its own, a cut text shows whole as the tooltip.
    bool event(QEvent *event) override;

private:
    mutable QString m_shown;
    mutable QString m_shownFrom;
    mutable QFont m_shownFont;
    mutable int m_shownWidth = -1;
};

// Plain text on as many lines as it needs. Lines break between words; a word
// wider than the room (a link, a hash) breaks anywhere, so it cannot widen
// its card.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget *parent = nullptr);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A card's title: plain text, wrapped between words, at the top left. A list
// binding rows anew sets a title per row and QLabel shapes it again for each
// size hint, each height for a width and each paint; this one shapes it once
// per text and font and breaks the kept glyphs into lines as QLabel measures
// and draws them. A text QLabel would treat otherwise (right to left, line
// breaks, tabs) or another set-up (alignment, margins, indent, disabled) is
// left to QLabel.
class TitleLabel : public QLabel {
public:
    explicit TitleLabel(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool kept() const;
    // The text's natural width and height broken into lines of `width`;
    // with `lines`, the kept layout is left broken at that width (to draw).
    QSizeF laidOut(qreal width, bool lines = false) const;
    // What QLabel's size for a width is for this text (-1: its preferred one).
    QSize sizeFor(int width) const;

    mutable QTextLayout m_layout;
    mutable QString m_text;
    mutable QFont m_font;
    mutable qreal m_lineWidth = -1;
    mutable QSizeF m_laidOut;
    // The sizes at the last few widths asked: a page's layout asks at several
    // in turn, and again on each pass.
    static constexpr int keptWidths = 6;
    mutable std::array<std::pair<qreal, QSizeF>, keptWidths> m_sizesAt{};
    mutable int m_nextSizeAt = 0;
    mutable std::optional<QSize> m_sizeHint, m_minimumSizeHint;
};

// Small pieces the cards are made of. Every label showing model or peer text
// is plain text, so markup in a term shows as written.
namespace CardParts {
// A plain-text label in the given font and colour; wraps when asked.
QLabel *text(const QString &text, const QFont &font, const QColor &color, bool wrap, QWidget *parent = nullptr);
// The same in a named colour of the parent's palette.
QLabel *text(const QString &text, const QFont &font, NamedColor color, bool wrap, QWidget *parent);
// A one-line label (above) in the given font and colour.
OneLineLabel *line(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
// A picture of a symbol.
QLabel *symbol(const QString &name, int size, const QColor &color, QWidget *parent = nullptr);
// A flat button with a symbol (and an optional title) and a tooltip.
QToolButton *button(const QString &symbol, const QString &title, const QString &toolTip, const QColor &color,
                    QWidget *parent = nullptr);
// A bullet list row: a small dot in `color` and the text beside it, wrapping.
QWidget *bullet(const QString &text, const QColor &color, int dot, const QFont &font, QWidget *parent = nullptr);
QColor withAlpha(QColor color, qreal alpha);
// A research link: a button that opens it when its address may open (LinkOpener),
// else its title (and " · " and its source) as plain text.
QWidget *researchLink(const HintResearch::Link &link, QWidget *parent = nullptr);
// Shows or hides a child only when that changes it: showing a child that was never
// hidden polishes it and lays it out at once, work its window's first show does anyway.
void setShown(QWidget *widget, bool shown);
// Sets a button's symbol only when it differs from the one shown: setting any icon
// repaints the button and relayouts its row.
void setSymbol(QAbstractButton *button, const QString &symbol, const QColor &color);
// At most `lines` lines of `text` wrapped in the box's width, from its top; the
// last one cut with an ellipsis. The painter's pen is the colour.
void paintLines(QPainter &p, const QRect &box, const QString &text, const QFont &font, int lines);
} // namespace CardParts

} // namespace doduvadiv::app
