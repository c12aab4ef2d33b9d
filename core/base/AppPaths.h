#pragma once

#include <QString>
#include <optional>

template <typename T> class QFuture;

namespace doduvadiv {

// A local workspace's data folder, as its owner hands it to the stores.
struct DataFolder {
    QString path;
    std::optional<QString> workspace; // none: the first workspace
};

// Where everything the program keeps lives. Pure path arithmetic: nothing
// here creates a folder except makeOwnerOnlyDirectory and the private
// temporary folder. Which workspace is open is its owner's business (the
// app host, or the MCP server's start-up); they pass the folder on.
class AppPaths {
public:
    // DODUVADIV_DATA_DIR, else $XDG_DATA_HOME/Doduvadiv.
    static QString rootDirectory();
    // Absent unless the identifier is a valid one.
    static std::optional<QString> workspaceDirectory(const QString &id);
    static std::optional<QString> validWorkspace(const std::optional<QString> &id);
    // The data folder of a local workspace: the root for the first one (and
    // for an identifier that is not a workspace's).
    static QString supportDirectory(const std::optional<QString> &workspace);
    static DataFolder dataFolder(const std::optional<QString> &workspace);
    // The workspace the settings name as active, when it is a valid one: what
    // a starting process opens.
    static std::optional<QString> savedWorkspace();

    // The per-user private folder for temporary files (never fixed names in /tmp).
    static QString privateTempDirectory();

    // Creates a folder owner-only (0700) with its parents; failures are ignored.
    static void makeOwnerOnlyDirectory(const QString &path);
    // Opens a data folder for writing: creates it owner-only, or makes an
    // existing one and every folder in it (links not followed) owner-only, so
    // files made there under a loose umask stay private. The folder itself is
    // owner-only on return; the folders in it once the returned walk (on the
    // background pool) has finished. Failures are ignored.
    static QFuture<void> makeOwnerOnlyTree(const QString &path);
};

} // namespace doduvadiv
