#pragma once

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// The overall score of the user's answers in one meeting.
struct AnswerScore {
    enum class Outlook { likely, borderline, unlikely };
    enum class Rating { excellent, good, couldBeBetter, poor };

    qint64 score = 0; // 0...100
    bool isInterview = false;
    std::optional<Outlook> outlook; // only for interviews
    QString summary;
    QStringList focus;

    AnswerScore() = default;
    // Clamps the score into 0...100 and drops the outlook of a non-interview.
    AnswerScore(qint64 score, bool isInterview, std::optional<Outlook> outlook, QString summary, QStringList focus);

    bool operator==(const AnswerScore &) const = default;

    Rating rating() const;
    static QString rawValue(Outlook outlook);
    static QString label(Outlook outlook);
    static QString rawValue(Rating rating);
    static QString label(Rating rating);
    // Lower-cases and matches the raw values.
    static std::optional<Outlook> outlookFrom(const QString &text);

    // Lenient field by field; throws DecodeError only when not an object.
    static AnswerScore fromJson(const QJsonValue &value);
    static AnswerScore fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
