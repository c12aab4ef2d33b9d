#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// One local workspace: a data folder of its own with its own settings.
struct LocalWorkspace {
    QString id; // empty for the first workspace, else 16 lower-case hex digits
    QString name;
    std::optional<QString> email;
    bool autoName = true;

    QJsonObject toJSON() const;
    // Strict: throws on a missing field or a wrong type.
    static LocalWorkspace fromJSON(const QJsonObject &object);

    bool operator==(const LocalWorkspace &) const = default;
};

// The list of local workspaces kept in the settings, and the settings
// snapshot ("settings.plist") each workspace keeps in its folder so that
// settings follow the workspace while a few keys stay with the computer.
// Main thread.
class LocalWorkspaces {
public:
    LocalWorkspaces() = delete;

    static inline const QString listKey = QStringLiteral("localWorkspaces");
    static inline const QString activeKey = QStringLiteral("activeWorkspace");
    static inline const QString namesKey = QStringLiteral("workspaceNames");
    static inline const QString snapshotName = QStringLiteral("settings.plist");
    static const QStringList &macKeys();

    // The stored list, with the first workspace and the active one added when missing.
    static QList<LocalWorkspace> all();
    static void setAll(const QList<LocalWorkspace> &list);
    // The workspace the settings name as active (the app host keeps them so).
    static LocalWorkspace active();
    // Creates and stores a new workspace; does not switch to it.
    static LocalWorkspace add();

    // Keeps the settings (less the computer-level keys) in the workspace's snapshot.
    static void saveSettings(const std::optional<QString> &id);
    // Replaces the settings (less the computer-level keys) by the workspace's snapshot.
    static void loadSettings(const std::optional<QString> &id);
    static bool isMacLevel(const QString &key);

    // Where a workspace's snapshot lives (the data root for the first one);
    // absent for an identifier that is not a workspace's.
    static std::optional<QString> snapshotPath(const std::optional<QString> &id);
    static bool isValidID(const QString &id);
};

} // namespace doduvadiv
