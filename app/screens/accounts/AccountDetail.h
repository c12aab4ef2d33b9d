#pragma once

#include "memory/CustomerCalls.h"
#include "memory/SampleAccounts.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class TimelineModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class RhythmStrip;
class RowHoverStyle;

// The page of one customer company in place of the accounts list: a back
// button; the profile card (badge, name, domain, status, facts, the people
// met and a button that copies their addresses); the customer recipes as
// cards and a question box, both run in the Ask chat; and the company's stored meetings by month, each opening its
// meeting. A sample company shows its banner and made-up timeline instead.
// The company stays as it was opened; the timeline follows the stored
// meetings. Main thread.
class AccountDetail : public QWidget {
    Q_OBJECT

  public:
    using Company = CustomerCalls::Company;

    static inline const QString backTitle = QStringLiteral("Accounts");
    static inline const QString copyTitle = QStringLiteral("Copy Emails");
    static inline const QString copyHelp = QStringLiteral("Copy everyone's email");
    static inline const QString noMeetings = QStringLiteral("The meetings for this account aren't on this computer.");
    static inline const QString stripHelp = QStringLiteral("Meetings per week, last 12 weeks");

    AccountDetail(AppModel &model, Company company, std::function<void()> back, QWidget *parent = nullptr);
    ~AccountDetail() override;

    const Company &company() const { return m_company; }
    // The profile's facts as shown: label → value.
    QList<QPair<QString, QString>> facts() const;
    QString statusText() const;
    // Every address, in list order, joined by ", ".
    QString emails() const;
    void copyEmails() const;
    QString question() const;
    void setQuestion(const QString &question);
    // Asks the question as typed about this company, then clears the field.
    void send();

    // Parts, for tests.
    QPushButton *backButton() const { return m_back; }
    QToolButton *copyButton() const { return m_copy; }
    QLineEdit *questionField() const { return m_question; }
    QPushButton *askButton() const { return m_ask; }
    // One card per built-in customer recipe, in library order; a click runs it for this company.
    QList<QAbstractButton *> recipeCards() const { return m_recipeCards; }
    // Month headers and row titles of the timeline, top to bottom.
    QStringList timelineTexts() const;
    QList<RowHoverStyle *> timelineRows() const;
    TimelineModel *timeline() const { return m_timeline; }

    // The date's abbreviated form in the user's locale, without time.
    static QString shortDate(const QDateTime &date);

  protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    QWidget *profileCard();
    QWidget *prepare();
    void buildTimelineHeader(QVBoxLayout *into, bool help);
    void rebuildTimeline();
    void refreshStatus();

    AppModel &m_model;
    Company m_company;
    std::function<void()> m_backAction;
    TimelineModel *m_timeline = nullptr;

    QPushButton *m_back = nullptr;
    QToolButton *m_copy = nullptr;
    QLabel *m_status = nullptr;
    QLineEdit *m_question = nullptr;
    QPushButton *m_ask = nullptr;
    QList<QAbstractButton *> m_recipeCards;
    RhythmStrip *m_strip = nullptr;
    QBoxLayout *m_columns = nullptr; // the profile card beside the timeline, or above it when narrow
    QWidget *m_months = nullptr; // the timeline's groups (real companies)
    QVBoxLayout *m_monthsLayout = nullptr;
    QList<QPair<QString, QString>> m_facts;
};

// One timeline row: day and weekday, the spine with its dot, title and summary.
QWidget *timelineRowContent(const QDateTime &date, const QString &title, const QString &summary, QWidget *parent);

} // namespace doduvadiv::app
