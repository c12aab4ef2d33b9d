// Browser sign-in on FakeAccountServer: single sign-on by a team's domain,
// the providers, the start pages that play the browser (302 straight to
// "doduvadiv://sso?code=…") and the redeem; and a team's own SSO setup.
#include "support/FakeAccountServer.h"
#include "support/FakeAccountServerParts.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <memory>

namespace doduvadiv::test {

using namespace accountwire;

// Plays the browser for one GET and returns the code it would hand to the app. Failures come back
// in the same string: "no answer" after five seconds, or "status 400" when the server refused, so
// a caller has to compare the text to tell them apart.
QString FakeAccountServer::browse(const QUrl &url) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // The redirect leads to the app's own scheme, which the manager can't fetch; the Location
    // header itself is what is needed here.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // The spy is attached before wait() runs the event loop, which the request needs in order to
    // progress. Being declared after the reply, it is also destroyed before it.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(5000))
        return QStringLiteral("no answer");
    // Without a Location header the URL is empty, so its scheme doesn't match and the status is
    // returned below.
    const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
    if (location.scheme() != u"doduvadiv" || location.host() != u"sso")
        return QStringLiteral("status %1").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    return QUrlQuery(location).queryItemValue(QStringLiteral("code"));
}

FakeAccountServer::Team *FakeAccountServer::ssoTeam(const QString &email) {
    const QString domain = email.section(u'@', 1).toLower();
    for (Team &t : teams)
        if (t.sso && t.sso->domainVerified && t.domain && t.domain->toLower() == domain)
            return &t;
    return nullptr;
}

