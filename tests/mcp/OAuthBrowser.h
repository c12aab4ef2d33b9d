#pragma once

#include "mcp/MCPOAuth.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace doduvadiv::test {

// Plays the user's browser in sign-in tests: opens the authorization URL and
// follows the server's redirects until they land on the app's listener.
class OAuthBrowser {
public:
    QList<QUrl> opened;
    // The final reply's body (the listener's page), once it has come.
    QByteArray lastPage;
    int lastStatus = 0;

    MCPOAuth::OpenAction action() {
        return [this](const QUrl &url) {
            opened.append(url);
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply *reply = m_network.get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                lastPage = reply->readAll();
                reply->deleteLater();
            });
        };
    }

    // Records the URL and goes nowhere: a user who never finishes.
    MCPOAuth::OpenAction idle() {
        return [this](const QUrl &url) { opened.append(url); };
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace doduvadiv::test
