#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace doduvadiv {

// The public link of each shared meeting ("share-links.json": meeting
// identifier → link address), kept so a link can be shown again without a
// new save. Made on its file whenever needed; holds nothing itself. Main thread.
struct ShareLinkStore {
    static inline const QString fileName = QStringLiteral("share-links.json");
    QString path;

    // The store of the data folder `folder`.
    static ShareLinkStore in(const QString &folder);
    // Empty when the file is missing or unreadable (not an object of texts).
    QMap<QString, QString> load() const;
    // Writes the whole map, pretty-printed with sorted keys. An unreadable
    // file is kept aside first; a failure is logged, never raised.
    void save(const QMap<QString, QString> &links) const;

private:
    // Absent when the file exists but is not an object of texts.
    std::optional<QMap<QString, QString>> read() const;
};

} // namespace doduvadiv
