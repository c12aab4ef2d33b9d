#pragma once

#include "records/MeetingRecord.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QShortcut;
class QToolButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class FormattedMessageEditor;

// The follow-up message of a recapped meeting: drafted by the language model
// in e-mail or Slack style, edited in place (each change is saved through the
// app model), redrafted, and copied with its formatting. Never sends
// anything. Main thread.
class FollowUpCard : public QWidget {
    Q_OBJECT

public:
    enum class State { Empty, DraftingFirst, Ready, Redrafting };
    static constexpr int copiedMs = 1500;

    FollowUpCard(AppModel &model, const MeetingRecord &meeting, QWidget *parent = nullptr);

    // The meeting as stored now; the editor follows a changed draft.
    void setMeeting(const MeetingRecord &meeting);
    State state() const;
    const QString &text() const { return m_text; }
    bool copied() const { return m_copied; }
    void copy();

    FormattedMessageEditor *editor() const { return m_editor; }
    QPushButton *draftButton() const { return m_draft; }
    QPushButton *redraftButton() const { return m_redraft; }
    QPushButton *copyButton() const { return m_copy; }
    QToolButton *emailSegment() const { return m_email; }
    QToolButton *slackSegment() const { return m_slack; }
    QLabel *draftingLabel() const { return m_drafting; }
    QLabel *explanation() const { return m_explanation; }
    QLabel *note() const { return m_note; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void takeStored();

    QPointer<AppModel> m_model;
    QString m_id;
    std::optional<FollowUpDraft> m_stored;
    QString m_text;
    bool m_copied = false;
    QWidget *m_picker;
    QToolButton *m_email;
    QToolButton *m_slack;
    BusyIndicator *m_busy;
    QLabel *m_drafting;
    QPushButton *m_draft;
    QPushButton *m_redraft;
    QPushButton *m_copy;
    QShortcut *m_copyKey;
    FormattedMessageEditor *m_editor;
    QLabel *m_note;
    QLabel *m_explanation;
};

} // namespace doduvadiv::app
