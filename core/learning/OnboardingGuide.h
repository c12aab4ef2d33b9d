#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The onboarding guide for someone joining a team: the prompt built from the
// team's material and the split of the model's Markdown reply into a title
// and a body. Plain values and pure functions, any thread.
namespace doduvadiv::OnboardingGuide {

struct Recap {
    QString title;
    std::optional<QDateTime> date;
    QString summary; // may be empty
    QStringList keyPoints;
    bool operator==(const Recap &) const = default;
};

struct Person {
    QString name;
    std::optional<QString> title;
    std::optional<QString> department;
    std::optional<QString> manager;
    bool operator==(const Person &) const = default;
};

struct Term {
    QString term;
    QString meaning;
    bool operator==(const Term &) const = default;
};

struct Material {
    QString team;
    QString focus; // the role the guide is for; may be empty
    std::vector<Term> terms;
    std::vector<Recap> recaps; // newest first
    std::vector<Person> people;

    // Nothing to write from: no terms, recaps or people (the role alone is not material).
    bool isEmpty() const { return terms.empty() && recaps.empty() && people.empty(); }
    bool operator==(const Material &) const = default;
};

struct Parsed {
    QString title;
    QString body; // the whole guide, heading included
    bool operator==(const Parsed &) const = default;
};

// `date` is written as its UTC calendar date, "yyyy-MM-dd".
QString prompt(const Material &material, bool searchSources, const QDateTime &date);
Parsed parse(const QString &reply, const QString &fallbackTitle);

} // namespace doduvadiv::OnboardingGuide
