#pragma once

#include "base/ThreadPools.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv {

// The listing and reading under MeetingFolder, apart from what a file decodes to.
namespace MeetingFiles {

struct Identity {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const Identity &) const = default;
};

struct Listed {
    QString name;
    Identity identity;
    QString problem; // why it is not read: not a regular file, too large
};

// The "*.json" entries of a folder (followed through links); empty for a
// missing folder. Nothing is opened.
std::vector<Listed> list(const QString &directory, qint64 maxBytes);

struct Read {
    enum class Status { Ok, Changed, Unreadable };
    Status status = Status::Changed;
    // Followed by the decoder's padding; valid until this thread's next read.
    QByteArrayView bytes;
    Identity identity; // of the file that was read
    QString error;
};
// The identity of the file as it is now; absent when it is not one refresh would read.
std::optional<Identity> identity(const QString &path, qint64 maxBytes);

// One file through one descriptor, as it is now: a regular file no larger
// than the cap, unchanged while it was read.
Read read(const QString &path, qint64 maxBytes);
// The start of a file, opened as read() opens it, read in growing pieces
// until `enough` says so or the file ends, and its last 16 bytes into
// `ending`; the bytes (valid until this thread's next read) carry no padding
// and may have changed meanwhile.
Read readStart(const QString &path, qint64 maxBytes, const std::function<bool(QByteArrayView)> &enough,
               QByteArray *ending);
// Gives back this thread's buffer after a large file.
void trim();

QThreadPool &pool();

} // namespace MeetingFiles

