/*
 * A small text label that sizes itself from its font and paints both capsule and text in
 * paintEvent, reading the accent colour from the palette on each paint.
 */
#include "widgets/SampleTag.h"

#include "widgets/HomeColors.h"
#include "widgets/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

namespace {
constexpr int tagPadX = 6;
constexpr int tagPadY = 1;
} // namespace

SampleTag::SampleTag(QWidget *parent) : QLabel(tr("Sample"), parent) {
    setObjectName(QStringLiteral("sampleTag"));
    setFont(TextStyles::caption2(QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SampleTag::sizeHint() const {
    const QFontMetrics metrics(font());
    // Twice the padding is added, so the capsule is 12 wider and 2 taller than the text's own
    // measure.
    return {metrics.horizontalAdvance(text()) + 2 * tagPadX, metrics.height() + 2 * tagPadY};
}

void SampleTag::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = HomeColors::color(HomeColor::Accent, palette());
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    const QRectF r = QRectF(rect());
    QPainterPath capsule;
    // A radius of half the height makes both ends semicircles.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, fill);
    painter.setPen(accent);
    painter.setFont(font());
    painter.drawText(r, Qt::AlignCenter, text());
}

} // namespace doduvadiv::app
