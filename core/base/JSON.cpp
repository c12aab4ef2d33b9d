/*
 * Converts dates, UUIDs and JSON fields between text and typed values, and reads and replaces data
 * files. Strict decoding throws through failField, while the lenient functions fall back or return
 * nothing. A save fills and syncs a second file in the target's folder and renames it over the
 * target, so a reader finds the old content or the new, never a part. writeBytes does this in one
 * call; stageBytes and commitStaged split it, so that a caller can check its premise just before
 * the rename. Both take a mutex chosen by path for the rename. For the writing functions, an empty
 * optional means success.
 */
#include "base/JSON.h"

#include "base/AppPaths.h"
#include "base/EventLog.h"
#include "base/RegularFile.h"
#include "base/SimdJSON.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv::JSON {

// Whole seconds only: a fraction is cut off, so 12:00:05.900 is written as 12:00:05 and does not
// survive a round trip.
QString formatDate(const QDateTime &date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseDate(const QString &text, DateForm form) {
    // One per thread: a shared expression serialises the threads that decode side by side.
    static thread_local const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:?\d{2}))")));
    auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Strict accepts just the form formatDate writes: no fraction, and Z for the zone.
    if (form == DateForm::Strict && (!m.captured(7).isEmpty() || m.captured(8) != QLatin1String("Z")))
        return std::nullopt;
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the number of digits, so a 30 February or an hour 25 gets this far
    // and is refused here.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    int msec = 0;
    // The capture includes the point: ".25" gives 250 ms. ".9996" rounds to 1000 ms, which
    // addMSecs carries into the next second.
    if (!m.captured(7).isEmpty())
        msec = int(std::lround(m.captured(7).toDouble() * 1000.0));
    QDateTime dt(d, t, Qt::UTC);
    dt = dt.addMSecs(msec);
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        // "+05:30" and "+0530" both become "0530", that is 5 * 3600 + 30 * 60 = 19800 seconds.
        // Such a time is ahead of UTC, so the offset is subtracted below: 10:00+05:30 is 04:30
        // UTC.
        QString digits = zone.mid(1).remove(QLatin1Char(':'));
        int offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
        dt = dt.addSecs(-offset);
    }
    return dt;
}

static const QDateTime &referenceDate() {
    static const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return ref;
}

double referenceSeconds(const QDateTime &date) { return double(referenceDate().msecsTo(date)) / 1000.0; }

