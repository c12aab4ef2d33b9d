/*
 * Lays out and paints one entry of the people list. The constructor makes an empty row, and show()
 * fills it for a person and can be called again for another, so rows can be reused. A left click
 * sends the id of the person shown at that moment.
 */
#include "screens/people/PersonRow.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/people/PeopleRules.h"
#include "widgets/PersonAvatar.h"
#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace doduvadiv::app {

PersonRow::PersonRow(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(10);
    m_avatar = new PersonAvatar(Person{}, 30, this);
    row->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = CardParts::line(QString(), TextStyles::body(), NamedColors::color(NamedColor::Label, palette()), this);
    m_subtitle = CardParts::line(QString(), TextStyles::caption(), NamedColors::color(NamedColor::SecondaryLabel, palette()),
                                 this);
    names->addWidget(m_name);
    names->addWidget(m_subtitle);
    row->addLayout(names, 1);
    m_badge = new QLabel(this);
    m_badge->setFont(TextStyles::caption2(QFont::DemiBold));
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    QColor fill = orange;
    fill.setAlphaF(0.16f);
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: 8px; "
                                          "padding: 2px 6px; }")
                               .arg(orange.name())
                               .arg(fill.red())
                               .arg(fill.green())
                               .arg(fill.blue())
                               .arg(fill.alphaF()));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
}

// This hides the show() of QWidget: it fills the row and does not make it visible, and a call
// without arguments on a PersonRow does not compile.
void PersonRow::show(const Person &person, bool selected) {
    m_person = person;
    m_selected = selected;
    m_avatar->setPerson(person);
    m_name->setText(person.name);
    if (m_model)
        m_subtitle->setText(PeopleRules::subtitle(person, m_model->people()->note(person), m_model->people()->orgChart()));
    // With no open tasks the badge gets the text 0 but is hidden, which is why badgeText() looks
    // at the hidden state first.
    CardParts::setShown(m_badge, !person.openTaskIDs.isEmpty());
    m_badge->setText(QString::number(person.openTaskIDs.size()));
    m_badge->setToolTip(tr("Open tasks that mention %1").arg(person.firstName()));
    // The selection has no widget of its own; it exists only in paintEvent(), so it needs a
    // repaint.
    update();
}

QString PersonRow::subtitleText() const { return m_subtitle->text(); }
QString PersonRow::badgeText() const { return m_badge->isHidden() ? QString() : m_badge->text(); }
QString PersonRow::badgeToolTip() const { return m_badge->toolTip(); }

void PersonRow::mouseReleaseEvent(QMouseEvent *event) {
    // A press that is dragged off and released elsewhere is no click: in a row 40 high, a release
    // at y 45 lies outside.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_person.id);
    QWidget::mouseReleaseEvent(event);
}

void PersonRow::paintEvent(QPaintEvent *) {
    // The children draw themselves, on top of the tint painted here, so an unselected row has
    // nothing to add.
    if (!m_selected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    QColor fill = NamedColors::color(NamedColor::Accent, palette());
    fill.setAlphaF(0.18f);
    p.fillPath(path, fill);
}

} // namespace doduvadiv::app
