#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace doduvadiv::test {

// Writes `bytes` to `folder`/`name` and returns the path.
inline QString writtenFile(const QString &folder, const QString &name, const QByteArray &bytes) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace doduvadiv::test
