/*
 * Exchanges a workspace's connections, rules, guides, glossary and single sign-on settings with
 * the account server. The upper half maps enumerations to their texts by position and converts
 * records to and from JSON, with one fromJson body serving both Qt and simdjson objects. The lower
 * half builds a path, awaits AccountClient::call and decodes the reply, or lets postIgnoringReply
 * drop it. Browser sign-in has an order: startSSO or startSignIn gives an address and a pickup,
 * and redeemSSO later sends that pickup with a code. Nothing is remembered between calls, so the
 * caller must hold on to the pickup.
 */
#include "team/TeamTools.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "team/AccountClient.h"
#include "team/Replies.h"

#include "net/HTTPCalls.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cmath>

namespace doduvadiv::TeamTools {

namespace {
// The raw texts of an enumeration, in the order of its cases.
template <typename E, size_t N> std::optional<E> fromRaw(QStringView raw, const char *const (&texts)[N]) {
    // The position of the matching text becomes the enumeration value, so "jira" at index 2 of
    // kindTexts gives Kind(2). The comparison is exact, letter case included, and an unlisted text
    // gives none.
    for (size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(texts[i]))
            return E(i);
    return std::nullopt;
}
// The position in each of these arrays is the numeric value of a case. Reordering an enumeration
// or an array alone would silently change what is sent and read; a new case needs its text at the
// same position.
const char *const kindTexts[] = {"slack", "linear", "jira", "hubspot"};
const char *const kindTitles[] = {"Slack", "Linear", "Jira", "HubSpot"};
const char *const triggerTexts[] = {"recap_shared", "item_assigned"};
// Runs parallel to kindTexts as well, one action per kind of connection, because kind(Action)
// converts by number.
const char *const actionTexts[] = {"slack_post", "linear_issue", "jira_issue", "hubspot_note"};
const char *const viaTexts[] = {"workspace", "member"};
const char *const providerTexts[] = {"google", "microsoft"};

// Each field of an object as (key, value), in the object's order.
template <typename Each> void forEachField(const QJsonObject &object, Each &&each) {
    // This overload and the next give both JSON forms one interface, so the fromJson templates can
    // walk an object without knowing which form they hold.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        each(it.key(), it.value());
}
template <typename Each> void forEachField(const JSON::SimdObject &object, Each &&each) {
    // An invalid object is treated as one without fields. Rule::fromJson depends on this when
    // "options" is missing or is not an object.
    if (!object.isValid())
        return;
    // The key is a view into the parsed text, and fromUtf8 copies it into a string that can be
    // kept. The value is wrapped so that callbacks can use isString and toString as they do on a
    // QJsonValue.
    for (const auto field : object.fields())
        each(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())), JSON::SimdValue(field.value));
}
} // namespace

// Indexes the table without a range check, so the argument must be one of the declared cases. The
// other rawValue overloads and title work the same way.
QString rawValue(Kind kind) { return QLatin1String(kindTexts[int(kind)]); }
std::optional<Kind> kindFrom(QStringView raw) { return fromRaw<Kind>(raw, kindTexts); }
QString title(Kind kind) { return QLatin1String(kindTitles[int(kind)]); }

QString rawValue(Trigger trigger) { return QLatin1String(triggerTexts[int(trigger)]); }
std::optional<Trigger> triggerFrom(QStringView raw) { return fromRaw<Trigger>(raw, triggerTexts); }

QString rawValue(Action action) { return QLatin1String(actionTexts[int(action)]); }
std::optional<Action> actionFrom(QStringView raw) { return fromRaw<Action>(raw, actionTexts); }
// Tells which connection an action needs, by equal position: jira_issue is at index 2 among the
// actions and jira is at index 2 among the kinds.
Kind kind(Action action) { return Kind(int(action)); }

QString rawValue(Rule::Via via) { return QLatin1String(viaTexts[int(via)]); }

// Writes each field, including those that fromJson treats as optional, so a stored rule reads back
// without using the defaults.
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

