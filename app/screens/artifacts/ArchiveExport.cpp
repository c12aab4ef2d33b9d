/*
 * Turns an artifact into a file along one of two paths: a save to a place the user picks, or a web
 * page copy written to the private temporary folder and then opened. Both get their content from
 * ArchiveRules, pass it to write(), and turn a failure into a log line plus a message for the
 * caller. The chooser and opener overrides live in function-local statics, so one that is set
 * holds for later exports until it is set again.
 */
#include "screens/artifacts/ArchiveExport.h"

#include "model/workspace/ArchiveRules.h"

#include "base/AppPaths.h"
#include "base/EventLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace doduvadiv::app {

namespace {

// Built on first use and empty at first; an empty function tests false, which makes choose() fall
// back to the save dialog.
ArchiveExport::Chooser &chooser() {
    static ArchiveExport::Chooser c;
    return c;
}
ArchiveExport::FileOpener &fileOpener() {
    static ArchiveExport::FileOpener o;
    return o;
}

QString choose(QWidget *parent, const QString &suggested, const QString &filter) {
    if (chooser())
        return chooser()(parent, suggested, filter);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export"), QDir::home().filePath(suggested), filter);
}

// The problem a failed write shows, after its line in the log.
QString reported(EventLog &log, const QString &path, const QString &reason) {
    const QString name = QFileInfo(path).fileName();
    log.write(QStringLiteral("error: couldn't save %1: %2").arg(name, reason));
    return QStringLiteral("Couldn't save %1: %2").arg(name, reason);
}

} // namespace

void ArchiveExport::setChooser(Chooser c) { chooser() = std::move(c); }
void ArchiveExport::setFileOpener(FileOpener o) { fileOpener() = std::move(o); }

std::optional<QString> ArchiveExport::write(const QString &path, const QString &content) {
    // QSaveFile collects the text in a temporary file and puts it in place at commit(), so each
    // early return leaves an existing file at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The check below needs the byte count: "é" is one character in the QString but two bytes
    // here.
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> ArchiveExport::exportAs(const ArchiveItem &item, const QString &extension, QWidget *parent,
                                               EventLog &log) {
    const QString filter = extension == QLatin1String("md") ? QStringLiteral("Markdown (*.md)")
                                                            : QStringLiteral("Web page (*.html)");
    const QString path = choose(parent, ArchiveRules::exportName(item.title, extension), filter);
    // Cancelling gives the same answer as success, so the caller has no problem to show.
    if (path.isEmpty())
        return std::nullopt;
    if (const auto problem = write(path, ArchiveRules::exportContent(item, extension)))
        return reported(log, path, *problem);
    return std::nullopt;
}

QString ArchiveExport::browserCopyPath(const QString &id) {
    return AppPaths::privateTempDirectory() + QLatin1Char('/') + ArchiveRules::browserCopyName(id);
}

std::optional<QString> ArchiveExport::openInBrowser(const ArchiveItem &item, EventLog &log) {
    const QString path = browserCopyPath(item.id);
    if (const auto problem = write(path, ArchiveRules::html(item)))
        return reported(log, path, *problem);
    if (fileOpener())
        fileOpener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return std::nullopt;
}

} // namespace doduvadiv::app
