#include "records/ProfileStore.h"

#include "base/EventLog.h"
#include "base/Json.h"

#include <QFileInfo>

namespace doduvadiv {

namespace {
// Whether the file at `url` exists but holds no readable profile.
bool unreadable(const QString &url) {
    const Json::FileRead read = Json::readFile(url);
    if (read.status == Json::ReadStatus::Missing)
        return false;
    if (read.status == Json::ReadStatus::Unreadable)
        return true;
    if (!read.document.isObject())
        return true;
    try {
        UserProfile::fromJson(read.document.object());
        return false;
    } catch (const Error &) {
        return true;
    }
}
} // namespace

UserProfile ProfileStore::load() const {
    const Json::FileRead read = Json::readFile(url);
    if (read.status != Json::ReadStatus::Ok || !read.document.isObject())
        return {};
    try {
        return UserProfile::fromJson(read.document.object());
    } catch (const Error &) {
        return {};
    }
}

void ProfileStore::save(const UserProfile &profile) const {
    const QString name = QFileInfo(url).fileName();
    if (unreadable(url) && !Json::keepAside(url)) {
        EventLog::shared()->write(QStringLiteral("error: couldn't save ") + name +
                                  QStringLiteral(": the unreadable file could not be kept aside"));
        return;
    }
    if (auto problem = Json::writeFile(url, QJsonDocument(profile.toJson()), Json::Format::Pretty))
        EventLog::shared()->write(QStringLiteral("error: couldn't save ") + name + QStringLiteral(": ") + *problem);
}

} // namespace doduvadiv
