#include "records/FollowUpDraft.h"

#include "base/Json.h"

namespace doduvadiv {

QString FollowUpDraft::rawValue(Style style) { return style == Style::Email ? QStringLiteral("email") : QStringLiteral("slack"); }

QString FollowUpDraft::label(Style style) { return style == Style::Email ? QStringLiteral("Email") : QStringLiteral("Slack"); }

std::optional<FollowUpDraft::Style> FollowUpDraft::styleFrom(const QString &raw) {
    if (raw == QLatin1String("email"))
        return Style::Email;
    if (raw == QLatin1String("slack"))
        return Style::Slack;
    return std::nullopt;
}

FollowUpDraft FollowUpDraft::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("FollowUpDraft"));
    FollowUpDraft d;
    auto style = styleFrom(r.string(QStringLiteral("style")));
    if (!style)
        r.fail(QStringLiteral("style"), QStringLiteral("is not a known style"));
    d.style = *style;
    d.text = r.string(QStringLiteral("text"));
    d.createdAt = r.date(QStringLiteral("createdAt"));
    return d;
}

QJsonObject FollowUpDraft::toJson() const {
    return QJsonObject{{QStringLiteral("style"), rawValue(style)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("createdAt"), Json::formatDate(createdAt)}};
}

} // namespace doduvadiv
