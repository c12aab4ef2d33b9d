#pragma once

#include "model/recipes/RecipeFilterModel.h"
#include "screens/recipes/RecipeEditor.h"
#include "screens/recipes/RecipePreview.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace doduvadiv {
class AppModel;
class RecipeListModel;
} // namespace doduvadiv

namespace doduvadiv::app {

class LazyRows;

// The Recipes page of the main window: the built-in library with the user's
// and the team's own recipes, the user's, and the team's, as card grids with
// search and, in the library, a category filter. Runs, previews, writes,
// copies, shares and deletes recipes through the app model. Tab and category
// outlive the page ("recipesTab", "recipesCategory"); the rest is the page's.
// Main thread.
class RecipesView : public QWidget {
    Q_OBJECT

public:
    using Tab = RecipeFilterModel::Tab;

    explicit RecipesView(AppModel &model, QWidget *parent = nullptr);
    ~RecipesView() override;

    // The editable own copy "Save a Copy…" opens.
    static Recipe copy(const Recipe &recipe);
    // A blank own recipe for "Create".
    static Recipe blank();

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    // The raw value of the chosen category; empty for all.
    const QString &category() const { return m_category; }
    void setCategory(const QString &raw);
    void setSearch(const QString &text);
    const std::optional<QString> &problem() const { return m_problem; }

    // The items of a card's context menu, in order.
    void fillMenu(QMenu *menu, const Recipe &recipe);
    void run(const Recipe &recipe);
    void preview(const Recipe &recipe);
    void edit(const Recipe &recipe);
    void share(const Recipe &recipe);
    void remove(const Recipe &recipe);

    // ---- parts, for tests ----
    LazyRows *ownGrid() const { return m_ownGrid; }
    LazyRows *libraryGrid() const { return m_libraryGrid; }
    QLabel *ownTitle() const { return m_ownTitle; }
    QWidget *categoryRow() const { return m_categoryRow; }
    QList<QAbstractButton *> pills() const { return m_pills; }
    QList<QToolButton *> segments() const { return m_segments; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *createButton() const { return m_create; }
    QLabel *problemLabel() const { return m_problemLabel; }
    QWidget *emptyState() const { return m_empty; }
    RecipePreview *openPreview() const { return m_preview; }
    RecipeEditor *openEditor() const { return m_editor; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildTabRow();
    QWidget *buildCategoryRow();
    void refresh();
    void refreshSegments();
    void setProblem(const std::optional<QString> &problem);
    // Loads the team's recipes when the page first shows and when the active team changes.
    void followTeam();

    QPointer<AppModel> m_model;
    RecipeListModel *m_mine = nullptr;
    RecipeListModel *m_team = nullptr;
    RecipeListModel *m_library = nullptr;
    RecipeFilterModel *m_own = nullptr;
    RecipeFilterModel *m_builtIn = nullptr;

    Tab m_tab = Tab::Discover;
    QString m_category;
    std::optional<QString> m_problem;
    std::optional<std::optional<QString>> m_loadedFor; // the team the last load was for

    QScrollArea *m_scroll = nullptr;
    QPushButton *m_create = nullptr;
    QList<QToolButton *> m_segments;
    QLineEdit *m_search = nullptr;
    QLabel *m_problemLabel = nullptr;
    QLabel *m_ownTitle = nullptr;
    LazyRows *m_ownGrid = nullptr;
    QWidget *m_categoryRow = nullptr;
    QList<QAbstractButton *> m_pills;
    LazyRows *m_libraryGrid = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    QPointer<RecipePreview> m_preview;
    QPointer<RecipeEditor> m_editor;
};

} // namespace doduvadiv::app
