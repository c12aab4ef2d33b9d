/*
 * Paints initials centred on a disc that fills a fixed square. The letters are worked out when the
 * text is set, not at each paint, so m_letters must be renewed together with m_text.
 */
#include "widgets/Initials.h"

#include "model/team/TeamPageRules.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QPainter>

namespace doduvadiv::app {

Initials::Initials(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_letters(TeamPageRules::initials(text)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Initials::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    m_letters = TeamPageRules::initials(text);
    update();
}

void Initials::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor accent = NamedColors::color(NamedColor::Accent, palette());
    QColor tint = accent;
    // The disc is the letters' own colour at 15 percent, so both follow the palette's accent.
    tint.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(rect());
    p.setPen(accent);
    p.setFont(Fonts::system(10, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, m_letters);
}

} // namespace doduvadiv::app
