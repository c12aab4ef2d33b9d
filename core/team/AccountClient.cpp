/*
 * Turns the account server's routes into coroutines, all of which go through call(). That builds
 * the URL, refuses paths that would land on a different route, adds the token header, picks GET or
 * POST and throws APIError for a status outside 200 to 299. Reply bytes then pass through
 * replyRoot() into the fromJson() templates, or through replyObject() for callers that want Qt's
 * JSON. The state kept between calls is a simdjson parser per thread, so a root must be decoded
 * before the next parse on that thread. message() and isSignedOut() interpret what was thrown.
 */
#include "team/AccountClient.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"
#include "net/APIError.h"
#include "net/HTTPCalls.h"
#include "net/ServiceAddresses.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace doduvadiv::AccountClient {

namespace {
constexpr double idleTimeout = 30.0;
const QString keyHeader = QStringLiteral("x-goog-api-key");

// The URL layer reads "%2E" as "." and removes "." and ".." segments, so a
// path holding one would reach another route than the one asked for; an
// empty segment (an empty identifier) would reach the route above it.
bool hasDotOrEmptySegment(const QUrl &url) {
    // "/a//b" splits into "", "a", "", "b". mid(1) drops the piece before the leading slash, which
    // would otherwise make each path look as if it had an empty segment. The encoded path is split
    // so that a "%2F" inside an identifier does not count as a separator.
    const QStringList pieces = url.path(QUrl::FullyEncoded).split(u'/').mid(1); // the path starts with "/"
    return pieces.contains(QStringLiteral(".")) || pieces.contains(QStringLiteral("..")) ||
           pieces.contains(QString());
}
} // namespace

QString server() { return ServiceAddresses::address(ServiceAddresses::Service::AccountServer); }

QString geminiBase() { return server() + QStringLiteral("/v1beta"); }

