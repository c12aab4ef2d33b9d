/*
 * Paints the parts of a glossary list while redoing as little drawing as possible. A card up to a
 * certain height takes its picture from PixmapCache under a key naming what the picture depends
 * on. Buttons and badges on a card go through CardCopy, which compares a stamp of their state with
 * the last one and fetches a picture only after a change. The symbol-and-texts line keeps its
 * measured layouts between paints. Helper functions build buttons and an empty state, and recolour
 * labels when the theme turns between light and dark.
 */
#include "widgets/GlossaryParts.h"

#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtMath>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace doduvadiv::app {

GlossaryCard::GlossaryCard(bool bordered, QWidget *parent) : QFrame(parent), m_bordered(bordered) {}

namespace {
// Taller cards (open ones, and every step of their opening) are drawn directly.
constexpr int cachedCardHeight = 360;

// The path is half a pixel in, so a 1-pixel outline fills the outermost pixels instead of being
// cut in half by the edge. Without a line the fill still ends on that same path.
void paintCard(QPainter &p, const QRect &rect, const QColor &fill, const std::optional<QColor> &line) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, fill);
    if (line) {
        p.setPen(QPen(*line, 1));
        p.drawPath(path);
    }
}
} // namespace

void GlossaryCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor fill = palette().color(QPalette::Base);
    std::optional<QColor> line;
    if (m_bordered) {
        line = NamedColors::color(NamedColor::Label, palette());
        line->setAlphaF(0.06f);
    }
    if (height() > cachedCardHeight) {
        paintCard(p, rect(), fill, line);
        return;
    }
    // Cards of a list share a few sizes: drawn once, then copied. Drawing the
    // antialiased outline costs more than the copy (tall fills go to the
    // raster engine's thread pool).
    const qreal dpr = devicePixelRatioF();
    PaintKey key("glossaryCard");
    // Each input of paintCard() has to be in the key; one left out would let a card show a picture
    // drawn for another size, scale or colour. bool(line) tells a card without an outline from one
    // whose outline has the default colour.
    key << size() << dpr << fill << bool(line) << line.value_or(QColor());
    const QPixmap card =
        PixmapCache::drawn(key, size(), dpr, Qt::transparent, [&](QPainter &cp) { paintCard(cp, rect(), fill, line); });
    // Away from the corners an opaque card is its fill alone but for the
    // outline along its edges: that part is filled, not blended; the bands
    // with the corners and the side edges' outline are copied.
    constexpr int corner = 13; // corner radius and outline
    constexpr int edge = 2;    // the outline and the fill's half-covered pixels
    const QRect inner = rect().adjusted(corner, corner, -corner, -corner);
    // The picture is copied whole when it cannot be cut up: with a translucent fill, with a width
    // or height of 26 or less, which leaves no middle, or at a fractional scale. At 1.5 the
    // 13-pixel corner would end at picture pixel 19.5.
    if (fill.alpha() != 255 || inner.isEmpty() || dpr != qreal(int(dpr))) {
        p.drawPixmap(0, 0, card);
        return;
    }
    const int w = width(), h = height(), d = int(dpr);
    // Targets are in widget units and sources in the picture's own pixels: at scale 2 the 13-high
    // top band is read from 26 pixel rows.
    const auto copy = [&](const QRect &r) { p.drawPixmap(r, card, QRect(r.topLeft() * d, r.size() * d)); };
    // The five pieces cover the card without overlap. At 300 by 100 they are two bands of 300 by
    // 13, two side strips of 2 by 74 and a filled middle of 296 by 74.
    copy(QRect(0, 0, w, corner));
    copy(QRect(0, h - corner, w, corner));
    copy(QRect(0, corner, edge, h - 2 * corner));
    copy(QRect(w - edge, corner, edge, h - 2 * corner));
    p.fillRect(QRect(edge, corner, w - 2 * edge, h - 2 * corner), fill);
}

