/*
 * Drives the account session against a fake account server, with a keyring and settings private to
 * each test. Being signed in rests on two stored things, a token in the keyring and an account in
 * the settings. The tests either earn them by a code sign-in or plant them directly, then refresh,
 * rename or sign out. They judge the outcome by the session's state and signals, the settings
 * keys, the log text and the requests the server recorded. Some swap the process-wide keyring
 * backend for a wrapper and must put the real one back before the next test.
 */
#include "support/TestMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/ProviderSettings.h"
#include "model/workspace/AccountSession.h"

#include "base/Async.h"
#include "base/Settings.h"
#include "support/FakeAccountServer.h"
#include "support/CountedReads.h"
#include "support/HeldReads.h"
#include "support/RefusingWrites.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;

namespace tst_accountsession {

// The order of the members matters. They are built from top to bottom, so the keyring, the log and
// the settings are ready before the session that uses them. They are destroyed from bottom to top,
// so the session goes before the settings and providers it holds plain pointers to.
struct Rig {
    test::TestEnv env; // first: settings and keyring are private to it
    test::FakeAccountServer server;
    // A member only so that its initializer runs between env and log; the value itself is not
    // read.
    bool folder = QDir().mkpath(env.root()); // the log makes no folders
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
    AppSettings settings;
    ProviderSettings providers{env.keychain(), log, std::make_shared<NoTelemetry>()};
    std::unique_ptr<AccountSession> account;

    explicit Rig(bool demo = false, std::optional<QString> scene = std::nullopt) {
        account = std::make_unique<AccountSession>(AccountSession::Neighbours{.workspace = {.keychain = env.keychain(), .log = log, .settings = &settings, .providers = &providers, .demo = demo, .demoScene = scene}});
    }
    // Signed in as the fake's "me" with its first session's token.
    void signInAsMe() {
        QVERIFY(env.keychain().set(server.token(), AccountSession::tokenAccount()));
        // This first session serves just to write the account; the one built next replaces it. A
        // signal spy or a connection on account must therefore be made after signInAsMe returns,
        // or it would be attached to an object that is gone.
        account->writeAccount(AccountClient::Account{.email = "me@team.test", .name = "Me"});
        // The token cache is read when the session is built.
        account = std::make_unique<AccountSession>(AccountSession::Neighbours{.workspace = {.keychain = env.keychain(), .log = log, .settings = &settings, .providers = &providers, .demo = false, .demoScene = std::nullopt}});
        QVERIFY(account->signedIn());
    }
    // Flushes first so that lines still held back are in the file. The result is the whole log
    // since the rig was built, not just what is new since the last call.
    QString events() {
        log->flush();
        return QString::fromUtf8(env.readFile("events.log"));
    }
    // Compares the complete path and ignores the method: segments "a" and "b" count for "a/b" but
    // not for "a". Requests still on their way are not counted, so tests poll this with
    // QTRY_COMPARE or QTRY_VERIFY.
    qsizetype requestsTo(const QString &path) const {
        qsizetype n = 0;
        for (const test::AccountRequest &r : server.requests())
            n += r.segments.join('/') == path ? 1 : 0;
        return n;
    }
};

class TestAccountSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codeSignInKeepsTokenBeforeAccount() {
        Rig rig;
        QVERIFY(rig.settings.showingSignInSplash());
        QCOMPARE(doduvadiv::waitFor(rig.account->requestSignInCode(" Ann@Corp.test \n")), std::optional<QString>());
        QCOMPARE(rig.server.last().json().value("email").toString(), QString("Ann@Corp.test"));
        const QString code = rig.server.codes.value("Ann@Corp.test");
        QVERIFY(!code.isEmpty());

