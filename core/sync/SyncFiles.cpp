/*
 * Decides which paths of a data folder take part in the sync, combines two versions of a record
 * list, puts files into dated trash folders and lists a folder tree. The trash functions share one
 * path: the time becomes a folder name, a free destination is looked for inside it, and the file
 * is linked or its bytes written there. Emptying the trash reads the time back out of that folder
 * name. The walker gathers regular files and, for each folder, the set of their names, which is
 * the form of siblings the conflict copy test takes.
 */
#include "sync/SyncFiles.h"

#include "base/AppPaths.h"
#include "base/JSON.h"
#include "sync/SyncConflicts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace doduvadiv::SyncFiles {

namespace fs = std::filesystem;

const QStringList &localOnly() {
    static const QStringList names{
        QStringLiteral("sync-state.json"),    QStringLiteral("events.log"),         QStringLiteral("in-progress.json"),
        QStringLiteral("context-index.json"), QStringLiteral("settings.plist"),     QStringLiteral("mcp-servers.json"),
        QStringLiteral("remote-servers.json"), QStringLiteral("sources.json")};
    return names;
}

namespace {
// Each prefix ends in a slash, so a root file named "sessions" is not caught. To test a folder, a
// slash must be added to its path first, as the walker does.
const QStringList &excludedPrefixes() {
    static const QStringList prefixes{QStringLiteral("sessions/"), QStringLiteral("test-runs/"),
                                      QStringLiteral("sync-trash/"), QStringLiteral("workspaces/")};
    return prefixes;
}
// ".saving" is what a killed save leaves: like ".tmp", never a finished file.
const QStringList &excludedSuffixes() {
    static const QStringList suffixes{QStringLiteral(".imported"), QStringLiteral(".tmp"), JSON::savingSuffix};
    return suffixes;
}

} // namespace

// Whole names match at the root only: "sources.json" is excluded, "meetings/sources.json" is not.
// Suffixes are compared with the end of the path and so match at any depth.
bool isExcludedPath(const QString &relativePath) {
    if (localOnly().contains(relativePath))
        return true;
    for (const QString &prefix : excludedPrefixes())
        if (relativePath.startsWith(prefix))
            return true;
    for (const QString &suffix : excludedSuffixes())
        if (relativePath.endsWith(suffix))
            return true;
    return false;
}

std::optional<QString> placeholderTarget(const QString &fileName) {
    static const QString icloud = QStringLiteral(".icloud");
    // ".notes.json.icloud" has 18 characters; without the leading dot and the 7 of the suffix, the
    // 10 of "notes.json" remain. The size test asks for at least one character in between, so
    // ".icloud" itself gives nothing.
    if (fileName.startsWith(QLatin1Char('.')) && fileName.endsWith(icloud) && fileName.size() > 1 + icloud.size())
        return fileName.mid(1, fileName.size() - 1 - icloud.size());
    // Hidden names are refused here, so ".a.nextcloud" stands for no file, and neither does a bare
    // suffix.
    for (const QLatin1String suffix : {QLatin1String(".nextcloud"), QLatin1String(".owncloud")})
        if (fileName.endsWith(suffix) && fileName.size() > suffix.size() && !fileName.startsWith(QLatin1Char('.')))
            return fileName.left(fileName.size() - suffix.size());
    return std::nullopt;
}

bool isConflictCopy(const QString &name, const QSet<QString> &siblings) {
    if (SyncConflicts::copyOf(name, siblings))
        return true;
    const auto [stem, extension] = SyncConflicts::splitName(name);
    const qsizetype blank = stem.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    // For "tasks 2.json" the number is "2" and the name looked for is "tasks.json". Without that
    // sibling, a name such as "report 2024.json" is an ordinary file and takes part in the sync.
    const QString number = stem.mid(blank + 1);
    // A sign and leading zeros are accepted, so "tasks -3.json" and "tasks 007.json" count as
    // numbered copies as well.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(number).hasMatch())
        return false;
    return siblings.contains(SyncConflicts::joinName(stem.left(blank), extension));
}

// ---- merge ------------------------------------------------------------------------

namespace {
// All or nothing: one element that is not an object or has no "id" key makes the whole list unfit
// to merge. The key only has to be present, so a null id passes, and an empty array is a valid
// list.
std::optional<QJsonArray> recordList(const QByteArray &bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array)
        if (!element.isObject() || !element.toObject().contains(QStringLiteral("id")))
            return std::nullopt;
    return array;
}

