/*
 * Keeps the user's own recipes in one JSON array, changed by reading the whole list, editing it in
 * memory and writing it back. Reading also reports whether the file was unreadable, and each
 * change passes that on to the write or removal that follows.
 */
#include "learning/RecipeStore.h"

#include "base/JSON.h"
#include "quiz/StoreFile.h"

#include <QJsonArray>

namespace doduvadiv {

namespace {
std::vector<Recipe> decodeRecipes(const QJsonDocument &document) {
    if (!document.isArray())
        throw DecodeError(QStringLiteral("recipes.json: not an array"));
    return JSON::Reader::decodeArray<Recipe>(document.array(), QStringLiteral("recipes.json"));
}
} // namespace

std::vector<Recipe> RecipeStore::read(bool *unreadable) const {
    return StoreFile::read(path, decodeRecipes, unreadable).value_or(std::vector<Recipe>());
}

std::vector<Recipe> RecipeStore::all() const { return read(nullptr); }

bool RecipeStore::save(Recipe recipe, QString *failure) const {
    // Whatever origin the recipe came with, the stored copy is the user's own and can be deleted.
    recipe.origin = Recipe::Origin::Mine;
    recipe.canDelete = true;
    bool unreadable = false;
    std::vector<Recipe> recipes = read(&unreadable);
    const auto same = std::find_if(recipes.begin(), recipes.end(), [&](const Recipe &r) { return r.id == recipe.id; });
    // An edited recipe keeps its place in the list; a new one goes to the end.
    if (same != recipes.end())
        *same = std::move(recipe);
    else
        recipes.push_back(std::move(recipe));
    return write(recipes, unreadable, failure);
}

bool RecipeStore::remove(const QString &id) const {
    bool unreadable = false;
    std::vector<Recipe> recipes = read(&unreadable);
    // An unknown id removes nothing, yet the list is still written back.
    std::erase_if(recipes, [&](const Recipe &r) { return r.id == id; });
    return write(recipes, unreadable);
}

bool RecipeStore::write(const std::vector<Recipe> &recipes, bool unreadable, QString *failure) const {
    // With the last recipe gone the file is removed rather than left as an empty array.
    if (recipes.empty())
        return StoreFile::remove(path, unreadable);
    return StoreFile::write(path, unreadable, QJsonDocument(JSON::toValue(recipes).toArray()), JSON::Format::Compact,
                            failure);
}

} // namespace doduvadiv
