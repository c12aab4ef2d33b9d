/*
 * Keeps the workspace list as JSON in the live settings and moves the rest of those settings in
 * and out of one snapshot file per workspace. Reading goes through stored(), which checks entries,
 * and all(), which adds missing ones; add() extends that result and writes it back. Because
 * loadSettings() replaces the live settings, saveSettings() must run first for the workspace being
 * left, or its latest changes are lost. Both pass over the keys isMacLevel() names and share a set
 * of snapshot paths that could not be read.
 */
#include "model/workspace/LocalWorkspaces.h"

#include "model/workspace/PropertyList.h"

#include "base/AppPaths.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "base/Settings.h"
#include "llm/AIProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace doduvadiv {

QJsonObject LocalWorkspace::toJSON() const {
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("autoName"), autoName}};
    JSON::insertOptional(o, QStringLiteral("email"), email);
    return o;
}

LocalWorkspace LocalWorkspace::fromJSON(const QJsonObject &object) {
    const JSON::Reader r(object, QStringLiteral("LocalWorkspace"));
    return LocalWorkspace{.id = r.string(QStringLiteral("id")),
                          .name = r.string(QStringLiteral("name")),
                          .email = r.optionalString(QStringLiteral("email")),
                          .autoName = r.boolean(QStringLiteral("autoName"))};
}

const QStringList &LocalWorkspaces::macKeys() {
    // The list and the active id belong here: if they travelled with a workspace, loading an old
    // snapshot would bring back an outdated list.
    static const QStringList keys{listKey,
                                  activeKey,
                                  QStringLiteral("AppleLanguages"),
                                  QStringLiteral("appLanguage"),
                                  QStringLiteral("anonymousID"),
                                  QStringLiteral("countMeAsUser"),
                                  QStringLiteral("installCounted"),
                                  QStringLiteral("lastActivePing"),
                                  QStringLiteral("forgetPending"),
                                  QStringLiteral("syncFolder")};
    return keys;
}

bool LocalWorkspaces::isMacLevel(const QString &key) {
    static const QStringList prefixes{QStringLiteral("NS"), QStringLiteral("SU"), QStringLiteral("Apple"),
                                      QStringLiteral("com.apple.")};
    if (macKeys().contains(key))
        return true;
    // Prefixes match by case, so a new setting whose name starts with "NS" or "SU" would stay with
    // the computer instead of following the workspace.
    for (const QString &prefix : prefixes)
        if (key.startsWith(prefix))
            return true;
    return false;
}

bool LocalWorkspaces::isValidID(const QString &id) { return AppPaths::validWorkspace(id).has_value(); }

namespace {

QList<LocalWorkspace> stored() {
    const QVariant raw = Settings::value(LocalWorkspaces::listKey);
    QByteArray data = raw.toByteArray();
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // A missing value ends here too: no bytes parse to no array, and all() then supplies the first
    // workspace.
    if (!document.isArray())
        return {};
    QList<LocalWorkspace> list;
    QSet<QString> seen;
    try {
        for (const QJsonValue &value : document.array()) {
            // An entry of the wrong shape, or one that makes fromJSON() throw, empties the whole
            // result, while a bad or repeated id below drops just that entry.
            if (!value.isObject())
                return {};
            LocalWorkspace entry = LocalWorkspace::fromJSON(value.toObject());
            // An identifier becomes a folder name: only the first workspace's
            // empty one or 16 hex digits; a repeated one is the same workspace.
            if (!entry.id.isEmpty() && !LocalWorkspaces::isValidID(entry.id))
                continue;
            if (seen.contains(entry.id))
                continue;
            seen.insert(entry.id);
            list.append(entry);
        }
    } catch (const Error &) {
        return {};
    }
    return list;
}

} // namespace

QList<LocalWorkspace> LocalWorkspaces::all() {
    QList<LocalWorkspace> list = stored();
    // Entries added from here on are in the returned list only; they are stored when a caller
    // passes it to setAll(), as add() does.
    const bool hasFirst = std::any_of(list.begin(), list.end(), [](const auto &w) { return w.id.isEmpty(); });
    if (!hasFirst)
        list.prepend(LocalWorkspace{.id = {}, .name = QStringLiteral("Personal"), .email = {}, .autoName = true});
    if (const auto active = AppPaths::savedWorkspace()) {
        const bool known = std::any_of(list.begin(), list.end(), [&](const auto &w) { return w.id == *active; });
        if (!known) {
            const QVariantMap names = Settings::value(namesKey).toMap();
            const QVariant name = names.value(*active);
            list.append(LocalWorkspace{.id = *active,
                                       .name = name.typeId() == QMetaType::QString ? name.toString()
                                                                                    : QStringLiteral("Workspace"),
                                       .email = {},
                                       .autoName = true});
        }
    }
    return list;
}