// Strict about what a rule does and lenient about the rest: id, trigger and action must be
// readable, while options, enabled and via fall back to defaults.
template <typename Object> Rule Rule::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Rule"));
    Rule rule;
    rule.id = r.string(QStringLiteral("id"));
    const std::optional<Trigger> trigger = triggerFrom(r.string(QStringLiteral("trigger")));
    // Both checks must come before the dereferences below. A rule with an unrecognised trigger or
    // action is refused, not given a substitute.
    if (!trigger)
        r.fail(QStringLiteral("trigger"), QStringLiteral("is not a trigger"));
    const std::optional<Action> action = actionFrom(r.string(QStringLiteral("action")));
    if (!action)
        r.fail(QStringLiteral("action"), QStringLiteral("is not an action"));
    rule.trigger = *trigger;
    rule.action = *action;
    // Options are read whole or not at all: one non-text value leaves them empty.
    bool readable = true;
    // Once readable turns false it stays false. For {"a": "x", "b": 5, "c": "y"} the first entry
    // is inserted, the number stops further inserts, and the clear below removes "a" again. The
    // value is taken as auto because its type differs between the two JSON forms.
    forEachField(object.value(QStringLiteral("options")).toObject(), [&](const QString &key, const auto &value) {
        readable = readable && value.isString();
        if (readable)
            rule.options.insert(key, value.toString());
    });
    if (!readable)
        rule.options.clear();
    // Only an explicit false switches the rule off; a missing or non-boolean value reads as on.
    const auto enabled = object.value(QStringLiteral("enabled"));
    rule.enabled = enabled.isBool() ? enabled.toBool() : true;
    // A missing, non-text or unlisted value reads as Workspace. The temporary string lives until
    // the end of this statement, so the view taken of it stays valid during the lookup.
    rule.via = fromRaw<Via>(object.value(QStringLiteral("via")).toString(), viaTexts).value_or(Via::Workspace);
    return rule;
}

namespace {
// Used for connection settings and for rule options in requests. QMap yields its keys in sorted
// order, and an empty map becomes an empty object.
QJsonObject textsObject(const QMap<QString, QString> &texts) {
    QJsonObject o;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
} // namespace

// Gives the short text that distinguishes one connection from another of its kind. A setting that
// is absent from config reads as an empty string, so no case fails.
QString Connection::detail() const {
    switch (kind) {
    case Kind::Slack: {
        // A channel named general is shown as "#general"; without a channel the text is "Webhook".
        const QString channel = config.value(QStringLiteral("channel"));
        return channel.isEmpty() ? QStringLiteral("Webhook") : u'#' + channel;
    }
    case Kind::Linear:
        return config.value(QStringLiteral("workspace"));
    case Kind::Jira:
        // Drops the scheme from the site for display. The edit is made on a copy, so config keeps
        // the full address.
        return QString(config.value(QStringLiteral("site"))).remove(QStringLiteral("https://"));
    // Handled after the switch, so that the function ends in a return for every value. No portal
    // gives an empty text, not a bare "Portal ".
    case Kind::Hubspot:
        break;
    }
    const QString portal = config.value(QStringLiteral("portal"));
    return portal.isEmpty() ? QString() : QStringLiteral("Portal ") + portal;
}

QJsonObject Connection::toJson() const {
    return {{QStringLiteral("kind"), rawValue(kind)},
            {QStringLiteral("config"), textsObject(config)},
            {QStringLiteral("addedBy"), addedBy.toJson()}};
}

// Stricter than Rule::fromJson: one non-text setting fails the connection instead of leaving its
// config empty.
template <typename Object> Connection Connection::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Connection"));
    Connection c;
    // enumIn receives kindFrom as the lookup, so the accepted texts are those in kindTexts; the
    // last argument is wording for the error.
    c.kind = AccountClient::enumIn<Kind>(r, QStringLiteral("kind"), kindFrom, "a kind of connection");
    forEachField(r.object(QStringLiteral("config")), [&](const QString &key, const auto &value) {
        if (!value.isString())
            r.fail(QStringLiteral("config"), QStringLiteral("holds a non-string"));
        c.config.insert(key, value.toString());
    });
    c.addedBy = Teams::Person::fromJson(r.object(QStringLiteral("addedBy")));
    return c;
}

QJsonObject Connections::toJson() const {
    return {{QStringLiteral("connections"), JSON::toValue(connections)}, {QStringLiteral("ready"), ready}};
}

// Both keys are read as required. The elements go through Connection::fromJson, so its strictness
// about kind and config applies to each one.
template <typename Object> Connections Connections::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Connections"));
    return {r.template list<Connection>(QStringLiteral("connections")), r.boolean(QStringLiteral("ready"))};
}