        // Whoever sees the account arrive finds the session already kept.
        QList<bool> signedInAtChange;
        // The state is sampled inside the handler, at the moment of the signal. Asking after
        // signIn had finished could not tell whether the token or the account was stored first.
        // The single true expected below also means that the account changed exactly once.
        connect(rig.account.get(), &AccountSession::accountRevisionChanged, this,
                [&] { signedInAtChange.append(rig.account->signedIn()); });
        QSignalSpy stored(rig.account.get(), &AccountSession::accountStored);
        const quint64 generation = rig.account->generation();
        QCOMPARE(doduvadiv::waitFor(rig.account->signIn(" Ann@Corp.test", " " + code + "\n")), std::optional<QString>());
        QCOMPARE(rig.server.last().json().value("code").toString(), code);
        QCOMPARE(rig.server.last().json().value("device").toString(), AccountSession::deviceName());
        QCOMPARE(signedInAtChange, QList<bool>{true});
        QCOMPARE(stored.count(), 1);
        QVERIFY(rig.account->generation() > generation);
        QVERIFY(rig.account->account());
        QCOMPARE(rig.account->account()->email, QString("Ann@Corp.test"));
        QVERIFY(!rig.account->token().isEmpty());
        QVERIFY(!rig.settings.showingSignInSplash());
        QVERIFY(rig.events().contains("account: signed in"));
        // The log may tell that a sign-in happened, but the token must not appear in it.
        QVERIFY(!rig.events().contains(rig.account->token()));
    }

    void signInFailuresKeepNothing_data() {
        QTest::addColumn<bool>("refuseKeyring");
        QTest::addColumn<QString>("problem");
        // An empty problem means that the wording is left open: the test then asks only that some
        // text came back.
        QTest::newRow("wrong code") << false << "";
        QTest::newRow("keyring refuses") << true << "Couldn't keep your sign-in: The keyring is locked";
    }
    void signInFailuresKeepNothing() {
        QFETCH(bool, refuseKeyring);
        QFETCH(QString, problem);
        Rig rig;
        QVERIFY(!doduvadiv::waitFor(rig.account->requestSignInCode("ann@corp.test")));
        // The keyring row uses the code the server really issued, so the server accepts it and the
        // failure can only come from keeping the token afterwards.
        const QString code = refuseKeyring ? rig.server.codes.value("ann@corp.test") : QStringLiteral("000000");
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        if (refuseKeyring)
            Keychain::setBackend(std::make_shared<test::RefusingWrites>(real));
        const std::optional<QString> result = doduvadiv::waitFor(rig.account->signIn("ann@corp.test", code));
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and would hand the refusing backend to the tests that follow.
        Keychain::setBackend(real);
        QVERIFY(result);
        if (!problem.isEmpty())
            QCOMPARE(*result, problem);
        QVERIFY(!rig.account->signedIn());
        QVERIFY(!rig.account->account());
        QCOMPARE(rig.account->token(), QString());
        // Still zero, so the account was not written and then taken back: the sign-in stopped
        // before it got that far.
        QCOMPARE(rig.account->accountRevision(), 0);
        QVERIFY(rig.settings.showingSignInSplash());
    }

    void signedInNeedsAccountAndToken_data() {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("signedIn");
        // Outside the demo both halves are needed. The demo does without the token, except in the
        // "welcome" scene, which shows as signed out even with an account and a token stored. An
        // account that is not JSON, or has no email, counts as none.
        const QString account = R"({"email":"ann@corp.test"})";
        QTest::newRow("both") << false << "" << account << true << true;
        QTest::newRow("no token") << false << "" << account << false << false;
        QTest::newRow("no account") << false << "" << "" << true << false;
        QTest::newRow("unreadable account") << false << "" << "{\"name\":1}" << true << false;
        QTest::newRow("junk account") << false << "" << "\x01not json" << true << false;
        QTest::newRow("demo without token") << true << "" << account << false << true;
        QTest::newRow("demo welcome") << true << "welcome" << account << true << false;
    }
    void signedInNeedsAccountAndToken() {
        QFETCH(bool, demo);
        QFETCH(QString, scene);
        QFETCH(QString, stored);
        QFETCH(bool, token);
        QFETCH(bool, signedIn);
        // No Rig here, since it would build its session before anything is stored. The account and
        // the token have to be in place first, as the session under test looks at them when it is
        // built.
        test::TestEnv env;
        if (!stored.isEmpty())
            Settings::setValue(AccountSession::accountKey, stored);
        if (token)
            QVERIFY(env.keychain().set(QStringLiteral("tok"), AccountSession::tokenAccount()));
        auto log = std::make_shared<EventLog>(env.root());
        AppSettings settings;
        ProviderSettings providers(env.keychain(), log, std::make_shared<NoTelemetry>());
        AccountSession account(AccountSession::Neighbours{.workspace = {.keychain = env.keychain(), .log = log, .settings = &settings, .providers = &providers, .demo = demo, .demoScene = scene.isEmpty() ? std::nullopt : std::optional<QString>(scene)}});
        QCOMPARE(account.signedIn(), signedIn);
    }

