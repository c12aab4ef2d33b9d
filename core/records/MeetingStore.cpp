#include "records/MeetingStore.h"

#include "base/AppPaths.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "base/RegularFile.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "records/MeetingDecoder.h"
#include "records/MeetingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QPromise>
#include <QSemaphore>
#include <QThreadPool>
#include <QSet>
#include <QWaitCondition>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <cmath>

namespace doduvadiv {

namespace {
const QString kJsonSuffix = QStringLiteral(".json");
const QString kImportedSuffix = QStringLiteral(".imported");

void logError(const QString &text) {
    EventLog::writeShared(QStringLiteral("error: ") + text);
}

// Names whose extension is exactly "json" (".json" alone is a hidden file without one).
bool isJsonName(const QString &name) { return name.size() > kJsonSuffix.size() && name.endsWith(kJsonSuffix); }

QStringList jsonEntries(const QString &folder) {
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList names;
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : entries)
        if (isJsonName(name))
            names.append(dir.filePath(name));
    return names;
}

RegularFileRead readMeetingFile(const QString &path) { return readRegularFile(path, MeetingStore::maxFileBytes); }

// One file is read, checked and written by one caller at a time: a save on
// the main thread waits only while that same file is being written elsewhere.
class FileClaim {
public:
    explicit FileClaim(QString path) : m_path(std::move(path)) {
        QMutexLocker lock(&mutex());
        while (busy().contains(m_path))
            released().wait(&mutex());
        busy().insert(m_path);
    }
    ~FileClaim() {
        QMutexLocker lock(&mutex());
        busy().remove(m_path);
        released().wakeAll();
    }
    FileClaim(const FileClaim &) = delete;
    FileClaim &operator=(const FileClaim &) = delete;

private:
    static QMutex &mutex() {
        static QMutex m;
        return m;
    }
    static QSet<QString> &busy() {
        static QSet<QString> set;
        return set;
    }
    static QWaitCondition &released() {
        static QWaitCondition c;
        return c;
    }
    QString m_path;
};

// The earlier session format, read strictly.
struct LegacySession {
    QDateTime startedAt;
    QString session;
    std::optional<QString> meeting;
    std::vector<MeetingRecord::Line> transcript;
    std::vector<Hint> hints;

    static LegacySession fromJson(const QJsonObject &object) {
        JSON::Reader r(object, QStringLiteral("LegacySession"));
        LegacySession s;
        s.startedAt = r.date(QStringLiteral("startedAt"));
        s.session = r.string(QStringLiteral("session"));
        s.meeting = r.optionalString(QStringLiteral("meeting"));
        s.transcript = r.list<MeetingRecord::Line>(QStringLiteral("transcript"));
        s.hints = r.list<Hint>(QStringLiteral("hints"));
        return s;
    }
};

QString legacyApp(const QString &session) {
    if (session.contains(QLatin1String("replay")))
        return QStringLiteral("replay");
    const QStringList pieces = session.split(QLatin1Char('"'));
    if (pieces.size() > 1)
        return pieces.at(1);
    return QStringLiteral("manual");
}

// "<file>.imported", or with a counter when an older import took that name.
QString importedName(const QString &path) {
    QString target = path + kImportedSuffix;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + kImportedSuffix + QLatin1Char('-') + QString::number(n);
    return target;
}
} // namespace

namespace {
std::optional<MeetingRecord> decodeFile(QByteArrayView bytes, const QString &) {
    return MeetingStore::decode(QByteArray::fromRawData(bytes.constData(), bytes.size()));
}
std::optional<MeetingRecord> decodeListed(QByteArrayView bytes, const QString &path) {
    if (std::optional<MeetingRecord> record = MeetingDecoder::listedPadded(bytes))
        return record;
    // What the fast reader cannot vouch for is read whole.
    return decodeFile(bytes, path);
}
QDateTime startOf(const MeetingRecord &m) { return m.startedAt; }
} // namespace

