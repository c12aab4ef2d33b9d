#pragma once

#include "widgets/ScreenTable.h"
#include "model/team/SharingRules.h"

#include "base/TaskHandle.h"
#include "records/MeetingRecord.h"
#include "team/Shares.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class TeamProblemRow;

// The inputs and outcome of one presentation of the share sheet. Saves keep
// it alive and write to it, also after the sheet closed. Main thread.
class ShareSheetState : public QObject {
    Q_OBJECT
public:
    std::optional<QString> workspace;
    bool withTranscript = false;
    bool linkOn = false;
    int linkDays = 30;
    bool working = false;
    std::optional<QString> problem;
    bool copied = false;
    void changed() { Q_EMIT updated(); }
Q_SIGNALS:
    void updated();
    // A save succeeded that ends the sheet.
    void done();
};

// Shares one meeting's recap with the active team, through a public link, or
// both; changes or renews the share, copies its link or stops sharing. Every
// change goes through the model's share action; the sheet reads the outcome
// back from the model. A window-modal dialog, 520 wide. Main thread.
class ShareRecapSheet : public QDialog {
    Q_OBJECT
public:
    using Content = SharingRules::ShareContent;

    // The sign-in, signed out, comes from `screens`.
    ShareRecapSheet(AppModel &model, MeetingRecord meeting, const ScreenTable &screens, QWidget *parent = nullptr);
    ~ShareRecapSheet() override;
    // Opens a sheet for the meeting over `parent`'s window; it deletes itself when closed.
    static ShareRecapSheet *present(AppModel &model, const MeetingRecord &meeting, const ScreenTable &screens,
                                    QWidget *parent);

    static constexpr int sheetWidth = 520;

    // The one path to the account server.
    void save(std::optional<QString> workspace, Shares::LinkMode link);

    Content content() const;
    const ShareSheetState &state() const { return *m_state; }
    bool loaded() const { return m_loaded; }
    QString titleText() const;
    QString noteText() const;
    QString linkText() const;
    QString expiryText() const;
    std::optional<QString> problemText() const;

    QPushButton *workButton() const { return m_work; }
    QCheckBox *teamToggle() const { return m_team; }
    QLabel *noTeamText() const { return m_noTeam; }
    QCheckBox *transcriptToggle() const { return m_transcript; }
    QCheckBox *linkToggle() const { return m_link; }
    QComboBox *daysPicker() const { return m_days; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *newLinkButton() const { return m_newLink; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *mainButton() const { return m_main; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    void openingLoad();
    void copyLink();
    const MeetingRecord &live() const;

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    MeetingRecord m_meeting;
    std::shared_ptr<ShareSheetState> m_state;
    TaskHandle m_load;
    bool m_loaded = false;

    QLabel *m_title;
    QWidget *m_personal;
    QPushButton *m_work;
    QWidget *m_form;
    QCheckBox *m_team;
    QLabel *m_noTeam;
    QCheckBox *m_transcript;
    QCheckBox *m_link;
    QWidget *m_linkRow;
    QLabel *m_url;
    QPushButton *m_copy;
    QPushButton *m_newLink;
    QLabel *m_expiry;
    QWidget *m_daysRow;
    QComboBox *m_days;
    QLabel *m_note;
    QWidget *m_signIn;
    QWidget *m_noRecap;
    TeamProblemRow *m_problem;
    QPushButton *m_stop;
    QPushButton *m_cancel;
    QPushButton *m_main;
};

} // namespace doduvadiv::app