// A start route stores a code in browserCodes and redirects with it; the redeem trades that code
// for a sign-in. The handlers registered with a trailing false don't read r.caller, while the team
// setup routes below depend on it. Helper lambdas are captured by value, so no handler refers to a
// local of this function.
void FakeAccountServer::addSignInRoutes() {
    // The browser's last step: the code goes back to the app by its URL scheme.
    const auto handBack = [this](const QString &email, const QString &device, const QString &handoff,
                                 const QString &team = QString()) {
        // Two 64-bit numbers in base 36 give at most 13 characters each, so up to 26 digits and
        // letters that need no escaping in the URL.
        QString code;
        for (int i = 0; i < 2; ++i)
            code += QString::number(QRandomGenerator::global()->generate64(), 36);
        // Ties the code to what the redeem needs later: whom to sign in, on which device, the
        // digest to compare and the team. The team stays empty for a provider sign-in.
        browserCodes.insert(code, {email, device, handoff, team});
        ScriptedResponse reply = ScriptedResponse::text("Back to Doduvadiv", 302);
        reply.headers.append({"Location", "doduvadiv://sso?code=" + code.toUtf8()});
        return reply;
    };
    // Full decoding turns "%40" back into "@", so addresses compare as plain text.
    const auto value = [](const AccountRequest &r, const char *key) {
        return r.query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };

    add("POST", "sso/check", {{"email", Str}}, [this](const AccountRequest &r, const QStringList &) {
        const Team *t = ssoTeam(r.json().value("email").toString());
        // A team with an unverified domain gets this same answer as no team.
        if (!t)
            return ok(QJsonObject{{"sso", false}, {"required", false}});
        return ok(QJsonObject{{"sso", true}, {"required", t->sso->required}, {"workspace", t->name}});
    }, false);
    add("GET", "sso/start", {}, [this, handBack, value](const AccountRequest &r, const QStringList &) {
        const QString email = value(r, "email");
        // The handoff is a SHA-256 digest in hex: 32 bytes make 64 characters. Its content is
        // compared in the redeem.
        if (value(r, "device").isEmpty() || value(r, "handoff").size() != 64)
            return refusal(400, QStringLiteral("This sign-in link is incomplete"));
        const Team *t = ssoTeam(email);
        if (!t)
            return refusal(400, QStringLiteral("No single sign-on for this address"));
        // The team's id travels with the code so that the redeem can mark its SSO as verified.
        return handBack(email, value(r, "device"), value(r, "handoff"), t->id);
    }, false);
    add("GET", "oauth/providers", {}, [this](const AccountRequest &, const QStringList &) {
        QJsonObject offered;
        // Providers switched off are listed too, with their false value.
        for (auto it = oauthProviders.cbegin(); it != oauthProviders.cend(); ++it)
            offered.insert(it.key(), it.value());
        return ok(offered);
    }, false);
    add("GET", "oauth/*/start", {}, [this, handBack, value](const AccountRequest &r, const QStringList &ids) {
        // value() gives false for an unknown name, so unknown and switched-off providers both end
        // in 404.
        if (!oauthProviders.value(ids[0]))
            return refusal(404, QStringLiteral("No such provider"));
        if (value(r, "device").isEmpty() || value(r, "handoff").size() != 64)
            return refusal(400, QStringLiteral("This sign-in link is incomplete"));
        // The address comes from the oauthEmail field, not from the request.
        return handBack(oauthEmail, value(r, "device"), value(r, "handoff"));
    }, false);
    // Only the app that started the sign-in holds the pickup whose digest the browser carried.
    add("POST", "sso/redeem", {{"code", Str}, {"pickup", Str}}, [this](const AccountRequest &r, const QStringList &) {
        const QJsonObject body = r.json();
        const auto found = browserCodes.constFind(body.value("code").toString());
        // toHex() writes lower case, so the handoff given at the start must be lower-case hex to
        // match.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(body.value("pickup").toString().toUtf8(), QCryptographicHash::Sha256).toHex());
        // An unknown code and a wrong pickup get the same answer, and a wrong pickup leaves the
        // code stored.
        if (found == browserCodes.cend() || found->handoff != digest)
            return refusal(403, QStringLiteral("This sign-in has expired. Start again."));
        // Copied first because erase() ends the iterator's validity. With the entry gone, a second
        // redeem of the same code gets 403.
        const BrowserCode used = *found;
        browserCodes.erase(found);
        // The team or its SSO may have been removed between start and redeem; the sign-in still
        // goes through then.
        if (Team *t = team(used.team); t && t->sso)
            t->sso->verified = true; // someone signed in with it
        return ok(signInReply(used.email, used.device));
    }, false);

    // A team's own single sign-on.
    const auto setupJson = [this](const Team &t) {
        // The "sso" object is absent until SSO is set up, and the client secret is left out of it.
        QJsonObject o{{"domain", t.domain.value_or(QString())}, {"redirectURI", base() + QStringLiteral("/sso/callback")}};
        if (t.sso)
            o.insert("sso", QJsonObject{{"domain", t.domain.value_or(QString())},
                                        {"issuer", t.sso->issuer},
                                        {"clientId", t.sso->clientId},
                                        {"required", t.sso->required},
                                        {"verified", t.sso->verified},
                                        {"domainVerified", t.sso->domainVerified},
                                        {"dnsRecord", t.sso->dnsRecord}});
        return o;
    };
    // Wraps a change in the steps these routes share: check that the caller is an owner or admin,
    // run the change, then answer the whole setup. A response returned by `change` is a refusal
    // and replaces that answer; nullopt means success.
    const auto managed = [this, setupJson](std::function<std::optional<ScriptedResponse>(Team &, const QJsonObject &)> change) {
        return [this, setupJson, change](const AccountRequest &r, const QStringList &ids) {
            if (std::optional<ScriptedResponse> refused = refuseAccess(ids[0], r.caller, true))
                return *refused;
            // team() can't give null here, since refuseAccess() answers 404 for an unknown id.
            Team &t = *team(ids[0]);
            if (std::optional<ScriptedResponse> refused = change(t, r.json()))
                return *refused;
            return ok(setupJson(t));
        };
    };
    // Lets the GET reuse `managed`, which means reading the setup also takes an owner or admin.
    const auto nothing = [](Team &, const QJsonObject &) -> std::optional<ScriptedResponse> { return std::nullopt; };
    add("GET", "workspaces/*/sso", {}, managed(nothing));
    add("POST", "workspaces/*/sso", {{"issuer", Str}, {"clientId", Str}, {"required", Bool}},
        managed([](Team &t, const QJsonObject &body) -> std::optional<ScriptedResponse> {
            // The secret is optional and so missing from the route's member list; its type is
            // checked by hand.
            if (body.contains("clientSecret") && !body.value("clientSecret").isString())
                return refusal(400, QStringLiteral("Missing or wrong \"clientSecret\""));
            if (!body.value("issuer").toString().startsWith(u"https://"))
                return refusal(400, QStringLiteral("The issuer must be an https address"));
            // Only the first setup demands a secret. All the checks come before the first write,
            // so a refused request changes nothing.
            if (!t.sso && body.value("clientSecret").toString().isEmpty())
                return refusal(400, QStringLiteral("Give the client secret"));
            if (!t.domain)
                return refusal(400, QStringLiteral("The team has no domain"));
            // Created once: later edits keep the DNS record and both verification flags.
            if (!t.sso)
                t.sso = Team::SSO{{}, {}, {}, false, false, false,
                                  QStringLiteral("doduvadiv-verification=") + QString::number(QRandomGenerator::global()->generate64(), 16)};
            t.sso->issuer = body.value("issuer").toString();
            t.sso->clientId = body.value("clientId").toString();
            t.sso->required = body.value("required").toBool();
            // Leaving the secret out keeps the stored one.
            if (body.contains("clientSecret"))
                t.sso->secret = body.value("clientSecret").toString();
            return std::nullopt;
        }));
    add("POST", "workspaces/*/sso/verify", {}, managed([this](Team &t, const QJsonObject &) -> std::optional<ScriptedResponse> {
        if (!t.sso)
            return refusal(400, QStringLiteral("Set up single sign-on first"));
        // Worked out anew on each call, so a record gone from publishedTXT turns the flag false
        // again and ssoTeam() passes the team over.
        t.sso->domainVerified = publishedTXT.contains(t.sso->dnsRecord);
        return std::nullopt;
    }));
    add("POST", "workspaces/*/sso/delete", {}, managed([](Team &t, const QJsonObject &) -> std::optional<ScriptedResponse> {
        // The DNS record goes too, so a later setup draws a new one and starts unverified.
        // Deleting when nothing is set up also succeeds.
        t.sso.reset();
        return std::nullopt;
    }));
}

} // namespace doduvadiv::test
