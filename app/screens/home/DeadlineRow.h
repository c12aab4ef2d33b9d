#pragma once

#include "widgets/HoverRow.h"

#include "records/Deadline.h"

#include <QPointer>

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class ClampedText;
class HoverButton;

// One deadline on Home: due day and how far off, what and for whom, a click
// opens the meeting it came up in, and a hide button shown while the pointer
// is over the row. Main thread.
class DeadlineRow : public HoverRow {
    Q_OBJECT
public:
    DeadlineRow(AppModel &model, MainNavigation &nav, const Deadline::Item &item, QWidget *parent = nullptr);

    const Deadline::Item &item() const { return m_item; }
    void setItem(const Deadline::Item &item);

    QString dateText() const;
    QString dayText() const;
    QColor dayColor() const;
    QString whatText() const;
    QString detailText() const;
    bool customerShown() const;
    // The area that opens the meeting.
    QWidget *openArea() const { return m_open; }
    HoverButton *hideButton() const { return m_hide; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshCustomerMark();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    Deadline::Item m_item;
    ClampedText *m_date;
    ClampedText *m_day;
    QWidget *m_open;
    QWidget *m_customer;
    ClampedText *m_what;
    ClampedText *m_detail;
    HoverButton *m_hide;
};

} // namespace doduvadiv::app
