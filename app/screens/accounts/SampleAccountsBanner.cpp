/*
 * Lays out a tinted note with an icon, a wrapping text and, when a hide action is given, a button
 * that runs it. The constructor builds the row once; paintEvent() draws the rounded tint behind
 * it.
 */
#include "screens/accounts/SampleAccountsBanner.h"

#include "screens/accounts/AccountColors.h"

#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace doduvadiv::app {

SampleAccountsBanner::SampleAccountsBanner(std::function<void()> hide, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sampleBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(Symbols::pixmap(QStringLiteral("sparkles"), 16, HomeColors::color(HomeColor::Accent, palette()),
                                    devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *label = new WrappingLabel(this);
    label->setObjectName(QStringLiteral("bannerText"));
    label->setText(text);
    label->setFont(Fonts::system(12));
    // The text takes the width left over by the icon and the button, and wraps within it.
    row->addWidget(label, 1);
    row->addSpacing(8);
    // Tested before the action is moved into the click handler, which then owns it. Without an
    // action m_hide stays null, and so does hideButton().
    if (hide) {
        m_hide = new QPushButton(hideTitle, this);
        connect(m_hide, &QPushButton::clicked, this, [hide = std::move(hide)] { hide(); });
        row->addWidget(m_hide, 0, Qt::AlignVCenter);
    }
}

void SampleAccountsBanner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = HomeColors::color(HomeColor::Accent, palette());
    QPainterPath path;
    // The outline is 1 wide and centred on its path, so half a pixel in keeps it from being cut at
    // the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, AccountColors::faded(accent, 0.08));
    p.setPen(QPen(AccountColors::faded(accent, 0.25), 1));
    p.drawPath(path);
}

} // namespace doduvadiv::app
