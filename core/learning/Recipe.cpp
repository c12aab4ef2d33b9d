#include "learning/Recipe.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "records/RecordJSON.h"

namespace doduvadiv {

namespace {
const QString recipeCompanyPlaceholder = QStringLiteral("{company}");
} // namespace

QString rawValue(Recipe::Category category) {
    switch (category) {
    case Recipe::Category::Week:
        return QStringLiteral("week");
    case Recipe::Category::Customers:
        return QStringLiteral("customers");
    case Recipe::Category::Sales:
        return QStringLiteral("sales");
    case Recipe::Category::Product:
        return QStringLiteral("product");
    case Recipe::Category::Coaching:
        return QStringLiteral("coaching");
    case Recipe::Category::Writing:
        break;
    }
    return QStringLiteral("writing");
}

std::optional<Recipe::Category> categoryFrom(const QString &raw) {
    for (Recipe::Category c : allCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

QString rawValue(Recipe::Origin origin) {
    switch (origin) {
    case Recipe::Origin::BuiltIn:
        return QStringLiteral("builtIn");
    case Recipe::Origin::Mine:
        return QStringLiteral("mine");
    case Recipe::Origin::Team:
        break;
    }
    return QStringLiteral("team");
}

std::optional<Recipe::Origin> originFrom(const QString &raw) {
    for (Recipe::Origin o : {Recipe::Origin::BuiltIn, Recipe::Origin::Mine, Recipe::Origin::Team})
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

QString Recipe::request(const std::optional<QString> &company) const {
    if (!company || company->isEmpty())
        return QString(prompt).replace(recipeCompanyPlaceholder, QStringLiteral("the customers in my meetings"));
    const QString filled = QString(prompt).replace(recipeCompanyPlaceholder, *company);
    if (filled != prompt)
        return filled;
    return prompt + QStringLiteral("\n\nFocus on my meetings with ") + *company + QLatin1Char('.');
}

bool Recipe::matches(const QString &search) const {
    const QString text = Text::trimmedBlanks(search);
    if (text.isEmpty())
        return true;
    for (const QString *field : {&name, &description, &prompt})
        if (field->contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

Recipe Recipe::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Recipe"));
    Recipe out;
    out.id = r.string(QStringLiteral("id"));
    out.name = r.string(QStringLiteral("name"));
    out.description = r.string(QStringLiteral("description"));
    out.prompt = r.string(QStringLiteral("prompt"));
    out.symbol = r.string(QStringLiteral("symbol"));
    out.category = RecordJSON::enumeration<Category>(r, QStringLiteral("category"), categoryFrom);
    out.origin = RecordJSON::enumeration<Origin>(r, QStringLiteral("origin"), originFrom);
    out.author = r.optionalString(QStringLiteral("author"));
    out.canDelete = r.boolean(QStringLiteral("canDelete"));
    return out;
}

QJsonObject Recipe::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("description"), description},
                  {QStringLiteral("prompt"), prompt},
                  {QStringLiteral("symbol"), symbol},
                  {QStringLiteral("category"), rawValue(category)},
                  {QStringLiteral("origin"), rawValue(origin)},
                  {QStringLiteral("canDelete"), canDelete}};
    JSON::insertOptional(o, QStringLiteral("author"), author);
    return o;
}

} // namespace doduvadiv