QJsonObject Option::toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}; }

template <typename Object> Option Option::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Option"));
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("name"))};
}

// created is written as the text it arrived as; a run does no date conversion of its own.
QJsonObject Run::toJson() const {
    return {{QStringLiteral("id"), id},         {QStringLiteral("rule"), rule},     {QStringLiteral("subject"), subject},
            {QStringLiteral("ok"), ok},         {QStringLiteral("detail"), detail}, {QStringLiteral("created"), created}};
}

// Filled by position. Five of the six fields are texts, so the compiler would not notice two of
// them changing places.
template <typename Object> Run Run::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Run"));
    return {r.string(QStringLiteral("id")),     r.string(QStringLiteral("rule")),
            r.string(QStringLiteral("subject")), r.boolean(QStringLiteral("ok")),
            r.string(QStringLiteral("detail")),  r.string(QStringLiteral("created"))};
}

QJsonObject Rules::toJson() const {
    return {{QStringLiteral("rules"), JSON::toValue(rules)}, {QStringLiteral("runs"), JSON::toValue(runs)}};
}

// Rules and their past runs arrive together, which lets one reply replace all that a caller shows
// about them.
template <typename Object> Rules Rules::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Rules"));
    return {r.template list<Rule>(QStringLiteral("rules")), r.template list<Run>(QStringLiteral("runs"))};
}

std::optional<QDateTime> Guide::linkExpiryDate() const {
    // Year 9999's end: beyond it (1e300 and the like) the number is no date,
    // and turning it into a whole count of milliseconds would overflow.
    constexpr double lastMSecs = 253402300799999.0;
    // The order matters: absence is tested before the dereference. isfinite is needed beside the
    // limit because a comparison with NaN is false and would let it through.
    if (!linkExpires || !std::isfinite(*linkExpires) || std::fabs(*linkExpires) > lastMSecs)
        return std::nullopt;
    // The cast cuts off any fraction: 1500.9 becomes 1500, which is 1.5 seconds after the start of
    // 1970 in UTC.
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
    // body, hasLink and linkExpires are optional in fromJson too, so a guide without a body stays
    // distinct from one whose body is empty.
    JSON::insertOptional(o, QStringLiteral("body"), body);
    JSON::insertOptional(o, QStringLiteral("hasLink"), hasLink);
    JSON::insertOptional(o, QStringLiteral("linkExpires"), linkExpires);
    return o;
}

// Listed guides and single guides share this reader. The texts, both people and canDelete are
// required, while body and the two link fields may be missing.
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

// The flag is always written; expiry and address go through the optional insert, matching how
// fromJson reads them.
QJsonObject GuideLink::toJson() const {
    QJsonObject o{{QStringLiteral("hasLink"), hasLink}};
    JSON::insertOptional(o, QStringLiteral("linkExpires"), linkExpires);
    JSON::insertOptional(o, QStringLiteral("linkURL"), linkURL);
    return o;
}

// hasLink alone is required, so a reply for a link that was turned off can consist of that one
// flag.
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

// The people are nested objects decoded by Teams::Person, so a term whose addedBy or updatedBy
// cannot be read is refused as a whole.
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

QString rawValue(Provider provider) { return QLatin1String(providerTexts[int(provider)]); }
// The names in providerTexts serve twice: here to read the server's list, and through rawValue as
// part of the sign-in path.
std::optional<Provider> providerFrom(QStringView raw) { return fromRaw<Provider>(raw, providerTexts); }

QJsonObject SSOCheck::toJson() const {
    QJsonObject o{{QStringLiteral("sso"), sso}, {QStringLiteral("required"), required}};
    JSON::insertOptional(o, QStringLiteral("workspace"), workspace);
    return o;
}

// The workspace may be missing; both flags must be present, whatever their values.
template <typename Object> SSOCheck SSOCheck::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("SSOCheck"));
    return {r.boolean(QStringLiteral("sso")), r.boolean(QStringLiteral("required")),
            r.optionalString(QStringLiteral("workspace"))};
}

