/*
 * Shows one deadline with its date, what is due and where it came up, and passes clicks on to the
 * navigation and the model. The item is held as a copy; refresh() turns it into texts on
 * construction and at each setItem(). The customer mark is a drawn picture, so it is renewed
 * separately when the palette changes.
 */
#include "screens/home/DeadlineRow.h"

#include "widgets/ClickArea.h"
#include "widgets/HomeLook.h"

#include "model/AppModel.h"
#include "model/home/HomeRules.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/HoverButton.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace doduvadiv::app {

DeadlineRow::DeadlineRow(AppModel &model, MainNavigation &nav, const Deadline::Item &item, QWidget *parent)
    : HoverRow(parent), m_model(&model), m_nav(&nav), m_item(item) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(14);

    auto *dateColumn = new QWidget(this);
    // A fixed width makes the texts of all rows start at the same place, whatever the length of
    // the date.
    dateColumn->setFixedWidth(70);
    auto *dates = new QVBoxLayout(dateColumn);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(0);
    m_date = HomeLook::text(TextStyles::callout(QFont::DemiBold), 1, {}, dateColumn);
    m_day = HomeLook::text(TextStyles::caption2(), 1, {}, dateColumn);
    dates->addWidget(m_date);
    dates->addWidget(m_day);
    row->addWidget(dateColumn);

    auto *open = new ClickArea(this);
    m_open = open;
    open->setToolTip(tr("Open the meeting it came up in"));
    auto *texts = new QVBoxLayout(open);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *whatRow = new QHBoxLayout;
    whatRow->setSpacing(6);
    auto *customer = new QLabel(open);
    customer->setToolTip(tr("Customer"));
    // Must be set before the next call, which draws into it. The member is a plain widget pointer,
    // and the cast in refreshCustomerMark() relies on a label being stored here.
    m_customer = customer;
    refreshCustomerMark();
    m_what = HomeLook::text(TextStyles::callout(QFont::Medium), 1);
    whatRow->addWidget(customer);
    whatRow->addWidget(m_what, 1);
    m_detail = HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted));
    texts->addLayout(whatRow);
    texts->addWidget(m_detail);
    // The item is read at the click, so a row that was given another item opens that one's
    // meeting.
    connect(open, &ClickArea::clicked, this, [this] {
        if (m_nav)
            m_nav->openMeeting(m_item.meetingID);
    });
    row->addWidget(open, 1);

    m_hide = new HoverButton(QStringLiteral("xmark"), tr("Hide this deadline"), this);
    // The row only tells the model; it neither hides nor deletes itself.
    connect(m_hide, &HoverButton::clicked, this, [this] {
        if (m_model)
            m_model->deadlines()->hideDeadline(m_item);
    });
    row->addWidget(m_hide);
    refresh();
}

void DeadlineRow::setItem(const Deadline::Item &item) {
    m_item = item;
    refresh();
}

QString DeadlineRow::dateText() const { return m_date->text(); }
QString DeadlineRow::dayText() const { return m_day->text(); }
QColor DeadlineRow::dayColor() const { return m_day->color(); }
QString DeadlineRow::whatText() const { return m_what->text(); }
QString DeadlineRow::detailText() const { return m_detail->text(); }
bool DeadlineRow::customerShown() const { return !m_customer->isHidden(); }

// Without a model there is no clock to count from, so the row keeps the texts it has.
void DeadlineRow::refresh() {
    if (!m_model)
        return;
    // One calendar serves the day count, the label and the printed date, so they agree on where a
    // day ends. With a zone of UTC+2, a deadline at 23:30 UTC on May 3 is printed as May 4.
    const DueDate::Calendar calendar;
    const int days = HomeRules::deadlineDays(m_item.due, m_model->now(), calendar);
    m_date->setText(QLocale().toString(m_item.due.toTimeZone(calendar.timeZone).date(), QStringLiteral("MMM d")));
    m_day->setText(HomeRules::deadlineDayLabel(days, m_item.due, calendar));
    m_day->setInk(HomeLook::ink(HomeRules::deadlineBand(days)));
    m_customer->setVisible(m_item.deadline.isCustomer());
    m_what->setText(m_item.deadline.what);
    // A missing or empty name is left out before joining, so no separator stands alone: "Ana ·
    // Weekly sync" with a name, "Weekly sync" without.
    QStringList detail;
    if (m_item.deadline.who && !m_item.deadline.who->isEmpty())
        detail << *m_item.deadline.who;
    detail << m_item.meetingTitle;
    m_detail->setText(detail.join(QStringLiteral(" \u00B7 ")));
}

// The picture is made for the current palette and pixel ratio and keeps both until it is drawn
// again.
void DeadlineRow::refreshCustomerMark() {
    static_cast<QLabel *>(m_customer)
        ->setPixmap(Symbols::pixmap(QStringLiteral("building.2"), 11, HomeColors::color(HomeColor::Muted, palette()),
                                    devicePixelRatioF()));
}

void DeadlineRow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        refreshCustomerMark(); // the mark is drawn in the palette's colour
    HoverRow::changeEvent(event);
}

} // namespace doduvadiv::app
