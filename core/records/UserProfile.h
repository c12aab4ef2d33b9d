#pragma once

#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Who the user is: name, role, terms they know, their own addresses and the
// lessons learned about helping them ("profile.json").
struct UserProfile {
    QString name;
    QString role;
    QSet<QString> knownTerms; // normalized forms
    std::optional<QSet<QString>> emails;
    std::optional<QStringList> lessons;

    UserProfile() = default;
    UserProfile(QString name, QString role, QSet<QString> knownTerms, std::optional<QSet<QString>> emails)
        : name(std::move(name)), role(std::move(role)), knownTerms(std::move(knownTerms)), emails(std::move(emails)) {}

    // Stored form of a known term: white space and punctuation trimmed from
    // both ends, lower-cased.
    static QString normalize(const QString &term);
    // Spelling-insensitive key: lower-cased letters, marks and numbers only.
    static QString termKey(const QString &term);

    void markKnown(const QString &term);
    bool knows(const QString &term) const;
    // The lessons as a prompt section, or empty.
    QString lessonsBlock() const;

    // Strict: name, role and knownTerms required; throws DecodeError.
    static UserProfile fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const UserProfile &) const = default;
};

} // namespace doduvadiv
