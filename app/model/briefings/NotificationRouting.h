#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace doduvadiv {

// What a click on one of our notifications does, from the keys its user
// information carries. Every matching key acts, in this order.
namespace NotificationRouting {

enum class Kind { Briefing, Task, Share, Team, Guide, GuideDraft, MemberRule };

struct Step {
    Kind kind;
    QString value; // the key's text (a task's in upper-case UUID form); empty for Team
    bool operator==(const Step &) const = default;
};

// Keys whose value is not text are ignored; "task" only with a UUID.
QList<Step> steps(const QVariantMap &userInfo);

} // namespace NotificationRouting
} // namespace doduvadiv
