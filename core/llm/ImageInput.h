#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace doduvadiv {

// One image attached to a request. HTTP back ends send the bytes;
// command-line back ends hand the tool the file path.
struct ImageInput {
    QByteArray data;
    QString mediaType;
    QUrl path; // file URL

    friend bool operator==(const ImageInput &, const ImageInput &) = default;
};

using ImageInputs = QList<ImageInput>;

} // namespace doduvadiv
