#include "quiz/StoreFile.h"

#include "base/EventLog.h"

#include <QFile>
#include <QFileInfo>

namespace doduvadiv::StoreFile {

namespace {
void logSaveFailure(const QString &path, const QString &reason) {
    EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(QFileInfo(path).fileName(), reason));
}
} // namespace

bool write(const QString &path, bool unreadable, const QJsonDocument &document, JSON::Format format) {
    if (!JSON::beforeSave(path, unreadable))
        return false;
    if (const std::optional<QString> failure = JSON::writeFile(path, document, format)) {
        logSaveFailure(path, *failure);
        return false;
    }
    return true;
}

bool remove(const QString &path, bool unreadable) {
    if (!JSON::beforeSave(path, unreadable))
        return false;
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    logSaveFailure(path, file.errorString());
    return false;
}

} // namespace doduvadiv::StoreFile
