#pragma once

#include "base/EventLog.h"
#include "base/JSON.h"
#include "base/LatestWrite.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <memory>
#include <vector>

namespace doduvadiv {

// One JSON array of T per file. T provides `static T fromJson(const QJsonObject &)`
// (throws DecodeError) and `QJsonObject toJson() const`.
// The owners hold the list; the store only loads and saves it whole, at once
// or on a pool thread (`saveLater`), in the order asked. A file that cannot
// be read loads as an empty list and is kept aside (renamed) before the first
// save would replace it.
template <typename T> class JSONListStore {
public:
    // A file of a workspace's data folder by name ("tasks.json").
    JSONListStore(const QString &folder, const QString &name) : JSONListStore(Path{folder + QLatin1Char('/') + name}) {}
    // A store on that exact file.
    static JSONListStore onFile(const QString &path) { return JSONListStore(Path{path}); }

    const QString &path() const { return m_path; }

    // Empty when the file is missing, not JSON, not an array, or any element
    // does not decode. Never creates the file.
    std::vector<T> load() const {
        waitForWrites();
        const JSON::FileRead read = JSON::readFile(m_path);
        std::optional<std::vector<T>> items = decode(read);
        QMutexLocker lock(&m_state->mutex);
        m_state->known = items ? Known::Good : Known::Unreadable;
        return items ? std::move(*items) : std::vector<T>();
    }

    // Writes the whole list atomically, pretty-printed with sorted keys, after
    // any list handed to `saveLater`. False (and an event-log line) when
    // nothing was written.
    bool save(const std::vector<T> &items) const {
        waitForWrites();
        return write(*m_state, m_path, items);
    }

    // Hands the list to a pool thread to be written as `save` does; a newer
    // list replaces one not yet written. Failures are logged there.
    void saveLater(std::vector<T> items) const {
        m_state->writes.post([state = m_state.get(), path = m_path, items = std::move(items)] {
            write(*state, path, items);
        });
    }

    // Returns once no list handed to `saveLater` waits or is being written.
    void waitForWrites() const { m_state->writes.wait(); }

private:
    struct Path {
        QString path;
    };
    enum class Known { Unknown, Good, Unreadable };
    struct State {
        QMutex mutex;
        Known known = Known::Unknown;
        // Last: its end waits for the pool's write, which uses the members above.
        LatestWrite writes;
    };

    explicit JSONListStore(Path path) : m_path(std::move(path.path)), m_state(std::make_shared<State>()) {}

    // A missing file is an empty list; absent means the file is unreadable.
    static std::optional<std::vector<T>> decode(const JSON::FileRead &read) {
        if (read.status == JSON::ReadStatus::Missing)
            return std::vector<T>();
        if (read.status != JSON::ReadStatus::Ok || !read.document.isArray())
            return std::nullopt;
        try {
            return JSON::Reader::decodeArray<T>(read.document.array(), QStringLiteral("list"));
        } catch (const DecodeError &) {
            return std::nullopt;
        }
    }

    static bool write(State &state, const QString &path, const std::vector<T> &items) {
        QMutexLocker lock(&state.mutex);
        const QString name = QFileInfo(path).fileName();
        if (state.known == Known::Unknown)
            state.known = decode(JSON::readFile(path)) ? Known::Good : Known::Unreadable;
        if (!JSON::beforeSave(path, state.known == Known::Unreadable))
            return false;
        QJsonArray array;
        for (const T &item : items)
            array.append(item.toJson());
        if (const std::optional<QString> failure = JSON::writeFile(path, QJsonDocument(array))) {
            // The old file, if any, is still in place.
            state.known = Known::Unknown;
            log(QStringLiteral("error: couldn't save %1: %2").arg(name, *failure));
            return false;
        }
        state.known = Known::Good;
        return true;
    }

    static void log(const QString &text) { EventLog::writeShared(text); }

    QString m_path;
    std::shared_ptr<State> m_state; // shared by copies of one store
};

} // namespace doduvadiv
