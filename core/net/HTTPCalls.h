#pragma once

#include "base/Async.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace doduvadiv {

// Header name → value. Names are compared without regard to letter case; a
// caller's header replaces a fixed one of the same name.
using HTTPHeaders = QMap<QString, QString>;

// The JSON exchanges of the hosted model clients. Failures: APIError::http for
// a non-2xx reply (status and body text), DecodeError for a 2xx body that is
// not JSON, TransferError for the transfer itself (no connection, idle
// time-out). Time-outs are idle limits in seconds: the transfer fails when no
// data arrives for that long. Cancelling `cancel` aborts the reply at once
// (its connection is closed) and the call throws CancelledError.
namespace HTTPCalls {

constexpr double getTimeout = 30.0;

// The most bytes a reply may bring; every call names its own. A reply whose
// Content-Length says more fails before any of its body is read, one without
// fails as soon as the bytes read pass the limit; either way the reply is
// aborted and TransferError (Code::TooLarge) names the host and the limit.
// Never more than the limit and one read is held.
struct ReplyLimit {
    constexpr explicit ReplyLimit(qint64 bytes) : bytes(bytes) {}
    qint64 bytes;
};

// An event stream's limits: one line (an event, or a failed reply's body)
// and the whole stream.
struct StreamLimit {
    constexpr StreamLimit(ReplyLimit line, ReplyLimit reply) : line(line), reply(reply) {}
    ReplyLimit line;
    ReplyLimit reply;
};

inline constexpr qint64 kilobytes = 1024;
inline constexpr qint64 megabytes = 1024 * 1024;

// GET; a JSON list at the top level yields an empty object.
QCoro::Task<QJsonObject> getJSON(QUrl url, HTTPHeaders headers, ReplyLimit limit, double timeout = getTimeout,
                                 CancelToken cancel = CancelToken());

QCoro::Task<QJsonObject> postJSON(QUrl url, HTTPHeaders headers, QJsonObject body, ReplyLimit limit, double timeout,
                                  CancelToken cancel = CancelToken());

// POST whose reply is a stream of server-sent events. Each "data:" line that
// holds a JSON object is handed to onEvent as soon as its line has arrived;
// when onEvent throws, reading stops and the error is passed on. A line over
// the line limit fails the stream before it is handed on.
using EventHandler = std::function<void(const QJsonObject &event)>;
QCoro::Task<void> postSSE(QUrl url, HTTPHeaders headers, QJsonObject body, StreamLimit limit, double timeout,
                          EventHandler onEvent, CancelToken cancel = CancelToken());

// A GET or a POST of raw bytes whose whole reply is returned as it came,
// whatever its status; only transfer failures and a reply over its limit
// throw (TransferError). Headers are sent as given, nothing fixed is added.
struct Response {
    int status = 0; // 0 when the reply is not an HTTP reply
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // as received
    // The first header of that name (letter case aside); null when there is none.
    QByteArray header(QByteArrayView name) const;
};
QCoro::Task<Response> get(QUrl url, HTTPHeaders headers, ReplyLimit limit, double timeout = getTimeout,
                          CancelToken cancel = CancelToken());
QCoro::Task<Response> post(QUrl url, HTTPHeaders headers, QByteArray body, ReplyLimit limit, double timeout,
                           CancelToken cancel = CancelToken());

// Credentials travel only to https addresses or to http on this computer.
bool isSafeForCredentials(const QUrl &url);

// A URL formed from text, or an invalid QUrl when the text does not form an
// absolute http(s)-style address.
QUrl formURL(const QString &text);

// The per-thread network access manager all calls go through.
QNetworkAccessManager &network();

} // namespace HTTPCalls

} // namespace doduvadiv