// Rounds to the nearest millisecond, not down: 1.2346 seconds become 1235 ms. Negative values give
// dates before 2001.
QDateTime fromReferenceSeconds(double seconds) {
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

// Upper case, the same form normalizedUUID returns, so that new and normalized ids compare equal
// as plain strings.
QString newUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

bool isUUID(const QString &text) { return normalizedUUID(text).has_value(); }

// 8-4-4-4-12 ASCII hex digits, checked by hand: every record id and every
// hint of every meeting goes through here when meetings are read.
std::optional<QString> normalizedUUID(const QString &text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        // A dash must stand at its four places and nowhere else; every other place needs a hex
        // digit.
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return text.toUpper();
}

// ---- Reader -----------------------------------------------------------------

template class BasicReader<QJsonObject>;

// Does not return: it throws a DecodeError worded "type: key problem".
void failField(const QString &type, const QString &key, const QString &problem) {
    throw DecodeError(type + QStringLiteral(": ") + key + QLatin1Char(' ') + problem);
}

// The limit lies just below 2^53 (about 9.007e15), up to which a double holds every whole number
// exactly, so a value that passes converts to a 64-bit integer without loss. NaN and infinities
// fail the first test.
bool isWholeNumber(double d) { return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15; }

// `dates` decides which argument counts: with ReferenceSeconds the text is ignored, otherwise the
// seconds are. Absent text and malformed text end in the same DecodeError.
QDateTime decodeDate(const QString &type, const QString &key, const std::optional<QString> &text, double seconds,
                     DateEncoding dates) {
    if (dates == DateEncoding::ReferenceSeconds)
        return fromReferenceSeconds(seconds);
    std::optional<QDateTime> d = text ? parseDate(*text, DateForm::Strict) : std::nullopt;
    if (!d)
        failField(type, key, QStringLiteral("is not a date"));
    return *d;
}

// ---- lenient -----------------------------------------------------------------

namespace {
// One body serves both object types through the value, isString and toString they share. An absent
// key or another type gives the fallback; an empty string is a string and is returned as it is.
template <typename Object> QString lenientStringIn(const Object &o, const QString &key, const QString &fallback) {
    const auto v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

template <typename Object> std::optional<QString> lenientOptionalStringIn(const Object &o, const QString &key) {
    const auto v = o.value(key);
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

template <typename Object> std::optional<QDateTime> lenientDateIn(const Object &o, const QString &key) {
    const auto v = o.value(key);
    if (v.isString())
        return parseDate(v.toString());
    return std::nullopt;
}
} // namespace

QString lenientString(const QJsonObject &o, const QString &key, const QString &fallback) {
    return lenientStringIn(o, key, fallback);
}

QString lenientString(const SimdObject &o, const QString &key, const QString &fallback) {
    return lenientStringIn(o, key, fallback);
}

std::optional<QString> lenientOptionalString(const QJsonObject &o, const QString &key) {
    return lenientOptionalStringIn(o, key);
}

std::optional<QString> lenientOptionalString(const SimdObject &o, const QString &key) {
    return lenientOptionalStringIn(o, key);
}

std::optional<QDateTime> lenientDate(const QJsonObject &o, const QString &key) { return lenientDateIn(o, key); }

std::optional<QDateTime> lenientDate(const SimdObject &o, const QString &key) { return lenientDateIn(o, key); }


std::optional<double> lenientOptionalNumber(const QJsonObject &o, const QString &key) {
    QJsonValue v = o.value(key);
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

double lenientNumber(const QJsonObject &o, const QString &key, double fallback) {
    return lenientOptionalNumber(o, key).value_or(fallback);
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The limit comes before llround,
// whose result is unspecified for values beyond its range.
qint64 lenientInteger(const QJsonObject &o, const QString &key, qint64 fallback) {
    auto d = lenientOptionalNumber(o, key);
    if (!d || std::fabs(*d) > 9.0e15)
        return fallback;
    return qint64(std::llround(*d));
}

// A number is true unless it is 0. Strings count in upper or lower case, but only these four
// words: "1" as a string gives the fallback.
bool lenientBool(const QJsonObject &o, const QString &key, bool fallback) {
    QJsonValue v = o.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("no"))
            return false;
    }
    return fallback;
}

// A lone string counts as a list of one. For other non-arrays toArray is empty, and elements that
// are not strings are left out.
QStringList lenientStringList(const QJsonObject &o, const QString &key) {
    QStringList out;
    QJsonValue v = o.value(key);
    if (v.isString()) {
        out.append(v.toString());
        return out;
    }
    for (const QJsonValue &e : v.toArray())
        if (e.isString())
            out.append(e.toString());
    return out;
}


// ---- files ---------------------------------------------------------------------

// Plain files only, so a FIFO or device in a data file's place cannot block
// or fill memory: it reads as unreadable.
FileRead readFile(const QString &path) {
    FileRead r;
    const RegularFileRead file = readRegularFile(path, maxJSONFileBytes);
    if (file.status != RegularFileRead::Status::Ok) {
        // Missing stays apart from Unreadable, so that a caller can tell a file that is absent
        // from one whose content should be kept aside before a save.
        r.status = file.status == RegularFileRead::Status::Missing ? ReadStatus::Missing : ReadStatus::Unreadable;
        r.error = file.error;
        return r;
    }
    QJsonParseError pe;
    r.document = QJsonDocument::fromJson(file.bytes, &pe);
    if (pe.error != QJsonParseError::NoError) {
        r.status = ReadStatus::Unreadable;
        r.error = pe.errorString();
        r.document = {};
        return r;
    }
    r.status = ReadStatus::Ok;
    return r;
}

namespace {
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Saves of one file never overlap in this process: they share its temporary name.
QMutex &saveLock(const QString &path) {
    // Paths share 16 mutexes by hash, so two different files may wait for each other. Code that
    // holds one must not take a second: it could be the same mutex, and these are not recursive.
    static QMutex locks[16];
    return locks[qHash(path) % 16];
}
// An advisory lock on the folder that holds `path`, for the look-then-rename
// of a staged commit: another process that takes it around its own
// read-modify-write (a second writer of a shared folder) cannot land between.
class FolderLock {
public:
    // A folder that cannot be opened leaves m_fd at -1, and the work goes on without the folder
    // lock. flock is tried again when a signal interrupts the wait.
    explicit FolderLock(const QString &path)
        : m_fd(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        // Closing the descriptor also releases the lock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

// Writes the whole of `bytes` to `fd` and syncs it; the file takes the mode
// of the file it will replace, so a replaced file keeps its mode.
std::optional<QString> fillFile(int fd, const QByteArray &target, const QByteArray &bytes) {
    // Without a plain file at the target the new file keeps the mode it was created with: 0600
    // from stageBytes, 0666 less the umask from writeBytes.
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        return errnoText();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errnoText() : QStringLiteral("nothing was written");
        done += n;
    }
    // The sync has to come before the caller's rename: otherwise a power loss could leave the
    // final name on a file whose bytes never reached the disk.
    if (::fdatasync(fd) != 0)
        return errnoText();
    return std::nullopt;
}
// Folders of the data root come into being when something is written, owner-only.
std::optional<QString> ensureFolder(const QDir &dir) {
    if (!dir.exists()) {
        AppPaths::makeOwnerOnlyDirectory(dir.absolutePath());
        if (!dir.exists())
            return QStringLiteral("couldn't create folder ") + dir.absolutePath();
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> writeBytes(const QString &path, const QByteArray &bytes) {
    QFileInfo info(path);
    QDir dir = info.dir();
    if (auto problem = ensureFolder(dir))
        return problem;
    // The bytes go to an unnamed file that gets the name "<name>.saving" only
    // once it is whole, then replaces the file. A process killed between those
    // two steps leaves that one name behind, and the next save clears it.
    QMutexLocker lock(&saveLock(path));
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = QFile::encodeName(path + savingSuffix);
    // The name left behind is cleared only when it is in the way: an unlink
    // before every save takes the folder's lock once more for nothing.
    const auto clearingLeftover = [&](auto attempt) {
        // Tries once more after removing a leftover. ENOENT from unlink means the name is already
        // gone, which is just as good. On failure errno still belongs to the call that failed.
        int result = attempt();
        if (result < 0 && errno == EEXIST) {
            if (::unlink(temp.constData()) != 0 && errno != ENOENT)
                return -1;
            result = attempt();
        }
        return result;
    };
    bool named = false;
    // O_EXCL is left out on purpose: with O_TMPFILE it would forbid the linkat below.
    int fd = ::open(QFile::encodeName(dir.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file system without unnamed files.
        fd = clearingLeftover(
            [&] { return ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
        named = true;
    }
    if (fd < 0)
        return errnoText();
    // Takes the reason as finished text, because close and unlink may overwrite errno. The
    // temporary name is removed only if this save has created it.
    const auto fail = [&](QString reason) -> std::optional<QString> {
        ::close(fd);
        if (named)
            ::unlink(temp.constData());
        return reason;
    };
    if (auto problem = fillFile(fd, target, bytes))
        return fail(*problem);
    if (!named) {
        // The /proc entry is a link to the open file, and AT_SYMLINK_FOLLOW makes linkat name that
        // file rather than the entry. linkat cannot replace an existing name, so the file first
        // gets the temporary one and rename then puts it over the target.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (clearingLeftover([&] {
                return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW);
            }) != 0)
            return fail(errnoText());
        // From here on a failed rename has a name to clear away.
        named = true;
    }
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errnoText());
    ::close(fd);
    return std::nullopt;
}

// Puts a whole, synced copy beside the target and leaves the target alone. `staged.stage` is set
// only on success, so after a failure commitStaged answers "nothing staged". No lock is needed,
// since each stage has a random name of its own.
std::optional<QString> stageBytes(const QString &path, const QByteArray &bytes, StagedWrite &staged) {
    // An earlier stage still held in `staged` would otherwise stay on disk with nobody knowing its
    // name.
    discardStaged(staged);
    staged.path = path;
    QFileInfo info(path);
    QDir dir = info.dir();
    if (auto problem = ensureFolder(dir))
        return problem;
    const QByteArray target = QFile::encodeName(path);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Keeps the last 12 of up to 16 hex digits. A small number has fewer, which is why
        // isStageName accepts 1 to 12.
        const QString random = QString::number(QRandomGenerator::system()->generate64(), 16).right(12);
        const QString stage = dir.filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + random + QStringLiteral(".tmp"));
        const QByteArray name = QFile::encodeName(stage);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL refuses a name already in use, and the next round draws another.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errnoText();
        const std::optional<QString> problem = fillFile(fd, target, bytes);
        ::close(fd);
        if (problem) {
            ::unlink(name.constData());
            return problem;
        }
        staged.stage = stage;
        return std::nullopt;
    }
    return QStringLiteral("couldn't name a staged file beside ") + path;
}

// `stillValid` runs with the mutex and the folder lock held, so what it finds still holds at the
// rename for everyone who takes these locks. It must not save the same path itself, as it would
// wait for the mutex held here. An empty function skips the check. Every outcome leaves `staged`
// without a stage.
CommitResult commitStaged(StagedWrite &staged, const std::function<bool()> &stillValid, QString *error) {
    if (staged.stage.isEmpty()) {
        if (error)
            *error = QStringLiteral("nothing staged");
        return CommitResult::Failed;
    }
    QMutexLocker lock(&saveLock(staged.path));
    std::optional<FolderLock> folder(std::in_place, staged.path);
    if (stillValid && !stillValid()) {
        // Both locks go first: the stage's name is this commit's own, so others need not wait for
        // its removal.
        folder.reset();
        lock.unlock();
        discardStaged(staged);
        return CommitResult::Declined;
    }
    if (::rename(QFile::encodeName(staged.stage).constData(), QFile::encodeName(staged.path).constData()) != 0) {
        if (error)
            *error = errnoText();
        folder.reset();
        lock.unlock();
        discardStaged(staged);
        return CommitResult::Failed;
    }
    // The stage now is the target. With its name cleared, a later discardStaged has nothing to
    // unlink.
    staged.stage.clear();
    return CommitResult::Committed;
}

// Runs `step` under the same two locks, taken in the same order as in commitStaged, so a
// read-modify-write inside it cannot interleave with a commit. Calling writeBytes or commitStaged
// for this path from `step` would deadlock on the mutex.
bool underSaveLock(const QString &path, const std::function<bool()> &step) {
    QMutexLocker lock(&saveLock(path));
    FolderLock folder(path);
    return step();
}

// Can be called again at no cost, since the name is emptied each time. A failed unlink is not
// reported.
void discardStaged(StagedWrite &staged) {
    if (!staged.stage.isEmpty())
        ::unlink(QFile::encodeName(staged.stage).constData());
    staged.stage.clear();
}

// Recognizes the names stageBytes makes: ".a.json.0f3.tmp" matches, "a.json.tmp" does not. The
// digits are lower case because QString::number writes them so.
bool isStageName(const QString &fileName) {
    static const QRegularExpression form(QStringLiteral("^\\..+\\.[0-9a-f]{1,12}\\.tmp$"));
    return form.match(fileName).hasMatch();
}

std::optional<QString> writeFile(const QString &path, const QJsonDocument &document, Format format) {
    return writeBytes(path, document.toJson(format == Format::Pretty ? QJsonDocument::Indented : QJsonDocument::Compact));
}

// Returns the new name. Nothing comes back both when there is no file and when the rename failed,
// so a caller that must tell these apart checks for the file first, as beforeSave does.
std::optional<QString> keepAside(const QString &path) {
    QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString newName = info.fileName() + QStringLiteral(".unreadable-") + stamp;
    QString target = info.dir().filePath(newName);
    // The stamp counts whole seconds, so a second copy within the same second gets "-2" at its
    // end, a third "-3".
    for (int n = 2; QFileInfo::exists(target); ++n) {
        newName = info.fileName() + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
        target = info.dir().filePath(newName);
    }
    if (!QFile::rename(path, target)) {
        EventLog::writeShared(QStringLiteral("error: couldn't keep unreadable %1 aside").arg(info.fileName()));
        return std::nullopt;
    }
    EventLog::writeShared(QStringLiteral("error: %1 was unreadable, kept as %2").arg(info.fileName(), newName));
    return newName;
}

// True means the save may go ahead. The tests run in order, so keepAside moves the file only if it
// was unreadable and is still there. On false the caller must not write, or it would replace the
// only copy of the unreadable content.
bool beforeSave(const QString &path, bool unreadable) {
    if (!unreadable || !QFileInfo::exists(path) || keepAside(path))
        return true;
    EventLog::writeShared(QStringLiteral("error: couldn't save %1: the unreadable file could not be kept aside")
                                  .arg(QFileInfo(path).fileName()));
    return false;
}

} // namespace doduvadiv::JSON
