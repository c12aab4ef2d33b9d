#pragma once

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Review of one answer the user gave in a meeting.
struct AnswerReview {
    enum class Verdict { strong, okay, weak, missed };

    QString id; // upper-case UUID text
    QString question;
    QString at; // where in the meeting, as the model wrote it ("mm:ss")
    QString yourAnswer;
    Verdict verdict = Verdict::okay;
    QStringList wentWell;
    QStringList improve;
    QString betterAnswer;

    bool operator==(const AnswerReview &) const = default;

    static QString rawValue(Verdict verdict);
    // Lower-cases and matches the raw values.
    static std::optional<Verdict> verdictFrom(const QString &text);

    // Lenient field by field (stored records and model replies alike);
    // throws DecodeError only when the value is not an object.
    static AnswerReview fromJson(const QJsonValue &value);
    static AnswerReview fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
