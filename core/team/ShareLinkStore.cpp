/*
 * Keeps a map of meeting identifiers to link addresses in one JSON file, reading it afresh on each
 * call. Loading treats a damaged file as empty, while saving tells it apart from a missing one
 * before replacing it.
 */
#include "team/ShareLinkStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace doduvadiv {

ShareLinkStore ShareLinkStore::in(const QString &folder) { return {QDir(folder).filePath(fileName)}; }

std::optional<QMap<QString, QString>> ShareLinkStore::read() const {
    const JSON::FileRead file = JSON::readFile(path);
    if (file.status == JSON::ReadStatus::Missing)
        return QMap<QString, QString>();
    if (file.status == JSON::ReadStatus::Unreadable || !file.document.isObject())
        return std::nullopt;
    QMap<QString, QString> links;
    const QJsonObject object = file.document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // A single value that isn't text makes the whole file count as unreadable; no partial map
        // is returned.
        if (!it.value().isString())
            return std::nullopt;
        links.insert(it.key(), it.value().toString());
    }
    return links;
}

QMap<QString, QString> ShareLinkStore::load() const { return read().value_or(QMap<QString, QString>()); }

void ShareLinkStore::save(const QMap<QString, QString> &links) const {
    // Must run before the write, while the old file is still there. A missing file reads as an
    // empty map, so only a damaged one is flagged here.
    if (!JSON::beforeSave(path, !read()))
        return;
    QJsonObject object;
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        object.insert(it.key(), it.value());
    if (const std::optional<QString> problem = JSON::writeFile(path, QJsonDocument(object), JSON::Format::Pretty)) {
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(QFileInfo(path).fileName(), *problem));
        return;
    }
    // A link opens the recap to anyone who has it: owner-only. Later saves keep the mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace doduvadiv