namespace {
// A file of this program's own layout is read only up to its transcript;
// any other is read whole, its lines counted.
std::optional<MeetingRecord> listedFile(const QString &path) {
    QByteArray ending;
    const MeetingFiles::Read start = MeetingFiles::readStart(
        path, MeetingStore::maxFileBytes, [](QByteArrayView head) { return MeetingDecoder::transcriptAt(head) >= 0; },
        &ending);
    if (start.status != MeetingFiles::Read::Status::Ok)
        return std::nullopt;
    if (std::optional<MeetingRecord> record = MeetingDecoder::listedFromHead(start.bytes, ending))
        return record;
    const MeetingFiles::Read whole = MeetingFiles::read(path, MeetingStore::maxFileBytes);
    return whole.status == MeetingFiles::Read::Status::Ok ? decodeListed(whole.bytes, path) : std::nullopt;
}

std::vector<MeetingRecord> listedIn(const QString &directory, QThreadPool &pool = MeetingFiles::pool()) {
    std::vector<MeetingFiles::Listed> files = MeetingFiles::list(directory, MeetingStore::maxFileBytes);
    std::erase_if(files, [](const MeetingFiles::Listed &f) { return !f.problem.isEmpty(); });
    std::vector<std::optional<MeetingRecord>> read(files.size());
    ThreadPools::forEach(pool, files.size(), [&](std::size_t i) {
        read[i] = listedFile(directory + QLatin1Char('/') + files[i].name);
        MeetingFiles::trim();
    });
    std::vector<MeetingRecord> records = ThreadPools::filled(std::move(read));
    // Newest first, as all() has them.
    std::stable_sort(records.begin(), records.end(),
                     [](const MeetingRecord &a, const MeetingRecord &b) { return a.startedAt > b.startedAt; });
    return records;
}
} // namespace

struct MeetingStore::Kept {
    explicit Kept(const QString &directory) : folder(directory, maxFileBytes, decodeFile, startOf) {}
    QMutex mutex;
    MeetingFolder<MeetingRecord> folder;
    // Set by a read ahead until a store takes it; under readsAheadMutex().
    std::optional<QFuture<std::vector<MeetingRecord>>> listed;
};

namespace {
// Folders read ahead, until a store takes its read.
template <typename Kept> QHash<QString, std::shared_ptr<Kept>> &readsAhead() {
    static QHash<QString, std::shared_ptr<Kept>> table;
    return table;
}
QMutex &readsAheadMutex() {
    static QMutex mutex;
    return mutex;
}
} // namespace

MeetingStore::MeetingStore(QString directory)
    : m_directory(QDir::cleanPath(std::move(directory))), m_kept(keptFor(m_directory)) {}

std::shared_ptr<MeetingStore::Kept> MeetingStore::keptFor(const QString &directory) {
    {
        QMutexLocker lock(&readsAheadMutex());
        if (std::shared_ptr<Kept> ahead = readsAhead<Kept>().take(directory))
            return ahead;
    }
    return std::make_shared<Kept>(directory);
}

void MeetingStore::readAhead(const QString &directory) {
    const QString clean = QDir::cleanPath(directory);
    auto kept = std::make_shared<Kept>(clean);
    auto listed = std::make_shared<QPromise<std::vector<MeetingRecord>>>();
    kept->listed = listed->future();
    listed->start();
    {
        QMutexLocker lock(&readsAheadMutex());
        readsAhead<Kept>().insert(clean, kept);
    }
    // Returns once the read holds the folder: a store made afterwards finds
    // it under way and waits for it on the lock, so the list always comes first.
    static QThreadPool &reader = ThreadPools::create(1);
    auto holding = std::make_shared<QSemaphore>();
    reader.start([kept, listed, clean, holding] {
        QMutexLocker lock(&kept->mutex);
        holding->release();
        // Only the list: a window can show it long before every line is in,
        // and the lines are read when the store's owner asks for them. Read
        // on fewer threads than processors: the window being built and the
        // display server drawing it need theirs meanwhile.
        static QThreadPool &beside = ThreadPools::create(std::max(1, QThread::idealThreadCount() - 3));
        listed->addResult(listedIn(clean, beside));
        listed->finish();
    });
    holding->acquire();
}