    // A keyring waiting on its user's unlock reads as empty for now: the
    // session starts signed out and comes back once the keyring answers.
    void aTokenTheKeyringHeldBackComesBack() {
        Rig rig;
        rig.signInAsMe();
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        auto held = std::make_shared<test::HeldReads>(real);
        Keychain::setBackend(held);
        // Runs on an early return as well, so a failed check leaves neither a read waiting nor the
        // wrapper installed. On the normal path release is called a second time here.
        const auto restore = qScopeGuard([&] {
            held->release();
            Keychain::setBackend(real);
        });
        // A second session, built while reads are held. The rig's own session had its token before
        // the hold and would not show the signed-out start.
        AccountSession session(AccountSession::Neighbours{.workspace = {.keychain = rig.env.keychain(), .log = rig.log, .settings = &rig.settings, .providers = &rig.providers, .demo = false, .demoScene = std::nullopt}});
        QVERIFY(!session.signedIn());
        // Attached before the release, so the signal that reports the late token cannot be missed.
        QSignalSpy revision(&session, &AccountSession::accountRevisionChanged);
        held->release();
        // Returns as soon as the token has arrived; the 30 seconds are only the upper limit for a
        // slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(session.signedIn(), 30000);
        QVERIFY(!revision.isEmpty());
        QCOMPARE(session.token(), rig.server.token());
    }

    // The token is kept in memory, read again after any keyring write of this
    // process; an account refresh reads it afresh, so a change another
    // program made is followed from then on.
    void theKeptTokenFollowsTheKeyring() {
        Rig rig;
        rig.signInAsMe();
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        auto counted = std::make_shared<test::CountedReads>(real);
        Keychain::setBackend(counted);
        const auto restore = qScopeGuard([&] { Keychain::setBackend(real); });
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rig.account->token(), rig.server.token());
        // Five calls, one read: the first goes through to the newly installed backend and the
        // other four are answered from memory.
        QCOMPARE(counted->reads.load(), 1);

        // Another writer in this program (the provider settings keep the hosted key there too).
        QVERIFY(rig.env.keychain().set(QStringLiteral("tok-2"), AccountSession::tokenAccount()));
        QCOMPARE(rig.account->token(), QString("tok-2"));
        // Setting no value removes the entry. That is a write too, so the kept token is dropped
        // with it and the next call finds nothing.
        QVERIFY(rig.env.keychain().set(std::nullopt, AccountSession::tokenAccount()));
        QCOMPARE(rig.account->token(), QString());

