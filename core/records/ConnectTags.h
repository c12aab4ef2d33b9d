#pragma once

#include <QString>
#include <QStringList>

namespace doduvadiv {

// Takes "<connect>Name</connect>" lines out of an answer and returns the
// sources it asks the user to connect.
namespace ConnectTags {

struct Split {
    QString visible;
    QStringList names; // in order of first appearance
};

Split split(const QString &text);

} // namespace ConnectTags
} // namespace doduvadiv
