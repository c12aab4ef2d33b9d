#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// A saved prompt the user runs in Ask with one click: built in, the user's
// own ("recipes.json") or shared in a team workspace. Plain value, any thread.
struct Recipe {
    enum class Category { Week, Customers, Sales, Product, Coaching, Writing };
    enum class Origin { BuiltIn, Mine, Team };

    QString id;
    QString name;
    QString description;
    QString prompt; // may hold the placeholder "{company}"
    QString symbol; // the card's icon name
    Category category = Category::Week;
    Origin origin = Origin::Mine;
    std::optional<QString> author; // who shared it (team recipes)
    bool canDelete = true;

    // The prompt to send: the company in place of "{company}", or a closing
    // sentence naming it when the prompt has no placeholder; without a
    // company the placeholder becomes "the customers in my meetings".
    QString request(const std::optional<QString> &company) const;
    // Blank search text (tabs and space separators trimmed) matches
    // everything; otherwise the name, description or prompt must contain it,
    // case aside.
    bool matches(const QString &search) const { return matchesQuery(searchText(), query(search)); }
    // The same test in two halves, for searching many recipes with one text:
    // the recipe's texts folded once, the search text trimmed and folded once.
    QString searchText() const;
    static QString query(const QString &search);
    static bool matchesQuery(const QString &searchText, const QString &query) {
        return query.isEmpty() || searchText.contains(query);
    }
    // What every screen shows as the name and description: the translatable
    // texts of a built-in recipe known by id, the stored ones otherwise.
    QString title() const;
    QString blurb() const;

    // Strict: every key but "author" required, known category and origin;
    // throws DecodeError.
    static Recipe fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Recipe &) const = default;
};

QString rawValue(Recipe::Category category);
std::optional<Recipe::Category> categoryFrom(const QString &raw);
// "Across your week", "Customers", …: read anew each time, in the current language.
QString title(Recipe::Category category);
QString rawValue(Recipe::Origin origin);
std::optional<Recipe::Origin> originFrom(const QString &raw);
inline constexpr Recipe::Category allCategories[] = {Recipe::Category::Week,    Recipe::Category::Customers,
                                                     Recipe::Category::Sales,   Recipe::Category::Product,
                                                     Recipe::Category::Coaching, Recipe::Category::Writing};

} // namespace doduvadiv