// Brings ids of every JSON type to one text form, so that they can share a set. Ids of different
// types can therefore meet: the string "true" equals the boolean true.
QString idText(const QJsonValue &id) {
    switch (id.type()) {
    case QJsonValue::String:
        return id.toString();
    case QJsonValue::Double:
        return id.toVariant().toString();
    case QJsonValue::Bool:
        return id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(id.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(id.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}
} // namespace

QByteArray merge(const QByteArray &winner, const QByteArray &other) {
    const std::optional<QJsonArray> mine = recordList(winner);
    if (!mine)
        return winner;
    const std::optional<QJsonArray> theirs = recordList(other);
    if (!theirs)
        return winner;
    // Holds the winner's ids only and does not grow while records are appended. Winner ids 1, 2
    // and other ids 2, 3, 3 give 1, 2, 3, 3: duplicates within one list are kept as they are.
    QSet<QString> ids;
    for (const QJsonValue &element : *mine)
        ids.insert(idText(element.toObject().value(QStringLiteral("id"))));
    QJsonArray result = *mine;
    for (const QJsonValue &element : *theirs)
        if (!ids.contains(idText(element.toObject().value(QStringLiteral("id")))))
            result.append(element);
    return QJsonDocument(result).toJson(QJsonDocument::Indented);
}

// ---- the sync trash ---------------------------------------------------------------

QString trashTimeFolder(const QDateTime &now) {
    // Some file systems do not allow colons in names. emptyTrash puts them back before it parses
    // the name, so the two must change together.
    return JSON::formatDate(now).replace(QLatin1Char(':'), QLatin1Char('-'));
}

std::optional<QString> trashDestination(const QString &localFolder, const QString &relativePath, const QDateTime &now) {
    const QString folder = QDir(localFolder).filePath(trashFolder + QLatin1Char('/') + trashTimeFolder(now));
    const QString first = QDir(folder).filePath(relativePath);
    struct stat info {};
    // lstat also sees a link whose target is gone, so such a link counts as taken. Only ENOENT
    // proves a place free, and it is also the answer when the time folder does not exist yet.
    // After any other error the place is passed over.
    if (::lstat(QFile::encodeName(first).constData(), &info) != 0 && errno == ENOENT)
        return first;
    const QFileInfo where(first);
    const auto [stem, extension] = SyncConflicts::splitName(where.fileName());
    // Numbers 2 to 999 are tried, so with the plain name one time folder holds up to 999 versions
    // of a path.
    for (int n = 2; n < 1000; ++n) {
        const QString candidate =
            where.dir().filePath(SyncConflicts::joinName(stem + QLatin1Char(' ') + QString::number(n), extension));
        if (::lstat(QFile::encodeName(candidate).constData(), &info) != 0 && errno == ENOENT)
            return candidate;
    }
    return std::nullopt;
}

bool trash(const QString &localFolder, const QString &file, const QString &relativePath, const QDateTime &now) {
    const std::optional<QString> destination = trashDestination(localFolder, relativePath, now);
    if (!destination)
        return false;
    AppPaths::makeOwnerOnlyDirectory(QFileInfo(*destination).absolutePath());
    // rename() would replace a file that appeared meanwhile; link + unlink never does.
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(*destination);
    // Hard links work only within one file system that supports them. If the link fails, also
    // because the destination has been taken since the check, the source has not been touched.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    // Both names lead to the same file at this point. If the old one cannot be removed, the new
    // one is taken back, so that a reported failure does not leave the file in the trash as well.
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}

bool keepInTrash(const QString &localFolder, const QString &relativePath, const QByteArray &bytes,
                 const QDateTime &now) {
    const std::optional<QString> destination = trashDestination(localFolder, relativePath, now);
    // writeBytes gives a value that tests true on failure, hence the negation. Having no free
    // destination is a failure too.
    return destination && !JSON::writeBytes(*destination, bytes);
}

void emptyTrash(const QString &localFolder, const QDateTime &olderThan) {
    QDir trashDir(QDir(localFolder).filePath(trashFolder));
    // Links are left out of the listing, so a folder elsewhere is not emptied through a link in
    // the trash.
    const QStringList entries = trashDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : entries) {
        QString iso = name;
        // "2026-03-04T09-15-00Z" back to "2026-03-04T09:15:00Z"
        if (iso.size() == 20 && iso.at(10) == QLatin1Char('T')) {
            // In the 20-character form the time's hyphens are at 13 and 16; those of the date, at
            // 4 and 7, must stay.
            iso[13] = QLatin1Char(':');
            iso[16] = QLatin1Char(':');
        }
        // A name that does not parse gives no date, and its folder is then kept whatever its age.
        // So is one made exactly at the cutoff.
        const std::optional<QDateTime> made = JSON::parseDate(iso, JSON::DateForm::Strict);
        if (made && *made < olderThan)
            QDir(trashDir.filePath(name)).removeRecursively();
    }
}

// ---- the walker ---------------------------------------------------------------------

namespace {
// Only names that survive the trip into QString and back take part.
std::optional<QString> nameOf(const fs::path &p) {
    const std::string &bytes = p.native();
    const QString name = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // fromUtf8 puts replacement characters in place of invalid bytes, so encoding the text again
    // gives other bytes. A path built from such a name would not lead back to the file.
    if (name.toUtf8() != QByteArray(bytes.data(), qsizetype(bytes.size())))
        return std::nullopt;
    return name;
}
QString describeError(const std::error_code &ec, const QString &where) {
    return QString::fromLocal8Bit(ec.message().c_str()) + QStringLiteral(": ") + where;
}
} // namespace

Walk walk(const QString &root, const WalkSeam &seam) {
    Walk result;
    const fs::path rootPath(QFile::encodeName(root).toStdString());
    if (seam)
        if (std::optional<QString> problem = seam(QString())) {
            result.error = *problem;
            return result;
        }
    std::error_code ec;
    struct stat rootInfo {};
    // stat follows links, so the root itself may be a link to a folder, unlike the items below it.
    if (::stat(rootPath.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)) {
        result.error = QStringLiteral("not a folder: ") + root;
        return result;
    }
    // Without options the iterator reports a folder it may not read as an error instead of
    // skipping it, and it does not descend through links.
    fs::recursive_directory_iterator it(rootPath, fs::directory_options::none, ec);
    if (ec) {
        result.error = describeError(ec, root);
        return result;
    }
    // Indexing creates the entry, so even a root without regular files has its empty set.
    result.siblings[QString()];
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::directory_entry &entry = *it;
        const fs::path relative = entry.path().lexically_relative(rootPath);
        std::optional<QString> rel = nameOf(relative);
        const std::optional<QString> name = nameOf(entry.path().filename());
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) {
            // Gone between listing and looking: it simply is not there.
            if (ec != std::errc::no_such_file_or_directory) {
                result.error = describeError(ec, root + QLatin1Char('/') + rel.value_or(QString()));
                return result;
            }
            ec.clear();
        } else if (!rel || !name) {
            // This text may hold replacement characters and serves as a report only. A folder with
            // such a name is not entered, because every path below it would contain the same
            // bytes.
            result.unnamable.append(QString::fromUtf8(relative.native().c_str()));
            if (status.type() == fs::file_type::directory)
                it.disable_recursion_pending();
        } else if (status.type() == fs::file_type::directory) {
            // Folders nothing in them is synced from are not walked at all.
            if (it.depth() == 0 && isExcludedPath(*rel + QLatin1Char('/'))) {
                // The prefixes match only at the start of a relative path, so testing at depth 0
                // is enough: "meetings/workspaces" is still walked. An excluded folder gets no
                // siblings entry.
                it.disable_recursion_pending();
            } else {
                if (seam)
                    if (std::optional<QString> problem = seam(*rel)) {
                        result.error = *problem;
                        return result;
                    }
                result.siblings[*rel];
            }
        } else if (status.type() == fs::file_type::regular) {
            struct stat info {};
            // A second look takes size and time from a single call. An item that vanished or
            // stopped being a regular file since its status was read is left out.
            if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                const qsizetype slash = rel->lastIndexOf(QLatin1Char('/'));
                // Nanoseconds are cut to milliseconds, not rounded: 5 s and 123999999 ns give
                // 5123. SyncState::statFile uses the same arithmetic, so the values of both can be
                // compared.
                WalkedFile file{*rel, slash < 0 ? QString() : rel->left(slash), *name, qint64(info.st_size),
                                qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
                // Must come before the move below, which takes the strings out of the file.
                result.siblings[file.folder].insert(file.name);
                result.files.push_back(std::move(file));
            }
        } else {
            result.others.append(*rel);
        }
        it.increment(ec);
        // This step also opens the next folder, so an unreadable one fails here. On an error the
        // iterator becomes the end iterator, and without this check a tree read in part would pass
        // for a whole one.
        if (ec) {
            result.error = describeError(ec, root);
            return result;
        }
    }
    // The root swapped away while it was read would read as a whole, empty tree.
    struct stat after {};
    // Inode and device number together identify the folder, so a different one put at the same
    // path is noticed, even if it is readable.
    if (::stat(rootPath.c_str(), &after) != 0 || after.st_ino != rootInfo.st_ino || after.st_dev != rootInfo.st_dev) {
        result.error = QStringLiteral("the folder moved while it was read: ") + root;
        return result;
    }
    return result;
}

} // namespace doduvadiv::SyncFiles