std::optional<QFuture<std::vector<MeetingRecord>>> MeetingStore::takeListedAhead() const {
    QMutexLocker lock(&readsAheadMutex());
    return std::exchange(m_kept->listed, std::nullopt);
}

std::vector<MeetingRecord> MeetingStore::listed() const { return listedIn(m_directory); }

QString MeetingStore::path(const QString &id) const {
    const std::optional<QString> uuid = JSON::normalizedUUID(id);
    if (!uuid)
        return {};
    return m_directory + QLatin1Char('/') + *uuid + kJsonSuffix;
}

namespace {
// The transcript is most of a file: its lines are written here byte for byte
// as QJsonDocument's indented form writes them, without a QJsonObject per
// line. A record this cannot vouch for goes through QJsonDocument whole.
class LinesWriter {
  public:
    // Writes after what `out` holds; finish() ends the array and trims `out`.
    explicit LinesWriter(QByteArray &out) : m_out(out), m_at(out.size()) {}

    // False when a text would not come back from UTF-8 unchanged.
    bool line(double time, std::string_view text, const QString *speaker, const QString *guess) {
        if (!validUTF8(text))
            return false;
        const Name *g = guess ? name(*guess) : nullptr;
        const Name *s = speaker ? name(*speaker) : nullptr;
        if ((guess && !g) || (speaker && !s))
            return false;
        // Every byte escaped at most six wide, the keys and indents well within the rest.
        char *p = room(160 + 6 * (qsizetype(text.size()) + (g ? g->utf8.size() : 0) + (s ? s->utf8.size() : 0)));
        p = m_first ? put(p, "\n        {\n") : put(p, ",\n        {\n");
        m_first = false;
        if (g)
            p = put(string(put(p, "            \"guess\": "), g->utf8), ",\n");
        if (s)
            p = put(string(put(p, "            \"speaker\": "), s->utf8), ",\n");
        p = put(string(put(p, "            \"text\": "), text), ",\n");
        p = put(number(put(p, "            \"time\": "), time), "\n        }");
        m_at = p - m_out.data();
        return true;
    }
    bool line(const MeetingRecord::Line &l) {
        if (!Text::survivesUTF8(l.text))
            return false;
        const QByteArray text = l.text.toUtf8();
        return line(l.time, std::string_view(text.constData(), size_t(text.size())), l.speaker ? &*l.speaker : nullptr,
                    l.guess ? &*l.guess : nullptr);
    }
    // After the last line: the array's end at the object's first level.
    void finish() {
        m_out.resize(m_at);
        m_out += "\n    ]";
    }

