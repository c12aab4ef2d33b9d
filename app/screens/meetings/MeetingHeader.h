#pragma once

#include "widgets/ScreenTable.h"
#include "records/MeetingRecord.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class PersonChip;
class SpacePicker;

// The top of a meeting's page: the workspace suggestion, the title with "Ask
// about this meeting", the facts (start, length, application, space, end
// reason), the people and the topics. Rebuilt from the meeting on every
// change. A move to another workspace that fails shows its reason here.
// Main thread.
class MeetingHeader : public QWidget {
    Q_OBJECT

public:
    // The share sheet comes from `screens`.
    MeetingHeader(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);

    void setMeeting(const MeetingRecord &meeting);

    QString titleText() const;
    QStringList factTexts() const;
    QStringList peopleTexts() const;
    QList<PersonChip *> personChips() const;
    QStringList topicTexts() const;
    QWidget *suggestionRow() const { return m_suggestion; }
    QPushButton *keepHereButton() const { return m_keepHere; }
    QPushButton *moveButton() const { return m_move; }
    QPushButton *askButton() const { return m_ask; }
    QPushButton *shareButton() const { return m_share; }
    SpacePicker *spaceButton() const { return m_space; }
    // The space menu as it would open now.
    QMenu *spaceMenu() const;
    QString errorText() const;
    // Moves the meeting to another local workspace; shows the reason when it fails.
    void moveTo(const QString &workspaceID);

private:
    void clear();

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    std::optional<MeetingRecord> m_meeting;
    QVBoxLayout *m_column;
    QWidget *m_suggestion = nullptr;
    QPushButton *m_keepHere = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_ask = nullptr;
    QPushButton *m_share = nullptr;
    SpacePicker *m_space = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_error;
    QString m_errorText;
    QList<QWidget *> m_facts;
    QWidget *m_people = nullptr;
    QWidget *m_topics = nullptr;
};

} // namespace doduvadiv::app
