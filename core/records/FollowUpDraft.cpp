#include "records/FollowUpDraft.h"

#include "base/Json.h"
#include "records/RecordJson.h"

namespace doduvadiv {

QString FollowUpDraft::rawValue(Style style) {
    return style == Style::email ? QStringLiteral("email") : QStringLiteral("slack");
}

QString FollowUpDraft::label(Style style) {
    return style == Style::email ? QStringLiteral("Email") : QStringLiteral("Slack");
}

std::optional<FollowUpDraft::Style> FollowUpDraft::styleFromRaw(const QString &raw) {
    if (raw == QLatin1String("email"))
        return Style::email;
    if (raw == QLatin1String("slack"))
        return Style::slack;
    return std::nullopt;
}

FollowUpDraft FollowUpDraft::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("FollowUpDraft"));
    FollowUpDraft d;
    d.style = RecordJson::enumeration<Style>(r, QStringLiteral("style"), &styleFromRaw);
    d.text = r.string(QStringLiteral("text"));
    d.createdAt = r.date(QStringLiteral("createdAt"));
    return d;
}

QJsonObject FollowUpDraft::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("style"), rawValue(style));
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("createdAt"), Json::formatDate(createdAt));
    return o;
}

} // namespace doduvadiv
