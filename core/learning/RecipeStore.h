#pragma once

#include "learning/Recipe.h"

#include <QString>
#include <vector>

namespace doduvadiv {

// The user's own recipes, "recipes.json": a compact array, no file while
// there are none. One record that does not decode (a category from a later
// version, say) makes the file unreadable: it reads as no recipes and is
// kept aside before the next write, never written over. Blocks on the
// caller's thread.
struct RecipeStore {
    QString path;

    explicit RecipeStore(QString path) : path(std::move(path)) {}

    std::vector<Recipe> all() const;
    // Adds the recipe as the user's own, or replaces the stored one with its
    // id in place. False (logged, the reason in `failure` when given) when
    // nothing was written.
    bool save(Recipe recipe, QString *failure = nullptr) const;
    // Removes every recipe with that id, rewriting the rest.
    bool remove(const QString &id) const;

private:
    std::vector<Recipe> read(bool *unreadable) const;
    // Writes the whole list; an empty list removes the file.
    bool write(const std::vector<Recipe> &recipes, bool unreadable, QString *failure = nullptr) const;
};

} // namespace doduvadiv
