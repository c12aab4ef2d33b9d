#pragma once

#include "widgets/ScreenTable.h"
#include "model/navigation/MainNavigation.h"
#include "records/ArchiveItem.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace doduvadiv {
class AppModel;
class ArchiveFilter;
class ArchiveListModel;
}

namespace doduvadiv::app {

class ArchiveDetail;
class ArtifactRow;
class LazyRows;
class NewDocumentSheet;

// The Artifacts section: the generated documents, presentations and canvases
// of the window's space, searchable, in a list beside the selected one's
// detail; "New" asks the AI for a document or presentation. Another screen
// shows an artifact here through the model's focus request. Up and Down in
// the list move the selection. Main thread.
class ArchiveView : public QWidget {
    Q_OBJECT
public:
    static constexpr int listWidth = 232;
    // Canvases at the top of the list whose pages load once the screen shows,
    // while the user looks at it: their first showing then only swaps pages.
    static constexpr int canvasesAhead = 5;
    static constexpr int aheadDelayMs = 200;

    // The detail's canvas page comes from `screens`.
    ArchiveView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent = nullptr);

    QString titleText() const;
    QLineEdit *searchField() const { return m_search; }
    QToolButton *newButton() const { return m_new; }
    QMenu *newMenu() const { return m_newMenu; }
    LazyRows *list() const { return m_list; }
    ArchiveFilter *rows() const { return m_rows; }
    ArtifactRow *row(const QString &id) const;
    ArchiveDetail *detail() const { return m_detail; }
    bool showsEmptyList() const;
    // Which of the detail region's three faces shows.
    enum class Face { Detail, Writing, Placeholder };
    Face face() const;
    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &id);
    // Moves the selection by one row; false when the key is not used.
    bool step(int delta);
    // Shows what the model's focus request names, or the first artifact.
    void focus();
    // The row menu (as a secondary click builds it), not shown.
    QMenu *menuFor(const QString &id);
    void openSheet(ArchiveItem::Kind kind);
    NewDocumentSheet *sheet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void updateTitle();
    void updateDetail();
    void prepareCanvases();

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    bool m_shownOnce = false;
    std::optional<QString> m_selection;
    ArchiveListModel *m_source;
    ArchiveFilter *m_rows;
    QLabel *m_title;
    QLineEdit *m_search;
    QToolButton *m_new;
    QMenu *m_newMenu;
    QStackedWidget *m_listStack;
    LazyRows *m_list;
    QWidget *m_emptyList;
    QStackedWidget *m_detailStack;
    ArchiveDetail *m_detail;
    QWidget *m_writing;
    QWidget *m_placeholder;
    QPointer<QMenu> m_menu;
    QPointer<NewDocumentSheet> m_sheet;
};

} // namespace doduvadiv::app
