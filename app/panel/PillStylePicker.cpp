/*
 * Lays out one clickable card per pill style and animates the previews from a single shared timer.
 * Each timeout updates the cards, and Qt repaints the preview lying inside a card along with it.
 * The choice is not held here: painting and accessibility text read it back through marked(), so
 * choose() has to store the style before it refreshes the cards. Resizing passes through
 * relayout(), which rebuilds the grid when the number of columns that fit has changed.
 */
#include "panel/PillStylePicker.h"

#include "panel/PillGlyph.h"
#include "panel/PillView.h"

#include "widgets/CardParts.h"
#include "widgets/TextStyles.h"

#include "base/JSON.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace doduvadiv::app {

namespace {
// Built once per preview and kept, so the hint has the same id and text in every frame.
Hint sampleHint() {
    Hint h;
    h.id = JSON::newUUID();
    h.term = QStringLiteral("Cutover");
    h.explanation = QStringLiteral("switching reads to the new system");
    h.unfamiliarity = 80;
    return h;
}

// The style's glyph, talking, in the live colours, at the frame's time.
class Preview : public QWidget {
public:
    // The minimum width matches the scaled glyph. Mouse events pass through to the card below,
    // which handles the click.
    Preview(PillStyle style, QWidget *parent) : QWidget(parent), m_style(style), m_hint(sampleHint()) {
        setFixedHeight(70);
        setMinimumWidth(PillStylePicker::previewWidth(style));
        setObjectName(QStringLiteral("preview"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The values are positional, so they must follow the order of PillGlyph's fields. Time
        // comes from the wall clock, as the picker has no model to ask.
        QPainter p(this);
        const PillGlyph glyph{m_style, true, false, PillView::referenceTime(QDateTime::currentDateTimeUtc()), 3, m_hint,
                              true, std::nullopt};
        const double scale = PillStylePicker::previewScale(m_style);
        // With the origin in the middle and the glyph's rectangle centred on it, scaling keeps the
        // glyph centred. A 200 by 40 glyph is drawn from (-100, -20).
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        const QSizeF size = PillStyles::size(m_style);
        glyph.paint(p, QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), palette());
    }

private:
    PillStyle m_style;
    Hint m_hint;
};

// Paints its own background and border around a preview and two labels, and asks the picker on
// each paint whether it is the marked one, so an update is enough to move the mark.
class Card : public QWidget {
public:
    Card(PillStyle style, PillStylePicker *picker) : QWidget(picker), m_style(style), m_picker(picker) {
        setMinimumSize(PillStylePicker::columnWidth(), 150);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        const int padding = PillStylePicker::cardPadding;
        column->setContentsMargins(padding, padding, padding, padding);
        column->setSpacing(8);
        column->addWidget(new Preview(style, this));
        auto *name = CardParts::text(PillStyles::name(style), TextStyles::callout(QFont::Medium),
                                     NamedColors::color(NamedColor::Label, palette()), false, this);
        name->setAlignment(Qt::AlignCenter);
        auto *blurb = CardParts::text(PillStyles::blurb(style), TextStyles::caption(),
                                      NamedColors::color(NamedColor::SecondaryLabel, palette()), true, this);
        blurb->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(name);
        column->addWidget(blurb);
        column->addStretch(1);
        setAccessibleName(PillStyles::name(style));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool chosen = m_picker->marked() == m_style;
        const QColor label = NamedColors::color(NamedColor::Label, palette());
        // Inset by one pixel so that the 2 px border of the chosen card, which straddles this
        // edge, is not clipped by the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(CardParts::withAlpha(label, chosen ? 0.07 : 0.03));
        p.drawRoundedRect(r, 10, 10);
        p.setBrush(Qt::NoBrush);
        p.setPen(chosen ? QPen(NamedColors::color(NamedColor::Accent, palette()), 2) : QPen(CardParts::withAlpha(label, 0.08), 1));
        p.drawRoundedRect(r, 10, 10);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Releasing outside the card cancels the click; other buttons do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_picker->choose(m_style);
    }

private:
    PillStyle m_style;
    PillStylePicker *m_picker;
};
} // namespace

// The timer is left stopped until the picker is shown. The cards must exist before relayout()
// runs, since it places whatever m_cards holds.
PillStylePicker::PillStylePicker(std::function<void()> onChange, QWidget *parent)
    : QWidget(parent), m_onChange(std::move(onChange)), m_grid(new QGridLayout(this)), m_timer(new QTimer(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    for (PillStyle style : PillStyles::all())
        m_cards.append(new Card(style, this));
    m_timer->setInterval(frameInterval);
    connect(m_timer, &QTimer::timeout, this, [this] {
        for (QWidget *card : m_cards)
            card->update();
    });
    relayout();
}

// Rounded up so a fraction of a pixel is not lost: a width of 101 at 0.9 is 90.9 and gives 91.
int PillStylePicker::previewWidth(PillStyle style) {
    return int(std::ceil(PillStyles::size(style).width() * previewScale(style)));
}

// If the widest preview is 140, the two paddings make it 160; at 120 they make 140, and the
// minimum of 150 wins.
int PillStylePicker::columnWidth() {
    int widest = 0;
    for (PillStyle style : PillStyles::all())
        widest = std::max(widest, previewWidth(style));
    return std::max(int(minimumColumn), widest + 2 * cardPadding);
}

PillStyle PillStylePicker::marked() const { return PillStyles::stored(); }
// Uses the enum value as the index, so PillStyles::all() must list the styles in enum order. An
// index outside the list gives null.
QWidget *PillStylePicker::card(PillStyle style) const { return m_cards.value(int(style)); }
bool PillStylePicker::animating() const { return m_timer->isActive(); }

// The callback comes last, so it can already read the new style from the store. It also runs when
// the marked style is chosen again.
void PillStylePicker::choose(PillStyle style) {
    PillStyles::store(style);
    for (QWidget *card : m_cards) {
        card->setAccessibleDescription(card == this->card(style) ? QStringLiteral("selected") : QString());
        card->update();
    }
    if (m_onChange)
        m_onChange();
}

void PillStylePicker::relayout() {
    // n columns have only n - 1 gaps, so one gap is added to the width before dividing. With
    // columns of 150 and gaps of 10, a width of 470 gives 480 / 160 = 3, while 469 gives 2. A
    // narrower picker still gets one column.
    const int columns = std::max(1, (width() + m_grid->spacing()) / (columnWidth() + m_grid->spacing()));
    // m_columns starts at 0, so the first call always goes on to fill the grid.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Removing a card from the layout neither deletes nor hides it; it stays the picker's child
    // and is placed again below.
    for (QWidget *card : m_cards)
        m_grid->removeWidget(card);
    // Fills row by row: with three columns, card 4 goes to row 1, column 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], i / columns, i % columns);
    const PillStyle chosen = marked();
    for (QWidget *card : m_cards)
        card->setAccessibleDescription(card == this->card(chosen) ? QStringLiteral("selected") : QString());
}

void PillStylePicker::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}
void PillStylePicker::showEvent(QShowEvent *) { m_timer->start(); }
void PillStylePicker::hideEvent(QHideEvent *) { m_timer->stop(); }

} // namespace doduvadiv::app