namespace {
constexpr int metaSymbolSize = 11;
constexpr int metaSymbolGap = 4;
constexpr int metaTextGap = 10;

// Lays `text` out on one line as a painter drawing it in a box from its top
// left does; false when it is not drawn that way (right to left).
bool layOutLine(QTextLayout &layout, const QString &text, const QWidget *widget) {
    // Cleared first, so a false return leaves the layout with no lines. MetaLine::paintEvent()
    // reads that as the sign to draw the text in another way.
    layout.clearLayout();
    if (text.isEmpty() || text.isRightToLeft())
        return false;
    layout.setText(text);
    layout.setFont(QFont(widget->font(), widget));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), so a repaint does not shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than a label's text, so the line has no cause to wrap.
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, qCeil(QFontMetricsF(layout.font()).leading())));
    layout.endLayout();
    return layout.lineCount() == 1;
}

// Draws a line laid out by layOutLine in `box` as QPainter::drawText does.
void drawLine(QPainter &p, const QTextLayout &layout, const QRect &box) {
    const QTextLine line = layout.lineAt(0);
    const QRectF bounds(box.x(), box.y(), line.naturalTextWidth(), line.y() + line.height());
    // A clip is set only when the text would reach past its box, for example when the widget is
    // lower than the line.
    const bool clip = !QRectF(box).contains(bounds);
    if (clip) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
    }
    line.draw(&p, box.topLeft());
    if (clip)
        p.restore();
}

// How a plain-text label lays its text out: left and top, flipped for a
// right-to-left text, in the text's own direction.
int labelFlags(const QString &text) {
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    return int(QStyle::visualAlignment(direction, Qt::AlignLeft | Qt::AlignTop)) |
           (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}
} // namespace

MetaLine::MetaLine(QWidget *parent) : QWidget(parent) {
    setFont(TextStyles::caption());
    measure();
}

void MetaLine::set(const QString &symbol, const QString &source, const QString &seen) {
    // Equal values stop here and cost no new layout or repaint, so a caller may set them again
    // freely.
    if (symbol == m_symbol && source == m_source && seen == m_seen)
        return;
    m_symbol = symbol;
    m_source = source;
    m_seen = seen;
    // The texts are painted and not held by child labels, so assistive tools get them from this
    // name.
    setAccessibleName(source + QStringLiteral(", ") + seen);
    measure();
    update();
}

// Draws the symbol anew only when its name, colour or scale differs from the stored key. As
// painting comes through here, a new palette or another screen is picked up without a handler of
// its own. The returned reference is to the member, so a later call may change what it shows.
const QPixmap &MetaLine::symbolPixmap() {
    const QColor color = NamedColors::color(NamedColor::SecondaryLabel, palette());
    const qreal dpr = devicePixelRatioF();
    const QString key = m_symbol + QLatin1Char('/') + QString::number(color.rgba(), 16) + QLatin1Char('/') +
                        QString::number(dpr);
    if (key != m_pixmapKey) {
        m_pixmapKey = key;
        m_pixmap = m_symbol.isEmpty() ? QPixmap() : Symbols::pixmap(m_symbol, metaSymbolSize, color, dpr);
    }
    return m_pixmap;
}

// Stores the sizes and layouts that sizeHint() and paintEvent() use. It must run after each change
// of the texts, the symbol or the font, or the line is drawn with old widths.
void MetaLine::measure() {
    const QPixmap &symbol = symbolPixmap();
    // Back from picture pixels to widget units: 22 pixels at scale 2 count as 11.
    const QSize symbolSize = symbol.isNull() ? QSize() : (QSizeF(symbol.size()) / symbol.devicePixelRatio()).toSize();
    m_symbolWidth = symbolSize.width();
    m_symbolHeight = symbolSize.height();
    const QFontMetrics fm(font());
    const QRect source = fm.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignTop, m_source);
    const QRect seen = fm.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignTop, m_seen);
    m_sourceWidth = source.width();
    m_seenWidth = seen.width();
    m_textHeight = std::max(source.height(), seen.height());
    layOutLine(m_sourceLayout, m_source, this);
    layOutLine(m_seenLayout, m_seen, this);
    updateGeometry();
}

QSize MetaLine::sizeHint() const {
    // A symbol 11 wide with texts of 60 and 40 gives 11 + 4 + 60 + 10 + 40 = 125.
    return {m_symbolWidth + metaSymbolGap + m_sourceWidth + metaTextGap + m_seenWidth,
            std::max(m_symbolHeight, m_textHeight)};
}

void MetaLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QPixmap &symbol = symbolPixmap();
    if (!symbol.isNull())
        style()->drawItemPixmap(&p, QRect(0, 0, m_symbolWidth, height()),
                                int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
                                symbol);
    p.setPen(NamedColors::color(NamedColor::SecondaryLabel, palette()));
    // A layout without a line is one layOutLine() turned down. If its text is empty nothing is
    // drawn; otherwise it runs right to left and drawText() lays it out on each paint.
    const auto draw = [&](const QTextLayout &layout, const QString &text, const QRect &box) {
        if (layout.lineCount() == 1)
            drawLine(p, layout, box);
        else if (!text.isEmpty())
            p.drawText(box, labelFlags(text), text);
    };
    int x = m_symbolWidth + metaSymbolGap;
    draw(m_sourceLayout, m_source, QRect(x, 0, m_sourceWidth, height()));
    x += m_sourceWidth + metaTextGap;
    draw(m_seenLayout, m_seen, QRect(x, 0, m_seenWidth, height()));
}

void MetaLine::changeEvent(QEvent *event) {
    // The stored widths and layouts still hold the old font. A palette change needs no step here,
    // since the text colour is read while painting and the symbol's is compared then.
    if (event->type() == QEvent::FontChange)
        measure();
    QWidget::changeEvent(event);
}

void TintedPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // No half-pixel inset here, as there is no outline to place on whole pixels.
    path.addRoundedRect(QRectF(rect()), 10, 10);
    QColor fill = NamedColors::color(m_color, palette());
    fill.setAlphaF(float(m_opacity));
    RasterBands::paint(p, rect(), [&] { p.fillPath(path, fill); });
}

// Collects what the look of a part depends on, in a form that is quick to compare: palettes go in
// as cache keys, not colour by colour. The part must have a parent, whose palette is read here, so
// callers check onCard() first.
CardCopy::Stamp CardCopy::stamp(const QWidget *part, const QString &shown, qint64 icon) {
    return {.shown = shown,
            .icon = icon,
            .size = part->size(),
            .dpr = part->devicePixelRatioF(),
            .enabled = part->isEnabled(),
            .active = part->isActiveWindow(),
            .direction = part->layoutDirection(),
            .palette = part->palette().cacheKey(),
            .cardPalette = part->parentWidget()->palette().cacheKey(),
            .font = part->font()};
}

// False without a parent too, as the cast of null gives null. The base colour must be opaque
// because the copy uses it as its backdrop; over a translucent card that would not match what
// shows through around the part.
bool CardCopy::onCard(const QWidget *part) {
    return qobject_cast<const GlossaryCard *>(part->parentWidget()) &&
           part->parentWidget()->palette().color(QPalette::Base).alpha() == 255;
}

// With an unchanged stamp the copy at hand is drawn straight away. Otherwise a key is built and
// PixmapCache asked, so parts that look alike can share a picture. The part must be on a card,
// since the backdrop comes from its parent.
void CardCopy::paint(QWidget *part, const Stamp &stamp, const std::function<void(QPainter &)> &draw) {
    if (m_stamp != stamp) {
        // The old stamp shows what changed, so the font and colour keys are rebuilt only when they
        // could differ. Enabled and active count for the colours because they choose the palette's
        // colour group.
        const std::optional<Stamp> was = std::exchange(m_stamp, stamp);
        const QColor fill = part->parentWidget()->palette().color(QPalette::Base);
        if (!was || was->font != stamp.font)
            m_fontKey = stamp.font.key();
        if (!was || was->palette != stamp.palette || was->enabled != stamp.enabled || was->active != stamp.active)
            m_colours = PaintKey::colours(part->palette());
        // The class name keeps a button and a badge with the same text apart.
        PaintKey key{QLatin1StringView(part->metaObject()->className())};
        // The colours go in by value and not as the palette's cache key, which can differ between
        // palettes of equal colours and would keep parts from sharing a picture.
        key << stamp.shown << stamp.icon << stamp.size << stamp.dpr << stamp.enabled << stamp.active << stamp.direction
            << fill << m_fontKey << *m_colours;
        m_copy = PixmapCache::drawn(key, stamp.size, stamp.dpr, fill, draw);
    }
    QPainter p(part);
    p.drawPixmap(0, 0, m_copy);
}

