#pragma once

#include "base/Async.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <exception>
#include <optional>
#include <vector>

namespace doduvadiv {

namespace JSON {
class SimdObject;
}

// The one authenticated request to the account server and what every route
// built on it shares: the base address, the text of a failure, the sign-out
// test and the server's time stamps. Stateless; callable from any thread.
namespace AccountClient {

// The base address, without a trailing slash: the account server entry of
// ServiceAddresses (DODUVADIV_ACCOUNT_SERVER when set, else the address built
// in). An empty or broken base makes every call fail with "Invalid server".
QString server();
// The account server's Gemini-compatible model endpoint.
QString geminiBase();
inline const QString fastModel = QStringLiteral("gemini-flash-latest");
inline const QString smartModel = QStringLiteral("gemini-pro-latest");

// One identifier as one path segment: percent-encoded, so "/", "?", "#" and
// "%" stay inside it; ordinary identifiers come out unchanged. Every route
// puts its identifiers into paths through this.
QString segment(const QString &id);
// `path` followed by a query of those items, each value encoded through
// QUrlQuery ("+" included, which servers would read as a space).
QString withQuery(const QString &path, const QList<QPair<QString, QString>> &items);

// The longest reply taken. A route's JSON (a team's shared recaps, glossary
// or tools, a recap with its transcript) runs to a few MB, but a team guide
// of 20 MB still comes through whole.
inline constexpr qint64 maxReplyBytes = qint64(32) * 1024 * 1024;

// GET `path` (relative to server(), no leading slash, may carry a query), or
// with a body a POST of it as compact JSON. The token goes in
// "x-goog-api-key" when given (an empty one too), and only to https or this
// computer. Returns the bytes of a 2xx reply, even empty ones. Throws
// APIError::http(status, body text) for any other status, APIError::http(0,
// "Invalid server") for an address that does not form a URL (nothing sent),
// and the transport's TransferError unchanged, as for a reply longer than
// maxReplyBytes (refused unread when its length says so). Nothing is logged.
QCoro::Task<QByteArray> call(QString path, std::optional<QString> token, std::optional<QJsonObject> body = std::nullopt,
                             CancelToken cancel = CancelToken());

// A reply read as one JSON object (parsed by simdjson, UTF-8 checked);
// DecodeError for anything else. Valid until the next call on this thread:
// decode it before the next co_await.
JSON::SimdObject replyRoot(const QByteArray &bytes);
// The same as a QJsonObject, for callers whose records read Qt's JSON.
QJsonObject replyObject(const QByteArray &bytes);

// The one line of user text for any failure of a route or of its decoding.
QString message(const std::exception &error);
QString message(const std::exception_ptr &error);
// True exactly for an HTTP 401: the server no longer takes the token.
bool isSignedOut(const std::exception &error);

// The server's time stamps: the internet date-time form with a zone
// designator ("Z" or ±hh:mm). `withFractions` requires fractional seconds,
// `withoutFractions` refuses them; text without a zone is never a date.
struct TimeStamps {
    bool fractions;
    std::optional<QDateTime> date(QStringView text) const;
    QString text(const QDateTime &date) const; // in UTC, "Z"
};
inline constexpr TimeStamps withFractions{true};
inline constexpr TimeStamps withoutFractions{false};
// With fractions, else without: how records read `created` and the like.
std::optional<QDateTime> dateOf(QStringView text);

// ---- the account and its sessions ----

// The signed-in account as the server describes it.
struct Account {
    QString email;
    std::optional<QString> name; // none when the user set no name; left out of the JSON then
    QJsonObject toJson() const;
    template <typename Object> static Account fromJson(const Object &object); // throws DecodeError
    bool operator==(const Account &) const = default;
};

// One signed-in device of the account.
struct Session {
    QString id;
    QString device;
    QString created; // ISO-8601 text as the server writes it
    std::optional<QString> lastUsed;
    bool current = false; // the session of the token that asked
    std::optional<QDateTime> lastUsedDate() const; // with fractions only
    QJsonObject toJson() const;
    template <typename Object> static Session fromJson(const Object &object);
    bool operator==(const Session &) const = default;
};

// What a sign-in gives: the session token and the account, read from one
// object ("token" beside the account's fields). Both must decode.
struct SignIn {
    QString token;
    Account account;
};
SignIn signInFrom(const QByteArray &reply); // throws DecodeError

// Asks the server to e-mail a one-time code; no token.
QCoro::Task<void> requestCode(QString email);
// The e-mailed code for a session on this device; no token.
QCoro::Task<SignIn> verify(QString email, QString code, QString device);
QCoro::Task<Account> account(QString token);
// The account after the change; an empty name is sent as it is.
QCoro::Task<Account> setName(QString name, QString token);
QCoro::Task<std::vector<Session>> sessions(QString token);
// Ends another device's session (or this one's, by its id).
QCoro::Task<void> signOut(QString sessionID, QString token);
// Ends the session of this token.
QCoro::Task<void> signOut(QString token);

} // namespace AccountClient

} // namespace doduvadiv
