/*
 * Reads the key-value data of a clicked notification and turns it into a list of steps, one for
 * each key that passes its check, in the order the checks are written. It only builds the list;
 * acting on the steps is left to the caller, and no state is kept between calls.
 */
#include "model/briefings/NotificationRouting.h"

#include "base/JSON.h"

namespace doduvadiv::NotificationRouting {

namespace {
// The stored type must be exactly a string: a number is not converted, while an empty string still
// counts as a value.
std::optional<QString> text(const QVariantMap &info, const QString &key) {
    const auto it = info.find(key);
    if (it == info.end() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}
} // namespace

QList<Step> steps(const QVariantMap &userInfo) {
    QList<Step> list;
    if (const auto v = text(userInfo, QStringLiteral("briefing")))
        list.append({Kind::Briefing, *v});
    if (const auto v = text(userInfo, QStringLiteral("task")))
        if (const auto id = JSON::normalizedUUID(*v))
            list.append({Kind::Task, *id});
    if (const auto v = text(userInfo, QStringLiteral("share")))
        list.append({Kind::Share, *v});
    // Presence is enough here, whatever the value's type.
    if (userInfo.contains(QStringLiteral("team")))
        list.append({Kind::Team, {}});
    if (const auto v = text(userInfo, QStringLiteral("guide")))
        list.append({Kind::Guide, *v});
    if (const auto v = text(userInfo, QStringLiteral("guideDraft")))
        list.append({Kind::GuideDraft, *v});
    if (const auto v = text(userInfo, QStringLiteral("memberRule")))
        list.append({Kind::MemberRule, *v});
    return list;
}

} // namespace doduvadiv::NotificationRouting
