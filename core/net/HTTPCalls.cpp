#include "net/HTTPCalls.h"

#include "base/Error.h"
#include "net/APIError.h"
#include "net/ReplyPump.h"
#include "net/SSELineReader.h"
#include "net/TransferError.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace doduvadiv::HTTPCalls {

namespace {

// Header names that carry a credential.
bool isCredentialHeader(const QString &lowerName) {
    return lowerName == u"authorization" || lowerName == u"proxy-authorization" || lowerName == u"x-api-key" ||
           lowerName == u"x-goog-api-key";
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           a.port(defaultPort) == b.port(defaultPort);
}

// Any header beyond content negotiation may be a key (servers name their own),
// so only these travel to another origin.
bool mayCarryCredential(const QByteArray &name) {
    static const QList<QByteArray> plain{"content-type", "accept", "content-length", "user-agent"};
    return !plain.contains(name.toLower());
}

// Why the redirect from `request` to `target` is not followed; empty when it is.
QString redirectRefusal(const QNetworkRequest &request, const QUrl &target) {
    const QUrl from = request.url();
    const QList<QByteArray> names = request.rawHeaderList();
    const bool credentials = std::any_of(names.cbegin(), names.cend(), mayCarryCredential);
    const QString origin =
        target.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    const QString scheme = target.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("Refused a redirect to ") + origin + QStringLiteral(": only https or this computer");
    if (!isSafeForCredentials(target) && (credentials || isSafeForCredentials(from)))
        return QStringLiteral("Refused a redirect to ") + origin + QStringLiteral(": only https or this computer");
    if (credentials && !sameOrigin(from, target))
        return QStringLiteral("Refused a redirect to ") + origin + QStringLiteral(": keys stay with their own server");
    return {};
}

// Owns a running reply: aborts it when the awaiting coroutine goes away or
// when the caller cancels.
struct ReplyHolder {
    QPointer<QNetworkReply> reply;
    std::unique_ptr<ReplyPump> pump;
    bool abortedByUs = false;
    bool cancelled = false;
    CancelToken::Registration stop;

    ReplyHolder(QNetworkReply *r, const CancelToken &cancel) : reply(r), pump(std::make_unique<ReplyPump>(r)) {
        stop = cancel.onCancel(pump.get(), [this] {
            cancelled = true;
            if (reply && !reply->isFinished()) {
                abortedByUs = true;
                reply->abort(); // closes the connection; the pump wakes the coroutine
            }
        });
    }
    ~ReplyHolder() {
        stop = CancelToken::Registration();
        pump.reset();
        if (reply) {
            if (!reply->isFinished()) {
                abortedByUs = true;
                reply->abort();
            }
            reply->deleteLater();
        }
    }
    ReplyHolder(const ReplyHolder &) = delete;
    ReplyHolder &operator=(const ReplyHolder &) = delete;

    Wakeup::Awaiter next() { return pump->next(); }
    void throwIfStopped() const {
        if (cancelled)
            throw CancelledError();
    }
};

int statusOf(QNetworkReply *reply) {
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return v.isValid() ? v.toInt() : 0;
}

bool hasStatus(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

TransferError transferErrorOf(QNetworkReply *reply) {
    using E = QNetworkReply::NetworkError;
    switch (reply->error()) {
    case E::TimeoutError:
    case E::OperationCanceledError:
        return TransferError::timedOut();
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
        return TransferError::badURL();
    case E::ConnectionRefusedError:
    case E::HostNotFoundError:
    case E::UnknownNetworkError:
        return {TransferError::Code::CannotConnect, QStringLiteral("Could not connect to the server.")};
    case E::RemoteHostClosedError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
        return {TransferError::Code::ConnectionLost, QStringLiteral("The network connection was lost.")};
    default:
        return {TransferError::Code::Other, reply->errorString()};
    }
}

QNetworkRequest makeRequest(const QUrl &url, const HTTPHeaders &fixed, const HTTPHeaders &callers, double timeout) {
    if (!url.isValid() || url.scheme().isEmpty())
        throw TransferError::badURL();
    QMap<QString, QPair<QString, QString>> merged; // lower-case name → (name, value)
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it)
        merged.insert(it.key().toLower(), {it.key(), it.value()});
    for (auto it = callers.cbegin(); it != callers.cend(); ++it)
        merged.insert(it.key().toLower(), {it.key(), it.value()});
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        if (isCredentialHeader(it.key()) && !isSafeForCredentials(url))
            throw APIError::http(0, QStringLiteral("Keys are sent only over https or to this computer; refused to send one to ") +
                                        url.host());
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy); // see send()
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        request.setRawHeader(it.value().first.toUtf8(), it.value().second.toUtf8());
    // The platform's meaning of a request time-out: idle time, reset by every byte.
    const double seconds = (timeout > 0 && std::isfinite(timeout)) ? timeout : 60.0;
    request.setTransferTimeout(int(std::min(seconds * 1000.0, 2147483647.0)));
    return request;
}

