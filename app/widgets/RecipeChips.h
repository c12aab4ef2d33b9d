#pragma once

#include "learning/Recipe.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QAbstractButton;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

// A row of small buttons that each run one recipe in Ask, then "All recipes"
// at the trailing edge, which opens the recipes library. Main thread.
class RecipeChips : public QWidget {
    Q_OBJECT

public:
    RecipeChips(AppModel &model, MainNavigation &nav, std::vector<Recipe> recipes, QWidget *parent = nullptr);
    // The row of the empty Ask screen: three built-in recipes, shown only
    // while Ask is not narrowed to one meeting.
    static RecipeChips *forAskStart(AppModel &model, MainNavigation &nav, QWidget *parent);

    const std::vector<Recipe> &recipes() const { return m_recipes; }
    QList<QAbstractButton *> chips() const { return m_chips; }
    QAbstractButton *allRecipesButton() const { return m_all; }

private:
    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    std::vector<Recipe> m_recipes;
    QList<QAbstractButton *> m_chips;
    QAbstractButton *m_all = nullptr;
};

} // namespace doduvadiv::app
