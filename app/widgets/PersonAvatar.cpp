/*
 * Paints a person's initials over a pale disc in the accent colour. The disc comes from a cache
 * shared by all avatars, while the letters are drawn on each paint. Only the initials are kept
 * from the person, so a change has to come in through setPerson().
 */
#include "widgets/PersonAvatar.h"

#include "model/people/PeopleRules.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/paint/PixmapCache.h"

#include <QPainter>
#include <cmath>

namespace doduvadiv::app {

PersonAvatar::PersonAvatar(const Person &person, qreal size, QWidget *parent)
    : QWidget(parent), m_initials(person.initials()), m_size(size) {
    // Rounds up so that a fractional size isn't cut off: 28.5 gives a widget of 29, with the disc
    // still 28.5 across.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void PersonAvatar::setPerson(const Person &person) {
    const QString initials = person.initials();
    // Nothing else of the person is shown, so equal initials need no repaint.
    if (initials == m_initials)
        return;
    m_initials = initials;
    update();
}

QFont PersonAvatar::initialsFont() const { return Fonts::system(PeopleRules::avatarFontSize(m_size), QFont::DemiBold); }

QSize PersonAvatar::sizeHint() const { return size(); }

QPixmap PersonAvatar::disc(qreal size, const QColor &accent, qreal ratio) {
    const int side = int(std::ceil(size));
    // The key names each input the drawing uses: size, colour and pixel ratio. A further input has
    // to join it, or discs that differ would share one entry.
    return PixmapCache::drawn(PaintKey("avatar") << size << accent << ratio, QSize(side, side), ratio, Qt::transparent,
                              [&](QPainter &p) {
                                  p.setRenderHint(QPainter::Antialiasing);
                                  QColor fill = accent;
                                  fill.setAlphaF(0.14f);
                                  p.setPen(Qt::NoPen);
                                  p.setBrush(fill);
                                  p.drawEllipse(QRectF(0, 0, size, size));
                              });
}

void PersonAvatar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = NamedColors::color(NamedColor::Accent, palette());
    // The disc is copied: filled directly, its antialiased edge makes more
    // spans than the raster painter fills on one thread (RasterBands), for
    // every row of a list.
    p.drawPixmap(QPointF(0, 0), disc(m_size, accent, devicePixelRatioF()));
    // Uses the disc's size, not the widget's rounded one, so the letters stay centred on the disc.
    const QRectF r(0, 0, m_size, m_size);
    p.setPen(accent);
    p.setFont(initialsFont());
    p.drawText(r, Qt::AlignCenter, m_initials);
}

} // namespace doduvadiv::app