// The "sso" key is written only when a provider is set up, and fromJson reads its absence as none.
QJsonObject SSOSetup::toJson() const {
    QJsonObject o{{QStringLiteral("domain"), domain}, {QStringLiteral("redirectURI"), redirectURI}};
    if (sso)
        o.insert(QStringLiteral("sso"), QJsonObject{{QStringLiteral("domain"), sso->domain},
                                                    {QStringLiteral("issuer"), sso->issuer},
                                                    {QStringLiteral("clientId"), sso->clientId},
                                                    {QStringLiteral("required"), sso->required},
                                                    {QStringLiteral("verified"), sso->verified},
                                                    {QStringLiteral("domainVerified"), sso->domainVerified},
                                                    {QStringLiteral("dnsRecord"), sso->dnsRecord}});
    return o;
}

template <typename Object> SSOSetup SSOSetup::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("SSOSetup"));
    SSOSetup setup;
    // An absent "sso" leaves the setup without a provider, but one that is present must be
    // complete. Its domain, issuer, clientId, required and verified are demanded; a missing
    // domainVerified counts as false and a missing dnsRecord as empty.
    if (const std::optional<Object> sso = r.optionalObject(QStringLiteral("sso"))) {
        // The inner object gets its own reader and label, so an error tells the provider's
        // "domain" from the outer one.
        const JSON::BasicReader<Object> p(*sso, QStringLiteral("SSOSetup.Provider"));
        setup.sso = Provider{p.string(QStringLiteral("domain")),
                             p.string(QStringLiteral("issuer")),
                             p.string(QStringLiteral("clientId")),
                             p.boolean(QStringLiteral("required")),
                             p.boolean(QStringLiteral("verified")),
                             p.optionalBoolean(QStringLiteral("domainVerified")).value_or(false),
                             p.optionalString(QStringLiteral("dnsRecord")).value_or(QString())};
    }
    // This domain belongs to the setup itself and is required even when no provider exists.
    setup.domain = r.string(QStringLiteral("domain"));
    setup.redirectURI = r.string(QStringLiteral("redirectURI"));
    return setup;
}

// Read from the records of our own tests and stores, and straight from reply bytes.
template SSOCheck SSOCheck::fromJson(const QJsonObject &);
// Other source files cannot see the template bodies above and link against these lines instead. A
// new record needs a pair here, one for each JSON form.
template SSOCheck SSOCheck::fromJson(const JSON::SimdObject &);
template SSOSetup SSOSetup::fromJson(const QJsonObject &);
template SSOSetup SSOSetup::fromJson(const JSON::SimdObject &);
template Connection Connection::fromJson(const QJsonObject &);
template Connection Connection::fromJson(const JSON::SimdObject &);
template Connections Connections::fromJson(const QJsonObject &);
template Connections Connections::fromJson(const JSON::SimdObject &);
template Option Option::fromJson(const QJsonObject &);
template Option Option::fromJson(const JSON::SimdObject &);
template Run Run::fromJson(const QJsonObject &);
template Run Run::fromJson(const JSON::SimdObject &);
template Rules Rules::fromJson(const QJsonObject &);
template Rules Rules::fromJson(const JSON::SimdObject &);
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

// The id is passed through segment, but `rest` is appended as it stands. It must therefore bring
// its own slash, as "/link" and "/delete" do.
QString guidePath(const QString &workspace, const QString &id, const QString &rest = QString()) {
    return workspacePath(workspace, QStringLiteral("/guides/") + AccountClient::segment(id) + rest);
}

// Several callers are plain functions that return this task directly, and their own parameters are
// gone once they return. Taking the values here moves them into this coroutine's frame, where they
// last until the call ends. Only the reply's content is dropped; an exception still reaches the
// awaiter.
QCoro::Task<void> postIgnoringReply(QString path, QString token, QJsonObject body) {
    auto sending = AccountClient::call(std::move(path), std::move(token), std::move(body));
    co_await std::move(sending);
}
// The shared builder of browser start addresses: a fresh pickup, its
// SHA-256 as "handoff" after the caller's items.
std::optional<SSOStart> start(const QString &path, QList<QPair<QString, QString>> items) {
    QRandomGenerator *random = QRandomGenerator::system(); // the system's secure generator
    // The array starts uninitialized, so the loop has to write each byte; bounded(256) yields 0 to
    // 255. The 32 bytes become 64 hexadecimal digits.
    QByteArray bytes(32, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random->bounded(256));
    const QString pickup = QString::fromLatin1(bytes.toHex());
    // The digest is taken over the 64-character text and not over the 32 raw bytes. Hashing the
    // bytes instead would give a value that does not match the pickup as redeemSSO sends it.
    const QString handoff =
        QString::fromLatin1(QCryptographicHash::hash(pickup.toUtf8(), QCryptographicHash::Sha256).toHex());
    // Only the digest enters the address. The pickup itself goes back to the caller, so the
    // address alone does not reveal it.
    items.append({QStringLiteral("handoff"), handoff});
    const QUrl url = HTTPCalls::formURL(AccountClient::server() + u'/' + AccountClient::withQuery(path, items));
    // An address that cannot be formed gives none, and the freshly made pickup is discarded with
    // it.
    if (url.isEmpty())
        return std::nullopt;
    return SSOStart{url, pickup};
}

