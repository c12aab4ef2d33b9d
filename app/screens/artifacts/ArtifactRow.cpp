/*
 * Draws one artifact row and reports clicks and menu requests on it through signals, without
 * changing the selection itself. show() binds an item and its selected state, then restyle() works
 * out the colours that depend on them. Hover is separate state, changed by the enter and leave
 * events and by reset(), and it needs only a repaint because fill() is worked out anew in each
 * paintEvent().
 */
#include "screens/artifacts/ArtifactRow.h"

#include "base/DateStyle.h"
#include "model/workspace/ArchiveRules.h"
#include "widgets/ClampedText.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace doduvadiv::app {

ArtifactRow::ArtifactRow(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(9);
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(14);
    m_icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_icon->setContentsMargins(0, 2, 0, 0);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new ClampedText(QString(), this);
    m_title->setFont(Fonts::system(13, QFont::Medium));
    m_title->setMaxLines(2);
    // The ink is a callback that reads m_selected, so restyle() only asks the title to repaint
    // instead of handing it a new colour.
    m_title->setInk([this](const QPalette &p) {
        return HomeColors::color(m_selected ? HomeColor::Strong : HomeColor::Text, p);
    });
    m_date = new QLabel(this);
    m_date->setTextFormat(Qt::PlainText);
    m_date->setFont(Fonts::system(11.5));
    column->addWidget(m_title);
    column->addWidget(m_date);
    row->addLayout(column, 1);
}

// This overload hides QWidget::show() for callers that hold an ArtifactRow, and it does not change
// the widget's visibility. m_hovered stays as it was; clearing that is the job of reset().
void ArtifactRow::show(const ArchiveItem &item, bool selected) {
    m_id = item.id;
    m_selected = selected;
    m_symbol = ArchiveRules::kindSymbol(item.kind);
    m_title->setText(item.title);
    m_date->setText(DateStyle::abbreviatedWithTime(item.createdAt));
    restyle();
}

void ArtifactRow::reset() {
    m_hovered = false;
    update();
}

QString ArtifactRow::titleText() const { return m_title->text(); }
QString ArtifactRow::dateText() const { return m_date->text(); }

QColor ArtifactRow::fill() const {
    QColor c = HomeColors::color(HomeColor::Surface, palette());
    if (m_selected)
        return c;
    if (m_hovered) {
        // Hover is the selected fill at half its opacity: an alpha of 0.8 becomes 0.4. Selection
        // is tested first, so hovering over a selected row changes nothing.
        c.setAlphaF(c.alphaF() * 0.5);
        return c;
    }
    return Qt::transparent;
}

void ArtifactRow::restyle() {
    const QColor iconInk = HomeColors::color(m_selected ? HomeColor::Strong : HomeColor::Muted, palette());
    // The colour is baked into the pixmap, so the icon must be rendered again whenever the
    // selection or the palette changes.
    m_icon->setPixmap(Symbols::pixmap(m_symbol, 12, iconInk, devicePixelRatioF()));
    QPalette p = m_date->palette();
    p.setColor(QPalette::WindowText, HomeColors::color(HomeColor::Muted, palette()));
    m_date->setPalette(p);
    m_title->update();
    update();
}

void ArtifactRow::paintEvent(QPaintEvent *) {
    const QColor c = fill();
    if (c.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(path, c);
}

void ArtifactRow::mouseReleaseEvent(QMouseEvent *event) {
    // Letting go outside the row emits nothing, so a press can be taken back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ArtifactRow::contextMenuEvent(QContextMenuEvent *event) { Q_EMIT menuRequested(event->globalPos()); }

void ArtifactRow::enterEvent(QEnterEvent *) {
    m_hovered = true;
    update();
}

void ArtifactRow::leaveEvent(QEvent *) {
    m_hovered = false;
    update();
}

void ArtifactRow::changeEvent(QEvent *event) {
    // restyle() sets a palette on the date label only, not on the row, so it does not bring the
    // row back here.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
