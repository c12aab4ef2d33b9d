/*
 * Paints a person's initials centred on a round disc tinted with the accent colour. The colours
 * are read from the palette at each paint, so a palette change leaves nothing to remake.
 */
#include "screens/people/PersonAvatar.h"

#include "model/people/PeopleRules.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QPainter>
#include <cmath>

namespace doduvadiv::app {

PersonAvatar::PersonAvatar(const Person &person, qreal size, QWidget *parent)
    : QWidget(parent), m_initials(person.initials()), m_size(size) {
    // Rounded up so that a fractional size still fits: 30.5 gives a widget of 31 by 31, with the
    // circle drawn 30.5 wide from its top left corner.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void PersonAvatar::setPerson(const Person &person) {
    const QString initials = person.initials();
    if (initials == m_initials)
        return;
    m_initials = initials;
    update();
}

QFont PersonAvatar::initialsFont() const { return Fonts::system(PeopleRules::avatarFontSize(m_size), QFont::DemiBold); }

QSize PersonAvatar::sizeHint() const { return size(); }

void PersonAvatar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = NamedColors::color(NamedColor::Accent, palette());
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF r(0, 0, m_size, m_size);
    p.drawEllipse(r);
    p.setPen(accent);
    p.setFont(initialsFont());
    p.drawText(r, Qt::AlignCenter, m_initials);
}

} // namespace doduvadiv::app
