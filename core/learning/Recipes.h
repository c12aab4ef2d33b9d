#pragma once

#include "learning/Recipe.h"

#include <QStringList>
#include <vector>

// The built-in recipes. The team's shared recipes join this namespace in
// core/team (TeamRecipes.h).
namespace doduvadiv::Recipes {

// The eleven built-in recipes, in library order; built once.
const std::vector<Recipe> &library();
// The built-in recipes with those ids, in the order asked (unknown ids
// skipped, a repeated id repeated).
std::vector<Recipe> named(const QStringList &ids);
// The built-in recipes of a category, in library order.
std::vector<Recipe> quick(Recipe::Category category);

} // namespace doduvadiv::Recipes
