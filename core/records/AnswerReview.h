#pragma once

#include "base/JSON.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Review of one answer the user gave in a meeting.
struct AnswerReview {
    enum class Verdict { Strong, Okay, Weak, Missed };

    QString id; // UUID
    QString question;
    QString at; // where in the meeting, as the model wrote it ("mm:ss")
    QString yourAnswer;
    Verdict verdict = Verdict::Okay;
    QStringList wentWell;
    QStringList improve;
    QString betterAnswer;

    static QString rawValue(Verdict verdict);
    // Lower-cases the text before matching.
    static std::optional<Verdict> verdictFrom(const QString &text);

    // Lenient field by field (stored records and model replies alike); never throws.
    static AnswerReview fromJson(const QJsonObject &object);
    static AnswerReview fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const AnswerReview &) const = default;
};

} // namespace doduvadiv