void LocalWorkspaces::setAll(const QList<LocalWorkspace> &list) {
    QJsonArray array;
    for (const LocalWorkspace &w : list)
        array.append(w.toJSON());
    Settings::setValue(listKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

LocalWorkspace LocalWorkspaces::active() {
    // No saved workspace means the first one, whose id is empty; all() adds the active id when
    // needed, so the loop finds it.
    const QString id = AppPaths::savedWorkspace().value_or(QString());
    for (const LocalWorkspace &w : all())
        if (w.id == id)
            return w;
    return LocalWorkspace{.id = id, .name = QStringLiteral("Personal"), .email = {}, .autoName = true};
}

LocalWorkspace LocalWorkspaces::add() {
    // Eight random bytes become 16 lower-case hex digits, the form stored() accepts for a folder
    // name: 0x0A, 0xFF start the id "0aff".
    quint8 bytes[8];
    QRandomGenerator::system()->generate(std::begin(bytes), std::end(bytes));
    const QString id = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 8).toHex());
    LocalWorkspace entry{.id = id, .name = QStringLiteral("New workspace"), .email = {}, .autoName = true};
    QList<LocalWorkspace> list = all();
    list.append(entry);
    setAll(list);
    return entry;
}

std::optional<QString> LocalWorkspaces::snapshotPath(const std::optional<QString> &id) {
    if (!id || id->isEmpty())
        return AppPaths::rootDirectory() + QLatin1Char('/') + snapshotName;
    // An id that yields no folder gives no path: saveSettings() then writes nothing and
    // loadSettings() uses its defaults.
    const auto folder = AppPaths::workspaceDirectory(*id);
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + snapshotName;
}

namespace {
// Snapshots found unreadable when loaded: kept aside before the next save replaces them.
QSet<QString> &unreadableSnapshots() {
    static QSet<QString> paths;
    return paths;
}
} // namespace

void LocalWorkspaces::saveSettings(const std::optional<QString> &id) {
    QVariantMap values = Settings::allValues();
    for (auto it = values.begin(); it != values.end();) {
        if (isMacLevel(it.key()))
            it = values.erase(it);
        else
            ++it;
    }
    const auto bytes = PropertyList::toBinary(values);
    const auto path = snapshotPath(id);
    // One value that toBinary() cannot store gives no bytes, and the snapshot on disk stays as it
    // was.
    if (!bytes || !path)
        return;
    if (!JSON::beforeSave(*path, unreadableSnapshots().contains(*path)))
        return;
    // The mark is used up once beforeSave() has agreed, so later saves do not treat the new file
    // as unreadable.
    unreadableSnapshots().remove(*path);
    if (const auto problem = JSON::writeBytes(*path, *bytes))
        EventLog::writeShared(QStringLiteral("error: couldn't save %1: %2").arg(snapshotName, *problem));
}

void LocalWorkspaces::loadSettings(const std::optional<QString> &id) {
    QVariantMap result;
    const auto path = snapshotPath(id);
    std::optional<QVariantMap> snapshot;
    if (path) {
        QFile file(*path);
        // A file that does not exist is no error: a new workspace gets the defaults and no mark.
        // One that exists but cannot be opened or parsed gets the defaults too, but is marked for
        // saveSettings().
        if (file.open(QIODevice::ReadOnly)) {
            // A settings snapshot is small; a huge file is not one of ours.
            snapshot = PropertyList::dictionary(file.read(16 * 1024 * 1024));
            if (!snapshot)
                unreadableSnapshots().insert(*path);
        } else if (QFileInfo::exists(*path)) {
            unreadableSnapshots().insert(*path);
        }
    }
    if (snapshot) {
        result = *snapshot;
    } else {
        // Only these two workspace-level keys are set without a snapshot; values of the workspace
        // being left are not carried over.
        result.insert(QStringLiteral("setupComplete"), true);
        result.insert(QStringLiteral("aiProvider"), AIProvider(AIProvider::Hosted).rawValue());
    }
    // Computer-level keys in the snapshot go first; otherwise one that the live settings no longer
    // hold would come back from the file.
    for (auto it = result.begin(); it != result.end();) {
        if (isMacLevel(it.key()))
            it = result.erase(it);
        else
            ++it;
    }
    const QVariantMap current = Settings::allValues();
    for (auto it = current.begin(); it != current.end(); ++it)
        if (isMacLevel(it.key()))
            result.insert(it.key(), it.value());
    Settings::replaceAll(result);
}

} // namespace doduvadiv
