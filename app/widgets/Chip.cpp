/*
 * Draws a tinted capsule with an optional symbol and one line of text, as a widget or within
 * another widget's painting. ChipFace measures, draws and keeps the shaped text; Chip hands it its
 * own font, device and direction. Sizing and painting work from the same shaped line, so it has to
 * be forgotten whenever text, font or direction changes, or both would go on using the old one.
 */
#include "widgets/Chip.h"

#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"

#include <QPainter>
#include <cmath>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
constexpr int iconSize = 11;
}

ChipFace::ChipFace(QString text, QColor color, std::optional<QString> systemImage)
    : m_text(std::move(text)), m_color(std::move(color)), m_image(std::move(systemImage)) {}

bool ChipFace::set(const QString &text, const QColor &color) {
    // Taken up before the early return: the colour reaches the text through the pen at paint time,
    // so a new tint needs no new shaping.
    m_color = color;
    if (text == m_text)
        return false;
    m_text = text;
    forget();
    return true;
}

void ChipFace::forget() {
    m_whole.reset();
    m_cutRoom = -1;
    m_cut = {};
}

const ShapedLine &ChipFace::whole(const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const {
    if (!m_whole)
        m_whole = ShapedLine::of(m_text, font, device, direction);
    return *m_whole;
}

int ChipFace::textWidth(const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const {
    // Fractional advances add up: rounded down, the text was cut by its last letters.
    return int(std::ceil(whole(font, device, direction).advance));
}

const ShapedLine &ChipFace::label(int room, const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) {
    if (textWidth(font, device, direction) <= room)
        return whole(font, device, direction);
    // The cut line is kept for one room only, so repainting at an unchanged size shapes nothing;
    // forget() sets the room back to -1.
    if (room != m_cutRoom) {
        m_cut = ShapedLine::of(QFontMetrics(font).elidedText(m_text, Qt::ElideRight, room), font, device, direction);
        m_cutRoom = room;
    }
    return m_cut;
}

QSize ChipFace::sizeHint(const QFont &font, const QPaintDevice *device, Qt::LayoutDirection direction) const {
    const QFontMetrics metrics(font);
    const int icon = m_image ? iconSize + 4 : 0;
    // Has to agree with the insets in paint(): with a symbol and a text 50 wide this gives 8 + 15
    // + 50 + 1 + 8 = 82, which leaves paint() 82 - 23 - 8 = 51 for the text, so it shows uncut.
    return QSize(8 + icon + textWidth(font, device, direction) + 1 + 8, metrics.height() + 6);
}

void ChipFace::paint(QPainter &p, const QRect &rect, const QFont &font, const QPaintDevice *device,
                     Qt::LayoutDirection direction, qreal ratio) {
    p.save();
    // Moving the origin keeps the position out of the capsule's key, so equal chips at different
    // places share one pixmap.
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area(QPoint(0, 0), rect.size());
    QColor fill = m_color;
    fill.setAlphaF(0.12f);
    // A list of chips has a few sizes and tints: each capsule filled once, then copied.
    const QPixmap capsule = PixmapCache::drawn(
        PaintKey("chipCapsule") << area.size() << ratio << fill, area.size(), ratio, Qt::transparent, [&](QPainter &c) {
            c.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(area), area.height() / 2.0, area.height() / 2.0);
            // A capsule's round ends make many spans a row: filled band by band on
            // this thread, not handed to Qt's raster pool and waited for.
            RasterBands::paint(c, area, [&] { c.fillPath(path, fill); }, RasterBands::roundEndSpansPerRow);
        });
    p.drawPixmap(0, 0, capsule);
    int x = 8;
    if (m_image) {
        const QPixmap icon = Symbols::pixmap(*m_image, iconSize, m_color, ratio);
        p.drawPixmap(x, (area.height() - iconSize) / 2, icon);
        x += iconSize + 4;
    }
    p.setPen(m_color);
    label(area.width() - x - 8, font, device, direction).drawCentred(p, x, 0, area.height());
    p.restore();
}

Chip::Chip(QString text, QColor color, std::optional<QString> systemImage, QWidget *parent)
    : QWidget(parent), m_face(std::move(text), std::move(color), std::move(systemImage)) {
    setFont(TextStyles::caption());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_face.text());
}

void Chip::set(const QString &text, const QColor &color) {
    // A copy, since color() returns a reference to the member that set() overwrites.
    const QColor was = m_face.color();
    if (!m_face.set(text, color)) {
        if (color != was)
            update();
        return;
    }
    setAccessibleName(m_face.text());
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const { return m_face.sizeHint(font(), this, layoutDirection()); }

// Lets a layout squeeze a long chip down to 40 pixels, cutting its text, while a narrower chip
// keeps its full width.
QSize Chip::minimumSizeHint() const { return QSize(std::min(sizeHint().width(), 40), sizeHint().height()); }

void Chip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    m_face.paint(p, rect(), font(), this, layoutDirection(), devicePixelRatioF());
}

void Chip::changeEvent(QEvent *event) {
    // whole() and label() compare neither font nor direction, so the kept lines are dropped here.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        m_face.forget();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
