/*
 * Lays out a title at the left and two optional parts, hidden until set, at the right. Whether a
 * part is shown doubles as the record of whether it was set: the setters change text and
 * visibility together, and the getters read both back. Colours are written into style sheets, so
 * they are renewed on a palette change.
 */
#include "widgets/HomeSectionHeader.h"

#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace doduvadiv::app {

HomeSectionHeader::HomeSectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_trailing(new QLabel(this)), m_link(new QPushButton(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(10);
    m_title->setFont(TextStyles::headline());
    m_title->setTextFormat(Qt::PlainText);
    m_trailing->setFont(TextStyles::caption());
    m_trailing->setTextFormat(Qt::PlainText);
    m_trailing->hide();
    m_link->setFont(TextStyles::caption());
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->hide();
    // Connected once; setAction swaps m_action instead of reconnecting. Calling an empty
    // std::function would throw, hence the test.
    connect(m_link, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    row->addWidget(m_title, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(m_trailing, 0, Qt::AlignBaseline);
    row->addWidget(m_link, 0, Qt::AlignBaseline);
    applyColours();
}

// An empty but present text still counts as set: trailing() then returns an empty string, not
// nothing.
void HomeSectionHeader::setTrailing(const std::optional<QString> &text) {
    m_trailing->setText(text.value_or(QString()));
    m_trailing->setVisible(text.has_value());
}

void HomeSectionHeader::setAction(const std::optional<QString> &title, std::function<void()> action) {
    m_action = std::move(action);
    m_link->setText(title.value_or(QString()));
    m_link->setVisible(title.has_value());
}

QString HomeSectionHeader::title() const { return m_title->text(); }

std::optional<QString> HomeSectionHeader::trailing() const {
    // isVisibleTo ignores whether the header itself is on screen; isVisible would report no text
    // before the window is first shown.
    return m_trailing->isVisibleTo(this) ? std::optional(m_trailing->text()) : std::nullopt;
}

QPushButton *HomeSectionHeader::link() const { return m_link->isVisibleTo(this) ? m_link : nullptr; }

void HomeSectionHeader::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void HomeSectionHeader::applyColours() {
    // HexArgb keeps the alpha in the sheet: the dark muted colour becomes #ff8a8f9e.
    const QString muted = HomeColors::color(HomeColor::Muted, palette()).name(QColor::HexArgb);
    const QString link = NamedColors::color(NamedColor::Link, palette()).name(QColor::HexArgb);
    m_trailing->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
    m_link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; background: transparent; }")
                              .arg(link));
}

} // namespace doduvadiv::app