// Common to the four functions that answer with the full single sign-on setup. Reading passes no
// body at all; the changing calls pass an object, even if it is empty.
QCoro::Task<SSOSetup> setupCall(QString path, QString token, std::optional<QJsonObject> body) {
    auto sending = AccountClient::call(std::move(path), std::move(token), std::move(body));
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<SSOSetup>(reply);
}
} // namespace

QCoro::Task<Connections> connections(QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/connections")), token);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Connections>(reply);
}

// Uses the same path as connections() but with a body. The reply is read as the whole Connections
// record, so the caller can replace its copy without fetching again. The secret is sent apart from
// config and is not part of the record read back.
QCoro::Task<Connections> connect(Kind kind, QString secret, QMap<QString, QString> config, QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/connections")), token,
                                       QJsonObject{{QStringLiteral("kind"), rawValue(kind)},
                                                   {QStringLiteral("secret"), secret},
                                                   {QStringLiteral("config"), textsObject(config)}});
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Connections>(reply);
}

// Not a coroutine itself: the path is built before returning, while the arguments still exist, and
// the returned task owns all it needs.
QCoro::Task<void> disconnect(Kind kind, QString workspace, QString token) {
    return postIgnoringReply(
        workspacePath(workspace, QStringLiteral("/connections/") + rawValue(kind) + QStringLiteral("/delete")),
        std::move(token), QJsonObject());
}

// The kind's text forms part of the path, as in "/connections/slack/options". Each element of the
// reply's "options" list is decoded by Option::fromJson.
QCoro::Task<std::vector<Option>> options(Kind kind, QString workspace, QString token) {
    auto sending = AccountClient::call(
        workspacePath(workspace, QStringLiteral("/connections/") + rawValue(kind) + QStringLiteral("/options")), token);
    const QByteArray reply = co_await std::move(sending);
    co_return AccountClient::listIn<Option>(reply, QStringLiteral("options"), QStringLiteral("Options"));
}

QCoro::Task<Rules> rules(QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/rules")), token);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Rules>(reply);
}

// Sends neither an id nor an enabled flag; both are read from the reply, which holds the complete
// list of rules and runs.
QCoro::Task<Rules> addRule(Trigger trigger, Action action, QMap<QString, QString> options, Rule::Via via,
                           QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/rules")), token,
                                       QJsonObject{{QStringLiteral("trigger"), rawValue(trigger)},
                                                   {QStringLiteral("action"), rawValue(action)},
                                                   {QStringLiteral("options"), textsObject(options)},
                                                   {QStringLiteral("via"), rawValue(via)}});
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Rules>(reply);
}

// Only the switch is sent, so trigger, action and options cannot be changed this way. As with
// addRule, the answer is the full Rules record.
QCoro::Task<Rules> setRule(QString id, bool enabled, QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/rules/") + AccountClient::segment(id)),
                                       token, QJsonObject{{QStringLiteral("enabled"), enabled}});
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Rules>(reply);
}

// The extra "/delete" is what sets this path apart from the one setRule posts to.
QCoro::Task<void> deleteRule(QString id, QString workspace, QString token) {
    return postIgnoringReply(
        workspacePath(workspace, QStringLiteral("/rules/") + AccountClient::segment(id) + QStringLiteral("/delete")),
        std::move(token), QJsonObject());
}

// Delivers the outcome of a run carried out on this side. The rule is named in the path, while
// subject, ok and detail carry the same names as the fields of Run.
QCoro::Task<void> report(QString rule, QString workspace, QString subject, bool ok, QString detail, QString token) {
    return postIgnoringReply(
        workspacePath(workspace, QStringLiteral("/rules/") + AccountClient::segment(rule) + QStringLiteral("/report")),
        std::move(token),
        QJsonObject{{QStringLiteral("subject"), subject}, {QStringLiteral("ok"), ok}, {QStringLiteral("detail"), detail}});
}

