/*
 * Takes a browser sign-in from start to finish on a real app model whose rig begins signed out.
 * Starting one records the address meant for the browser in rig.opened, the fake server's browse()
 * turns that address into a code, and the code comes back as an app link or straight through
 * finishSSO. The pickup made at the start joins the two halves: without it a returned code is not
 * redeemed, a refused code leaves it in place, and a completed sign-in clears it.
 */
#include "support/TestMain.h"
#include "model/team/TeamModelRig.h"
#include "host/AppLinks.h"

#include "support/RefusingWrites.h"

#include <QUrlQuery>

using namespace doduvadiv;

namespace tst_browsersignin {

using Rig = test::TeamModelRig;

class TestBrowserSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBrowserSignInEndsSignedInWithTeams() {
        Rig rig(false);
        auto model = rig.build();
        BrowserSignIn *signIn = model->browserSignIn();
        signIn->startSignIn(TeamTools::Provider::Google);
        QCOMPARE(Settings::value(BrowserSignIn::lastMethodKey).toString(), QString("google"));
        QCOMPARE(rig.opened->size(), 1);
        const QString code = test::FakeAccountServer::browse(rig.opened->last());
        QVERIFY(!code.startsWith("status"));
        // Emptied here so that the main.show awaited below must come from the hand-back and not
        // from start-up or from starting the sign-in.
        rig.recorder->calls.clear();
        // Another item first and a second "code": the first "code" counts.
        AppLinks::open(*model, QUrl("doduvadiv://sso?state=x&code=" + code + "&code=wrong"));
        // Opening the link returns before the code is redeemed, so the account and then the window
        // are polled for. The checks after them rely on both having happened.
        QTRY_VERIFY(model->account()->signedIn());
        QTRY_VERIFY(rig.recorder->calls.contains("main.show -"));
        QVERIFY(!signIn->ssoPickup());
        QCOMPARE(model->account()->account()->email, QString("me@team.test"));
        QVERIFY(model->teams()->teams());
        QVERIFY(model->inbox()->inbox());
        const QString log = rig.log(*model);
        QVERIFY(log.contains("account: signed in through the browser"));
        // The code is a credential, so the log may tell of the sign-in but must not contain the
        // code itself.
        QVERIFY(!log.contains(code));
    }

    void aHandBackNobodyStartedIsNotRedeemed() {
        Rig rig(false);
        auto model = rig.build();
        // The code is 1 << 20, that is 1,048,576, characters long. With no pickup waiting, even
        // this gets only the local message and no request to the server.
        AppLinks::open(*model, QUrl("doduvadiv://sso?code=" + QString(1 << 20, 'c')));
        QCOMPARE(model->browserSignIn()->ssoProblem(),
                 std::optional<QString>("Start single sign-on from Doduvadiv, then try again."));
        QCOMPARE(rig.requestsTo("sso/redeem"), 0);
        QVERIFY(rig.log(*model).contains("link: ignored a sign-in link, no sign-in was started here"));
        // No code at all: nothing.
        AppLinks::open(*model, QUrl("doduvadiv://sso?state=1"));
        QCOMPARE(rig.requestsTo("sso/redeem"), 0);
    }

    void aRefusedCodeKeepsThePickup() {
        Rig rig(false);
        auto model = rig.build();
        BrowserSignIn *signIn = model->browserSignIn();
        signIn->startSignIn(TeamTools::Provider::Microsoft);
        const QString pickup = signIn->ssoPickup().value_or(QString());
        QCOMPARE(pickup.size(), 64);
        doduvadiv::waitFor(signIn->finishSSO("not-a-code"));
        QVERIFY(signIn->ssoProblem() && !signIn->ssoProblem()->isEmpty());
        QCOMPARE(signIn->ssoPickup(), std::optional<QString>(pickup));
        QVERIFY(!model->account()->signedIn());
        // The same opened address is browsed again, which works only because the refusal left the
        // pickup unchanged. A second startSignIn is not needed.
        doduvadiv::waitFor(signIn->finishSSO(test::FakeAccountServer::browse(rig.opened->last())));
        QVERIFY(model->account()->signedIn());
    }

    void aRefusedKeyringKeepsNothing() {
        Rig rig(false);
        auto model = rig.build();
        BrowserSignIn *signIn = model->browserSignIn();
        signIn->startSignIn(TeamTools::Provider::Google);
        const QString code = test::FakeAccountServer::browse(rig.opened->last());
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        // Swapped in only after the sign-in has started and the code is fetched, so the refusal
        // hits the finishing step. The real backend returns before the first check, because a
        // failing QCOMPARE leaves the function at once and later tests would inherit the refusing
        // one.
        Keychain::setBackend(std::make_shared<test::RefusingWrites>(real));
        doduvadiv::waitFor(signIn->finishSSO(code));
        Keychain::setBackend(real);
        QCOMPARE(signIn->ssoProblem(), std::optional<QString>("Couldn't keep your sign-in: The keyring is locked"));
        QVERIFY(!model->account()->signedIn());
        QVERIFY(!model->account()->account());
    }

    void singleSignOnSendsTheAddressTrimmedAndLowerCase() {
        Rig rig(false);
        auto model = rig.build();
        model->browserSignIn()->startSSO("  Ann@Corp.TEST \n");
        QCOMPARE(Settings::value(BrowserSignIn::lastMethodKey).toString(), QString("sso"));
        QCOMPARE(QUrlQuery(rig.opened->last()).queryItemValue("email", QUrl::FullyDecoded), QString("ann@corp.test"));
        QCOMPARE(QUrlQuery(rig.opened->last()).queryItemValue("device", QUrl::FullyDecoded), AccountSession::deviceName());
    }
};

} // namespace tst_browsersignin

using tst_browsersignin::TestBrowserSignIn;
DODUVADIV_TEST_GUILESS_MAIN(TestBrowserSignIn)
#include "tst_browsersignin.moc"
