/*
 * Draws a company's round letter badge. The static paint() needs just a painter, a square and a
 * domain, so code that draws its own content can show the same badge without a widget;
 * paintEvent() goes through it too.
 */
#include "screens/accounts/CompanyBadge.h"

#include "model/accounts/AccountLook.h"

#include "widgets/Fonts.h"

#include <QPainter>

namespace doduvadiv::app {

CompanyBadge::CompanyBadge(QString domain, qreal size, QWidget *parent)
    : QWidget(parent), m_domain(std::move(domain)), m_size(size) {
    setFixedSize(sizeHint());
}

QColor CompanyBadge::color(const QString &domain) {
    return QColor::fromHsvF(float(AccountLook::badgeHue(domain)), 0.45f, 0.55f, 1.0f);
}

void CompanyBadge::paint(QPainter &painter, const QRectF &rect, const QString &domain) {
    // The caller's pen, brush, font and render hints come back at restore(), so a badge can be
    // drawn in the middle of other painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(domain));
    painter.drawEllipse(rect);
    painter.setPen(Qt::white);
    painter.setFont(Fonts::system(letterSize(rect.width()), QFont::DemiBold));
    painter.drawText(rect, Qt::AlignCenter, AccountLook::badgeLetter(domain));
    painter.restore();
}

QSize CompanyBadge::sizeHint() const {
    return QSize(qRound(m_size), qRound(m_size));
}

void CompanyBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_domain);
}

} // namespace doduvadiv::app
