#pragma once

#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"
#include "model/prep/PrepReadiness.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class ScoreRing;
class ToneLabel;

// One coming meeting on the Prep page: how ready the user is (the last prep
// round's score, a line) and the next step: a briefing written, opened,
// its slides, a prep quiz written and run. Holds nothing of its own: it is
// drawn again from the model whenever the list asks. Main thread.
class MeetingPrepCard : public QWidget {
    Q_OBJECT
public:
    MeetingPrepCard(AppModel &model, const UpcomingMeeting &event, QWidget *parent = nullptr);

    const UpcomingMeeting &event() const { return m_event; }
    void setEvent(const UpcomingMeeting &event);
    // Reads the briefing, the last round and the work sets again.
    void refresh();

    QString title() const;
    QString byline() const;
    QString readiness() const;
    PrepReadiness::Tone tone() const { return m_tone; }
    // The score ring while a round is recorded, else none.
    ScoreRing *ring() const;
    // The shown buttons and spinners by their text (tooltip for spinners and
    // the slides button), in order.
    QStringList actions() const;
    QPushButton *button(const QString &text) const;

Q_SIGNALS:
    void beginPrep(const MeetingBriefing &briefing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *addButton(const QString &text, bool prominent);
    void addSpinner(const QString &tip);
    void clearActions();

    QPointer<AppModel> m_model;
    UpcomingMeeting m_event;
    PrepReadiness::Tone m_tone = PrepReadiness::Tone::Secondary;
    QWidget *m_markBox;
    QPointer<QWidget> m_mark;
    ToneLabel *m_title;
    ToneLabel *m_byline;
    ToneLabel *m_readiness;
    QHBoxLayout *m_actions;
};

// The Prep page's list of coming meetings: the heading "Get ready for your
// meetings" and up to four cards, by the model's calendar; takes no space
// while no meeting is listed. A card's "Am I ready?" or "Check again" comes
// out as beginPrep, for the page to start its prep round. Main thread.
class MeetingPrepCards : public QWidget {
    Q_OBJECT
public:
    explicit MeetingPrepCards(AppModel &model, QWidget *parent = nullptr);

    // The listed meetings' ids, in order.
    QStringList meetingIDs() const;
    MeetingPrepCard *card(const QString &meetingID) const;
    // The model's state as the cards' rules read it.
    static PrepReadiness::State state(const AppModel &model);

public Q_SLOTS:
    // Lists the meetings again and redraws every card.
    void refresh();

Q_SIGNALS:
    void beginPrep(const MeetingBriefing &briefing);

private:
    QPointer<AppModel> m_model;
    QLabel *m_heading;
    QVBoxLayout *m_list;
    QList<MeetingPrepCard *> m_cards;
    bool m_selfHidden = false;
};

} // namespace doduvadiv::app
