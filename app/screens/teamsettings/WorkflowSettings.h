#pragma once

#include "model/team/TeamToolsState.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class FormSection;
class TeamProblemRow;

// Connects one work tool for the whole team: its credential and the few
// settings its kind needs, handed to the save action; closes on success and
// shows the server's complaint otherwise. 480 wide; Return connects, Escape
// cancels. Main thread.
class ConnectSheet : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<void>(QString secret, QMap<QString, QString> config)>;
    ConnectSheet(TeamTools::Kind kind, Save save, QWidget *parent = nullptr);

    TeamTools::Kind kind() const { return m_kind; }
    QLineEdit *secretField() const { return m_secret; }
    QLineEdit *channelField() const { return m_channel; }
    QLineEdit *siteField() const { return m_site; }
    QLineEdit *emailField() const { return m_email; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString problemText() const; // empty while none
    bool working() const { return m_working; }
    void connectTool();

private:
    void sync();

    TeamTools::Kind m_kind;
    Save m_save;
    QLineEdit *m_secret;
    QLineEdit *m_channel = nullptr;
    QLineEdit *m_site = nullptr;
    QLineEdit *m_email = nullptr;
    TeamProblemRow *m_problem;
    QPushButton *m_cancel;
    QPushButton *m_connect;
    bool m_working = false;
};

// The team's automations for its owners and admins: the connected work
// tools (connect, disconnect), the automation rules (on, off, delete), a form
// to add one and the recent runs. Built for one team; everything goes to the
// server and shows from its replies. Main thread.
class WorkflowSettings : public QWidget {
    Q_OBJECT
public:
    WorkflowSettings(AppModel &model, const QString &workspace, QWidget *parent = nullptr);

    WorkflowState *state() const { return m_state.get(); }
    std::shared_ptr<WorkflowState> sharedState() const { return m_state; }
    void load();
    void change(WorkflowState::Work work);
    void addRule();
    // The row of one tool: its name, summary or purpose, and its button.
    QWidget *connectionRow(TeamTools::Kind kind) const;
    QPushButton *connectionButton(TeamTools::Kind kind) const;
    QString connectionCaption(TeamTools::Kind kind) const;
    bool notReadyShown() const;
    // "title|caption" per rule row.
    QStringList ruleRows() const;
    QCheckBox *ruleSwitch(int row) const;
    QAbstractButton *ruleDelete(int row) const;
    QStringList runLines() const;
    QToolButton *runsToggle() const { return m_runsToggle; }
    QComboBox *triggerPicker() const { return m_when; }
    QComboBox *actionPicker() const { return m_then; }
    QComboBox *targetPicker() const { return m_targetPick; }
    QLineEdit *targetField() const { return m_targetText; }
    QString targetLabel() const;
    QString noteText() const; // empty while not shown
    QPushButton *addButton() const { return m_add; }
    ConnectSheet *connectSheet() const { return m_sheet; }
    QString problemText() const;

private:
    void follow();
    void rebuildTools();
    void rebuildRules();
    void syncEditor();
    void openConnect(TeamTools::Kind kind);

    QPointer<AppModel> m_model;
    std::shared_ptr<WorkflowState> m_state;
    FormSection *m_tools;
    QWidget *m_toolRows;
    QWidget *m_ruleRows;
    QWidget *m_runs;
    QToolButton *m_runsToggle;
    QWidget *m_runLines;
    QComboBox *m_when;
    QComboBox *m_then;
    QLabel *m_targetName;
    QComboBox *m_targetPick;
    QLineEdit *m_targetText;
    QWidget *m_targetRow = nullptr;
    QLabel *m_note;
    QPushButton *m_add;
    FormSection *m_problemSection;
    TeamProblemRow *m_problem;
    QPointer<ConnectSheet> m_sheet;
    QList<QCheckBox *> m_switches;
    QList<QAbstractButton *> m_deletes;
    QStringList m_ruleTexts;
    QStringList m_runTexts;
    bool m_syncing = false;
};

} // namespace doduvadiv::app