QString bodyText(const QByteArray &bytes) { return QString::fromUtf8(bytes); } // invalid sequences become U+FFFD

QString sizeText(qint64 bytes) {
    if (bytes >= megabytes && bytes % megabytes == 0)
        return QStringLiteral("%1 MB").arg(bytes / megabytes);
    if (bytes >= kilobytes && bytes % kilobytes == 0)
        return QStringLiteral("%1 KB").arg(bytes / kilobytes);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// `what` is "the reply" or "the event stream"; `how` says what was too much.
TransferError tooLarge(const QNetworkReply *reply, const char *what, const QString &how) {
    return {TransferError::Code::TooLarge,
            QStringLiteral("Refused %1 from %2: %3").arg(QLatin1String(what), reply->url().host(), how)};
}

// Refuses a reply whose Content-Length is over the limit before any of its
// body is read.
void refuseDeclaredLength(const QNetworkReply *reply, ReplyLimit limit, const char *what) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limit.bytes)
        throw tooLarge(reply, what, QStringLiteral("larger than ") + sizeText(limit.bytes));
}

// The network layer holds no more than this of a reply that nobody has read
// yet; what is past it waits in the connection.
qint64 readBufferFor(qint64 limit) { return std::clamp<qint64>(limit + 1, 1, megabytes); }

QJsonObject parseReply(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    return doc.isObject() ? doc.object() : QJsonObject();
}

constexpr int maxRedirects = 50; // as many as the network layer would follow

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Sends the request and follows its redirects, each one checked first (a key
// must not ride along to another address). Every hop is a request of its
// own: the network layer's own following, after a 307 to another server,
// sent a POST twice and then failed the reply as unable to connect. Returns
// the last reply once its head (or its end) has arrived.
QCoro::Task<std::unique_ptr<ReplyHolder>> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                               qint64 limit, CancelToken cancel) {
    for (int redirects = 0;; ++redirects) {
        cancel.check();
        QNetworkReply *raw = verb == "GET" ? network().get(request) : network().post(request, body);
        // A POST starts on the next turn of the event loop, and only a started
        // reply hands the size on to the network thread: it is set once more
        // then, before any of the reply can arrive.
        const qint64 buffer = readBufferFor(limit);
        raw->setReadBufferSize(buffer);
        QMetaObject::invokeMethod(raw, [raw, buffer] { raw->setReadBufferSize(buffer); }, Qt::QueuedConnection);
        auto holder = std::make_unique<ReplyHolder>(raw, cancel);
        while (!hasStatus(holder->reply) && !holder->reply->isFinished())
            co_await holder->next();
        holder->throwIfStopped();
        const int status = statusOf(holder->reply);
        const QByteArray location = holder->reply->rawHeader("location");
        if (!isRedirect(status) || location.isEmpty())
            co_return holder;
        if (redirects == maxRedirects)
            throw TransferError(TransferError::Code::Other, QStringLiteral("Too many redirects."));
        const QUrl target = request.url().resolved(QUrl::fromEncoded(location));
        if (const QString refusal = redirectRefusal(request, target); !refusal.isEmpty())
            throw TransferError(TransferError::Code::Other, refusal);
        request.setUrl(target);
        // 307 and 308 repeat the request; 303, and 301 or 302 after a POST,
        // go on as a GET without the body, as browsers do.
        if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
            verb = "GET";
            body.clear();
            request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
    }
}