// A meetings folder read incrementally, for one owner: each refresh lists the
// folder and decodes only files that are new or whose identity (size,
// modification time to the nanosecond, inode) changed, and forgets files that
// are gone, so every call still answers from the files as they are. A file
// that does not decode is remembered as such until it changes. What a file
// decodes to is the owner's: a whole record, or a digest. One caller at a
// time; decoding runs on a pool of its own, so a caller already on the global
// pool never waits for itself.
template <typename T> class MeetingFolder {
public:
    // The value of a file's bytes (followed by the decoder's padding), or
    // absent when they are not a meeting. Runs on pool threads.
    using Decode = std::function<std::optional<T>(QByteArrayView bytes, const QString &path)>;
    using StartOf = QDateTime (*)(const T &);
    using Values = std::vector<std::shared_ptr<const T>>;
    struct Skipped {
        QString name;
        QString reason;
    };

    MeetingFolder(QString directory, qint64 maxBytes, Decode decode, StartOf startOf)
        : m_directory(std::move(directory)), m_maxBytes(maxBytes), m_decode(std::move(decode)), m_startOf(startOf) {}

    const QString &directory() const { return m_directory; }

    // The value of a file lent out (see lend) as its owner still holds it,
    // by the file's name and the owner's version it was lent as; null when
    // the owner no longer holds that version. Called on refresh's thread.
    using Lender = std::function<const T *(const QString &name, quint64 version)>;

    // Every readable meeting, newest start first (listing order among equals).
    // Files that could not be read this time go to `skipped`. A value lent
    // out comes back from `lender` while its file is unchanged; else the
    // file is decoded again.
    const Values &refresh(std::vector<Skipped> *skipped = nullptr, const Lender &lender = {}) {
        struct Slot {
            MeetingFiles::Listed listed;
            std::shared_ptr<const T> value;
            bool decode = false;
            bool keep = true;
        };
        std::vector<Slot> slots;
        for (MeetingFiles::Listed &l : MeetingFiles::list(m_directory, m_maxBytes)) {
            if (!l.problem.isEmpty()) {
                if (skipped)
                    skipped->push_back({l.name, l.problem});
                continue;
            }
            Slot slot{std::move(l), {}, false, true};
            const auto known = m_entries.constFind(slot.listed.name);
            const bool same = known != m_entries.constEnd() && known->identity == slot.listed.identity;
            const T *held = same && known->lentAs && lender ? lender(slot.listed.name, known->lentAs) : nullptr;
            if (same && !known->lentAs)
                slot.value = known->value;
            else if (held)
                slot.value = std::make_shared<T>(*held);
            else
                slot.decode = true;
            slots.push_back(std::move(slot));
        }
        std::vector<Slot *> work;
        for (Slot &slot : slots)
            if (slot.decode)
                work.push_back(&slot);
        const QString folder = m_directory + QLatin1Char('/');
        const qint64 maxBytes = m_maxBytes;
        const Decode &decode = m_decode;
        ThreadPools::forEach(MeetingFiles::pool(), work.size(), [&](size_t i) {
            Slot *slot = work[i];
            const QString path = folder + slot->listed.name;
            const MeetingFiles::Read read = MeetingFiles::read(path, maxBytes);
            if (read.status == MeetingFiles::Read::Status::Ok) {
                slot->listed.identity = read.identity;
                if (std::optional<T> value = decode(read.bytes, path))
                    slot->value = std::make_shared<T>(std::move(*value));
            } else {
                // Read again next time: it changed meanwhile, or could not be opened.
                slot->keep = false;
                slot->listed.problem = read.error;
            }
            MeetingFiles::trim();
        });
        m_lastDecoded = qsizetype(work.size());

        QHash<QString, Entry> entries;
        entries.reserve(qsizetype(slots.size()));
        m_ordered.clear();
        for (Slot &slot : slots) {
            if (!slot.keep) {
                if (skipped && !slot.listed.problem.isEmpty())
                    skipped->push_back({slot.listed.name, slot.listed.problem});
                continue;
            }
            if (slot.value)
                m_ordered.push_back(slot.value);
            entries.insert(slot.listed.name, Entry{slot.listed.identity, std::move(slot.value)});
        }
        m_entries = std::move(entries);
        const StartOf startOf = m_startOf;
        std::stable_sort(m_ordered.begin(), m_ordered.end(),
                         [startOf](const auto &a, const auto &b) { return startOf(*a) > startOf(*b); });
        return m_ordered;
    }

    // What a file of the folder now holds, as this process just wrote it: the
    // next refresh takes `value` (made as a T, see lend) while the file keeps
    // its identity, instead of decoding it again (and holding the older value
    // meanwhile). A null value forgets the file: the next refresh decodes it.
    void remember(const QString &name, std::shared_ptr<const T> value) {
        const std::optional<MeetingFiles::Identity> identity =
            value ? MeetingFiles::identity(m_directory + QLatin1Char('/') + name, m_maxBytes) : std::nullopt;
        // The last refresh's answer lets go of the older value too.
        if (const std::shared_ptr<const T> older = m_entries.value(name).value) {
            const auto at = std::find(m_ordered.begin(), m_ordered.end(), older);
            if (at != m_ordered.end() && identity)
                *at = value;
            else if (at != m_ordered.end())
                m_ordered.erase(at);
        }
        if (identity)
            m_entries.insert(name, Entry{*identity, std::move(value)});
        else
            m_entries.remove(name);
    }

    // Lets go of the values whose owner holds an equal copy, as
    // `held(name, value, ownable)` says with the version (not 0) the owner
    // gives that copy: the next refresh asks its lender for them (or decodes
    // their files) instead of keeping a second copy meanwhile. `ownable` is
    // the value when no one else holds it: `held` may take its contents when
    // it says the owner holds it.
    template <typename Held> void lend(Held &&held) {
        // The last refresh's answer held them too; the next one is built anew.
        m_ordered.clear();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (!it->value)
                continue;
            // Every value is made as a T, never a const T, so it may be changed here.
            T *ownable = it->value.use_count() == 1 ? const_cast<T *>(it->value.get()) : nullptr;
            if (const quint64 version = held(it.key(), *it->value, ownable)) {
                it->value.reset();
                it->lentAs = version;
            }
        }
    }

    // Whether file `name`, whose identity is now `identity`, is as the last
    // refresh (or remember) left it, and what it decoded to is `value` or was
    // lent out as `version`: a writer that holds that value need not read it
    // again.
    bool holds(const QString &name, const MeetingFiles::Identity &identity, const T &value, quint64 version) const {
        const auto known = m_entries.constFind(name);
        if (known == m_entries.constEnd() || !(known->identity == identity))
            return false;
        return known->lentAs ? version && known->lentAs == version : known->value && *known->value == value;
    }

    // How many files the last refresh decoded (new or changed ones).
    qsizetype lastDecoded() const { return m_lastDecoded; }

private:
    struct Entry {
        MeetingFiles::Identity identity;
        std::shared_ptr<const T> value; // null: not a meeting, or lent
        quint64 lentAs = 0;             // the owner's version of the value lent
    };

    QString m_directory;
    qint64 m_maxBytes;
    Decode m_decode;
    StartOf m_startOf;
    QHash<QString, Entry> m_entries; // by file name
    Values m_ordered;
    qsizetype m_lastDecoded = 0;
};

} // namespace doduvadiv
