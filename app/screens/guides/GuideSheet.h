#pragma once

#include "screens/guides/GuideEditor.h"
#include "team/TeamTools.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QMessageBox>

#include <QPointer>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class BusyIndicator;
class ClampedText;
class MarkdownView;
class TeamProblemRow;

// One of the active team's guides in a window-modal sheet of 760 × 640: the
// full guide fetched on opening, its title, author and rendered text; Copy,
// Edit, the view-only link and Delete for those who may manage it; Done
// (Return). Which list entry it was opened for never changes; the link state
// follows the team's guide list. Main thread.
class GuideSheet : public QDialog {
    Q_OBJECT
public:
    enum class Content { Loading, Failed, Showing, Editing };

    GuideSheet(AppModel &model, TeamTools::Guide listed, QWidget *parent = nullptr);

    const TeamTools::Guide &listed() const { return m_listed; }
    // The list's entry of the same guide, else the one opened.
    TeamTools::Guide current() const;
    const std::optional<TeamTools::Guide> &guide() const { return m_guide; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &newLink() const { return m_newLink; }
    bool linking() const { return m_linking; }
    bool editing() const { return m_editing; }
    Content content() const;

    // Fetches the full guide; without an active team it says so.
    QCoro::Task<void> load();
    void link(bool on, int days);
    void setEditing(bool editing);
    void copy();
    // Asks first; "Delete Guide" deletes for everyone.
    void askToDelete();
    QMessageBox *deleteConfirmation() const { return m_confirm; }
    void deleteGuide();

    QString titleText() const;
    QString authorText() const;
    QString linkBarText() const; // empty while the bar is hidden
    QString expiryText() const;
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *editButton() const { return m_edit; }
    QToolButton *linkButton() const { return m_linkButton; }
    QMenu *linkMenu() const { return m_linkMenu; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *doneButton() const { return m_done; }
    GuideEditor *editor() const { return m_editor; }
    MarkdownView *view() const { return m_view; }
    TeamProblemRow *problemLine() const { return m_problemLine; }

    static QString demoText();

private:
    void refresh();
    void rebuildLinkMenu();

    QPointer<AppModel> m_model;
    TeamTools::Guide m_listed;
    std::optional<TeamTools::Guide> m_guide;
    bool m_editing = false;
    std::optional<QString> m_problem;
    std::optional<QString> m_newLink;
    bool m_linking = false;

    ClampedText *m_title;
    ClampedText *m_author;
    QPushButton *m_copy;
    QPushButton *m_edit;
    QToolButton *m_linkButton;
    QMenu *m_linkMenu;
    QPushButton *m_delete;
    QPushButton *m_done;
    QWidget *m_linkBar;
    QLabel *m_linkLead;
    QLabel *m_linkURL;
    QLabel *m_linkNote;
    QLabel *m_expiry;
    TeamProblemRow *m_problemLine;
    QStackedWidget *m_content;
    BusyIndicator *m_spinner;
    TeamProblemRow *m_failed;
    QScrollArea *m_scroll;
    MarkdownView *m_view;
    QPointer<GuideEditor> m_editor;
    QPointer<QMessageBox> m_confirm;
};

} // namespace doduvadiv::app
