#pragma once

#include "learning/Recipe.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The sheet in which a recipe's name, description and prompt are written:
// a new or own recipe is kept in "recipes.json" (and shared with the active
// team first when asked), a team recipe is updated on the server only. A
// failure shows in red and the sheet stays open with what was typed.
// Main thread.
class RecipeEditor : public QDialog {
    Q_OBJECT

public:
    RecipeEditor(AppModel &model, Recipe recipe, QWidget *parent = nullptr);

    // Opened on a blank recipe (no name and no prompt), whatever is typed since.
    bool isNew() const { return m_recipe.name.isEmpty() && m_recipe.prompt.isEmpty(); }
    // The typed texts, trimmed as they are saved.
    Recipe edited() const;
    bool canSave() const;
    void save();

    const Recipe &recipe() const { return m_recipe; }
    bool saving() const { return m_saving; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *detailField() const { return m_detail; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QCheckBox *shareToggle() const { return m_share; }
    QLabel *problemLabel() const { return m_problem; }
    QLabel *titleLabel() const { return m_title; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void refresh();

    QPointer<AppModel> m_model;
    Recipe m_recipe;
    bool m_saving = false;
    QLabel *m_title = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_detail = nullptr;
    QPlainTextEdit *m_prompt = nullptr;
    QCheckBox *m_share = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace doduvadiv::app
