#pragma once

#include "widgets/ScreenTable.h"
#include "model/meetings/MeetingRowsModel.h"
#include "model/meetings/MeetingRules.h"
#include "model/navigation/MainNavigation.h"
#include "screens/meetings/FollowUpCard.h"

#include <QPushButton>

#include <QPointer>
#include <QHash>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class FollowUpCard;
class LazyRows;
class MeetingHeader;
class SampleMeetingBanner;

// One stored meeting in the main window: its header, a tab bar and the
// chosen tab (hints, answers, recap, coaching, transcript), or "Meeting not
// found" once no meeting has the id. Re-reads the meeting whenever the list
// changes; every change goes through the app model. The list tabs scroll
// lazily. Main thread.
class MeetingDetailView : public QWidget {
    Q_OBJECT

public:
    using Tab = MeetingRules::Tab;

    // The share sheet and the coaching tab come from `screens`.
    MeetingDetailView(AppModel &model, MainNavigation &nav, QString meetingID, const ScreenTable &screens,
                      QWidget *parent = nullptr);

    // The shown meeting, or none.
    const MeetingRecord *meeting() const;
    bool notFound() const;
    Tab tab() const { return m_tab; }
    Tab effectiveTab() const;
    std::vector<Tab> offeredTabs() const { return m_offered; }
    QStringList tabLabels() const;
    void selectTab(Tab tab);

    MeetingHeader *header() const { return m_header; }
    SampleMeetingBanner *sampleBanner() const { return m_sampleBanner; }
    LazyRows *rows() const { return m_rows; }
    MeetingRowsModel *hintRows() const { return m_hintRows; }
    MeetingRowsModel *lineRows() const { return m_lineRows; }
    QLineEdit *transcriptSearch() const { return m_search; }
    QPushButton *copyTranscriptButton() const { return m_copyTranscript; }
    FollowUpCard *followUpCard() const { return m_followUp; }
    // The visible texts of the tab's own area above its rows (recap, coaching, placeholders).
    QStringList tabTexts() const;
    QPushButton *recapButton() const { return m_recapButton; }

private:
    void reread();
    void showTab();
    void buildTabBar();
    void buildRecap(const MeetingRecord &m);
    void buildCoaching(const MeetingRecord &m);
    void clearTabTop();

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    const ScreenTable &m_screens;
    QString m_id;
    Tab m_tab;
    std::vector<Tab> m_offered;
    quint64 m_seen = 0; // the list revision last shown
    bool m_found = false;
    QStackedWidget *m_stack;
    LazyRows *m_rows;
    QWidget *m_column;
    SampleMeetingBanner *m_sampleBanner;
    MeetingHeader *m_header;
    QWidget *m_tabBar;
    QButtonGroup *m_tabGroup;
    QWidget *m_tabTop;
    QVBoxLayout *m_tabTopLayout;
    MeetingRowsModel *m_hintRows;
    MeetingRowsModel *m_answerRows;
    MeetingRowsModel *m_lineRows;
    QWidget *m_toolRow;
    QLineEdit *m_search;
    QPushButton *m_copyTranscript;
    QPointer<FollowUpCard> m_followUp;
    QPointer<QPushButton> m_recapButton;
    QSet<QString> m_researching;
    bool m_markedSample = false;
    bool m_speakerColumn = false;
    // Transcript line heights by text, at one width and speaker column.
    QHash<QString, int> m_lineHeights;
    int m_lineHeightWidth = -1;
    bool m_lineHeightSpeaker = false;
};

} // namespace doduvadiv::app
