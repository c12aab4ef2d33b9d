/*
 * Draws a space as a rounded capsule holding a dot and a name that is elided when room runs out.
 * The stored colour name goes through tint() and tintColor() on each paint, so the tag follows the
 * current palette without keeping a colour of its own. The size hints and paintEvent() build on
 * the same measures, so a change to the drawn layout has to be made in both.
 */
#include "widgets/SpaceTag.h"

#include "widgets/TextStyles.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace doduvadiv::app {

namespace {
constexpr int dot = 7;
constexpr int gap = 5;
constexpr int padX = 8;
constexpr int padY = 3;
} // namespace

NamedColor SpaceTag::tint(const QString &color) {
    static const QHash<QString, NamedColor> names{
        {QStringLiteral("purple"), NamedColor::Purple}, {QStringLiteral("pink"), NamedColor::Pink},
        {QStringLiteral("orange"), NamedColor::Orange}, {QStringLiteral("green"), NamedColor::Green},
        {QStringLiteral("teal"), NamedColor::Teal},     {QStringLiteral("indigo"), NamedColor::Indigo},
        {QStringLiteral("red"), NamedColor::Red},       {QStringLiteral("yellow"), NamedColor::Yellow},
        {QStringLiteral("gray"), NamedColor::Gray}};
    return names.value(color, NamedColor::Blue);
}

QColor SpaceTag::tintColor(const QString &color, const QPalette &palette) {
    return NamedColors::color(tint(color), palette);
}

SpaceTag::SpaceTag(const Space &space, QWidget *parent) : QWidget(parent) {
    setFont(TextStyles::caption());
    // Maximum lets a layout squeeze the tag below its hint but never stretch the capsule past it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setSpace(space);
}

void SpaceTag::setSpace(const Space &space) {
    m_space = space;
    setAccessibleName(space.name);
    updateGeometry();
    update();
}

QSize SpaceTag::sizeHint() const {
    // Rounding up and adding one pixel keeps a name that fits from being elided: an advance of
    // 40.2 becomes 42, for a hint 70 wide.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_space.name))) + 1;
    return {padX + dot + gap + text + padX, fontMetrics().height() + 2 * padY};
}

QSize SpaceTag::minimumSizeHint() const {
    // Leaves 24 pixels for the name, 52 in all; a shorter name keeps its own width.
    return {std::min(sizeHint().width(), padX + dot + gap + 24 + padX), sizeHint().height()};
}

void SpaceTag::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = tintColor(m_space.color, palette());
    QColor fill = color;
    fill.setAlphaF(0.12f);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, fill);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(padX, (height() - dot) / 2.0, dot, dot));
    // The surrounding text colour: the tag sits in rows of any style.
    p.setPen(palette().color(QPalette::WindowText));
    const int x = padX + dot + gap;
    const QRect text(x, 0, width() - x - padX, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(m_space.name, Qt::ElideRight, text.width()));
}

} // namespace doduvadiv::app
