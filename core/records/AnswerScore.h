#pragma once

#include "base/JSON.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Overall score of the user's answers in one meeting.
struct AnswerScore {
    enum class Outlook { Likely, Borderline, Unlikely };
    enum class Rating { Excellent, Good, CouldBeBetter, Poor };

    qint64 score = 0; // 0...100
    bool isInterview = false;
    std::optional<Outlook> outlook; // only while isInterview
    QString summary;
    QStringList focus;

    AnswerScore() = default;
    // Clamps the score into 0...100 and drops the outlook of a non-interview.
    AnswerScore(qint64 score, bool isInterview, std::optional<Outlook> outlook, QString summary, QStringList focus);

    Rating rating() const;
    static QString label(Rating rating);
    static QString label(Outlook outlook);
    static QString rawValue(Outlook outlook);
    static QString rawValue(Rating rating);
    // Lower-cases the text before matching.
    static std::optional<Outlook> outlookFrom(const QString &text);

    // Lenient field by field; never throws.
    static AnswerScore fromJson(const QJsonObject &object);
    static AnswerScore fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const AnswerScore &) const = default;
};

} // namespace doduvadiv