  private:
    // A speaker's or guess's UTF-8, made once per name: a transcript holds few.
    struct Name {
        const QChar *data;
        qsizetype size;
        std::string_view utf8;
        QByteArray bytes;
    };
    const Name *name(const QString &value) {
        // The same text shared by many lines is found by where it lies.
        for (const Name &n : m_names)
            if (n.data == value.constData() && n.size == value.size())
                return &n;
        if (!Text::survivesUTF8(value))
            return nullptr;
        if (m_names.size() == 16)
            m_names.pop_front();
        Name &n = m_names.emplace_back(Name{value.constData(), value.size(), {}, value.toUtf8()});
        n.utf8 = std::string_view(n.bytes.constData(), size_t(n.bytes.size()));
        return &n;
    }
    // At least `n` bytes writable at the end.
    char *room(qsizetype n) {
        if (const qsizetype need = m_at + n; m_out.size() < need)
            m_out.resize(need <= m_out.capacity() ? m_out.capacity() : std::max(need, 2 * m_out.size()));
        return m_out.data() + m_at;
    }
    template <std::size_t N> static char *put(char *p, const char (&text)[N]) {
        std::memcpy(p, text, N - 1);
        return p + N - 1;
    }
    static char *string(char *p, std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        *p++ = '"';
        const char *run = text.data();
        const char *end = text.data() + text.size();
        const auto flush = [&](const char *upTo) {
            std::memcpy(p, run, size_t(upTo - run));
            p += upTo - run;
        };
        for (const char *c = run; c != end; ++c) {
            const auto u = uchar(*c);
            if (u >= 0x20 && u != '"' && u != '\\')
                continue;
            flush(c);
            run = c + 1;
            *p++ = '\\';
            switch (u) {
            case '"':
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                break;
            case '\b':
                *p++ = 'b';
                break;
            case '\f':
                *p++ = 'f';
                break;
            case '\n':
                *p++ = 'n';
                break;
            case '\r':
                *p++ = 'r';
                break;
            case '\t':
                *p++ = 't';
                break;
            default:
                p = put(p, "u00");
                *p++ = hex[u >> 4];
                *p++ = hex[u & 0xf];
            }
        }
        flush(end);
        *p++ = '"';
        return p;
    }
    // As QJsonValue keeps a double: a whole number within 2^53 as an
    // integer, any other as QByteArray::number(d, 'g', shortest) writes it,
    // which is the shortest form that reads back (std::to_chars's too).
    static char *number(char *p, double d) {
        if (!std::isfinite(d))
            return put(p, "null");
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            return std::to_chars(p, p + 24, qint64(d)).ptr;
        return std::to_chars(p, p + 32, d).ptr;
    }
    // Well-formed UTF-8 (no overlong form, surrogate or code point past U+10FFFF).
    static bool validUTF8(std::string_view text) {
        const auto *s = reinterpret_cast<const uchar *>(text.data());
        const uchar *end = s + text.size();
        while (s < end) {
            const uchar b = *s;
            if (b < 0x80) {
                ++s;
                continue;
            }
            int more = 0;
            uint cp = 0;
            if (b >= 0xc2 && b <= 0xdf) {
                more = 1;
                cp = b & 0x1f;
            } else if (b >= 0xe0 && b <= 0xef) {
                more = 2;
                cp = b & 0x0f;
            } else if (b >= 0xf0 && b <= 0xf4) {
                more = 3;
                cp = b & 0x07;
            } else {
                return false;
            }
            if (end - s <= more)
                return false;
            for (int k = 1; k <= more; ++k) {
                if ((s[k] & 0xc0) != 0x80)
                    return false;
                cp = (cp << 6) | (s[k] & 0x3f);
            }
            if ((more == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
                (more == 3 && (cp < 0x10000 || cp > 0x10ffff)))
                return false;
            s += more + 1;
        }
        return true;
    }

    QByteArray &m_out;
    qsizetype m_at; // the end of what is written
    bool m_first = true;
    std::deque<Name> m_names;
};
} // namespace

namespace {
constexpr QByteArrayView fileEnding = "\n}\n";

// The file's form from the transcript's key on, after `out` (the other
// fields' document up to the comma that ends their last); false when a text
// would not come back from UTF-8 unchanged.
bool appendLines(QByteArray &out, const MeetingRecord::Transcript &transcript) {
    // Grown once: the texts and, per line, its keys, indents and numbers,
    // with room for the longest text escaped.
    qsizetype texts = 0, longest = 0;
    const auto count = [&](qsizetype size) {
        texts += size;
        longest = std::max(longest, size);
    };
    if (!transcript.forEachParts([&](const MeetingRecord::Transcript::Parts &p) { count(qsizetype(p.text.size())); }))
        for (const MeetingRecord::Line &l : transcript.lines())
            count(l.text.size() * 3);
    out.reserve(out.size() + texts + qsizetype(transcript.size()) * 160 + 6 * longest + 1024);
    out += QByteArrayView(MeetingDecoder::transcriptKey);
    LinesWriter lines(out);
    bool whole = true;
    if (!transcript.forEachParts([&](const MeetingRecord::Transcript::Parts &p) {
            whole = whole && lines.line(p.time, p.text, p.speaker, p.guess);
        })) {
        for (const MeetingRecord::Line &l : transcript.lines())
            if (!(whole = lines.line(l)))
                break;
    }
    if (!whole)
        return false;
    lines.finish();
    out += fileEnding;
    return true;
}

// `changed` in the file form, its other fields' bytes taken from the file
// (`bytes`, of this program's layout) when they are all that differs from
// `held`, what those bytes hold: the same bytes the encoder writes for them.
QByteArray withNewLines(QByteArrayView bytes, const MeetingRecord &held, const MeetingRecord &changed) {
    const qsizetype at = MeetingDecoder::transcriptAt(bytes);
    if (at < 1 || bytes[at - 1] != ',' || !bytes.endsWith(QByteArrayView("\n    ]\n}\n")))
        return {};
    // A top-level key after the lines (a file arranged by hand) would be cut off
    // with the old lines: such a file is encoded whole.
    if (bytes.indexOf(QByteArrayView("\n    \""), at + qsizetype(sizeof MeetingDecoder::transcriptKey) - 1) >= 0)
        return {};
    MeetingRecord probe = changed;
    probe.transcript = held.transcript;
    if (!(probe == held))
        return {};
    QByteArray out = bytes.first(at).toByteArray();
    return appendLines(out, changed.transcript) ? out : QByteArray();
}
} // namespace

QByteArray MeetingStore::encode(const MeetingRecord &record) {
    // The transcript's key sorts last: the other fields' document, then the lines.
    QByteArray out = QJsonDocument(record.toJsonWithoutLines()).toJson(QJsonDocument::Indented);
    if (!out.endsWith(fileEnding))
        return QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    out.chop(fileEnding.size());
    out += ',';
    if (!appendLines(out, record.transcript))
        return QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    return out;
}

std::optional<MeetingRecord> MeetingStore::decode(const QByteArray &bytes) {
    if (std::optional<MeetingRecord> record = MeetingDecoder::decode(bytes))
        return record;
    return decodeWithQJson(bytes);
}

std::optional<MeetingRecord> MeetingStore::decodeWithQJson(const QByteArray &bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return MeetingRecord::fromJson(document.object());
    } catch (const DecodeError &) {
        return std::nullopt;
    }
}

