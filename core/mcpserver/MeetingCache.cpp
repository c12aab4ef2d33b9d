#include "mcpserver/MeetingCache.h"

#include "base/RegularFile.h"
#include "records/MeetingDecoder.h"
#include "records/MeetingStore.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doduvadiv {

namespace {

bool isMeetingName(const QString &name) { return name.size() > 5 && name.endsWith(QLatin1String(".json")); }

template <typename Stat> auto modifiedNs(const Stat &st) {
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec);
}

// A pool thread's read buffer, kept from file to file so reading a folder
// does not fault in fresh pages for every file; given back after a large one.
// It holds MeetingDecoder::padding bytes past the file's end.
class ReadBuffer {
public:
    char *reserve(qint64 size) {
        const size_t need = size_t(size) + size_t(MeetingDecoder::padding);
        if (m_capacity < need || m_capacity > std::max(need, kKept)) {
            m_capacity = std::max(need, size_t(256 * 1024));
            m_data = std::make_unique_for_overwrite<char[]>(m_capacity);
        }
        return m_data.get();
    }
    void release() {
        if (m_capacity > kKept) {
            m_data.reset();
            m_capacity = 0;
        }
    }

private:
    static constexpr size_t kKept = 8 * 1024 * 1024;
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
};

// The bytes of a regular file no larger than the cap, read through one open
// descriptor into `buffer` and only when it still is the file that was
// listed; absent when it is not, or when it changed while being read.
std::optional<QByteArrayView> readListed(const QString &path, qint64 size, qint64 modified, quint64 inode,
                                         ReadBuffer &buffer) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArrayView> result;
    struct stat before {};
    if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && before.st_size == size &&
        modifiedNs(before) == modified && quint64(before.st_ino) == inode) {
        char *bytes = buffer.reserve(size);
        qint64 got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, bytes + got, size_t(size - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        char extra;
        struct stat after {};
        const bool whole = got == size && ::read(fd, &extra, 1) == 0;
        if (whole && ::fstat(fd, &after) == 0 && after.st_size == size && modifiedNs(after) == modified)
            result = QByteArrayView(bytes, size);
    }
    ::close(fd);
    return result;
}

} // namespace

MeetingDigest MeetingDigest::of(MeetingRecord record, QString path) {
    MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(record);
    return of(std::move(record), std::move(words), std::move(path));
}

MeetingDigest MeetingDigest::of(MeetingRecord record, MeetingSearch::MeetingWords words, QString path) {
    MeetingDigest d;
    d.path = std::move(path);
    d.words = std::move(words);
    record.transcript.clear();
    record.transcript.shrink_to_fit();
    record.answers.reset();
    record.reviews.reset();
    record.liveChat.reset();
    record.followUp.reset();
    record.answerScore.reset();
    d.record = std::move(record);
    return d;
}

std::optional<MeetingDigest> MeetingDigest::read(QByteArrayView bytes, QString path, bool padded) {
    std::optional<MeetingDecoder::Outline> outline =
        padded ? MeetingDecoder::outlinePadded(bytes) : MeetingDecoder::outline(bytes);
    if (outline)
        return of(std::move(outline->record), std::move(outline->words), std::move(path));
    // What the fast reader cannot vouch for is decided by the whole decode.
    if (std::optional<MeetingRecord> record = MeetingStore::decode(bytes.toByteArray()))
        return of(std::move(*record), std::move(path));
    return std::nullopt;
}

std::optional<MeetingRecord> MeetingDigest::wholeRecord() const {
    if (full)
        return *full;
    // The file may have been swapped for a FIFO or a device since it was listed.
    const RegularFileRead read = readRegularFile(path, MeetingCache::maxFileBytes);
    if (read.status != RegularFileRead::Status::Ok)
        return std::nullopt;
    return MeetingStore::decode(read.bytes);
}

MeetingCache::MeetingCache(QString directory) : m_directory(std::move(directory)) {}

const MeetingDigests &MeetingCache::refresh() {
    struct Listed {
        QString name;
        Identity identity;
        std::shared_ptr<const MeetingDigest> digest;
        bool decode = false;
    };
    std::vector<Listed> listed;
    const QByteArray folder = QFile::encodeName(m_directory) + '/';
    const QStringList names =
        QDir(m_directory).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    listed.reserve(size_t(names.size()));
    for (const QString &name : names) {
        if (!isMeetingName(name))
            continue;
        struct stat st {};
        // Only regular files (followed through links) of a sane size; FIFOs,
        // devices, folders and link loops are not meetings.
        if (::stat((folder + QFile::encodeName(name)).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > maxFileBytes)
            continue;
        Listed l{name, Identity{qint64(st.st_size), modifiedNs(st), quint64(st.st_ino), quint64(st.st_dev)}, {}, false};
        const auto known = m_entries.constFind(name);
        if (known != m_entries.constEnd() && known->identity == l.identity)
            l.digest = known->digest;
        else
            l.decode = true;
        listed.push_back(std::move(l));
    }

    std::vector<Listed *> work;
    for (Listed &l : listed)
        if (l.decode)
            work.push_back(&l);
    const QString directory = m_directory;
    QtConcurrent::blockingMap(work, [&directory](Listed *l) {
        const QString path = directory + QLatin1Char('/') + l->name;
        thread_local ReadBuffer buffer;
        const std::optional<QByteArrayView> bytes =
            readListed(path, l->identity.size, l->identity.modifiedNs, l->identity.inode, buffer);
        if (!bytes) {
            l->decode = false; // changed or gone meanwhile: read again on the next call
            l->identity = Identity{};
        } else if (std::optional<MeetingDigest> digest = MeetingDigest::read(*bytes, path, true)) {
            l->digest = std::make_shared<const MeetingDigest>(std::move(*digest));
        }
        buffer.release();
    });
    m_lastDecoded = qsizetype(work.size());

    QHash<QString, Entry> entries;
    entries.reserve(qsizetype(listed.size()));
    m_ordered.clear();
    for (Listed &l : listed) {
        if (l.identity.size < 0)
            continue; // not read this time
        if (l.digest)
            m_ordered.push_back(l.digest);
        entries.insert(l.name, Entry{l.identity, std::move(l.digest)});
    }
    m_entries = std::move(entries);
    std::stable_sort(m_ordered.begin(), m_ordered.end(), [](const auto &a, const auto &b) {
        return a->record.startedAt > b->record.startedAt;
    });
    return m_ordered;
}

} // namespace doduvadiv
