#include "team/TeamTools.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "team/AccountClient.h"

#include <cmath>

namespace doduvadiv::TeamTools {

namespace {
// The raw texts of an enumeration, in the order of its cases.
template <typename E, size_t N> std::optional<E> fromRaw(QStringView raw, const char *const (&texts)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(texts[i]))
            return E(i);
    return std::nullopt;
}
const char *const kindTexts[] = {"slack", "linear", "jira", "hubspot"};
const char *const kindTitles[] = {"Slack", "Linear", "Jira", "HubSpot"};
const char *const triggerTexts[] = {"recap_shared", "item_assigned"};
const char *const actionTexts[] = {"slack_post", "linear_issue", "jira_issue", "hubspot_note"};
const char *const viaTexts[] = {"workspace", "member"};

// Each field of an object as (key, value), in the object's order.
template <typename Each> void forEachField(const QJsonObject &object, Each &&each) {
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        each(it.key(), it.value());
}
template <typename Each> void forEachField(const JSON::SimdObject &object, Each &&each) {
    if (!object.isValid())
        return;
    for (const auto field : object.fields())
        each(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())), JSON::SimdValue(field.value));
}
} // namespace

QString rawValue(Kind kind) { return QLatin1String(kindTexts[int(kind)]); }
std::optional<Kind> kindFrom(QStringView raw) { return fromRaw<Kind>(raw, kindTexts); }
QString title(Kind kind) { return QLatin1String(kindTitles[int(kind)]); }

QString rawValue(Trigger trigger) { return QLatin1String(triggerTexts[int(trigger)]); }
std::optional<Trigger> triggerFrom(QStringView raw) { return fromRaw<Trigger>(raw, triggerTexts); }

QString rawValue(Action action) { return QLatin1String(actionTexts[int(action)]); }
std::optional<Action> actionFrom(QStringView raw) { return fromRaw<Action>(raw, actionTexts); }
Kind kind(Action action) { return Kind(int(action)); }

QString rawValue(Rule::Via via) { return QLatin1String(viaTexts[int(via)]); }

QJsonObject Rule::toJson() const {
    QJsonObject o;
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        o.insert(it.key(), it.value());
    return {{QStringLiteral("id"), id},
            {QStringLiteral("trigger"), rawValue(trigger)},
            {QStringLiteral("action"), rawValue(action)},
            {QStringLiteral("options"), o},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("via"), rawValue(via)}};
}

template <typename Object> Rule Rule::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Rule"));
    Rule rule;
    rule.id = r.string(QStringLiteral("id"));
    const std::optional<Trigger> trigger = triggerFrom(r.string(QStringLiteral("trigger")));
    if (!trigger)
        r.fail(QStringLiteral("trigger"), QStringLiteral("is not a trigger"));
    const std::optional<Action> action = actionFrom(r.string(QStringLiteral("action")));
    if (!action)
        r.fail(QStringLiteral("action"), QStringLiteral("is not an action"));
    rule.trigger = *trigger;
    rule.action = *action;
    // Options are read whole or not at all: one non-text value leaves them empty.
    bool readable = true;
    forEachField(object.value(QStringLiteral("options")).toObject(), [&](const QString &key, const auto &value) {
        readable = readable && value.isString();
        if (readable)
            rule.options.insert(key, value.toString());
    });
    if (!readable)
        rule.options.clear();
    const auto enabled = object.value(QStringLiteral("enabled"));
    rule.enabled = enabled.isBool() ? enabled.toBool() : true;
    rule.via = fromRaw<Via>(object.value(QStringLiteral("via")).toString(), viaTexts).value_or(Via::Workspace);
    return rule;
}

std::optional<QDateTime> Guide::linkExpiryDate() const {
    if (!linkExpires || !std::isfinite(*linkExpires))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*linkExpires), Qt::UTC);
}

std::optional<QDateTime> Guide::updatedDate() const { return AccountClient::dateOf(updated); }

QJsonObject Guide::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("preview"), preview},
                  {QStringLiteral("updated"), updated},
                  {QStringLiteral("addedBy"), addedBy.toJson()},
                  {QStringLiteral("updatedBy"), updatedBy.toJson()},
                  {QStringLiteral("canDelete"), canDelete}};
    JSON::insertOptional(o, QStringLiteral("body"), body);
    JSON::insertOptional(o, QStringLiteral("hasLink"), hasLink);
    JSON::insertOptional(o, QStringLiteral("linkExpires"), linkExpires);
    return o;
}

template <typename Object> Guide Guide::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Guide"));
    Guide g;
    g.id = r.string(QStringLiteral("id"));
    g.title = r.string(QStringLiteral("title"));
    g.preview = r.string(QStringLiteral("preview"));
    g.updated = r.string(QStringLiteral("updated"));
    g.body = r.optionalString(QStringLiteral("body"));
    g.addedBy = Teams::Person::fromJson(r.object(QStringLiteral("addedBy")));
    g.updatedBy = Teams::Person::fromJson(r.object(QStringLiteral("updatedBy")));
    g.canDelete = r.boolean(QStringLiteral("canDelete"));
    g.hasLink = r.optionalBoolean(QStringLiteral("hasLink"));
    g.linkExpires = r.optionalNumber(QStringLiteral("linkExpires"));
    return g;
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template Rule Rule::fromJson(const QJsonObject &);
template Rule Rule::fromJson(const JSON::SimdObject &);
template Guide Guide::fromJson(const QJsonObject &);
template Guide Guide::fromJson(const JSON::SimdObject &);

} // namespace doduvadiv::TeamTools