bool MeetingStore::save(const MeetingRecord &record) const {
    const QString path = this->path(record.id);
    const QString name = record.id + kJsonSuffix;
    if (path.isEmpty()) {
        logError(QStringLiteral("couldn't save meeting %1: the identifier is not a UUID").arg(record.id));
        return false;
    }
    const FileClaim claim(path);
    // A file of that name we cannot read may hold something we don't know;
    // it is set aside rather than replaced.
    const RegularFileRead old = readMeetingFile(path);
    std::optional<MeetingRecord> stored;
    if (old.status == RegularFileRead::Status::Ok)
        stored = decode(old.bytes);
    const bool unreadable = old.status == RegularFileRead::Status::Unreadable ||
                            (old.status == RegularFileRead::Status::Ok && !stored);
    // Lines never read are the ones the file holds.
    std::optional<MeetingRecord> withLines;
    if (record.transcript.isUnread()) {
        if (!stored) {
            logError(QStringLiteral("couldn't save %1: its transcript was not read").arg(name));
            return false;
        }
        withLines = record;
        withLines->transcript = std::move(stored->transcript);
    }
    const MeetingRecord &written = withLines ? *withLines : record;
    if (!JSON::beforeSave(path, unreadable))
        return false;
    AppPaths::makeOwnerOnlyDirectory(m_directory);
    if (const std::optional<QString> failure = JSON::writeBytes(path, encode(written))) {
        logError(QStringLiteral("couldn't save %1: %2").arg(name, *failure));
        return false;
    }
    remember(path, written);
    return true;
}

