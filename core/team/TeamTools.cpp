#include "team/TeamTools.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "team/AccountClient.h"
#include "team/Replies.h"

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
    // Year 9999's end: beyond it (1e300 and the like) the number is no date,
    // and turning it into a whole count of milliseconds would overflow.
    constexpr double lastMSecs = 253402300799999.0;
    if (!linkExpires || !std::isfinite(*linkExpires) || std::fabs(*linkExpires) > lastMSecs)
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

QJsonObject GuideLink::toJson() const {
    QJsonObject o{{QStringLiteral("hasLink"), hasLink}};
    JSON::insertOptional(o, QStringLiteral("linkExpires"), linkExpires);
    JSON::insertOptional(o, QStringLiteral("linkURL"), linkURL);
    return o;
}

template <typename Object> GuideLink GuideLink::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("GuideLink"));
    return {r.boolean(QStringLiteral("hasLink")), r.optionalNumber(QStringLiteral("linkExpires")),
            r.optionalString(QStringLiteral("linkURL"))};
}

QJsonObject Term::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("term"), term},
            {QStringLiteral("meaning"), meaning},
            {QStringLiteral("addedBy"), addedBy.toJson()},
            {QStringLiteral("updatedBy"), updatedBy.toJson()},
            {QStringLiteral("canDelete"), canDelete}};
}

template <typename Object> Term Term::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Term"));
    Term t;
    t.id = r.string(QStringLiteral("id"));
    t.term = r.string(QStringLiteral("term"));
    t.meaning = r.string(QStringLiteral("meaning"));
    t.addedBy = Teams::Person::fromJson(r.object(QStringLiteral("addedBy")));
    t.updatedBy = Teams::Person::fromJson(r.object(QStringLiteral("updatedBy")));
    t.canDelete = r.boolean(QStringLiteral("canDelete"));
    return t;
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template GuideLink GuideLink::fromJson(const QJsonObject &);
template GuideLink GuideLink::fromJson(const JSON::SimdObject &);
template Term Term::fromJson(const QJsonObject &);
template Term Term::fromJson(const JSON::SimdObject &);
template Rule Rule::fromJson(const QJsonObject &);
template Rule Rule::fromJson(const JSON::SimdObject &);
template Guide Guide::fromJson(const QJsonObject &);
template Guide Guide::fromJson(const JSON::SimdObject &);

namespace {
using AccountClient::recordIn;
using AccountClient::workspacePath;

QString guidePath(const QString &workspace, const QString &id, const QString &rest = QString()) {
    return workspacePath(workspace, QStringLiteral("/guides/") + AccountClient::segment(id) + rest);
}

QCoro::Task<void> postIgnoringReply(QString path, QString token, QJsonObject body) {
    auto sending = AccountClient::call(std::move(path), std::move(token), std::move(body));
    co_await std::move(sending);
}
} // namespace

QCoro::Task<std::vector<Term>> glossary(QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/glossary")), token);
    const QByteArray reply = co_await std::move(sending);
    co_return AccountClient::listIn<Term>(reply, QStringLiteral("terms"), QStringLiteral("Glossary"));
}

QCoro::Task<Term> saveTerm(QString term, QString meaning, QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/glossary")), token,
                                       QJsonObject{{QStringLiteral("term"), term}, {QStringLiteral("meaning"), meaning}});
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Term>(reply);
}

QCoro::Task<void> deleteTerm(QString id, QString workspace, QString token) {
    return postIgnoringReply(
        workspacePath(workspace, QStringLiteral("/glossary/") + AccountClient::segment(id) + QStringLiteral("/delete")),
        std::move(token), QJsonObject());
}

QCoro::Task<std::vector<Guide>> guides(QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/guides")), token);
    const QByteArray reply = co_await std::move(sending);
    co_return AccountClient::listIn<Guide>(reply, QStringLiteral("guides"), QStringLiteral("Guides"));
}

QCoro::Task<Guide> guide(QString id, QString workspace, QString token) {
    auto sending = AccountClient::call(guidePath(workspace, id), token);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Guide>(reply);
}

QCoro::Task<Guide> saveGuide(std::optional<QString> id, QString title, QString body, QString workspace, QString token) {
    QJsonObject sent{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    JSON::insertOptional(sent, QStringLiteral("id"), id);
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/guides")), token, sent);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Guide>(reply);
}

QCoro::Task<GuideLink> guideLink(QString id, bool on, int days, QString workspace, QString token) {
    const QJsonObject body = on ? QJsonObject{{QStringLiteral("link"), QStringLiteral("new")}, {QStringLiteral("days"), days}}
                                : QJsonObject{{QStringLiteral("link"), QStringLiteral("off")}};
    auto sending = AccountClient::call(guidePath(workspace, id, QStringLiteral("/link")), token, body);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<GuideLink>(reply);
}

QCoro::Task<void> deleteGuide(QString id, QString workspace, QString token) {
    return postIgnoringReply(guidePath(workspace, id, QStringLiteral("/delete")), std::move(token), QJsonObject());
}

} // namespace doduvadiv::TeamTools