        // Another program, past this one's keyring calls: a second session of the same account.
        QVERIFY(rig.env.keychain().set(rig.server.token(), AccountSession::tokenAccount()));
        QCOMPARE(rig.account->token(), rig.server.token());
        // Called on the client directly and not through rig.account, so the session learns nothing
        // of this sign-in or its token.
        doduvadiv::waitFor(AccountClient::requestCode("me@team.test"));
        const AccountClient::SignIn other = doduvadiv::waitFor(
            AccountClient::verify("me@team.test", rig.server.codes.value("me@team.test"), "elsewhere"));
        // If both tokens were equal, the checks below would pass without the session having read
        // anything new.
        QVERIFY(other.token != rig.server.token());
        // Writes to the real backend under the same service and account names, which replaces the
        // same entry. Going through env.keychain() would count as a write of this process and make
        // the session drop its kept token, which is the case already covered above.
        QVERIFY(real->write(rig.env.keychain().serviceName(), AccountSession::tokenAccount(), other.token.toUtf8(),
                            "Doduvadiv", nullptr));
        rig.account->refreshAccount();
        QTRY_COMPARE(rig.requestsTo("account"), 1);
        // The refresh request already carries the new token, so the keyring was read before the
        // request was sent and not after its answer.
        QCOMPARE(rig.server.last().key.value_or(""), other.token.toUtf8());
        QCOMPARE(rig.account->token(), other.token);
        QVERIFY(rig.account->signedIn());
    }

    void writingNoAccountRemovesTheKey() {
        Rig rig;
        QSignalSpy revision(rig.account.get(), &AccountSession::accountRevisionChanged);
        rig.account->writeAccount(AccountClient::Account{.email = "ann@corp.test", .name = std::nullopt});
        // An account without a name is stored without that key, not with an empty or null one.
        QCOMPARE(Settings::value(AccountSession::accountKey).toString(), QString(R"({"email":"ann@corp.test"})"));
        rig.account->writeAccount(std::nullopt);
        QVERIFY(!Settings::contains(AccountSession::accountKey));
        // Removing the account counts as a change like storing it: two writes, two signals,
        // revision 2.
        QCOMPARE(revision.count(), 2);
        QCOMPARE(rig.account->accountRevision(), 2);
    }

    void refreshFollowsTheServer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("staysSignedIn");
        QTest::addColumn<QString>("logged");
        QTest::newRow("ok") << 200 << true << "";
        QTest::newRow("revoked") << 401 << false << "account: signed out from another computer";
        QTest::newRow("server error") << 500 << true << "";
        // The minus sign only marks the row: the server still answers with status 500, but with an
        // HTML body in place of its usual refusal.
        QTest::newRow("html") << -500 << true << "";
    }
    void refreshFollowsTheServer() {
        QFETCH(int, status);
        QFETCH(bool, staysSignedIn);
        QFETCH(QString, logged);
        Rig rig;
        rig.signInAsMe();
        // The server's copy has a new name, so a refresh that was taken over shows as "Me
        // Renamed", and one that failed must leave "Me" as it was. With status 200 nothing is
        // scripted and the fake answers from this entry.
        rig.server.accounts.insert("me@team.test", QJsonObject{{"email", "me@team.test"}, {"name", "Me Renamed"}});
        if (status == -500)
            {
            test::ScriptedResponse html;
            html.status = 500;
            html.body = "<html>oops</html>";
            rig.server.script("GET", "account", html);
        }
        else if (status != 200)
            rig.server.script("GET", "account", test::FakeAccountServer::refusal(status, "no"));
        QSignalSpy refreshed(rig.account.get(), &AccountSession::refreshed);
        QSignalSpy signedOut(rig.account.get(), &AccountSession::signedOut);
        rig.account->refreshAccount();
        QTRY_VERIFY(rig.requestsTo("account") == 1);
        // Rows 200 and 401 end in a signal that can be waited for. The two server errors give
        // none, so for them the condition holds at once and the fixed wait below gives the answer
        // time to be handled.
        QTRY_VERIFY(refreshed.count() + signedOut.count() > 0 || status >= 500 || status == -500);
        QTest::qWait(50);
        QCOMPARE(rig.account->signedIn(), staysSignedIn);
        QCOMPARE(refreshed.count(), status == 200 ? 1 : 0);
        if (status == 200)
            QCOMPARE(rig.account->account()->name, std::optional<QString>("Me Renamed"));
        else if (staysSignedIn)
            QCOMPARE(rig.account->account()->name, std::optional<QString>("Me"));
        // signInAsMe plants its token and account without a sign-in, so it leaves no "account:"
        // line of its own and the log can be checked for having none at all.
        const QString events = rig.events();
        if (!logged.isEmpty())
            QVERIFY(events.contains(logged));
        else
            QVERIFY(!events.contains("account:"));
        // Signed out by the server: this computer does not call it again.
        QCOMPARE(rig.requestsTo("signout"), 0);
    }

    void aRefreshStartedBeforeSignOutStoresNothing() {
        Rig rig;
        rig.signInAsMe();
        QSignalSpy refreshed(rig.account.get(), &AccountSession::refreshed);
        rig.account->refreshAccount();
        // Called with no return to the event loop after the refresh, so the answer cannot have
        // been handled yet. The request still reaches the server, which shows that the late answer
        // is dropped rather than never asked for.
        rig.account->signOut(false);
        QTRY_COMPARE(rig.requestsTo("account"), 1);
        QTest::qWait(100);
        QCOMPARE(refreshed.count(), 0);
        QVERIFY(!rig.account->account());
        QVERIFY(!rig.account->signedIn());
    }

    void signOutClearsWhatTheAccountHeld_data() {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("providerAfter");
        // Only the hosted provider goes away with the account. A provider the user set up apart
        // from it, such as "gemini" or "apiKey", stays chosen.
        QTest::newRow("remote, hosted") << true << true << "hosted" << "";
        QTest::newRow("remote, other provider") << true << true << "gemini" << "gemini";
        QTest::newRow("remote without token") << true << false << "hosted" << "";
        QTest::newRow("local") << false << true << "apiKey" << "apiKey";
    }
    void signOutClearsWhatTheAccountHeld() {
        QFETCH(bool, remote);
        QFETCH(bool, withToken);
        QFETCH(QString, provider);
        QFETCH(QString, providerAfter);
        Rig rig;
        rig.signInAsMe();
        // Removed through the keychain, so the session drops the token it keeps in memory as well
        // and really has none to send.
        if (!withToken)
            QVERIFY(rig.env.keychain().set(std::nullopt, AccountSession::tokenAccount()));
        rig.providers.setProvider(AIProvider::fromRawValue(provider));
        // A new rig already shows the splash, as the first test checks. It is turned off here so
        // that finding it on later proves that signOut did it.
        rig.settings.setShowingSignInSplash(false);
        Settings::setValue(AccountSession::noticesShownKey, QStringList{"n1"});
        QSignalSpy signedOut(rig.account.get(), &AccountSession::signedOut);
        rig.account->signOut(remote);
        // Checked without waiting: everything on this computer is cleared before signOut returns,
        // and a remote sign-out reaches the server only afterwards.
        QCOMPARE(signedOut.count(), 1);
        QVERIFY(!rig.account->signedIn());
        QCOMPARE(rig.account->token(), QString());
        QVERIFY(!Settings::contains(AccountSession::accountKey));
        QVERIFY(rig.settings.showingSignInSplash());
        QVERIFY(!Settings::contains(AccountSession::noticesShownKey));
        QCOMPARE(rig.providers.provider() ? rig.providers.provider()->rawValue() : QString(), providerAfter);
        if (remote && withToken) {
            QTRY_COMPARE(rig.requestsTo("signout"), 1);
            // The request carries the old token although token() is already empty by now, so
            // signOut has to take it before clearing the keyring.
            QCOMPARE(*rig.server.last().key, rig.server.token().toUtf8());
        } else {
            // A request that must not come gives nothing to wait for, so the test allows it a
            // short while to show up before counting.
            QTest::qWait(50);
            QCOMPARE(rig.requestsTo("signout"), 0);
        }
    }

    void sessionsAndRename() {
        Rig rig;
        rig.signInAsMe();
        const std::vector<AccountClient::Session> sessions = doduvadiv::waitFor(rig.account->accountSessions());
        QCOMPARE(sessions.size(), size_t(1));
        QVERIFY(sessions.front().current);
        QCOMPARE(doduvadiv::waitFor(rig.account->setAccountName("Mia")), std::optional<QString>());
        QCOMPARE(rig.account->account()->name, std::optional<QString>("Mia"));
        // This overload ends one session on the server. It happens to be the session in use, but
        // the local account and token stay, so the next calls still go out and are refused.
        doduvadiv::waitFor(rig.account->signOut(sessions.front()));
        QVERIFY(rig.server.sessions.isEmpty());
        // The server no longer knows the token: the rename's refusal is the text.
        const std::optional<QString> refused = doduvadiv::waitFor(rig.account->setAccountName("Zoe"));
        QVERIFY(refused && !refused->isEmpty());
        QCOMPARE(rig.account->account()->name, std::optional<QString>("Mia"));
        // A refused listing comes back as an empty list, with no error text as the rename gives.
        QVERIFY(doduvadiv::waitFor(rig.account->accountSessions()).empty());
    }
};

} // namespace tst_accountsession

using tst_accountsession::TestAccountSession;
DODUVADIV_TEST_GUILESS_MAIN(TestAccountSession)
#include "tst_accountsession.moc"