void CardButton::paintEvent(QPaintEvent *event) {
    // Copies serve only the resting look. Hover, press, focus, checked state, a menu and the
    // default mark are not part of the stamp, so a button with one of them draws itself directly;
    // otherwise it could show a picture of another state.
    if (!CardCopy::onCard(this) || underMouse() || isDown() || hasFocus() || isChecked() || menu() || isDefault()) {
        QPushButton::paintEvent(event);
        return;
    }
    // A flat or auto-default button looks different, so both flags join the text and icon width:
    // "Edit:16:01" is a button that is not flat, is auto-default and has 16-pixel icons.
    const QString shown = text() + QLatin1Char(':') + QString::number(iconSize().width()) + QLatin1Char(':') +
                          QString::number(int(isFlat())) + QString::number(int(autoDefault()));
    // As QPushButton draws itself, with the painter a paint event gives it.
    m_copy.paint(this, CardCopy::stamp(this, shown, icon().cacheKey()), [this](QPainter &p) {
        initPainter(&p);
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
    });
}

void CardBadge::paintEvent(QPaintEvent *event) {
    // Off a card there is no known backdrop for a copy, so the badge draws itself directly.
    if (!CardCopy::onCard(this)) {
        RatingBadge::paintEvent(event);
        return;
    }
    m_copy.paint(this, CardCopy::stamp(this, text()), [this](QPainter &p) {
        initPainter(&p);
        paint(p);
    });
}

namespace GlossaryParts {

template <class Button> Button *small(const QString &title, const QString &symbol, QWidget *parent) {
    auto *b = new Button(title, parent);
    b->setFont(TextStyles::callout());
    // The icon takes its colour from the parent's palette at this moment. recolour() goes over
    // labels only, so it does not touch button icons.
    if (!symbol.isEmpty())
        b->setIcon(Symbols::icon(symbol, NamedColors::color(NamedColor::Label, parent->palette())));
    return b;
}

QPushButton *smallButton(const QString &title, const QString &symbol, QWidget *parent) {
    return small<QPushButton>(title, symbol, parent);
}

CardButton *smallCardButton(const QString &title, const QString &symbol, QWidget *parent) {
    return small<CardButton>(title, symbol, parent);
}

// The title and description come back empty for the caller to fill. Both belong to the returned
// widget, which belongs to the parent.
EmptyState emptyState(const QString &symbol, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);
    col->addStretch(1);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, w->palette());
    auto *icon = new QLabel(w);
    icon->setPixmap(Symbols::pixmap(symbol, 40, secondary, w->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(w);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyles::title3(QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("emptyTitle"));
    auto *text = new QLabel(w);
    text->setTextFormat(Qt::PlainText);
    text->setFont(TextStyles::body());
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("emptyDescription"));
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, secondary);
    text->setPalette(p);
    col->addWidget(icon);
    col->addWidget(title);
    col->addWidget(text);
    // Twice the stretch of the top, so the group sits above the middle: of 300 spare pixels 100 go
    // above and 200 below.
    col->addStretch(2);
    return {w, title, text};
}

// Labels do not record which named colour they were given, so it is found by value: a label whose
// text has a name's colour under `from` gets the same name's colour under `to`. Labels with other
// colours stay as they are. `from` must therefore be the palette the labels were coloured with.
void recolour(QWidget *root, const QPalette &from, const QPalette &to) {
    // The order counts where two names share a colour under `from`: the earlier one is taken.
    static const NamedColor names[] = {NamedColor::Label,  NamedColor::SecondaryLabel, NamedColor::TertiaryLabel,
                                       NamedColor::Link,   NamedColor::Accent,         NamedColor::Orange,
                                       NamedColor::Indigo, NamedColor::Green,          NamedColor::Red};
    if (NamedColors::isDark(from) == NamedColors::isDark(to))
        return;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QColor now = label->palette().color(QPalette::WindowText);
        for (NamedColor name : names) {
            if (NamedColors::color(name, from) != now)
                continue;
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, NamedColors::color(name, to));
            label->setPalette(p);
            break;
        }
    }
}

} // namespace GlossaryParts

} // namespace doduvadiv::app

#include <QMouseEvent>

namespace doduvadiv::app {

// No press needs to be remembered, as Qt sends a release to the widget that took the press, so a
// drag begun elsewhere does not end here. The base class runs after the signal, so a directly
// connected slot must not delete the chip at once; deleteLater() is fine.
void ChipButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    Chip::mouseReleaseEvent(event);
}

} // namespace doduvadiv::app
