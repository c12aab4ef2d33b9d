/*
 * Counts installations and their activity with small JSON posts, and fetches the collected figures
 * and the release downloads. The launch count, the ping and the forget request each decide from
 * stored settings whether they are due, then go through `send` and `exchange`. The settings that
 * mark a request as done change only after a 204 answer, so a failed one is sent again at a later
 * call. `stats` and `downloads` return decoded data instead and throw when it cannot be had.
 */
#include "telemetry/UsageCount.h"

#include "audio/CaptureFailure.h"
#include "base/Error.h"
#include "base/Settings.h"
#include "net/HTTPCalls.h"
#include "telemetry/Analytics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>
#include <QUuid>

#include <cmath>

namespace doduvadiv {

namespace {

const QString kCountMe = QStringLiteral("countMeAsUser");
const QString kAnonymousID = QStringLiteral("anonymousID");
const QString kFirstLaunch = QStringLiteral("firstLaunchCounted");
const QString kInstall = QStringLiteral("installCounted");
const QString kLastActive = QStringLiteral("lastActivePing");
const QString kForget = QStringLiteral("forgetPending");
constexpr double usageTimeout = 10.0;
constexpr double statsTimeout = 15.0;
// A count's reply is read for its status only.
constexpr HTTPCalls::ReplyLimit countReplyLimit(64 * HTTPCalls::kilobytes);
// The admin figures: a few numbers a day for some months.
constexpr HTTPCalls::ReplyLimit statsReplyLimit(4 * HTTPCalls::megabytes);
// A page of 100 releases with their notes and assets.
constexpr HTTPCalls::ReplyLimit releasesReplyLimit(8 * HTTPCalls::megabytes);

// Only looks: a missing, empty or wrongly typed value counts as no id, and none is created.
// `anonymousID` is the one that creates.
std::optional<QString> storedID() {
    const QVariant value = Settings::value(kAnonymousID);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Trailing slashes go first, so "/count/" and "/count" both give "/count/ping". Only the path is
// replaced; a query in the base stays.
QUrl withComponent(QUrl base, const QString &component) {
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QLatin1Char('/') + component);
    return base;
}

// A whole number that fits: anything else (1e300, 1.5, text) fails the reply.
qint64 usageWholeNumber(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // A missing key or a text gives NaN, which `isDouble` turns down. The 9.0e15 bound lies just
    // under 2^53 (about 9.007e15), up to which a double holds every whole number exactly, so the
    // cast below neither rounds nor overflows.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number || std::fabs(number) > 9.0e15)
        throw DecodeError(QStringLiteral("The data couldn't be read because “%1” is missing or not a whole number.").arg(key));
    return qint64(number);
}

QJsonArray requiredArray(const QJsonObject &object, const QString &key) {
    if (!object.value(key).isArray())
        throw DecodeError(QStringLiteral("The data couldn't be read because “%1” is missing or not a list.").arg(key));
    return object.value(key).toArray();
}

QString requiredString(const QJsonObject &object, const QString &key) {
    if (!object.value(key).isString())
        throw DecodeError(QStringLiteral("The data couldn't be read because “%1” is missing or not text.").arg(key));
    return object.value(key).toString();
}

// Absent and null both mean no value, but a value of another type, such as a number, fails the
// whole reply.
std::optional<QString> usageOptionalString(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodeError(QStringLiteral("The data couldn't be read because “%1” is not text.").arg(key));
    return value.toString();
}

QJsonObject objectAt(const QJsonValue &value) {
    if (!value.isObject())
        throw DecodeError(QStringLiteral("The data couldn't be read because an entry is not an object."));
    return value.toObject();
}

// Serves both the versions and the languages list: an entry with "version" and "n" simply leaves
// the language empty. "n" is required in each.
QList<UsageCount::Stats::Count> usageCounts(const QJsonArray &list) {
    QList<UsageCount::Stats::Count> out;
    for (const QJsonValue &item : list) {
        const QJsonObject o = objectAt(item);
        out.append({usageOptionalString(o, QStringLiteral("version")), usageOptionalString(o, QStringLiteral("lang")),
                    usageWholeNumber(o, QStringLiteral("n"))});
    }
    return out;
}

} // namespace

// All or nothing: the first missing or malformed field throws, so a caller never sees partly
// filled figures.
UsageCount::Stats UsageCount::Stats::fromJson(const QJsonObject &object) {
    Stats stats;
    stats.installs = usageWholeNumber(object, QStringLiteral("installs"));
    stats.active7 = usageWholeNumber(object, QStringLiteral("active7"));
    stats.active30 = usageWholeNumber(object, QStringLiteral("active30"));
    stats.versions = usageCounts(requiredArray(object, QStringLiteral("versions")));
    stats.languages = usageCounts(requiredArray(object, QStringLiteral("languages")));
    for (const QJsonValue &item : requiredArray(object, QStringLiteral("weeks"))) {
        const QJsonObject o = objectAt(item);
        stats.weeks.append({requiredString(o, QStringLiteral("week")), usageWholeNumber(o, QStringLiteral("installs")),
                            usageWholeNumber(o, QStringLiteral("active"))});
    }
    return stats;
}

UsageCount::UsageCount(Context context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

bool UsageCount::enabled() { return Analytics::storedBool(kCountMe); }

// No value means that nothing can be sent: the counting methods then return silently, while
// `stats` throws.
std::optional<QUrl> UsageCount::endpoint() const {
    const QUrl url = HTTPCalls::formURL(m_context.bundle.statsURL.trimmed());
    if (m_context.bundle.statsURL.trimmed().isEmpty() || !url.isValid() || !HTTPCalls::isSafeForCredentials(url))
        return std::nullopt;
    return url;
}

void UsageCount::setEnabled(bool on) {
    Settings::setValue(kCountMe, on);
    if (on) {
        // Switching back on cancels a forget request that has not gone through yet, and the stored
        // id stays in use.
        Settings::remove(kForget);
        return;
    }
    // Without an id no ping has been prepared, so there is nothing to forget. The mark is stored
    // before the request goes out, so that it survives a failure or a quit and `pingIfDue` can try
    // again.
    if (storedID()) {
        Settings::setValue(kForget, true);
        forgetIfPending();
    }
}

QString UsageCount::anonymousID() {
    if (const std::optional<QString> id = storedID())
        return *id;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Stored before it is returned, so a repeat after a failed ping carries the same id.
    Settings::setValue(kAnonymousID, id);
    return id;
}

QJsonObject UsageCount::common() const {
    return {{QStringLiteral("version"), m_context.version},
            {QStringLiteral("os"), m_context.os},
            {QStringLiteral("lang"), m_context.appLanguage.isEmpty() ? QStringLiteral("en") : m_context.appLanguage}};
}

// Sent until it has been accepted once. The body holds version, system, language and `existing`,
// but no id.
void UsageCount::countFirstLaunch(bool existing) {
    if (Analytics::storedBool(kFirstLaunch) || m_context.demo || !m_context.installed || !endpoint())
        return;
    QJsonObject body = common();
    body.insert(QStringLiteral("existing"), existing);
    send(QStringLiteral("launch"), body, [] { Settings::setValue(kFirstLaunch, true); });
}

void UsageCount::pingIfDue(const QDateTime &now) {
    // Must come before the check of `enabled`: a forget request is pending while counting is
    // switched off, and the return below would skip it.
    forgetIfPending();
    if (!enabled() || !m_context.installed || m_context.demo || !endpoint())
        return;
    // "install" is sent until one has been accepted; after that the event is "active", at most
    // once per `activeIntervalSeconds`.
    QString event = QStringLiteral("install");
    if (Analytics::storedBool(kInstall)) {
        const QVariant last = Settings::value(kLastActive);
        // A missing or invalid date does not return here, so the ping counts as due.
        if (last.typeId() == QMetaType::QDateTime && last.toDateTime().isValid() &&
            last.toDateTime().secsTo(now) < activeIntervalSeconds)
            return;
        event = QStringLiteral("active");
    }
    QJsonObject body = common();
    body.insert(QStringLiteral("id"), anonymousID());
    body.insert(QStringLiteral("event"), event);
    const bool install = event == QLatin1String("install");
    // An accepted install also sets the last-active time, so the first "active" ping waits a full
    // interval after it. `now` is the time given by the caller, not the time of the answer.
    send(QStringLiteral("ping"), body, [install, now] {
        if (install)
            Settings::setValue(kInstall, true);
        Settings::setValue(kLastActive, now);
    });
}

void UsageCount::forgetIfPending() {
    if (!Analytics::storedBool(kForget))
        return;
    const std::optional<QString> id = storedID();
    if (!id || !endpoint())
        return;
    send(QStringLiteral("forget"), {{QStringLiteral("id"), *id}}, [] {
        // The user may have switched counting on again while the request was under way; then the
        // id and its marks are kept.
        if (enabled())
            return;
        // With the install mark gone too, switching on later creates a new id and starts with
        // "install" again. The first-launch mark is not in the list, so the launch is not counted
        // twice.
        for (const QString &key : {kForget, kAnonymousID, kInstall, kLastActive})
            Settings::remove(key);
    });
}

void UsageCount::send(const QString &path, QJsonObject body, std::function<void()> onAccepted) {
    const std::optional<QUrl> base = endpoint();
    if (!base)
        return;
    // Does not wait for the answer: the outcome reaches callers only through `onAccepted` and the
    // `answered` signal.
    QCoro::connect(exchange(withComponent(*base, path), QJsonDocument(body).toJson(QJsonDocument::Compact), path,
                            std::move(onAccepted)),
                   this, [] {});
}

// The parameters are taken by value because the coroutine goes on after `send` has returned;
// references could dangle at the first suspension.
QCoro::Task<void> UsageCount::exchange(QUrl url, QByteArray body, QString path, std::function<void()> onAccepted) {
    QPointer<UsageCount> self(this);
    bool accepted = false;
    try {
        auto posting = HTTPCalls::post(std::move(url), {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
                                       std::move(body), countReplyLimit, usageTimeout);
        const HTTPCalls::Response response = co_await std::move(posting);
        // Only 204 counts as accepted; even a 200 leaves the request due.
        accepted = response.status == 204;
    } catch (...) {
        // Silent: the same request goes again at the next occasion.
    }
    // Runs even when the object is gone, so that an accepted count is still recorded. `onAccepted`
    // must therefore not touch the object: the callbacks given here capture values only and write
    // to the settings.
    if (accepted)
        onAccepted();
    if (self)
        Q_EMIT self->answered(path, accepted);
}

QCoro::Task<UsageCount::Stats> UsageCount::stats() {
    const std::optional<QUrl> base = endpoint();
    // No address, demo mode and a missing or empty admin key all end in the same message.
    if (!base || m_context.demo)
        throw CaptureFailure(noEndpointText);
    // Read at call time, never kept or logged.
    const std::optional<QString> key = m_context.keychain.get(adminKeyAccount);
    if (!key || key->isEmpty())
        throw CaptureFailure(noEndpointText);
    auto getting = HTTPCalls::get(withComponent(*base, QStringLiteral("stats")),
                                  {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *key}}, statsReplyLimit,
                                  statsTimeout);
    const HTTPCalls::Response response = co_await std::move(getting);
    if (response.status != 200)
        throw CaptureFailure(QStringLiteral("The stats service answered %1").arg(response.status));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    // Text that fails to parse leaves a null document, so this one check covers broken JSON as
    // well as a list or other non-object.
    if (!document.isObject())
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    co_return Stats::fromJson(document.object());
}

QList<UsageCount::Download> UsageCount::downloadsFrom(const QByteArray &json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    QList<Download> list;
    for (const QJsonValue &item : document.array()) {
        const QJsonObject release = objectAt(item);
        Download download{.tag = requiredString(release, QStringLiteral("tag_name")), .date = {}, .count = 0};
        // The first ten characters of an ISO 8601 timestamp are its calendar date. A release
        // without a publishing time keeps an empty date and is still listed.
        if (const std::optional<QString> published = usageOptionalString(release, QStringLiteral("published_at")))
            download.date = published->left(10);
        // Adds up the release's files: 120 and 30 downloads give 150, and a release with an empty
        // list of assets gives 0.
        for (const QJsonValue &asset : requiredArray(release, QStringLiteral("assets")))
            download.count += usageWholeNumber(objectAt(asset), QStringLiteral("download_count"));
        list.append(download);
    }
    return list;
}

QCoro::Task<QList<UsageCount::Download>> UsageCount::downloads() {
    QUrl url = HTTPCalls::formURL(m_context.bundle.releasesURL.trimmed());
    if (!url.isValid() || !HTTPCalls::isSafeForCredentials(url))
        throw DecodeError(QStringLiteral("No releases address"));
    QUrlQuery query(url);
    // Removed before it is added, so an address that already asks for 30 per page ends with a
    // single value, 100. Its other query items stay.
    query.removeAllQueryItems(QStringLiteral("per_page"));
    query.addQueryItem(QStringLiteral("per_page"), QStringLiteral("100"));
    url.setQuery(query);
    auto getting = HTTPCalls::get(url, {}, releasesReplyLimit);
    const HTTPCalls::Response response = co_await std::move(getting);
    co_return downloadsFrom(response.body);
}

} // namespace doduvadiv
