#pragma once

#include "calendar/UpcomingMeeting.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QToolButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class BusyIndicator;
class ClampedText;

// One coming meeting on Home: start time and day, title with a join link,
// who comes and how much history it has, and Brief / Brief me / Prep. Follows
// the briefings and the back end's state itself. Main thread.
class UpcomingRow : public QWidget {
    Q_OBJECT
public:
    UpcomingRow(AppModel &model, MainNavigation &nav, const UpcomingMeeting &event, QWidget *parent = nullptr);

    const UpcomingMeeting &event() const { return m_event; }
    void setEvent(const UpcomingMeeting &event);

    QString timeText() const;
    QString dayText() const;
    QColor dayColor() const;
    QString detailText() const;
    // The join link, shown only for an address LinkOpener opens.
    QToolButton *joinLink() const { return m_join; }
    // "Brief", "Brief me" or none (while the briefing is written).
    QPushButton *briefButton() const;
    QPushButton *prepButton() const { return m_prep; }
    bool writingShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshActions();
    void refreshJoinIcon();

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    UpcomingMeeting m_event;
    ClampedText *m_time;
    ClampedText *m_day;
    ClampedText *m_title;
    QToolButton *m_join;
    ClampedText *m_detail;
    QPushButton *m_brief;
    QPushButton *m_briefMe;
    BusyIndicator *m_writing;
    QPushButton *m_prep;
};

} // namespace doduvadiv::app
