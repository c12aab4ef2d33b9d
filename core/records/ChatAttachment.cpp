/*
 * Converts chat attachments to and from JSON and resolves their stored path to a real file under a
 * root folder. Both fromJson overloads run one template, so the two JSON object types are held to
 * the same checks. Kinds and statuses are stored as text taken from two tables indexed by the enum
 * value.
 */
#include "records/ChatAttachment.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace doduvadiv {

namespace {
// Indexed by Kind, so the order must follow the enum: Image is 2 and gives "image". Reordering one
// without the other would change what stored attachments mean.
const std::array<const char *, 5> kKinds{"text", "document", "image", "audio", "video"};
const std::array<const char *, 3> kStatuses{"processing", "ready", "failed"};
} // namespace

std::optional<QString> ChatAttachment::localFile(const QString &root) const {
    // canonicalFilePath resolves links and ".." and is empty for a path that does not exist, so a
    // missing root ends here. Both sides must be canonical for the prefix comparison below to
    // hold.
    const QString base = QFileInfo(root).canonicalFilePath();
    if (base.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QString file = QFileInfo(QDir(base), path).canonicalFilePath();
    // The added slash makes the prefix end at a folder boundary: with root "/data",
    // "/data-old/a.txt" is refused. So is the root itself.
    if (file.isEmpty() || !file.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return file;
}

QString ChatAttachment::rawValue(Kind kind) { return QString::fromLatin1(kKinds[size_t(kind)]); }

std::optional<ChatAttachment::Kind> ChatAttachment::kindFrom(const QString &raw) {
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (raw == QLatin1String(kKinds[i]))
            return Kind(i);
    return std::nullopt;
}

QString ChatAttachment::rawValue(Status status) { return QString::fromLatin1(kStatuses[size_t(status)]); }

std::optional<ChatAttachment::Status> ChatAttachment::statusFrom(const QString &raw) {
    for (size_t i = 0; i < kStatuses.size(); ++i)
        if (raw == QLatin1String(kStatuses[i]))
            return Status(i);
    return std::nullopt;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> ChatAttachment readChatAttachment(const Object &object) {
    JSON::BasicReader<Object> r(object, QStringLiteral("ChatAttachment"));
    ChatAttachment a;
    a.id = r.string(QStringLiteral("id"));
    if (!JSON::isUUID(a.id))
        r.fail(QStringLiteral("id"), QStringLiteral("is not a UUID"));
    // Kept in upper case so that ids differing only in letter case compare equal.
    a.id = a.id.toUpper();
    a.name = r.string(QStringLiteral("name"));
    auto kind = ChatAttachment::kindFrom(r.string(QStringLiteral("kind")));
    if (!kind)
        r.fail(QStringLiteral("kind"), QStringLiteral("is not a known kind"));
    a.kind = *kind;
    a.path = r.string(QStringLiteral("path"));
    a.text = r.string(QStringLiteral("text"));
    auto status = ChatAttachment::statusFrom(r.string(QStringLiteral("status")));
    if (!status)
        r.fail(QStringLiteral("status"), QStringLiteral("is not a known status"));
    a.status = *status;
    a.error = r.optionalString(QStringLiteral("error"));
    return a;
}
} // namespace

ChatAttachment ChatAttachment::fromJson(const QJsonObject &object) { return readChatAttachment(object); }

ChatAttachment ChatAttachment::fromJson(const JSON::SimdObject &object) { return readChatAttachment(object); }

QJsonObject ChatAttachment::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("kind"), rawValue(kind)},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("status"), rawValue(status)}};
    JSON::insertOptional(o, QStringLiteral("error"), error);
    return o;
}

} // namespace doduvadiv
