#pragma once

#include "briefing/MeetingBriefing.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class MarkdownView;

// The briefing of a coming meeting in a window-modal sheet: title and start,
// the talking points or the summary, where it came from, Rewrite and Prep in
// Ask while the meeting is still coming. Re-reads the stored briefing on every
// change; keeps the copy it was opened with when that is gone. Main thread.
class BriefingSheet : public QDialog {
    Q_OBJECT
public:
    BriefingSheet(AppModel &model, const MeetingBriefing &briefing, QWidget *parent = nullptr);

    const MeetingBriefing &current() const { return m_current; }
    bool showSummary() const { return m_showSummary; }
    void setShowSummary(bool summary);
    QString bodyMarkdown() const;
    QPushButton *rewriteButton() const { return m_rewrite; }

private:
    void refresh();
    std::optional<UpcomingMeeting> upcoming() const;

    QPointer<AppModel> m_model;
    MeetingBriefing m_given;
    MeetingBriefing m_current;
    bool m_showSummary = false;
    QLabel *m_title;
    QLabel *m_start;
    QWidget *m_picker;
    QPushButton *m_points;
    QPushButton *m_summary;
    MarkdownView *m_body;
    QLabel *m_footer;
    QPushButton *m_rewrite;
    QPushButton *m_prep;
};

} // namespace doduvadiv::app
