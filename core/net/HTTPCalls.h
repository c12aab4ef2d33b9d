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

// GET; a JSON list at the top level yields an empty object.
QCoro::Task<QJsonObject> getJSON(QUrl url, HTTPHeaders headers, double timeout = getTimeout,
                                 CancelToken cancel = CancelToken());

QCoro::Task<QJsonObject> postJSON(QUrl url, HTTPHeaders headers, QJsonObject body, double timeout,
                                  CancelToken cancel = CancelToken());

// POST whose reply is a stream of server-sent events. Each "data:" line that
// holds a JSON object is handed to onEvent as soon as its line has arrived;
// when onEvent throws, reading stops and the error is passed on.
using EventHandler = std::function<void(const QJsonObject &event)>;
QCoro::Task<void> postSSE(QUrl url, HTTPHeaders headers, QJsonObject body, double timeout, EventHandler onEvent,
                          CancelToken cancel = CancelToken());

// A GET or a POST of raw bytes whose whole reply is returned as it came,
// whatever its status; only transfer failures throw (TransferError). Headers
// are sent as given, nothing fixed is added.
struct Response {
    int status = 0; // 0 when the reply is not an HTTP reply
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // as received
    // The first header of that name (letter case aside); null when there is none.
    QByteArray header(QByteArrayView name) const;
};
QCoro::Task<Response> get(QUrl url, HTTPHeaders headers, double timeout = getTimeout,
                          CancelToken cancel = CancelToken());
QCoro::Task<Response> post(QUrl url, HTTPHeaders headers, QByteArray body, double timeout,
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
