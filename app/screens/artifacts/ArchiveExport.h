#pragma once

#include "records/ArchiveItem.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace doduvadiv {
class EventLog;
}

namespace doduvadiv::app {

// The artifact detail's Export menu: the artifact saved as Markdown or as a
// web page where the user chooses, or a web page copy opened in the browser
// to print or present. A failed write is logged and its text handed back
// for the screen to show. Main thread.
class ArchiveExport {
public:
    ArchiveExport() = delete;

    // Asks where to save; answers the chosen path, empty when cancelled.
    using Chooser = std::function<QString(QWidget *parent, const QString &suggestedName, const QString &filter)>;
    // Opens a written file with the desktop's handler.
    using FileOpener = std::function<bool(const QString &path)>;

    // The save dialog and the file opener; tests set their own (empty: the desktop's).
    static void setChooser(Chooser chooser);
    static void setFileOpener(FileOpener opener);

    // Saves the artifact as "md" (its Markdown) or "html" (its web page).
    // None when written or cancelled, else the problem to show.
    static std::optional<QString> exportAs(const ArchiveItem &item, const QString &extension, QWidget *parent,
                                           EventLog &log);
    // Writes the web page to "<8 hex>.html" in the user's private temporary
    // folder and opens it; nothing opens when the write failed.
    static std::optional<QString> openInBrowser(const ArchiveItem &item, EventLog &log);
    // Where the browser copy of the artifact goes.
    static QString browserCopyPath(const QString &id);

    // Writes the text as UTF-8, replacing the file as a whole; the reason on failure.
    static std::optional<QString> write(const QString &path, const QString &content);
};

} // namespace doduvadiv::app
