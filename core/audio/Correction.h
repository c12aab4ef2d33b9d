#pragma once

#include "records/MeetingRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace doduvadiv {

// One remembered misrecognition: the phrase as the transcriber heard it and
// what it should read. Kept in "corrections.json".
struct Correction {
    static inline const QString fileName = QStringLiteral("corrections.json");

    QString id; // upper-case UUID text
    QString heard;
    QString correct;
    QDateTime createdAt;

    bool operator==(const Correction &) const = default;

    // Strict: all four keys required.
    static Correction fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // The text with every correction applied, longer heard phrases first; a
    // phrase matches whole (not inside another word), ignoring case, and is
    // replaced by `correct` exactly as stored.
    static QString apply(const std::vector<Correction> &corrections, const QString &text);
    // A copy of the record with its transcript lines, hint terms and
    // explanations, and recap text, key points and action items corrected.
    static MeetingRecord apply(const std::vector<Correction> &corrections, const MeetingRecord &record);
};

} // namespace doduvadiv
