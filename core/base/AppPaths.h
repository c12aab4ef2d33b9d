#pragma once

#include <QString>
#include <optional>

namespace doduvadiv {

// Where everything the program keeps lives. Every call computes its answer
// afresh from the environment and the active workspace identifier.
class AppPaths {
public:
    static QString rootDirectory();
    // Absent (and nothing created) unless the identifier is a valid one.
    static std::optional<QString> workspaceDirectory(const QString &id);
    static std::optional<QString> activeWorkspace();
    static void setActiveWorkspace(std::optional<QString> id);
    static std::optional<QString> validWorkspace(const std::optional<QString> &id);
    static QString supportDirectory();
    static QString profileFile();
    static QString contextPackFile();
    static QString backgroundFile();
    static QString sourcesFile();
    static QString meetingsDirectory();
    static QString sessionsDirectory();
    // A file of the active workspace folder by name ("tasks.json").
    static QString file(const QString &name);

    // Forgets the identifier read from the settings (tests only).
    static void resetForTesting();

    // The per-user private folder for temporary files (never fixed names in /tmp).
    static QString privateTempDirectory();

    // Creates a folder owner-only (0700) with its parents; failures are ignored.
    static void makeOwnerOnlyDirectory(const QString &path);
};

} // namespace doduvadiv
