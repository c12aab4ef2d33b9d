#pragma once

#include "calendar/CalendarService.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// Which of the desktop's calendars are read, and whether each holds work or
// personal meetings; the settings window's "Calendars" section. Main thread.
class CalendarSettings : public QWidget {
    Q_OBJECT

public:
    using Calendar = CalendarService::Calendar;

    static inline const QString accessHint =
        QStringLiteral("Start your desktop's calendar service (evolution-data-server) to choose calendars here.");
    static inline const QString kindCaption = QStringLiteral(
        "Work or Personal decides how a meeting is handled: personal ones (and webinars you only listen to) aren't "
        "looked up in your work tools or memory. You can switch any meeting in the hints panel.");
    static inline const QString sourceCaption = QStringLiteral(
        "Doduvadiv reads every calendar of your desktop's calendar service. To add another Google, Outlook or iCloud "
        "account, add it in your system's online accounts settings; it shows up here.");
    static inline const QString accountHelp =
        QStringLiteral("Sets every calendar in this account; open it to choose calendar by calendar.");
    static inline const QString calendarHelp = QStringLiteral(
        "Meetings on a personal calendar are explained from general knowledge only, without your work tools or memory.");

    explicit CalendarSettings(AppModel *model, QWidget *parent = nullptr);

    // Whether a calendar is shown; setting it stores "hiddenCalendars" and forces a refresh.
    bool binding(const QString &calendarID) const;
    void setBinding(const QString &calendarID, bool shown);
    // Whether a calendar holds work meetings (its account's guess until chosen).
    bool kind(const Calendar &calendar, const QString &account) const;
    void setKind(const Calendar &calendar, bool work);
    // Work when at least half the account's calendars are.
    bool accountKind(const QString &account, const std::vector<Calendar> &calendars) const;
    void setAccountKind(const std::vector<Calendar> &calendars, bool work);

    const std::vector<CalendarService::Account> &accounts() const { return m_accounts; }
    // Reads the accounts again (each time the view is shown).
    QCoro::Task<void> reload();

Q_SIGNALS:
    void reloaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct KindControl {
        QButtonGroup *group = nullptr;
        std::function<bool()> read;
    };
    void rebuild();
    QWidget *kindControl(const QString &help, std::function<bool()> read, std::function<void(bool)> write);
    void refreshControls();
    QString countText(const CalendarService::Account &account) const;

    QPointer<AppModel> m_model;
    QSet<QString> m_hidden;
    std::vector<CalendarService::Account> m_accounts;
    QVBoxLayout *m_groups = nullptr;
    QLabel *m_accessHint = nullptr;
    std::vector<KindControl> m_kinds;
    QHash<QString, QLabel *> m_counts; // by account
};

} // namespace doduvadiv::app