QString segment(const QString &id) {
    // "." and ".." name the folder or its parent: their dots are encoded too,
    // and call() refuses such a path (the URL layer would decode them).
    if (id == u"." || id == u"..")
        return QString(id).replace(u'.', QStringLiteral("%2E"));
    // "a/b c" becomes "a%2Fb%20c". The result is plain ASCII, so fromLatin1 loses nothing. An
    // empty id stays empty and makes an empty segment, which call() refuses.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Items keep their order and repeated keys stay repeated. With no items the result still ends in
// "?".
QString withQuery(const QString &path, const QList<QPair<QString, QString>> &items) {
    QUrlQuery query;
    // Encoding happens before QUrlQuery sees the text, since QUrlQuery leaves a bare "+" as it is:
    // "a+b" goes in as "a%2Bb" and comes out the same.
    for (const auto &[key, value] : items)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return path + u'?' + query.toString(QUrl::FullyEncoded);
}

// The parameters are taken by value because the coroutine frame outlives the calling expression;
// references to temporaries would dangle once the request is awaited.
QCoro::Task<QByteArray> call(QString path, std::optional<QString> token, std::optional<QJsonObject> body,
                             CancelToken cancel) {
    const QUrl url = HTTPCalls::formURL(server() + u'/' + path);
    // Thrown before anything is sent. Status 0 marks a failure without an HTTP answer, and
    // message() tests for it.
    if (!url.isValid() || hasDotOrEmptySegment(url))
        throw APIError::http(0, QStringLiteral("Invalid server"));
    HTTPHeaders headers;
    if (token)
        headers.insert(keyHeader, *token);
    HTTPCalls::Response response;
    // The presence of a body picks the method, not its content: an empty QJsonObject is still a
    // POST, of "{}".
    if (body) {
        headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
        auto sending = HTTPCalls::post(url, headers, QJsonDocument(*body).toJson(QJsonDocument::Compact),
                                       HTTPCalls::ReplyLimit(maxReplyBytes), idleTimeout, std::move(cancel));
        response = co_await std::move(sending);
    } else {
        auto sending = HTTPCalls::get(url, headers, HTTPCalls::ReplyLimit(maxReplyBytes), idleTimeout, std::move(cancel));
        response = co_await std::move(sending);
    }
    // A 204 passes and returns empty bytes, whereas a redirect status that reaches this point is
    // thrown like an error. The body text goes along because message() looks for the server's own
    // wording in it.
    if (response.status < 200 || response.status > 299)
        throw APIError::http(response.status, QString::fromUtf8(response.body)); // invalid UTF-8 becomes U+FFFD
    co_return response.body;
}

JSON::SimdObject replyRoot(const QByteArray &bytes) {
    // One parser per thread, its buffers reused from reply to reply.
    thread_local simdjson::dom::parser parser;
    // This handle points into the parser's document, which the next parse on this thread
    // overwrites. Copy out what is needed before then.
    simdjson::dom::object object;
    // The last argument lets simdjson copy the input into a padded buffer, as it reads past the
    // end and a QByteArray does not promise that room. Valid JSON whose root is an array or a
    // plain value fails in get_object() and ends in the same DecodeError.
    if (bytes.isEmpty() ||
        parser.parse(bytes.constData(), size_t(bytes.size()), true).get_object().get(object) != simdjson::SUCCESS)
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    return JSON::SimdObject(object);
}

// The object returned owns its data, so unlike replyRoot()'s it may be kept across later parses
// and co_awaits.
QJsonObject replyObject(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    return document.object();
}

// Tries the server's own text first, then the status number, then the error's description. A 502
// with an HTML body has no JSON to read, so it gives the line with 502.
QString message(const std::exception &error) {
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api || api->kind() != APIError::Kind::HTTP)
        return describe(error);
    // No step here throws on a malformed body: a failed parse gives an empty object, a missing key
    // an undefined value, and the checks below then fall through.
    const QJsonValue inner = QJsonDocument::fromJson(api->body().toUtf8()).object().value(QStringLiteral("error"));
    const QJsonValue text = inner.toObject().value(QStringLiteral("message"));
    if (inner.isObject() && text.isString())
        return text.toString();
    if (api->status() != 0)
        return QStringLiteral("Doduvadiv's server answered %1.").arg(api->status());
    return api->description();
}

// `error` must not be null, as std::rethrow_exception requires. Catching by reference keeps the
// dynamic type that the overload above tests with dynamic_cast.
QString message(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return message(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A 403, a status of 0 or a transport failure gives false, so losing the network is not mistaken
// for a lost session.
bool isSignedOut(const std::exception &error) {
    const auto *api = dynamic_cast<const APIError *>(&error);
    return api && api->kind() == APIError::Kind::HTTP && api->status() == 401;
}

std::optional<QDateTime> TimeStamps::date(QStringView text) const {
    // "yyyy-MM-ddTHH:mm:ss" is 19 characters; a fraction starts right after.
    const bool hasFraction = text.size() > 19 && text[19] == u'.';
    // "…T10:00:00.123Z" has "." at index 19 and passes only when `fractions` is true;
    // "…T10:00:00Z" passes only when it is false.
    if (hasFraction != fractions)
        return std::nullopt;
    return JSON::parseDate(text.toString(), JSON::DateForm::Lenient);
}

QString TimeStamps::text(const QDateTime &date) const {
    // "Z" is printed as a plain letter whatever the zone of the date, so the conversion to UTC has
    // to come first.
    return date.toUTC().toString(fractions ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                           : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// The two forms exclude each other by the character at index 19, so a text reaches the parser at
// most once.
std::optional<QDateTime> dateOf(QStringView text) {
    if (auto date = withFractions.date(text))
        return date;
    return withoutFractions.date(text);
}

QJsonObject Account::toJson() const {
    QJsonObject o{{QStringLiteral("email"), email}};
    JSON::insertOptional(o, QStringLiteral("name"), name);
    return o;
}

template <typename Object> Account Account::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Account"));
    return {r.string(QStringLiteral("email")), r.optionalString(QStringLiteral("name"))};
}

std::optional<QDateTime> Session::lastUsedDate() const {
    if (!lastUsed)
        return std::nullopt;
    // Stricter than dateOf(): a stamp without a fraction gives none here.
    return withFractions.date(*lastUsed);
}

QJsonObject Session::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("device"), device},
                  {QStringLiteral("created"), created},
                  {QStringLiteral("current"), current}};
    JSON::insertOptional(o, QStringLiteral("lastUsed"), lastUsed);
    return o;
}