void MeetingStore::remember(const QString &path, MeetingRecord record) const {
    record.transcript.compact();
    // Lines that would not read back as they are (a time out of range) are read again.
    std::shared_ptr<const MeetingRecord> kept;
    if (record.transcript.isCompact() || record.transcript.empty())
        kept = std::make_shared<MeetingRecord>(std::move(record));
    QMutexLocker lock(&m_kept->mutex);
    m_kept->folder.remember(QFileInfo(path).fileName(), std::move(kept));
}

std::optional<MeetingRecord> MeetingStore::update(const QString &id, const Change &change) const {
    return update(id, nullptr, 0, change);
}

std::optional<MeetingRecord> MeetingStore::update(const QString &id, const MeetingRecord &held, quint64 version,
                                                  const Change &change) const {
    return update(id, &held, version, change);
}

std::optional<MeetingRecord> MeetingStore::update(const QString &id, const MeetingRecord *held, quint64 version,
                                                  const Change &change) const {
    const QString path = this->path(id);
    if (path.isEmpty())
        return std::nullopt;
    const FileClaim claim(path);
    std::optional<MeetingRecord> stored;
    // The held record as the file holds it, kept apart: `change` may take it from its owner.
    std::optional<MeetingRecord> asRead;
    std::optional<MeetingFiles::Identity> heldAs;
    if (held) {
        // Unchanged since this store read or wrote it: decoding it again would give `held`.
        if (const std::optional<MeetingFiles::Identity> now = MeetingFiles::identity(path, maxFileBytes)) {
            QMutexLocker lock(&m_kept->mutex);
            if (m_kept->folder.holds(path.mid(m_directory.size() + 1), *now, *held, version)) {
                stored = asRead = *held;
                heldAs = now;
            }
        }
    }
    // The file's bytes as read here, under the claim: what they hold is
    // `asRead`, and a change of the lines alone is written after them.
    QByteArray readBytes;
    if (!stored) {
        RegularFileRead read = readMeetingFile(path);
        if (read.status != RegularFileRead::Status::Ok)
            return std::nullopt;
        stored = decode(read.bytes);
        if (stored)
            asRead = *stored;
        readBytes = std::move(read.bytes);
    }
    if (!stored)
        return std::nullopt;
    const MeetingRecord::Transcript lines = stored->transcript; // shared, not copied
    std::optional<MeetingRecord> changed = change(std::move(*stored));
    if (!changed)
        return std::nullopt;
    if (changed->transcript.isUnread())
        changed->transcript = lines;
    if (this->path(changed->id) != path) {
        logError(QStringLiteral("couldn't save %1: a change may not alter its identifier").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    // Only the lines changed in a file of this program's layout: they are
    // written after the file's own bytes for the rest.
    QByteArray bytes;
    if (heldAs && !changed->transcript.isUnread()) {
        const MeetingFiles::Read read = MeetingFiles::read(path, maxFileBytes);
        if (read.status == MeetingFiles::Read::Status::Ok && read.identity == *heldAs)
            bytes = withNewLines(read.bytes, *asRead, *changed);
    } else if (!readBytes.isEmpty()) {
        bytes = withNewLines(readBytes, *asRead, *changed);
    }
    if (bytes.isEmpty())
        bytes = encode(*changed);
    if (const std::optional<QString> failure = JSON::writeBytes(path, bytes)) {
        logError(QStringLiteral("couldn't save %1: %2").arg(QFileInfo(path).fileName(), *failure));
        return std::nullopt;
    }
    // Compact here, off the caller's thread when it is a pool's, and shared
    // with what the next all() returns.
    changed->transcript.compact();
    remember(path, *changed);
    return changed;
}

void MeetingStore::forget(const QString &id) const {
    if (const QString path = this->path(id); !path.isEmpty()) {
        QMutexLocker lock(&m_kept->mutex);
        m_kept->folder.remember(QFileInfo(path).fileName(), nullptr);
    }
}

bool MeetingStore::remove(const QString &id) const {
    const QString path = this->path(id);
    if (path.isEmpty())
        return false;
    const FileClaim claim(path);
    QFile f(path);
    if (!f.exists())
        return true;
    return f.remove();
}

std::vector<MeetingRecord> MeetingStore::all() const { return all(Lender()); }

std::vector<MeetingRecord> MeetingStore::all(const Lender &lender) const { return all(lender, Skips::Logged); }

std::vector<MeetingRecord> MeetingStore::all(const Lender &lender, Skips skips) const {
    std::vector<MeetingFolder<MeetingRecord>::Skipped> skipped;
    std::vector<MeetingRecord> records;
    MeetingFolder<MeetingRecord>::Lender byName;
    if (lender)
        byName = [&lender](const QString &name, quint64 version) {
            return lender(name.chopped(kJsonSuffix.size()), version);
        };
    {
        QMutexLocker lock(&m_kept->mutex);
        const auto &kept = m_kept->folder.refresh(&skipped, byName);
        records.reserve(kept.size());
        for (const auto &record : kept)
            records.push_back(*record);
    }
    if (skips == Skips::Logged)
        for (const auto &file : skipped)
            logError(QStringLiteral("skipped %1: %2").arg(file.name, file.reason));
    return records;
}

void MeetingStore::lend(std::span<const MeetingRecord> records, std::span<const quint64> versions) const {
    lend(records, versions, nullptr);
}

void MeetingStore::lendInPlace(std::span<MeetingRecord> records, std::span<const quint64> versions) const {
    lend(records, versions, records.data());
}

void MeetingStore::lend(std::span<const MeetingRecord> records, std::span<const quint64> versions,
                        MeetingRecord *taking) const {
    QHash<QString, std::size_t> byName;
    byName.reserve(qsizetype(records.size()));
    for (std::size_t i = 0; i < records.size() && i < versions.size(); ++i) {
        const QString path = this->path(records[i].id);
        // The first record of an id, as its owner finds it.
        if (QString name = path.mid(m_directory.size() + 1); !path.isEmpty() && !byName.contains(name))
            byName.insert(std::move(name), i);
    }
    // Only a record equal to the kept one: the owner's may hold an edit
    // whose save failed, which its file does not.
    QMutexLocker lock(&m_kept->mutex);
    m_kept->folder.lend([&](const QString &name, const MeetingRecord &kept, MeetingRecord *ownable) -> quint64 {
        const auto at = byName.constFind(name);
        if (at == byName.cend() || !(records[*at] == kept))
            return 0;
        // Of two equal copies the store's is kept: decoded with the record's
        // lines, it lies among them, while the owner's copy, made later, is
        // freed whole.
        if (taking && ownable)
            taking[*at] = std::move(*ownable);
        return versions[*at];
    });
}

void MeetingStore::importLegacySessions(const QString &folder) const {
    for (const QString &path : jsonEntries(folder)) {
        const RegularFileRead read = readMeetingFile(path);
        if (read.status != RegularFileRead::Status::Ok)
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
        if (!document.isObject())
            continue;
        LegacySession session;
        try {
            session = LegacySession::fromJson(document.object());
        } catch (const DecodeError &) {
            continue;
        }
        const double lastTime = session.transcript.empty() ? 0.0 : session.transcript.back().time;
        MeetingRecord record(JSON::newUUID(), session.meeting.value_or(QString()), legacyApp(session.session),
                             session.startedAt, session.startedAt.addMSecs(qint64(std::llround(lastTime * 1000.0))), {},
                             std::move(session.transcript), std::move(session.hints), std::nullopt, std::nullopt);
        save(record);
        const QString target = importedName(path);
        if (!QFile::rename(path, target))
            logError(QStringLiteral("couldn't mark %1 as imported").arg(QFileInfo(path).fileName()));
    }
}

} // namespace doduvadiv
