/*
 * Runs the SSO setup of a team through its life against a fake account server, and checks
 * separately how its JSON record is read. attempt() and line() flatten a result or an exception
 * into one text, so success and failure are compared in the same way. setupLife() is one sequence
 * in which later calls build on what earlier ones left on the server, so its steps can't be
 * reordered freely. setupRecords() needs no server and takes its cases from a table.
 */
#include "support/TestMain.h"
#include "base/Async.h"
#include "base/SimdJSON.h"
#include "support/FakeAccountServer.h"
#include "team/AccountClient.h"
#include "team/TeamTools.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace tst_ssosetup {

// The "ok " and "error " prefixes keep a returned text from passing for a failure with the same
// words. Anything not derived from std::exception escapes and fails the test.
QString attempt(const std::function<QString()> &work) {
    try {
        return QStringLiteral("ok ") + work();
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + AccountClient::message(e);
    }
}

// The provider is optional and must be tested before it is read. Booleans print as 1 or 0, and the
// DNS record is reduced to "none" or "set", so its exact text plays no part in the comparison.
QString line(const TeamTools::SSOSetup &s) {
    if (!s.sso)
        return s.domain + QStringLiteral(" no provider");
    return QStringLiteral("%1 %2 %3 required=%4 verified=%5 domainVerified=%6 dns=%7")
        .arg(s.sso->domain, s.sso->issuer, s.sso->clientId)
        .arg(s.sso->required)
        .arg(s.sso->verified)
        .arg(s.sso->domainVerified)
        .arg(s.sso->dnsRecord.isEmpty() ? "none" : "set");
}

class TestSSOSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setupLife() {
        FakeAccountServer server;
        FakeAccountServer::Team &t = server.addTeam("Corp", "me@team.test", "corp.test");
        // Bo has to be a member, so that the refusal below is about the role and not about being a
        // stranger.
        t.members.append(qMakePair(QStringLiteral("bo@team.test"), QStringLiteral("member")));
        const QString id = t.id, me = server.token(), bo = server.signIn("bo@team.test", "B");
        const auto wait = [](QCoro::Task<TeamTools::SSOSetup> task) { return doduvadiv::waitFor(std::move(task)); };

        TeamTools::SSOSetup s = wait(TeamTools::ssoSetup(id, me));
        QCOMPARE(line(s), "corp.test no provider");
        QCOMPARE(s.redirectURI, server.base() + "/sso/callback");
        QCOMPARE(attempt([&] { return line(wait(TeamTools::ssoSetup(id, bo))); }), "error Only owners and admins can do that");

        // The first save needs the secret; an empty one is never sent.
        QCOMPARE(attempt([&] { return line(wait(TeamTools::saveSSO("https://id.corp.test", "c1", "", true, id, me))); }),
                 "error Give the client secret");
        // Comparing the whole body proves that the clientSecret key is absent, not merely empty,
        // when no secret is given.
        QCOMPARE(server.last().json(), (QJsonObject{{"issuer", "https://id.corp.test"}, {"clientId", "c1"}, {"required", true}}));
        s = wait(TeamTools::saveSSO("https://id.corp.test", "c1", " s3cret ", true, id, me));
        // The spaces around the secret are part of it and must reach the server untrimmed.
        QCOMPARE(server.last().json().value("clientSecret"), " s3cret ");
        QCOMPARE(line(s), "corp.test https://id.corp.test c1 required=1 verified=0 domainVerified=0 dns=set");
        // Once a secret is stored, leaving it empty means no change: c1 becomes c2 and required
        // turns off, while the stored secret survives.
        s = wait(TeamTools::saveSSO("https://id.corp.test", "c2", "", false, id, me));
        QVERIFY(!server.last().json().contains("clientSecret"));
        QCOMPARE(server.team(id)->sso->secret, " s3cret "); // kept
        QCOMPARE(line(s), "corp.test https://id.corp.test c2 required=0 verified=0 domainVerified=0 dns=set");

        // Until the TXT record is published, the domain stays unproven and nobody signs in through it.
        s = wait(TeamTools::verifySSODomain(id, me));
        QCOMPARE(server.last().method, "POST");
        QCOMPARE(server.last().body, "{}");
        QVERIFY(!s.sso->domainVerified);
        QVERIFY(!doduvadiv::waitFor(TeamTools::checkSSO("ann@corp.test")).sso);
        // Publishes exactly the record the setup handed out. The same verify call that left the
        // domain unproven before now succeeds.
        server.publishedTXT.insert(s.sso->dnsRecord);
        QVERIFY(wait(TeamTools::verifySSODomain(id, me)).sso->domainVerified);
        QVERIFY(doduvadiv::waitFor(TeamTools::checkSSO("ann@corp.test")).sso);

        s = wait(TeamTools::removeSSO(id, me));
        QCOMPARE(server.last().rawPath, "/workspaces/" + id.toUtf8() + "/sso/delete");
        QCOMPARE(server.last().body, "{}");
        QCOMPARE(line(s), "corp.test no provider");
    }

    void setupRecords_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no provider") << QByteArray(R"({"domain":"d","redirectURI":"r"})") << "ok d no provider";
        QTest::newRow("null provider") << QByteArray(R"({"sso":null,"domain":"d","redirectURI":"r"})") << "ok d no provider";
        // domainVerified and the DNS record may be missing and then read as false and empty. The
        // next row shows that verified has no such default.
        QTest::newRow("defaults")
            << QByteArray(R"({"sso":{"domain":"d","issuer":"i","clientId":"c","required":true,"verified":true},"domain":"d","redirectURI":"r"})")
            << "ok d i c required=1 verified=1 domainVerified=0 dns=none";
        QTest::newRow("no verified")
            << QByteArray(R"({"sso":{"domain":"d","issuer":"i","clientId":"c","required":true},"domain":"d","redirectURI":"r"})")
            << "error SSOSetup.Provider: verified is missing";
        QTest::newRow("no redirect") << QByteArray(R"({"domain":"d"})") << "error SSOSetup: redirectURI is missing";
        QTest::newRow("required as text")
            << QByteArray(R"({"sso":{"domain":"d","issuer":"i","clientId":"c","required":"yes","verified":true},"domain":"d","redirectURI":"r"})")
            << "error SSOSetup.Provider: required is not a boolean";
    }
    void setupRecords() {
        QFETCH(QByteArray, json);
        QTEST(attempt([&] {
                  const TeamTools::SSOSetup s = TeamTools::SSOSetup::fromJson(AccountClient::replyRoot(json));
                  // Reached just by rows that parse; a bad record has thrown by now and attempt()
                  // reports its message.
                  if (TeamTools::SSOSetup::fromJson(s.toJson()) != s)
                      return QStringLiteral("round trip differs");
                  return line(s);
              }),
              "outcome");
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSSOSetup)
} // namespace tst_ssosetup

#include "tst_ssosetup.moc"
