/*
 * Keeps one user profile in a JSON file and turns a failed read or decode into an empty profile.
 * Before each write, save() reads the existing file again and tells JSON::beforeSave whether it
 * still decodes; that call can stop the write.
 */
#include "records/ProfileStore.h"

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QFileInfo>

namespace doduvadiv {

namespace {
// Whether the file at `path` exists but holds no readable profile.
bool isUnreadable(const QString &path) {
    const JSON::FileRead read = JSON::readFile(path);
    if (read.status == JSON::ReadStatus::Missing)
        return false;
    if (read.status == JSON::ReadStatus::Unreadable)
        return true;
    if (!read.document.isObject())
        return true;
    // Being a JSON object is not enough: the decoder that load() uses must accept it too, so
    // contents that load() would replace with an empty profile are reported here.
    try {
        UserProfile::fromJson(read.document.object());
        return false;
    } catch (const Error &) {
        return true;
    }
}
} // namespace

UserProfile ProfileStore::load() const {
    const JSON::FileRead read = JSON::readFile(path);
    if (read.status != JSON::ReadStatus::Ok || !read.document.isObject())
        return {};
    try {
        return UserProfile::fromJson(read.document.object());
    } catch (const Error &) {
        return {};
    }
}

void ProfileStore::save(const UserProfile &profile) const {
    const QString name = QFileInfo(path).fileName();
    if (!JSON::beforeSave(path, isUnreadable(path)))
        return;
    if (auto problem = JSON::writeFile(path, QJsonDocument(profile.toJson()), JSON::Format::Pretty))
        EventLog::writeShared(QStringLiteral("error: couldn't save ") + name + QStringLiteral(": ") + *problem);
}

} // namespace doduvadiv
