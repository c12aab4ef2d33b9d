/*
 * Converts a study guide to and from JSON and keeps it in a file through StoreFile, with one
 * decoder deciding for both loading and saving whether the file there is readable.
 */
#include "learning/StudyGuide.h"

#include "base/JSON.h"
#include "quiz/StoreFile.h"

namespace doduvadiv {

namespace {
// Throws on a top-level array or an empty document, since neither can hold the keys.
StudyGuide decodeGuide(const QJsonDocument &document) {
    if (!document.isObject())
        throw DecodeError(QStringLiteral("StudyGuide: not an object"));
    return StudyGuide::fromJson(document.object());
}
} // namespace

StudyGuide StudyGuide::fromJson(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("StudyGuide"));
    return StudyGuide{r.string(QStringLiteral("text")), r.date(QStringLiteral("createdAt")),
                      r.stringList(QStringLiteral("focus"))};
}

QJsonObject StudyGuide::toJson() const {
    return {{QStringLiteral("text"), text},
            {QStringLiteral("createdAt"), JSON::formatDate(createdAt)},
            {QStringLiteral("focus"), QJsonArray::fromStringList(focus)}};
}

std::optional<StudyGuide> StudyGuide::load(const QString &path) { return StoreFile::read(path, decodeGuide); }

// The existing file is checked before the write starts, because afterwards its old content could
// no longer be judged.
bool StudyGuide::save(const QString &path) const {
    return StoreFile::write(path, StoreFile::isUnreadable(path, decodeGuide), QJsonDocument(toJson()),
                            JSON::Format::Compact);
}

} // namespace doduvadiv
