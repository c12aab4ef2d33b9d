#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// The personal study guide of a workspace, "study-guide.json": compact JSON,
// ISO-8601 dates, all three keys required. Plain value, any thread; load
// and save block on the caller's thread.
struct StudyGuide {
    QString text; // Markdown, trimmed
    QDateTime createdAt;
    QStringList focus; // up to 8 keys the guide is about

    // None when the file is missing or does not decode.
    static std::optional<StudyGuide> load(const QString &path);
    // Atomic; a file there that does not decode is kept aside first. False
    // (logged) when nothing was written.
    bool save(const QString &path) const;

    static StudyGuide fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const StudyGuide &) const = default;
};

} // namespace doduvadiv
