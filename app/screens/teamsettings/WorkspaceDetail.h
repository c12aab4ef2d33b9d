#pragma once

#include "team/Teams.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace doduvadiv {
class AppModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class FormSection;

// One team in full, as sections of the Team settings: its name and members
// (managers rename, change roles and remove), leaving or deleting it, sharing
// meeting counts, inviting people and how people at the account's domain may
// join. Built for one team: a newer record of the same team updates it in
// place, keeping what the user is typing; another team builds a new detail,
// so no control acts on another team. Nothing changes here ahead of the
// server's reply. Main thread.
class WorkspaceDetail : public QWidget {
    Q_OBJECT
public:
    WorkspaceDetail(AppModel &model, const Teams::Workspace &space, QWidget *parent = nullptr);

    const Teams::Workspace &space() const { return m_space; }
    FormSection *teamSection() const { return m_team; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *leaveOrDelete() const { return m_end; }
    QCheckBox *countsToggle() const { return m_counts; }
    QComboBox *joinPicker() const { return m_join; }
    // Each member row's texts: "name|second line|role".
    QStringList memberRows() const { return m_rows; }
    // The row menu of a member; none when the viewer may not change them.
    QMenu *memberMenu(const Teams::Member &member);
    // "Delete <name>?" asked, then deleted.
    void confirmDelete();

    // Shows a newer record of the same team, and the account's domain now;
    // a rename being typed stays. False when it cannot (another team, or the
    // viewer gained or lost the right to manage it): a new detail is needed.
    bool update(const Teams::Workspace &space);

    static QString header(const Teams::Workspace &space);

private:
    void fillMembers();
    void fillJoining();

    QPointer<AppModel> m_model;
    Teams::Workspace m_space;
    FormSection *m_team;
    QLineEdit *m_name = nullptr;
    QWidget *m_members;
    QPushButton *m_end;
    QCheckBox *m_counts;
    QWidget *m_joining = nullptr; // the joining section's rows
    std::optional<QString> m_domain; // the account's, as the joining rows show it
    QComboBox *m_join = nullptr;
    QStringList m_rows;
};

} // namespace doduvadiv::app
