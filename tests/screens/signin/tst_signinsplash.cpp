// The sign-in splash offscreen on a real app model and the loopback account
// server: its ways in, modes and requests, the "Last used" mark, going on
// without an account, the heading of a new workspace; the main view lays it
// over itself through the registered factory; and the hosted AI in setup,
// where signing in is what lets the user go on.
#include "support/TestMain.h"
#include "screens/signin/SignInRig.h"

#include "AppDelegate.h"
#include "screens/setup/SetupView.h"
#include "screens/signin/AccountSignIn.h"
#include "screens/signin/ReduceMotion.h"
#include "screens/signin/SignInArt.h"
#include "screens/signin/SignInSplash.h"
#include "screens/signin/SplashCanvas.h"
#include "window/MainView.h"

#include "base/Clock.h"
#include "host/AppLinks.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/LocalWorkspaces.h"
#include "widgets/ScreenTable.h"

#include <QUrlQuery>

using namespace doduvadiv;
using app::SignInSplash;
using app::SplashButton;
using test::SignInRig;
using Mode = SignInSplash::Mode;

namespace tst_signinsplash {

// Drives the sign-in splash alone, laid over the main view, and the sign-in form inside setup,
// against a model whose requests go to the loopback server. A test prepares settings and server in
// the rig's hook, builds the splash on the finished model, picks a way in and then checks mode,
// requests and the stored last method. Requests end through the event loop, so a press is followed
// by finished() before anything is compared. The reduce-motion override and the shared clock hold
// for the whole process, so a test that changes them puts them back.
struct Splash {
    std::unique_ptr<SignInSplash> view;
    explicit Splash(AppModel &model) {
        QApplication::setWindowIcon(app::AppDelegate::applicationIcon());
        view = std::make_unique<SignInSplash>(model);
        view->resize(900, 760);
        view->show();
    }
    SignInSplash *operator->() const { return view.get(); }
    // Puts the label and the "Last used" mark into one string, such as "Sign in with Microsoft *",
    // so a single comparison covers order, wording and mark.
    QStringList choices() const {
        QStringList out;
        for (SplashButton *b : view->choices())
            out << b->text() + (b->lastUsed() ? " *" : "");
        return out;
    }
    // Finds the button by its object name, "choice:" and the method. The result is null when that
    // way in is not offered, so callers ask only for methods they know are there.
    SplashButton *choice(const QString &method) const {
        return view->findChild<SplashButton *>(QStringLiteral("choice:") + method);
    }
    // Listens from this call on, so it has to follow the press directly, with no event handling in
    // between that could already deliver the answer.
    bool finished() const {
        QSignalSpy done(view.get(), &SignInSplash::requestFinished);
        return done.wait(15000);
    }
    void shot(const QString &name) const { test::shootBothPalettes(view.get(), QStringLiteral("signinsplash-") + name); }
};

class TestSignInSplash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        test::TestEnv env;
        // Verifying a code stores the session in the keyring, so the tests that sign in can't pass
        // without one; a trial write finds that out first.
        if (!env.keychain().set(QStringLiteral("x"), QStringLiteral("probe")))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "no Secret Service on the session bus");
        env.keychain().set(std::nullopt, QStringLiteral("probe"));
        // Still pictures: the same frame in every run.
        app::ReduceMotion::setOverride(true);
    }

    void choices_data() {
        QTest::addColumn<QVariantMap>("offered");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("choices");
        const QVariantMap both{{"google", true}, {"microsoft", true}};
        QTest::newRow("both, nothing used yet")
            << both << "" << QStringList{"Sign in with Google", "Sign in with Microsoft", "Sign in with SSO", "Email me a code"};
        QTest::newRow("both, Microsoft last")
            << both << "microsoft"
            << QStringList{"Sign in with Google", "Sign in with Microsoft *", "Sign in with SSO", "Email me a code"};
        // A provider missing from the server's answer is treated like one that is switched off, so
        // Google has no button here.
        QTest::newRow("only Microsoft, e-mail last") << QVariantMap{{"microsoft", true}} << "email"
                                                     << QStringList{"Sign in with Microsoft", "Sign in with SSO",
                                                                    "Email me a code *"};
        // A stored method that matches none of the choices marks nothing. Single sign-on and the
        // e-mailed code do not depend on the providers and remain.
        QTest::newRow("none, junk last") << QVariantMap{} << "junk"
                                         << QStringList{"Sign in with SSO", "Email me a code"};
    }
    void choices() {
        QFETCH(QVariantMap, offered);
        QFETCH(QString, last);
        QFETCH(QStringList, choices);
        // The last method is written before the model and the splash exist, so the mark is there
        // from the start and not the result of a later change.
        SignInRig rig(false, [&](SignInRig &r) {
            r.server.oauthProviders.clear();
            for (auto it = offered.cbegin(); it != offered.cend(); ++it)
                r.server.oauthProviders.insert(it.key(), it.value().toBool());
            if (!last.isEmpty())
                Settings::setValue(BrowserSignIn::lastMethodKey, last);
        });
        Splash s(*rig.model);
        // Polled, because the provider buttons join the list when the server's answer arrives.
        QTRY_COMPARE(s.choices(), choices);
        // Ties the marks to real badge widgets: the stars in the joined labels are counted, one
        // for "both, Microsoft last" and none for "both, nothing used yet".
        QCOMPARE(s->findChildren<QWidget *>("lastUsedBadge").size(), choices.join("").count('*'));
        // Makes the row's name fit for a file: "both, Microsoft last" becomes
        // "choose-both-Microsoft-last".
        s.shot(QStringLiteral("choose-%1").arg(QTest::currentDataTag()).replace(' ', '-').remove(','));
        if (offered.value("microsoft").toBool()) {
            QTest::mouseClick(s.choice("microsoft"), Qt::LeftButton);
            QCOMPARE(rig.opened->last().path(), QStringLiteral("/oauth/microsoft/start"));
        }
    }

    // Goes through three addresses on one form: none, one whose domain has no single sign-on and
    // one whose domain has it. The address is then followed into the e-mail form.
    void singleSignOn() {
        SignInRig rig(false, [](SignInRig &r) { r.addSSO(false); });
        Splash s(*rig.model);
        QTest::mouseClick(s.choice("sso"), Qt::LeftButton);
        QCOMPARE(s->mode(), Mode::SSO);
        QVERIFY(!s->ssoContinue()->isEnabled());
        QTest::keyClick(s->ssoField(), Qt::Key_Return); // no at sign: nothing
        QCOMPARE(rig.requestsTo("sso/check"), 0);
        s.shot("sso");

        // A domain without single sign-on.
        QTest::keyClicks(s->ssoField(), "\tann@corp.test ");
        QTest::mouseClick(s->ssoContinue(), Qt::LeftButton);
        // The press changes the label at once; this reads it before the answer can change it back.
        QCOMPARE(s->ssoContinue()->text(), QStringLiteral("Checking…"));
        QVERIFY(s.finished());
        QCOMPARE(rig.lastTo("sso/check").json().value("email").toString(), QStringLiteral("ann@corp.test"));
        QCOMPARE(s->problemText(), SignInSplash::noSSO);
        // The form stays open, so the user can correct the address instead of choosing the way in
        // again.
        QCOMPARE(s->mode(), Mode::SSO);
        QVERIFY(rig.opened->isEmpty());
        s.shot("sso-none");

        // One with it: the browser opens, from the address as typed (the model trims and lowers it).
        s->ssoField()->setText(" Zoe@Acme.test");
        QTest::keyClick(s->ssoField(), Qt::Key_Return);
        QVERIFY(s.finished());
        QCOMPARE(s->problemText(), QString());
        QCOMPARE(rig.opened->size(), 1);
        // Fully decoded, so the comparison is with the plain address whether or not the at sign
        // was percent-encoded in the link.
        QCOMPARE(QUrlQuery(rig.opened->last()).queryItemValue("email", QUrl::FullyDecoded), QStringLiteral("zoe@acme.test"));
        QCOMPARE(Settings::string(BrowserSignIn::lastMethodKey), QStringLiteral("sso"));

        // Back: the choices again, the problem gone, the address kept.
        QTest::mouseClick(s->findChild<QWidget *>("ssoForm")->findChild<QPushButton *>("back"), Qt::LeftButton);
        QCOMPARE(s->mode(), Mode::Choose);
        // The mark follows the method stored when the browser opened, on the same splash, without
        // building it anew.
        QVERIFY(s.choice("sso")->lastUsed());
        QTest::mouseClick(s.choice("email"), Qt::LeftButton);
        // The two forms share the address, and it is kept exactly as typed, with its leading blank
        // and capitals; trimming happens on the way out.
        QCOMPARE(s->emailField()->text(), QStringLiteral(" Zoe@Acme.test"));
    }

    // Covers the e-mail form, where one button does two jobs: it asks for a code first and signs
    // in once a code was sent. Codes are tried empty, with a space inside and plain.
    void emailedCode() {
        SignInRig rig;
        Splash s(*rig.model);
        QTest::mouseClick(s.choice("email"), Qt::LeftButton);
        QCOMPARE(s->mode(), Mode::Email);
        QCOMPARE(s->emailAction()->text(), QStringLiteral("Email me a code"));
        QVERIFY(!s->emailAction()->isEnabled());
        QTest::keyClicks(s->emailField(), "a@b");
        QVERIFY(s->emailAction()->isEnabled()); // one letter and an at sign pass
        s->emailField()->setText("ann@corp.test");
        QTest::keyClick(s->emailField(), Qt::Key_Return);
        QVERIFY(s.finished());
        QVERIFY(s->codeSent());
        QCOMPARE(SignInRig::shown(s->findChild<QLabel *>("sentTo")),
                 QStringLiteral("Sent to ann@corp.test. Check spam if it doesn't arrive in a minute."));
        QCOMPARE(s->emailAction()->text(), QStringLiteral("Sign In"));
        // In its second role the button waits for a code, although the address is still good.
        QVERIFY(!s->emailAction()->isEnabled());
        // Return in the address asks again; the code field stays.
        QTest::keyClick(s->emailField(), Qt::Key_Return);
        QVERIFY(s.finished());
        QCOMPARE(rig.requestsTo("signup"), 2);
        QVERIFY(SignInRig::visible(s->codeField()));
        // Return in the code field with nothing typed still asks the server.
        QTest::keyClick(s->codeField(), Qt::Key_Return);
        QVERIFY(s.finished());
        QCOMPARE(s->problemText(), QStringLiteral("That code is wrong or has expired"));
        // Neither sending a code nor having one refused counts as using this method; it is stored
        // after a sign-in that worked.
        QVERIFY(!Settings::contains(BrowserSignIn::lastMethodKey));
        s.shot("email-code-refused");

        // Back forgets that a code was sent, not the address.
        QTest::mouseClick(s->findChild<QWidget *>("emailForm")->findChild<QPushButton *>("back"), Qt::LeftButton);
        QCOMPARE(s->problemText(), QString());
        QTest::mouseClick(s.choice("email"), Qt::LeftButton);
        QVERIFY(!s->codeSent());
        QVERIFY(!SignInRig::visible(s->codeField()));
        QCOMPARE(s->emailField()->text(), QStringLiteral("ann@corp.test"));
        QTest::mouseClick(s->emailAction(), Qt::LeftButton);
        QVERIFY(s.finished());
        // Puts a space after the third digit, so "123456" would become "123 456". The button
        // counts it as complete, but the server compares the text as sent. The insertion works on
        // a copy, so the server's own code is unchanged.
        QTest::keyClicks(s->codeField(), rig.server.codes.value("ann@corp.test").insert(3, ' '));
        QVERIFY(s->emailAction()->isEnabled());
        s.shot("email-code-typed");
        QTest::mouseClick(s->emailAction(), Qt::LeftButton);
        QVERIFY(s.finished());
        // The code went with its inner space: the server refuses it, nothing stored.
        QVERIFY(!rig.model->account()->signedIn());
        s->codeField()->setText(rig.server.codes.value("ann@corp.test"));
        QTest::mouseClick(s->emailAction(), Qt::LeftButton);
        QVERIFY(s.finished());
        QVERIFY(rig.model->account()->signedIn());
        QCOMPARE(Settings::string(BrowserSignIn::lastMethodKey), QStringLiteral("email"));
        // Signing in also ends the offer of the splash, which is what makes the main view take it
        // away.
        QVERIFY(!rig.model->settings()->showingSignInSplash());
    }

    void browserProblemAndSkipping() {
        SignInRig rig;
        Splash s(*rig.model);
        AppLinks::open(*rig.model, QUrl("doduvadiv://sso?code=abc"));
        QCOMPARE(s->problemText(), QStringLiteral("Start single sign-on from Doduvadiv, then try again."));
        // Across modes, until the splash has a problem of its own.
        QTest::mouseClick(s.choice("sso"), Qt::LeftButton);
        // The problem belongs to the model's browser sign-in and not to one form, so changing the
        // mode does not clear it.
        QCOMPARE(s->problemText(), QStringLiteral("Start single sign-on from Doduvadiv, then try again."));
        s.shot("browser-problem");

        QCOMPARE(s->skipButton()->text(), SignInSplash::skipTitle);
        QCOMPARE(s->skipButton()->toolTip(),
                 QStringLiteral("Doduvadiv works with your own AI key; sign in later under Settings › General"));
        QTest::mouseClick(s->skipButton(), Qt::LeftButton);
        QVERIFY(!rig.model->settings()->showingSignInSplash());
        // Compared as text, which holds whether the setting comes back as a boolean or as the
        // string "true".
        QCOMPARE(Settings::value(QStringLiteral("signInSplashSkipped")).toString(), QStringLiteral("true"));

        QLabel *legal = s->findChild<QLabel *>("legal");
        // The signal is emitted directly, as a click would need the link's position inside the
        // drawn text.
        Q_EMIT legal->linkActivated(SignInSplash::site + "/privacy/");
        QCOMPARE(rig.opened->last(), QUrl(SignInSplash::site + "/privacy/"));
        QVERIFY(legal->text().contains(SignInSplash::site + "/terms/"));
    }

    // Only someone who has signed in on this computer before is welcomed
    // back; an added workspace nobody signed in to says it is new.
    void greeting_data() {
        QTest::addColumn<bool>("signedInBefore");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("first run") << false << false << "Welcome to Doduvadiv"
                                   << "Sign in with your <b>work account</b> to get started.";
        QTest::newRow("signed in before, since signed out")
            << true << false << "Welcome back to Doduvadiv"
            << "Sign in with your <b>work account</b> to pick up where you left off.";
        QTest::newRow("added workspace")
            << false << true << "A new workspace"
            << "Sign in with another account. This workspace keeps its own meetings and settings.";
        QTest::newRow("added workspace, another signed in before")
            << true << true << "A new workspace"
            << "Sign in with another account. This workspace keeps its own meetings and settings.";
    }
    // The text depends on two things: whether the active workspace was added, and whether an
    // earlier sign-in is on record. Being added wins, as the last two rows share the same title
    // and subtitle.
    void greeting() {
        QFETCH(bool, signedInBefore);
        QFETCH(bool, added);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        SignInRig rig(false, [&](SignInRig &) {
            // A workspace that still carries an e-mail address is the trace of an earlier sign-in.
            // all() is taken as a copy here, so the change has to be written back with setAll().
            if (signedInBefore) {
                QList<LocalWorkspace> all = LocalWorkspaces::all();
                all.first().email = QStringLiteral("ada@example.com");
                LocalWorkspaces::setAll(all);
            }
            // The new workspace is made the active one before the model is built, so the model
            // starts in it.
            if (added)
                Settings::setValue(LocalWorkspaces::activeKey, LocalWorkspaces::add().id);
        });
        Splash s(*rig.model);
        // Only being added makes a workspace fresh; the earlier sign-in in the last row does not
        // change that.
        QCOMPARE(s->fresh(), added);
        QCOMPARE(s->title(), title);
        QCOMPARE(s->subtitle(), subtitle);
        s.shot(QStringLiteral("greeting-%1").arg(QTest::currentDataTag()).replace(' ', '-').remove(','));
    }

    // The main view lays the splash over itself while offered, signed out and set up.
    void overTheMainView() {
        // Set before the model is built, since without completed setup the main view would not lay
        // the splash over itself.
        SignInRig rig(false, [](SignInRig &) { Settings::setValue(QStringLiteral("setupComplete"), true); });
        MainNavigation nav;
        app::MainView view(rig.model.get(), &nav, app::ScreenTable::desktop());
        view.resize(1000, 720);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.signInSplash());
        QCOMPARE(view.signInSplash()->geometry(), view.rect());
        QTest::qWait(450); // the fade
        test::saveShot(&view, "signinsplash-over-mainview");
        // Skipped: it fades away; offered again (a sign-out does that): a fresh one.
        QPointer<QWidget> first = view.signInSplash();
        rig.model->settings()->setShowingSignInSplash(false);
        QVERIFY(!view.signInSplash());
        QTRY_VERIFY(!first);
        rig.model->settings()->setShowingSignInSplash(true);
        QVERIFY(view.signInSplash());
        auto *again = static_cast<SignInSplash *>(view.signInSplash());
        // The new splash starts at the choices and takes over nothing from the one before.
        QCOMPARE(again->mode(), Mode::Choose);
        // Signing in takes it away.
        again->setMode(Mode::Email);
        again->emailField()->setText("ann@corp.test");
        again->sendCode();
        QSignalSpy done(again, &SignInSplash::requestFinished);
        QVERIFY(done.wait(15000));
        again->codeField()->setText(rig.server.codes.value("ann@corp.test"));
        again->verify();
        // Signing in takes the splash away, so "again" must not be used from here on.
        QTRY_VERIFY(rig.model->account()->signedIn());
        QVERIFY(!view.signInSplash());
        // Not before setup is done.
        rig.model->account()->signOut(false);
        QVERIFY(view.signInSplash());
        // Still signed out and still offered, so incomplete setup alone must be enough to remove
        // the splash.
        rig.model->settings()->setSetupComplete(false);
        QVERIFY(!view.signInSplash());
    }

    // A still frame with reduce motion; a moving one follows the shared clock.
    void splashFrames() {
        SignInRig rig;
        app::ReduceMotion::setOverride(false);
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        Clock::setShared(clock);
        {
            // The inner block ends the splash's life before the real clock comes back, so it never
            // draws with a clock other than the manual one.
            Splash s(*rig.model);
            for (int t : {0, 4, 8}) {
                clock->set(QDateTime(QDate(2001, 1, 1), QTime(0, 0, t), Qt::UTC));
                s.shot(QStringLiteral("frame-t%1").arg(t));
            }
        }
        // Both settings outlast this test, so the running clock and the still pictures asked for
        // in initTestCase() are restored for the tests after it.
        Clock::setShared(std::make_shared<Clock>());
        app::ReduceMotion::setOverride(true);
    }

    // A new user keeps the default "Doduvadiv AI": signing in there lets setup go on.
    void hostedAIInSetup() {
        SignInRig rig;
        // Opens setup directly at the AI step, so the steps before it need not be clicked through.
        Settings::setValue(app::SetupView::stepKey, 1);
        app::SetupView setup(*rig.model, app::ScreenTable::desktop(), [] {});
        setup.resize(app::SetupView::viewSize);
        setup.show();
        QCOMPARE(setup.step(), app::SetupView::Step::AI);
        QCOMPARE(rig.model->providers()->provider(), std::optional<AIProvider>(AIProvider::Hosted));
        QVERIFY(!setup.forwardButton()->isEnabled());
        auto *signIn = setup.findChild<app::AccountSignIn *>();
        QVERIFY(signIn && SignInRig::visible(signIn));
        signIn->emailField()->setText("ann@corp.test");
        signIn->sendCode();
        QSignalSpy done(signIn, &app::AccountSignIn::requestFinished);
        QVERIFY(done.wait(15000));
        signIn->codeField()->setText(rig.server.codes.value("ann@corp.test"));
        test::saveShot(&setup, "signinsplash-setup-hosted-code");
        signIn->verify();
        // Polled, since verify() only sends the code; the button comes on when the answer has
        // signed the model in.
        QTRY_VERIFY(setup.forwardButton()->isEnabled());
        QVERIFY(rig.model->providers()->isConfigured());
        QTRY_VERIFY(signIn->showsDetails());
        test::saveShot(&setup, "signinsplash-setup-hosted-signed-in");
        QTest::mouseClick(setup.forwardButton(), Qt::LeftButton);
        QCOMPARE(setup.step(), app::SetupView::Step::Sources);
        // Signing out drops the hosted back end: setup may not go on from there.
        rig.model->account()->signOut(false);
        QVERIFY(!rig.model->providers()->isConfigured());
    }
};

DODUVADIV_TEST_MAIN(TestSignInSplash)

} // namespace tst_signinsplash

#include "tst_signinsplash.moc"
