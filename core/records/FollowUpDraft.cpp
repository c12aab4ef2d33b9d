/*
 * Converts a drafted message to and from JSON and maps its style to a stored word and a display
 * label. One template serves both JSON object types, so they follow the same rules.
 */
#include "records/FollowUpDraft.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

namespace doduvadiv {

// The writer stores these words and styleFrom matches them exactly, case included. A word changed
// in only one of the two places makes saved drafts fail to load.
QString FollowUpDraft::rawValue(Style style) { return style == Style::Email ? QStringLiteral("email") : QStringLiteral("slack"); }

QString FollowUpDraft::label(Style style) { return style == Style::Email ? QStringLiteral("Email") : QStringLiteral("Slack"); }

std::optional<FollowUpDraft::Style> FollowUpDraft::styleFrom(const QString &raw) {
    if (raw == QLatin1String("email"))
        return Style::Email;
    if (raw == QLatin1String("slack"))
        return Style::Slack;
    return std::nullopt;
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> FollowUpDraft readFollowUpDraft(const Object &object) {
    JSON::BasicReader<Object> r(object, QStringLiteral("FollowUpDraft"));
    FollowUpDraft d;
    // fail must not return here: the style is dereferenced right after, which is undefined for an
    // empty optional.
    auto style = FollowUpDraft::styleFrom(r.string(QStringLiteral("style")));
    if (!style)
        r.fail(QStringLiteral("style"), QStringLiteral("is not a known style"));
    d.style = *style;
    d.text = r.string(QStringLiteral("text"));
    d.createdAt = r.date(QStringLiteral("createdAt"));
    return d;
}
} // namespace

FollowUpDraft FollowUpDraft::fromJson(const QJsonObject &object) { return readFollowUpDraft(object); }

FollowUpDraft FollowUpDraft::fromJson(const JSON::SimdObject &object) { return readFollowUpDraft(object); }

QJsonObject FollowUpDraft::toJson() const {
    return QJsonObject{{QStringLiteral("style"), rawValue(style)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("createdAt"), JSON::formatDate(createdAt)}};
}

} // namespace doduvadiv
