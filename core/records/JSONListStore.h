#pragma once

#include "base/EventLog.h"
#include "base/JSON.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <memory>
#include <vector>

namespace doduvadiv {

// One JSON array of T per file. T provides `static T fromJson(const QJsonObject &)`
// (throws DecodeError) and `QJsonObject toJson() const`.
// The owners hold the list; the store only loads and saves it whole. A file
// that cannot be read loads as an empty list and is kept aside (renamed)
// before the first save would replace it.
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
        const JSON::FileRead read = JSON::readFile(m_path);
        std::optional<std::vector<T>> items = decode(read);
        QMutexLocker lock(&m_state->mutex);
        m_state->known = items ? Known::Good : Known::Unreadable;
        return items ? std::move(*items) : std::vector<T>();
    }

    // Writes the whole list atomically, pretty-printed with sorted keys. False
    // (and an event-log line) when nothing was written.
    bool save(const std::vector<T> &items) const {
        QMutexLocker lock(&m_state->mutex);
        const QString name = QFileInfo(m_path).fileName();
        if (m_state->known == Known::Unknown)
            m_state->known = decode(JSON::readFile(m_path)) ? Known::Good : Known::Unreadable;
        if (!JSON::beforeSave(m_path, m_state->known == Known::Unreadable))
            return false;
        QJsonArray array;
        for (const T &item : items)
            array.append(item.toJson());
        if (const std::optional<QString> failure = JSON::writeFile(m_path, QJsonDocument(array))) {
            // The old file, if any, is still in place.
            m_state->known = Known::Unknown;
            log(QStringLiteral("error: couldn't save %1: %2").arg(name, *failure));
            return false;
        }
        m_state->known = Known::Good;
        return true;
    }

private:
    struct Path {
        QString path;
    };
    enum class Known { Unknown, Good, Unreadable };
    struct State {
        QMutex mutex;
        Known known = Known::Unknown;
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

    static void log(const QString &text) { EventLog::writeShared(text); }

    QString m_path;
    std::shared_ptr<State> m_state; // shared by copies of one store
};

} // namespace doduvadiv
