#pragma once

#include <QString>
#include <QStringView>

namespace doduvadiv {

// A count and its noun, "1 meeting" or "3 meetings": the singular for
// exactly one, the plural for every other number, zero included.
inline QString counted(qint64 count, QStringView one, QStringView many) {
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many).toString();
}

} // namespace doduvadiv
