#include "widgets/Chip.h"

#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/RasterBands.h"

#include <QPainter>
#include <cmath>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
constexpr int iconSize = 11;
}

Chip::Chip(QString text, QColor color, std::optional<QString> systemImage, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_color(std::move(color)), m_image(std::move(systemImage)) {
    setFont(TextStyles::caption());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void Chip::set(const QString &text, const QColor &color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
    if (text == m_text)
        return;
    m_text = text;
    forgetLabel();
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void Chip::forgetLabel() {
    m_whole.reset();
    m_cutRoom = -1;
    m_cut = {};
}

const ShapedLine &Chip::whole() const {
    if (!m_whole)
        m_whole = ShapedLine::of(m_text, font(), this, layoutDirection());
    return *m_whole;
}

int Chip::textWidth() const {
    // Fractional advances add up: rounded down, the text was cut by its last letters.
    return int(std::ceil(whole().advance));
}

const ShapedLine &Chip::label(int room) {
    if (textWidth() <= room)
        return whole();
    if (room != m_cutRoom) {
        m_cut = ShapedLine::of(fontMetrics().elidedText(m_text, Qt::ElideRight, room), font(), this, layoutDirection());
        m_cutRoom = room;
    }
    return m_cut;
}

QSize Chip::sizeHint() const {
    const QFontMetrics metrics(font());
    const int icon = m_image ? iconSize + 4 : 0;
    return QSize(8 + icon + textWidth() + 1 + 8, metrics.height() + 6);
}

QSize Chip::minimumSizeHint() const { return QSize(std::min(sizeHint().width(), 40), sizeHint().height()); }

void Chip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.12f);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // A capsule's round ends make many spans a row: filled band by band on
    // this thread, not handed to Qt's raster pool and waited for.
    RasterBands::paint(p, rect(), [&] { p.fillPath(capsule, fill); }, RasterBands::roundEndSpansPerRow);
    int x = 8;
    if (m_image) {
        const QPixmap icon = Symbols::pixmap(*m_image, iconSize, m_color, devicePixelRatioF());
        p.drawPixmap(x, (height() - iconSize) / 2, icon);
        x += iconSize + 4;
    }
    p.setPen(m_color);
    label(width() - x - 8).drawCentred(p, x, 0, height());
}

void Chip::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        forgetLabel();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
