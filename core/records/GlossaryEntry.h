#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// One term of the prepared meeting glossary.
struct GlossaryEntry {
    QString term;
    QString meaning;
    std::optional<QString> source; // tool or service the meaning came from
    bool userKnows = false;

    GlossaryEntry() = default;
    GlossaryEntry(QString term, QString meaning, std::optional<QString> source, bool userKnows)
        : term(std::move(term)), meaning(std::move(meaning)), source(std::move(source)), userKnows(userKnows) {}

    // Lenient: only a missing or non-text "term" throws DecodeError.
    static GlossaryEntry fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const GlossaryEntry &) const = default;
};

} // namespace doduvadiv
