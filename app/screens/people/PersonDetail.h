#pragma once

#include "memory/Person.h"
#include "records/WorkItem.h"

#include <vector>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
struct MeetingRecord;
} // namespace doduvadiv

namespace doduvadiv::app {

class MarkdownView;
class NoteSections;
class OrgRows;
class PersonAvatar;
class SelectableText;

// One person's page beside the people list: name, role and address, their
// place in the org chart, what a look-up gathered (and the look-up itself),
// the last meeting together, the tasks owed to them and the meetings shared.
// Filled again from the model whenever one of those changes; the page's
// widgets stay and take the new texts (the parts that differ in shape from
// person to person, the sources box, the org chart and the owed tasks, are
// made again), so moving from one person to the next through a search does
// not build a page each time. Main thread.
class PersonDetail : public QWidget {
    Q_OBJECT
public:
    PersonDetail(AppModel &model, MainNavigation &nav, const Person &person, QWidget *parent = nullptr);

    const Person &person() const { return m_person; }
    void setPerson(const Person &person);

    QPushButton *askButton() const { return m_ask; }
    // None while the look-up runs.
    QPushButton *lookUpButton() const { return m_lookUp; }
    QString roleText() const;
    // The sources box's content as text: the preview, the invitation, or the note and its "Gathered" line.
    QString sourcesText() const { return m_sourcesText; }
    bool lookingUpShown() const { return m_lookingUp; }
    OrgRows *orgRows() const { return m_org; }
    NoteSections *noteSections() const { return m_sections; }
    QString lastTimeText() const { return m_lastTime; }
    QStringList owedTasks() const { return m_owed; }
    QString meetingsHeading() const { return m_meetingsHeading; }
    QStringList meetingRows() const { return m_meetingRows; }
    // Shown in place of the rows when there are none (someone from the org chart not met yet).
    QLabel *noMeetings() const { return m_noMeetings; }
    void openMeeting(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    // The parts that stay from person to person, in the palette's colours.
    void build();
    QWidget *sourcesBox(QWidget *parent);
    // `fresh`: the page was just built and is not shown yet.
    void showMeetings(const std::vector<const MeetingRecord *> &shared, bool fresh);

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    Person m_person;
    QVBoxLayout *m_column;
    // Made again on a palette change: symbols and colours are set when made.
    QWidget *m_body = nullptr;
    PersonAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_role = nullptr;
    QLabel *m_email = nullptr;
    QPushButton *m_ask = nullptr;
    QVBoxLayout *m_orgSlot = nullptr;
    QVBoxLayout *m_sourcesSlot = nullptr;
    QWidget *m_last = nullptr;
    QLabel *m_lastLine = nullptr;
    SelectableText *m_summary = nullptr;
    QWidget *m_owedBox = nullptr;
    QLabel *m_owedHeading = nullptr;
    QWidget *m_owedRows = nullptr;
    std::vector<WorkItem> m_owedShown;
    QLabel *m_meetingsLabel = nullptr;
    QLabel *m_noMeetings = nullptr;
    struct MeetingButton {
        QPushButton *button;
        QLabel *title;
        QLabel *date;
    };
    std::vector<MeetingButton> m_meetingButtons;
    QStringList m_meetingIDs;
    QPushButton *m_lookUp = nullptr;
    OrgRows *m_org = nullptr;
    QWidget *m_sources = nullptr;
    NoteSections *m_sections = nullptr;
    bool m_lookingUp = false;
    QString m_sourcesText;
    QString m_lastTime;
    QStringList m_owed;
    QString m_meetingsHeading;
    QStringList m_meetingRows;
    bool m_refreshQueued = false;
    bool m_remake = false;
};

} // namespace doduvadiv::app