template <typename Object> Session Session::fromJson(const Object &object) {
    const JSON::BasicReader<Object> r(object, QStringLiteral("Session"));
    Session s;
    s.id = r.string(QStringLiteral("id"));
    s.device = r.string(QStringLiteral("device"));
    s.created = r.string(QStringLiteral("created"));
    s.lastUsed = r.optionalString(QStringLiteral("lastUsed"));
    s.current = r.boolean(QStringLiteral("current"));
    return s;
}

// The template bodies live in this file, so callers can link only against the argument types
// listed here. Reading from another one needs its own line.
template Account Account::fromJson(const QJsonObject &);
template Account Account::fromJson(const JSON::SimdObject &);
template Session Session::fromJson(const QJsonObject &);
template Session Session::fromJson(const JSON::SimdObject &);

SignIn signInFrom(const QByteArray &reply) {
    // The token and the account are both read from this one root; another replyRoot() call between
    // the two reads would invalidate it.
    const JSON::SimdObject root = replyRoot(reply);
    const JSON::BasicReader<JSON::SimdObject> r(root, QStringLiteral("SignIn"));
    QString token = r.string(QStringLiteral("token"));
    return {std::move(token), Account::fromJson(root)};
}

QCoro::Task<void> requestCode(QString email) {
    // The reply's content is ignored; failure shows only as an exception from call().
    auto sending = call(QStringLiteral("signup"), std::nullopt, QJsonObject{{QStringLiteral("email"), email}});
    co_await std::move(sending);
}

QCoro::Task<SignIn> verify(QString email, QString code, QString device) {
    auto sending = call(QStringLiteral("verify"), std::nullopt,
                        QJsonObject{{QStringLiteral("email"), email},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("device"), device}});
    const QByteArray reply = co_await std::move(sending);
    co_return signInFrom(reply);
}

QCoro::Task<Account> account(QString token) {
    // Without a body this is a GET. setName() uses the same path with a body, which makes it a
    // POST.
    auto sending = call(QStringLiteral("account"), token);
    const QByteArray reply = co_await std::move(sending);
    co_return Account::fromJson(replyRoot(reply));
}

QCoro::Task<Account> setName(QString name, QString token) {
    auto sending = call(QStringLiteral("account"), token, QJsonObject{{QStringLiteral("name"), name}});
    const QByteArray reply = co_await std::move(sending);
    co_return Account::fromJson(replyRoot(reply));
}

QCoro::Task<std::vector<Session>> sessions(QString token) {
    auto sending = call(QStringLiteral("sessions"), token);
    const QByteArray reply = co_await std::move(sending);
    // Parsing and decoding follow the await with no suspension between them, as replyRoot()
    // demands.
    const JSON::SimdObject root = replyRoot(reply);
    co_return JSON::BasicReader<JSON::SimdObject>(root, QStringLiteral("Sessions")).list<Session>(QStringLiteral("sessions"));
}

// Both parameters are QStrings, so swapped arguments would compile and send the token as the
// session id.
QCoro::Task<void> signOut(QString sessionID, QString token) {
    auto sending = call(QStringLiteral("sessions/revoke"), token, QJsonObject{{QStringLiteral("id"), sessionID}});
    co_await std::move(sending);
}

QCoro::Task<void> signOut(QString token) {
    // The empty object makes this a POST; leaving it out would send a GET.
    auto sending = call(QStringLiteral("signout"), token, QJsonObject());
    co_await std::move(sending);
}

} // namespace doduvadiv::AccountClient