// Reads the rest of the body as it arrives, never holding more than the
// limit and one byte: one byte past it fails the reply.
QCoro::Task<QByteArray> boundedBody(ReplyHolder &holder, ReplyLimit limit) {
    QNetworkReply *reply = holder.reply;
    refuseDeclaredLength(reply, limit, "the reply");
    QByteArray bytes;
    if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader); length.isValid())
        bytes.reserve(qsizetype(std::clamp<qint64>(length.toLongLong(), 0, limit.bytes)));
    while (true) {
        // Taken before reading, so nothing that arrives later is lost.
        const bool finished = reply->isFinished();
        while (reply->bytesAvailable() > 0) {
            bytes.append(reply->read(std::min(reply->bytesAvailable(), limit.bytes + 1 - bytes.size())));
            if (bytes.size() > limit.bytes)
                throw tooLarge(reply, "the reply", QStringLiteral("larger than ") + sizeText(limit.bytes));
        }
        if (finished)
            co_return bytes;
        co_await holder.next();
        holder.throwIfStopped();
    }
}

// Sends and waits for the whole reply, whatever its status. Throws
// TransferError when no HTTP reply came, a 2xx reply broke off or the reply
// went past its limit.
QCoro::Task<Response> wholeReply(QNetworkRequest request, QByteArray verb, QByteArray body, ReplyLimit limit,
                                 CancelToken cancel) {
    auto sending = send(std::move(request), std::move(verb), std::move(body), limit.bytes, cancel);
    const std::unique_ptr<ReplyHolder> holder = co_await std::move(sending);
    auto reading = boundedBody(*holder, limit);
    QByteArray bytes = co_await std::move(reading);
    holder->throwIfStopped();
    QNetworkReply *reply = holder->reply;
    if (!hasStatus(reply))
        throw transferErrorOf(reply);
    const int status = statusOf(reply);
    if (status >= 200 && status <= 299 && reply->error() != QNetworkReply::NoError)
        throw transferErrorOf(reply);
    co_return Response{status, std::move(bytes), reply->rawHeaderPairs()};
}

// The JSON exchanges: a status outside 2xx is an APIError.
QCoro::Task<QJsonObject> exchange(QNetworkRequest request, QByteArray verb, QByteArray body, ReplyLimit limit,
                                  CancelToken cancel) {
    auto task = wholeReply(std::move(request), std::move(verb), std::move(body), limit, std::move(cancel));
    const Response response = co_await std::move(task);
    if (response.status < 200 || response.status > 299)
        throw APIError::http(response.status, bodyText(response.body));
    co_return parseReply(response.body);
}

} // namespace

QByteArray Response::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QByteArray("") : value;
    return {};
}

bool isSafeForCredentials(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    return address.isLoopback();
}

QUrl formURL(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QUrl();
    return url;
}

namespace {
thread_local QNetworkAccessManager *threadManager = nullptr;

// Runs on the main thread while the application still stands: as its child the
// manager went with the application's last children, when a reply its network
// thread still delivered found no application to deliver it through.
void dropMainManager() { delete std::exchange(threadManager, nullptr); }
} // namespace

QNetworkAccessManager &network() {
    if (!threadManager) {
        threadManager = new QNetworkAccessManager;
        if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
            qAddPostRoutine(dropMainManager);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, threadManager, &QObject::deleteLater);
    }
    return *threadManager;
}