// Sent without a token, since it is asked before anyone has signed in; the address is the only
// input.
QCoro::Task<SSOCheck> checkSSO(QString email) {
    auto sending = AccountClient::call(QStringLiteral("sso/check"), std::nullopt, QJsonObject{{QStringLiteral("email"), email}});
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<SSOCheck>(reply);
}

// Makes no request. It only builds the address to open, with email, device and handoff in that
// order, together with the pickup that redeemSSO will need.
std::optional<SSOStart> startSSO(const QString &email, const QString &device) {
    return start(QStringLiteral("sso/start"), {{QStringLiteral("email"), email}, {QStringLiteral("device"), device}});
}

std::optional<SSOStart> startSignIn(Provider provider, const QString &device) {
    // Google gives the path "oauth/google/start". No email is passed, which is the difference from
    // startSSO besides the path.
    return start(QStringLiteral("oauth/") + rawValue(provider) + QStringLiteral("/start"),
                 {{QStringLiteral("device"), device}});
}

// Expects one flat object of flags: {"google": true, "microsoft": false} gives a set holding
// Google alone.
QCoro::Task<QSet<Provider>> providers() {
    QSet<Provider> offered;
    try {
        auto sending = AccountClient::call(QStringLiteral("oauth/providers"), std::nullopt);
        const QByteArray reply = co_await std::move(sending);
        const QJsonObject object = AccountClient::replyObject(reply);
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // The type is checked before the name, so a non-boolean rejects the reply even under a
            // name that providerFrom does not list.
            if (!it.value().isBool())
                throw DecodeError(QStringLiteral("Providers: ") + it.key() + QStringLiteral(" is not a boolean"));
            // A listed name must also be true to be offered; names outside providerTexts are
            // passed over without an error.
            if (const std::optional<Provider> p = providerFrom(it.key()); p && it.value().toBool())
                offered.insert(*p);
        }
    } catch (const std::exception &) {
        // Entries inserted before the failure are removed too, so a caught error gives an empty
        // set and not part of one.
        offered.clear(); // no providers when the server can't say
    }
    co_return offered;
}

// The second half of a browser sign-in: `pickup` must be the text returned beside the start
// address, because only its digest was sent then. The request carries no token, and signInFrom
// turns the reply into the sign-in.
QCoro::Task<AccountClient::SignIn> redeemSSO(QString code, QString pickup) {
    auto sending = AccountClient::call(QStringLiteral("sso/redeem"), std::nullopt,
                                       QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("pickup"), pickup}});
    const QByteArray reply = co_await std::move(sending);
    co_return AccountClient::signInFrom(reply);
}

// Passes no body, which is the only difference from saveSSO's request to the same path.
QCoro::Task<SSOSetup> ssoSetup(QString workspace, QString token) {
    return setupCall(workspacePath(workspace, QStringLiteral("/sso")), std::move(token), std::nullopt);
}

QCoro::Task<SSOSetup> saveSSO(QString issuer, QString clientID, QString clientSecret, bool required, QString workspace,
                              QString token) {
    QJsonObject body{{QStringLiteral("issuer"), issuer},
                     {QStringLiteral("clientId"), clientID},
                     {QStringLiteral("required"), required}};
    // An empty secret is left out of the body rather than sent as an empty value. SSOSetup has no
    // field for the secret, so a form filled from it has none to send back.
    if (!clientSecret.isEmpty())
        body.insert(QStringLiteral("clientSecret"), clientSecret);
    return setupCall(workspacePath(workspace, QStringLiteral("/sso")), std::move(token), body);
}

// The body is an empty object: the workspace in the path says all that is needed. The refreshed
// setup comes back, with verified and domainVerified as the server now reports them.
QCoro::Task<SSOSetup> verifySSODomain(QString workspace, QString token) {
    return setupCall(workspacePath(workspace, QStringLiteral("/sso/verify")), std::move(token), QJsonObject());
}

// Unlike the other deletions this one decodes its reply, so the caller receives the setup that
// remains.
QCoro::Task<SSOSetup> removeSSO(QString workspace, QString token) {
    return setupCall(workspacePath(workspace, QStringLiteral("/sso/delete")), std::move(token), QJsonObject());
}

