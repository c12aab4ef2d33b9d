#include "support/FakeAccountServer.h"

#include "net/ServiceAddresses.h"

#include <QJsonDocument>
#include <QUrl>

namespace doduvadiv::test {

QJsonObject AccountRequest::json() const { return QJsonDocument::fromJson(body).object(); }

FakeAccountServer::FakeAccountServer(QString token) : m_token(std::move(token)) {
    m_http.setHandler([this](const ReceivedRequest &r) { return answer(r); });
    ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, base());
}

FakeAccountServer::~FakeAccountServer() {
    ServiceAddresses::setOverride(ServiceAddresses::Service::AccountServer, QString());
}

QString FakeAccountServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_http.port()); }

void FakeAccountServer::script(const QByteArray &method, const QString &path, ScriptedResponse reply) {
    m_scripted.append({method, path, std::move(reply)});
}

void FakeAccountServer::addRoute(Route route) { m_routes.append(std::move(route)); }

ScriptedResponse FakeAccountServer::refusal(int status, const QString &message) {
    return ScriptedResponse::json(
        QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", message}}}}).toJson(QJsonDocument::Compact), status);
}

ScriptedResponse FakeAccountServer::answer(const ReceivedRequest &received) {
    AccountRequest request;
    request.method = received.method;
    request.rawPath = received.path;
    const qsizetype mark = received.path.indexOf('?');
    const QByteArray path = received.path.left(mark < 0 ? received.path.size() : mark);
    if (mark >= 0)
        request.query = QUrlQuery(QString::fromUtf8(received.path.mid(mark + 1)));
    for (const QByteArray &piece : path.split('/').mid(1)) // the path starts with "/"
        request.segments.append(QUrl::fromPercentEncoding(piece));
    if (received.headers.contains("x-goog-api-key"))
        request.key = received.headers.value("x-goog-api-key");
    request.contentType = received.header("content-type");
    request.body = received.body;
    m_requests.append(request);

    const QString joined = request.segments.join(u'/');
    for (qsizetype i = 0; i < m_scripted.size(); ++i) {
        if ((m_scripted[i].method.isEmpty() || m_scripted[i].method == request.method) && m_scripted[i].path == joined)
            return m_scripted.takeAt(i).reply;
    }
    if (request.key != m_token.toUtf8())
        return refusal(401, QStringLiteral("Sign in again"));
    for (const Route &route : m_routes) {
        if (std::optional<ScriptedResponse> reply = route(request))
            return *reply;
    }
    return refusal(404, QStringLiteral("No such route"));
}

} // namespace doduvadiv::test