QCoro::Task<QJsonObject> getJSON(QUrl url, HTTPHeaders headers, ReplyLimit limit, double timeout, CancelToken cancel) {
    const QNetworkRequest request = makeRequest(url, {}, headers, timeout);
    // Built in its own statement: GCC 12 mishandles temporaries across a co_await.
    auto task = exchange(request, "GET", {}, limit, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<QJsonObject> postJSON(QUrl url, HTTPHeaders headers, QJsonObject body, ReplyLimit limit, double timeout,
                                  CancelToken cancel) {
    const QNetworkRequest request =
        makeRequest(url, {{QStringLiteral("content-type"), QStringLiteral("application/json")}}, headers, timeout);
    auto task =
        exchange(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), limit, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<Response> get(QUrl url, HTTPHeaders headers, ReplyLimit limit, double timeout, CancelToken cancel) {
    const QNetworkRequest request = makeRequest(url, {}, headers, timeout);
    auto task = wholeReply(request, "GET", {}, limit, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<Response> post(QUrl url, HTTPHeaders headers, QByteArray body, ReplyLimit limit, double timeout,
                           CancelToken cancel) {
    const QNetworkRequest request = makeRequest(url, {}, headers, timeout);
    auto task = wholeReply(request, "POST", std::move(body), limit, std::move(cancel));
    co_return co_await std::move(task);
}

QCoro::Task<void> postSSE(QUrl url, HTTPHeaders headers, QJsonObject body, StreamLimit limit, double timeout,
                          EventHandler onEvent, CancelToken cancel) {
    const QNetworkRequest request = makeRequest(url,
                                                {{QStringLiteral("content-type"), QStringLiteral("application/json")},
                                                 {QStringLiteral("accept"), QStringLiteral("text/event-stream")}},
                                                headers, timeout);
    auto sending = send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                        std::max(limit.line.bytes, limit.reply.bytes), cancel);
    const std::unique_ptr<ReplyHolder> owned = co_await std::move(sending);
    ReplyHolder &holder = *owned;
    QNetworkReply *reply = holder.reply;
    const int status = statusOf(reply);

    if (status < 200 || status > 299) {
        if (!hasStatus(reply))
            throw transferErrorOf(reply);
        // A failed reply: its body is read whole, as long as one line may be.
        auto reading = boundedBody(holder, limit.line);
        const QByteArray text = co_await std::move(reading);
        holder.throwIfStopped();
        throw APIError::http(status, bodyText(text));
    }

    refuseDeclaredLength(reply, limit.reply, "the event stream");
    SSELineReader reader(limit.line.bytes);
    qint64 total = 0;
    const auto onLine = [&onEvent](QByteArrayView line) {
        const QByteArrayView payload = SSELineReader::dataPayload(line);
        if (payload.isEmpty())
            return;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(payload.toByteArray(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            onEvent(doc.object());
    };
    while (true) {
        const bool finished = reply->isFinished();
        // Read what has arrived; `finished` was taken first, so nothing that
        // arrives later is lost.
        while (reply->bytesAvailable() > 0) {
            const qint64 room = limit.reply.bytes - total;
            const QByteArray chunk = reply->read(std::min(reply->bytesAvailable(), room + 1));
            total += chunk.size();
            // The events within the limit are handed on before the stream is given up.
            if (!reader.append(QByteArrayView(chunk).first(std::min<qsizetype>(chunk.size(), room)), onLine))
                throw tooLarge(reply, "the event stream",
                               QStringLiteral("a line longer than ") + sizeText(limit.line.bytes));
            if (total > limit.reply.bytes)
                throw tooLarge(reply, "the event stream", QStringLiteral("larger than ") + sizeText(limit.reply.bytes));
        }
        if (finished)
            break;
        co_await holder.next();
        holder.throwIfStopped();
    }
    if (reply->error() != QNetworkReply::NoError)
        throw transferErrorOf(reply);
    reader.finish(onLine);
}

} // namespace doduvadiv::HTTPCalls