// Fetching and decoding are separate functions joined here. A caller that wants the raw bytes can
// use glossaryReply and hand them to glossaryTerms later.
QCoro::Task<std::vector<Term>> glossary(QString workspace, QString token) {
    auto sending = glossaryReply(std::move(workspace), std::move(token));
    const QByteArray reply = co_await std::move(sending);
    co_return glossaryTerms(reply);
}

// Returns the call's own task with no coroutine in between. The path is built before the return,
// so the workspace parameter need not outlive this function.
QCoro::Task<QByteArray> glossaryReply(QString workspace, QString token) {
    return AccountClient::call(workspacePath(workspace, QStringLiteral("/glossary")), std::move(token));
}

// Works on bytes alone, with no request, so it gives the same terms for a kept reply as for a new
// one.
std::vector<Term> glossaryTerms(const QByteArray &reply) {
    return AccountClient::listIn<Term>(reply, QStringLiteral("terms"), QStringLiteral("Glossary"));
}

// No id is sent, in contrast to saveGuide; the request holds just the term and its meaning. The
// stored Term in the reply supplies the id and the people.
QCoro::Task<Term> saveTerm(QString term, QString meaning, QString workspace, QString token) {
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/glossary")), token,
                                       QJsonObject{{QStringLiteral("term"), term}, {QStringLiteral("meaning"), meaning}});
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Term>(reply);
}

// Takes the id the server gave the term, not the term's text.
QCoro::Task<void> deleteTerm(QString id, QString workspace, QString token) {
    return postIgnoringReply(
        workspacePath(workspace, QStringLiteral("/glossary/") + AccountClient::segment(id) + QStringLiteral("/delete")),
        std::move(token), QJsonObject());
}

// Split like the glossary: guidesReply fetches and guidesIn decodes, and either can be used alone.
QCoro::Task<std::vector<Guide>> guides(QString workspace, QString token) {
    auto sending = guidesReply(std::move(workspace), std::move(token));
    const QByteArray reply = co_await std::move(sending);
    co_return guidesIn(reply);
}

QCoro::Task<QByteArray> guidesReply(QString workspace, QString token) {
    return AccountClient::call(workspacePath(workspace, QStringLiteral("/guides")), std::move(token));
}

// Elements are read by the same Guide::fromJson as a single guide, which is why body may be absent
// in them.
std::vector<Guide> guidesIn(const QByteArray &reply) {
    return AccountClient::listIn<Guide>(reply, QStringLiteral("guides"), QStringLiteral("Guides"));
}

// Reads one guide by its id; an empty `rest` makes the path end at the id itself.
QCoro::Task<Guide> guide(QString id, QString workspace, QString token) {
    auto sending = AccountClient::call(guidePath(workspace, id), token);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Guide>(reply);
}

QCoro::Task<Guide> saveGuide(std::optional<QString> id, QString title, QString body, QString workspace, QString token) {
    QJsonObject sent{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    // New and existing guides go to the same path, and the optional id in the body is all that
    // tells them apart.
    JSON::insertOptional(sent, QStringLiteral("id"), id);
    auto sending = AccountClient::call(workspacePath(workspace, QStringLiteral("/guides")), token, sent);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<Guide>(reply);
}

QCoro::Task<GuideLink> guideLink(QString id, bool on, int days, QString workspace, QString token) {
    // The number of days belongs to a new link only. When `on` is false the argument is ignored
    // and the body is just {"link": "off"}.
    const QJsonObject body = on ? QJsonObject{{QStringLiteral("link"), QStringLiteral("new")}, {QStringLiteral("days"), days}}
                                : QJsonObject{{QStringLiteral("link"), QStringLiteral("off")}};
    auto sending = AccountClient::call(guidePath(workspace, id, QStringLiteral("/link")), token, body);
    const QByteArray reply = co_await std::move(sending);
    co_return recordIn<GuideLink>(reply);
}

// The path is complete before the task starts, and as with the other tasks from postIgnoringReply,
// awaiting it shows whether the call failed.
QCoro::Task<void> deleteGuide(QString id, QString workspace, QString token) {
    return postIgnoringReply(guidePath(workspace, id, QStringLiteral("/delete")), std::move(token), QJsonObject());
}

} // namespace doduvadiv::TeamTools
