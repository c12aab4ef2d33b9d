#pragma once

#include "memory/Person.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class MarkdownView;
class NoteSections;
class OrgRows;

// One person's page beside the people list: name, role and address, their
// place in the org chart, what a look-up gathered (and the look-up itself),
// the last meeting together, the tasks owed to them and the meetings shared.
// Drawn again from the model whenever one of those changes. Main thread.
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
    void openMeeting(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    QWidget *sourcesBox(QWidget *parent);

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    Person m_person;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    QLabel *m_role = nullptr;
    QPushButton *m_ask = nullptr;
    QPushButton *m_lookUp = nullptr;
    OrgRows *m_org = nullptr;
    NoteSections *m_sections = nullptr;
    bool m_lookingUp = false;
    QString m_sourcesText;
    QString m_lastTime;
    QStringList m_owed;
    QString m_meetingsHeading;
    QStringList m_meetingRows;
    bool m_refreshQueued = false;
};

} // namespace doduvadiv::app
