#include "RecipeScreens.h"

#include "screens/recipes/RecipesView.h"
#include "window/MainView.h"

namespace doduvadiv::app {

void registerRecipeScreens() {
    // A new page each time the section shows: search and open sheets do not outlive it.
    MainView::registerScreen(MainNavigation::Section::Recipes,
                             [](AppModel &model, MainNavigation &, QWidget *parent) -> QWidget * {
                                 return new RecipesView(model, parent);
                             });
}

} // namespace doduvadiv::app
