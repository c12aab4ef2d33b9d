/*
 * Gives recipes their texts and their stored form: the prompt with a company filled in, the folded
 * text used for searching, the title and blurb to show, and the JSON read and written. Categories
 * and origins pass through fixed words on their way to and from JSON, and each reverse lookup
 * tries those same words, so the two directions can't drift apart. Built-in recipes take their
 * shown texts from a translated table found by id, while the others show what is stored in them.
 */
#include "learning/Recipe.h"

#include "base/JSON.h"
#include "base/Text.h"
#include "records/RecordJSON.h"

#include <QCoreApplication>
#include <QHash>

namespace doduvadiv {

namespace {
// Matched exactly, case included, and replaced wherever it occurs in a prompt.
const QString recipeCompanyPlaceholder = QStringLiteral("{company}");

struct BuiltInText {
    QString title;
    QString blurb;
};

// Made once, in the language of that moment; only read afterwards.
const QHash<QString, BuiltInText> &builtInText() {
    static const QHash<QString, BuiltInText> table = [] {
        // Qt looks a translation up by context and source text together. If "Recipe" or an English
        // text changes here without the translation files following, the English text is shown.
        auto tr = [](const char *text) { return QCoreApplication::translate("Recipe", text); };
        // The keys are recipe ids. A built-in recipe whose id isn't listed shows its stored name
        // and description instead.
        return QHash<QString, BuiltInText>{
            {QStringLiteral("recap-week"),
             {tr("Recap my week"), tr("The week's meetings in a few bullets: decisions, open questions and what's next.")}},
            {QStringLiteral("open-todos"),
             {tr("List recent todos"), tr("Everything you said you'd do in recent meetings, still open.")}},
            {QStringLiteral("suggest-topics"),
             {tr("Suggest topics for my next 1:1"),
              tr("What to raise next time, from what came up and what's still open.")}},
            {QStringLiteral("coach-me"), {tr("Coach me"), tr("Honest feedback on how you ran your recent meetings.")}},
            {QStringLiteral("revenue-review"),
             {tr("Weekly revenue review"),
              tr("Deal and account risks, plus expansion opportunities, from customer calls.")}},
            {QStringLiteral("pipeline-prep"),
             {tr("Pipeline prep"), tr("Key deal updates, risks and progress for a pipeline review.")}},
            {QStringLiteral("product-feedback"),
             {tr("Gather product feedback"),
              tr("Feature requests, complaints and praise from customer calls, grouped by theme.")}},
            {QStringLiteral("customer-health"),
             {tr("Customer health check"),
              tr("How things stand with a customer: sentiment, open issues and what they're waiting on.")}},
            {QStringLiteral("call-prep"),
             {tr("Prep for my next customer call"),
              tr("History, open items and good questions before you talk to them again.")}},
            {QStringLiteral("write-prd"), {tr("Write a PRD"), tr("A product requirements doc from what was discussed.")}},
            {QStringLiteral("weekly-update"),
             {tr("Write my weekly update"), tr("A status update for your manager or team, from this week's meetings.")}},
        };
    }();
    return table;
}
} // namespace

// These words are stored by toJson, so renaming one makes recipes saved earlier fail to decode.
// The switch has no default, which lets the compiler warn about a category added without a word;
// the last case leaves the switch so that every path returns.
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

// Looks for the category whose word equals raw, case included. A new category must also be added
// to allCategories, or its word is written but not recognised when read back.
std::optional<Recipe::Category> categoryFrom(const QString &raw) {
    for (Recipe::Category c : allCategories)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

QString title(Recipe::Category category) {
    switch (category) {
    case Recipe::Category::Week:
        return QCoreApplication::translate("Recipe", "Across your week");
    case Recipe::Category::Customers:
        return QCoreApplication::translate("Recipe", "Customers");
    case Recipe::Category::Sales:
        return QCoreApplication::translate("Recipe", "Sales");
    case Recipe::Category::Product:
        return QCoreApplication::translate("Recipe", "Product");
    case Recipe::Category::Coaching:
        return QCoreApplication::translate("Recipe", "Coaching");
    case Recipe::Category::Writing:
        break;
    }
    return QCoreApplication::translate("Recipe", "Writing");
}

// Stored by toJson like the category words, so these have to stay as they are too.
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
    // There is no shared list of origins: a new one has to be added here by hand.
    for (Recipe::Origin o : {Recipe::Origin::BuiltIn, Recipe::Origin::Mine, Recipe::Origin::Team})
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

QString Recipe::request(const std::optional<QString> &company) const {
    if (!company || company->isEmpty())
        return QString(prompt).replace(recipeCompanyPlaceholder, QStringLiteral("the customers in my meetings"));
    // replace() changes the string in place, so it works on a copy and prompt stays as stored.
    const QString filled = QString(prompt).replace(recipeCompanyPlaceholder, *company);
    // A difference from the stored prompt shows that the placeholder was there. With the company
    // "City Library", "Notes on {company}" becomes "Notes on City Library", while "List the risks"
    // gets the closing sentence instead.
    if (filled != prompt)
        return filled;
    return prompt + QStringLiteral("\n\nFocus on my meetings with ") + *company + QLatin1Char('.');
}

// Folded the same way as query(), since matchesQuery compares the two exactly.
QString Recipe::searchText() const {
    // Fields apart, so a search never matches across the end of one.
    return (name + QChar(0x1) + description + QChar(0x1) + prompt).toCaseFolded();
}

// Trims the ends only; spaces between words stay and must match: " Weekly  Update " doesn't find
// "weekly update".
QString Recipe::query(const QString &search) { return Text::trimmedBlanks(search).toCaseFolded(); }

QString Recipe::title() const {
    // The origin is checked first, so a user's or team's recipe that happens to share a built-in
    // id keeps its own name.
    if (origin == Origin::BuiltIn)
        if (const auto found = builtInText().constFind(id); found != builtInText().constEnd())
            return found->title;
    return name;
}

QString Recipe::blurb() const {
    if (origin == Origin::BuiltIn)
        if (const auto found = builtInText().constFind(id); found != builtInText().constEnd())
            return found->blurb;
    return description;
}

Recipe Recipe::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("Recipe"));
    Recipe out;
    out.id = r.string(QStringLiteral("id"));
    out.name = r.string(QStringLiteral("name"));
    out.description = r.string(QStringLiteral("description"));
    out.prompt = r.string(QStringLiteral("prompt"));
    out.symbol = r.string(QStringLiteral("symbol"));
    // A word that categoryFrom doesn't know makes the decoding fail; it isn't replaced by the
    // field's default.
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
    // Added apart because it's the one key fromJson lets be absent.
    JSON::insertOptional(o, QStringLiteral("author"), author);
    return o;
}

} // namespace doduvadiv
