#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace doduvadiv {

// A document, slide deck or canvas the system generated for the user,
// kept in "archive.json".
struct ArchiveItem {
    enum class Kind { Document, Presentation, Canvas };
    static constexpr std::array<Kind, 3> allKinds = {Kind::Document, Kind::Presentation, Kind::Canvas};
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    QString id; // upper-case UUID
    QString title;
    Kind kind = Kind::Document;
    QString markdown; // the whole deck for a presentation
    QString request;  // what the user asked for
    QDateTime createdAt;
    std::optional<QString> spaceID;
    QStringList meetingIDs;
    std::optional<QString> html; // the page of a canvas

    // The text after "# " on the first non-blank line, or the fallback.
    static QString titleOf(const QString &markdown, const QString &fallback);
    // The deck cut at lines that are "---" alone; blank slides dropped.
    QStringList slides() const;
    // Whether a chat request asks to generate a document or a presentation.
    static std::optional<Kind> looksLikeDocumentRequest(const QString &request);

    static ArchiveItem fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    friend bool operator==(const ArchiveItem &, const ArchiveItem &) = default;
};

} // namespace doduvadiv
