#pragma once

#include "screens/briefings/BriefingRules.h"

#include "briefing/MeetingBriefing.h"
#include "calendar/UpcomingMeeting.h"

#include <QDialog>
#include <QPalette>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class MarkdownView;
class PersonChip;

// The briefing of a coming meeting in a window-modal sheet: title and start,
// the attendees as chips, the talking points or the summary, whether the user
// presents (and the slides made for it), the ready check, where it came from,
// Rewrite and Prep in Ask while the meeting is still coming. Re-reads the
// stored briefing on every change; keeps the copy it was opened with when that
// is gone. Main thread.
class BriefingSheet : public QDialog {
    Q_OBJECT
public:
    BriefingSheet(AppModel &model, const MeetingBriefing &briefing, QWidget *parent = nullptr);

    // Keeps a page's `sheet` in step with the briefing the model asks to show:
    // opens it window-modal over `host` while `here` and one is asked for,
    // closes it otherwise; closing it clears the request.
    static void follow(AppModel &model, QPointer<QDialog> &sheet, QWidget *host, bool here);

    const MeetingBriefing &current() const { return m_current; }
    bool showSummary() const { return m_showSummary; }
    void setShowSummary(bool summary);
    QString bodyMarkdown() const;
    QPushButton *rewriteButton() const { return m_rewrite; }
    QPushButton *prepButton() const { return m_prep; }
    bool pickerShown() const;
    QStringList chipAttendees() const { return m_chipAttendees; }
    QList<PersonChip *> chips() const;
    QCheckBox *presentingToggle() const { return m_presenting; }
    BriefingRules::Slides slides() const { return m_slides; }
    QPushButton *slidesButton() const { return m_slidesButton; }
    // None while the ready check is absent.
    std::optional<BriefingRules::ReadyCheck> readyCheck() const { return m_ready; }
    QPushButton *readyButton() const { return m_readyButton; }
    QString footerText() const;

    void openSlides();
    void checkReady();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshChips();
    std::optional<UpcomingMeeting> upcoming() const;

    QPointer<AppModel> m_model;
    QPalette m_shownPalette;
    MeetingBriefing m_given;
    MeetingBriefing m_current;
    bool m_showSummary = false;
    QLabel *m_title;
    QLabel *m_start;
    QWidget *m_chipBox;
    QStringList m_chipAttendees;
    QWidget *m_picker;
    QPushButton *m_points;
    QPushButton *m_summary;
    QCheckBox *m_presenting;
    QLabel *m_slidesBusy;
    QPushButton *m_slidesButton;
    BriefingRules::Slides m_slides = BriefingRules::Slides::None;
    MarkdownView *m_body;
    QWidget *m_readyBox;
    QLabel *m_readyTitle;
    QLabel *m_readySubtitle;
    QLabel *m_readyBusy;
    QPushButton *m_readyButton;
    std::optional<BriefingRules::ReadyCheck> m_ready;
    QLabel *m_footerBusy;
    QLabel *m_footer;
    QPushButton *m_rewrite;
    QPushButton *m_prep;
};

} // namespace doduvadiv::app
