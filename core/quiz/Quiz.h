#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv::Quiz {

// Questions on the glossary and, before a meeting, on its briefing. Plain
// values, any thread.

enum class Kind { Choice, Explain };
QString rawValue(Kind kind);
std::optional<Kind> kindFrom(const QString &raw);

struct Question {
    QString id; // upper-case UUID
    Kind kind = Kind::Choice;
    QString key;     // the term's key; "prep:<event id>:<index>" for a prep question
    QString term;    // as shown; a prep question's topic
    QString meaning; // the expected meaning or answer
    QStringList options;
    qint64 correct = 0; // index into options; 0 without options
    std::optional<QString> asked; // the question put to the user (prep questions only)

    Question() = default;
    // A question with a new identity.
    Question(Kind kind, QString key, QString term, QString meaning, QStringList options, qint64 correct,
             std::optional<QString> asked);

    bool isPrep() const { return asked.has_value(); }

    // Strict: every key but "asked" required, a known kind; throws DecodeError.
    static Question fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const Question &) const = default;
};

} // namespace doduvadiv::Quiz
