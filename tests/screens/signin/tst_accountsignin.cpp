// The account sign-in view and its details face, offscreen on a real app
// model, the loopback account server and the real keyring: every state of
// the form, single sign-on, the devices, and the mends (no name saved once
// signed out; a refused keyring fails the sign-in; browser failures only
// while signed out).
#include "support/TestMain.h"
#include "screens/signin/SignInRig.h"

#include "AppDelegate.h"
#include "screens/signin/AccountDetails.h"
#include "screens/signin/AccountSignIn.h"
#include "screens/signin/SignInArt.h"
#include "screens/signin/SignInProviders.h"

#include "host/AppLinks.h"
#include "support/RefusingWrites.h"
#include "widgets/SettingsForm.h"
#include "screens/settings/SettingsRig.h"

using namespace doduvadiv;
using app::AccountDetails;
using app::AccountSignIn;
using test::SignInRig;

namespace tst_accountsignin {

// Drives the account sign-in view with key presses and clicks, then checks what the view shows,
// which requests reached the loopback server and what the model holds. A test builds a SignInRig
// first and a View on its model second, so the view goes away before the model it refers to.
// Requests are answered through the event loop: a test presses, waits in finished() for
// requestFinished, and then compares. Refusals and provider sets must be in place before the press
// or the model build that asks for them.
struct View {
    std::unique_ptr<AccountSignIn> view;
    explicit View(AppModel &model) : view(std::make_unique<AccountSignIn>(model)) {
        QApplication::setWindowIcon(app::AppDelegate::applicationIcon());
        view->setAutoFillBackground(true);
        view->resize(520, 420);
        view->show();
    }
    AccountSignIn *operator->() const { return view.get(); }
    // Clears first, so a second call replaces the address instead of adding to it, then sends
    // single key events, so the text goes through the field's own input handling.
    void typeEmail(const QString &text) const {
        view->emailField()->clear();
        QTest::keyClicks(view->emailField(), text);
    }
    // The spy is made here, after the press, so it sees only signals emitted from now on. That
    // works because the answer needs the event loop, which must not run between the press and this
    // call. A qWait or a shot() put in between could let the signal pass unseen, and the wait
    // would then use up its 15 seconds and return false.
    bool finished() const {
        QSignalSpy done(view.get(), &AccountSignIn::requestFinished);
        return done.wait(15000);
    }
    // Takes the height the view asks for, but at least 420, so a state with more rows is not cut
    // off: a hint of 610 gives 520 x 610, a hint of 300 gives 520 x 420. The new size stays for
    // the rest of the test.
    void shot(const QString &name) const {
        view->resize(520, std::max(420, view->sizeHint().height()));
        test::shootBothPalettes(view.get(), QStringLiteral("accountsignin-") + name);
    }
};

qsizetype count(const SignInRig &rig, const QString &path) { return rig.requestsTo(path); }

class TestAccountSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        test::TestEnv env;
        // A throwaway write shows whether a keyring answers at all. Signing in stores its session
        // there, so without one the tests would fail for a reason that has nothing to do with the
        // view.
        if (!env.keychain().set(QStringLiteral("x"), QStringLiteral("probe")))
            DODUVADIV_SKIP_UNLESS_PROMISED("keyring", "no Secret Service on the session bus");
        // The probe is taken out again, so the run leaves no entry of its own in the real keyring.
        env.keychain().set(std::nullopt, QStringLiteral("probe"));
    }

    // One view goes through the whole path: an address that can't be used, a good one, a wrong
    // code and the right one. The steps build on each other, so the order matters; the code
    // section, for one, is hidden until a code has been sent.
    void signInWithAnEmailedCode() {
        SignInRig rig;
        View v(*rig.model);
        QVERIFY(!v->showsDetails());
        // Polled, because the buttons appear once the server has said which providers it offers,
        // which is after the view is shown.
        QTRY_COMPARE(v->providers()->buttons().size(), 2);
        QCOMPARE(v->codeButton()->text(), QStringLiteral("Email me a code"));
        QVERIFY(!SignInRig::visible(v->ssoButton()));
        QVERIFY(!SignInRig::visible(v->findChild<QWidget *>("codeSection")));
        v.shot("entry");

        // No at sign: the button is off and Return does nothing.
        v.typeEmail("ann.corp.test");
        QVERIFY(!v->codeButton()->isEnabled());
        QTest::keyClick(v->emailField(), Qt::Key_Return);
        // Gives an unwanted request time to go out. Without the pause the count of 0 below would
        // hold merely because nothing had run yet.
        QTest::qWait(50);
        QVERIFY(!v->working());
        QCOMPARE(count(rig, "signup"), 0);

        v.typeEmail(" ann@corp.test ");
        QVERIFY(v->codeButton()->isEnabled());
        QTest::mouseClick(v->codeButton(), Qt::LeftButton);
        // Read before the event loop runs again, so this is the state the press itself sets. The
        // button being off is what keeps a second click from sending another request.
        QCOMPARE(v->codeButton()->text(), QStringLiteral("Sending…"));
        QVERIFY(!v->codeButton()->isEnabled());
        QVERIFY(v.finished());
        QVERIFY(v->codeSent());
        // The check got the address without its blanks; the model trims it for the code.
        QCOMPARE(rig.lastTo("sso/check").json().value("email").toString(), QStringLiteral("ann@corp.test"));
        QCOMPARE(rig.lastTo("signup").json().value("email").toString(), QStringLiteral("ann@corp.test"));
        QCOMPARE(v->codeButton()->text(), QStringLiteral("Send again"));
        QCOMPARE(SignInRig::shown(v->findChild<QLabel *>("sentTo")),
                 QStringLiteral("Sent to  ann@corp.test . It can take a minute; check spam if it doesn't arrive."));

        // Six digits with a space between: enabled, and sent as typed (the model trims only the ends).
        QTest::keyClicks(v->codeField(), "123 45");
        // Digits are counted, not characters: "123 45" is six characters long but has five digits,
        // so the button stays off. The 6 makes the sixth digit, and the x after it does not turn
        // the button off again.
        QVERIFY(!v->signInButton()->isEnabled());
        QTest::keyClicks(v->codeField(), "6x");
        QVERIFY(v->signInButton()->isEnabled());
        // Return sends whatever is typed; the server's refusal is the problem line.
        QTest::keyClick(v->codeField(), Qt::Key_Return);
        QCOMPARE(v->signInButton()->text(), QStringLiteral("Checking…"));
        QVERIFY(v.finished());
        QCOMPARE(rig.lastTo("verify").json().value("code").toString(), QStringLiteral("123 456x"));
        QCOMPARE(v->problemText(), QStringLiteral("That code is wrong or has expired"));
        // A refused code leaves the form in its sent state, so the user can type another try
        // without asking for a new e-mail.
        QVERIFY(v->codeSent());
        QVERIFY(!rig.model->account()->signedIn());
        v.shot("code-refused");

        v->codeField()->clear();
        // The code is looked up by the trimmed address, the one the server was sent, and not by
        // the text with blanks that was typed.
        QTest::keyClicks(v->codeField(), rig.server.codes.value("ann@corp.test"));
        QTest::mouseClick(v->signInButton(), Qt::LeftButton);
        // Here the face of the view is polled, not the end of the request: the details replace the
        // form once the model is signed in.
        QTRY_VERIFY(v->showsDetails());
        QVERIFY(rig.model->account()->signedIn());
        QCOMPARE(v->problemText(), QString());
        QVERIFY(!SignInRig::visible(v->findChild<QWidget *>("form")));
        QCOMPARE(v->details()->findChild<QLabel *>("email")->text(), QStringLiteral("ann@corp.test"));
        // The device list comes by a request of its own after the sign-in, so it may still be
        // empty when the details first show.
        QTRY_COMPARE(v->details()->sessions()->rowCount(), 1);
        QVERIFY(rig.log(*rig.model).contains("account: signed in with an e-mailed code"));
        v.shot("signed-in");
    }

    void singleSignOn_data() {
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("notice");
        QTest::newRow("offered") << false << true << "Acme uses single sign-on. Sign in with it to join the workspace.";
        QTest::newRow("required, unnamed")
            << true << false
            << "Your company signs in to Doduvadiv with single sign-on. Your browser will open to sign you in.";
    }
    // The answer to the check decides what the form offers. With single sign-on merely offered,
    // the code button stays beside the new one; with it required, the code button goes and the
    // browser is the one way on.
    void singleSignOn() {
        QFETCH(bool, required);
        QFETCH(bool, named);
        QFETCH(QString, notice);
        SignInRig rig(false, [&](SignInRig &r) { r.addSSO(required); });
        // A team added by addSSO() has a name in any case, as it falls back to "Acme", so an
        // answer without a name has to be scripted. The notice then says "Your company" in place
        // of the name.
        if (!named)
            rig.server.addRoute([](const test::AccountRequest &r) -> std::optional<test::ScriptedResponse> {
                // Returning nullopt leaves other paths to the server's usual handling; without
                // this test the route would answer those too.
                if (r.segments.join('/') != "sso/check")
                    return std::nullopt;
                return test::ScriptedResponse::json(R"({"sso":true,"required":true})");
            });
        View v(*rig.model);
        v.typeEmail("zoe@acme.test");
        QTest::mouseClick(v->codeButton(), Qt::LeftButton);
        QVERIFY(v.finished());
        // The first press only checks.
        QCOMPARE(count(rig, "signup"), 0);
        QVERIFY(!v->codeSent());
        QCOMPARE(SignInRig::shown(v->ssoButton()), QStringLiteral("Sign in with SSO"));
        QCOMPARE(SignInRig::shown(v->ssoNotice()), notice);
        QCOMPARE(SignInRig::visible(v->codeButton()), !required);
        v.shot(required ? "sso-required" : "sso-offered");

        // The answer is kept for the address it was given for, so this second press goes straight
        // to the sign-up request and the number of checks stays at 1.
        if (!required) {
            QCOMPARE(v->codeButton()->text(), QStringLiteral("Email me a code instead"));
            QTest::mouseClick(v->codeButton(), Qt::LeftButton);
            QVERIFY(v.finished());
            QVERIFY(v->codeSent());
            QCOMPARE(count(rig, "sso/check"), 1); // no second check
            QCOMPARE(SignInRig::shown(v->ssoNotice()), notice);
            v.shot("sso-offered-code-sent");
        }

        QTest::mouseClick(v->ssoButton(), Qt::LeftButton);
        // No wait is needed: the address is handed to the browser, here the rig's recorder, during
        // the click itself.
        QCOMPARE(rig.opened->size(), 1);
        QCOMPARE(rig.opened->last().path(), QStringLiteral("/sso/start"));
        QCOMPARE(Settings::string(BrowserSignIn::lastMethodKey), QStringLiteral("sso"));

        // One more character: the answer was for another address.
        QTest::keyClicks(v->emailField(), "x");
        QVERIFY(!v->sso());
        QVERIFY(!SignInRig::visible(v->ssoButton()));
        QVERIFY(!SignInRig::visible(v->ssoNotice()));
        QVERIFY(SignInRig::visible(v->codeButton()));
        // Whether a code was sent outlives the edit. In the offered row one went out above, so its
        // section is still there; in the required row none was sent, so there is nothing to show.
        QCOMPARE(SignInRig::visible(v->findChild<QWidget *>("codeSection")), !required);
    }

    // The check is only a courtesy on the way to the code: when it fails with 500 the view still
    // goes on to the sign-up request, and the problem line shows that request's refusal, "Slow
    // down", not the check's "down".
    void aFailedCheckStillSendsTheCode() {
        SignInRig rig;
        // Each scripted refusal serves one request. The second press below therefore meets the
        // server's normal answers and succeeds.
        rig.server.script("POST", "sso/check", test::FakeAccountServer::refusal(500, "down"));
        rig.server.script("POST", "signup", test::FakeAccountServer::refusal(429, "Slow down"));
        View v(*rig.model);
        v.typeEmail("ann@corp.test");
        QTest::keyClick(v->emailField(), Qt::Key_Return);
        QVERIFY(v.finished());
        QCOMPARE(v->problemText(), QStringLiteral("Slow down"));
        QVERIFY(!v->codeSent());
        // The next press checks again, then sends.
        QTest::mouseClick(v->codeButton(), Qt::LeftButton);
        QVERIFY(v.finished());
        // A failed check is not kept as an answer for the address, unlike a successful one, so the
        // same address is checked a second time.
        QCOMPARE(count(rig, "sso/check"), 2);
        QVERIFY(v->codeSent());
        QCOMPARE(v->problemText(), QString());
    }

    // The server accepts the code but the session can't be stored. The sign-in must then fail as a
    // whole: the problem is shown, the model holds no account and the view stays on the form.
    void aRefusedKeyringFailsTheSignIn() {
        SignInRig rig;
        View v(*rig.model);
        v.typeEmail("ann@corp.test");
        QTest::mouseClick(v->codeButton(), Qt::LeftButton);
        QVERIFY(v.finished());
        QTest::keyClicks(v->codeField(), rig.server.codes.value("ann@corp.test"));
        // The backend is shared by the whole process, so the real one is held here and put back
        // below; otherwise later tests would run on a keyring that refuses writes.
        const std::shared_ptr<SecretStore> real = Keychain::backend();
        Keychain::setBackend(std::make_shared<test::RefusingWrites>(real));
        QTest::mouseClick(v->signInButton(), Qt::LeftButton);
        // Kept in a variable and checked after the backend is back, because a failing QVERIFY
        // returns from the method at once and would skip the restoring line.
        const bool finished = v.finished();
        Keychain::setBackend(real);
        QVERIFY(finished);
        QCOMPARE(v->problemText(), QStringLiteral("Couldn't keep your sign-in: The keyring is locked"));
        QVERIFY(!rig.model->account()->signedIn());
        QVERIFY(!rig.model->account()->account());
        QVERIFY(!v->showsDetails());
    }

    // A failed hand-back is kept in the model, and the view decides whether to show it. The first
    // half checks the signed-out view, the second a model that was signed in from the start.
    void browserFailuresShowOnlyWhileSignedOut() {
        SignInRig rig;
        View v(*rig.model);
        // A hand-back nobody started here.
        AppLinks::open(*rig.model, QUrl("doduvadiv://sso?code=abc"));
        QCOMPARE(v->problemText(), QStringLiteral("Start single sign-on from Doduvadiv, then try again."));
        v.shot("browser-problem");
        // The view's own failure comes first.
        rig.server.script("POST", "signup", test::FakeAccountServer::refusal(400, "Bad address"));
        v.typeEmail("ann@corp.test");
        QTest::mouseClick(v->codeButton(), Qt::LeftButton);
        QVERIFY(v.finished());
        QCOMPARE(v->problemText(), QStringLiteral("Bad address"));

        SignInRig in(true);
        View signedIn(*in.model);
        AppLinks::open(*in.model, QUrl("doduvadiv://sso?code=abc"));
        // Shows that the model really holds a problem. Without this line the empty text checked
        // next could also mean that nothing had gone wrong.
        QVERIFY(in.model->browserSignIn()->ssoProblem());
        QCOMPARE(signedIn->problemText(), QString());
    }

    void providerBlock_data() {
        QTest::addColumn<QVariantMap>("offered");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("both") << QVariantMap{{"google", true}, {"microsoft", true}}
                              << QStringList{"Continue with Google", "Continue with Microsoft"};
        // The server offers "apple" too, but the view has no button for it and leaves it out; with
        // Google off, one button remains.
        QTest::newRow("only Microsoft, and one we don't know")
            << QVariantMap{{"google", false}, {"microsoft", true}, {"apple", true}}
            << QStringList{"Continue with Microsoft"};
        QTest::newRow("none") << QVariantMap{{"google", false}, {"microsoft", false}} << QStringList();
    }
    void providerBlock() {
        QFETCH(QVariantMap, offered);
        QFETCH(QStringList, buttons);
        // The set is replaced in the hook, before build() makes the model, so even a question
        // asked while the model is being built gets this row's answer.
        SignInRig rig(false, [&](SignInRig &r) {
            r.server.oauthProviders.clear();
            for (auto it = offered.cbegin(); it != offered.cend(); ++it)
                r.server.oauthProviders.insert(it.key(), it.value().toBool());
        });
        View v(*rig.model);
        QTRY_COMPARE(v->providers()->buttons().size(), buttons.size());
        // Answered: the model's question and the view's are one.
        QTRY_VERIFY(!rig.server.requests().isEmpty());
        // In the "none" row the size check above passes at once, as 0 equals 0, so it says nothing
        // about an answer having come. The wait for a first request and this pause let the answer,
        // and any second question, arrive before the requests are counted.
        QTest::qWait(100);
        const qsizetype asked = rig.requestsTo("oauth/providers");
        QStringList labels;
        for (app::ProviderButton *b : v->providers()->buttons())
            labels << b->text();
        QCOMPARE(labels, buttons);
        QCOMPARE(SignInRig::visible(v->findChild<QLabel *>("divider")), !buttons.isEmpty());
        QCOMPARE(SignInRig::visible(v->providers()), !buttons.isEmpty()); // no room taken without
        v.shot(QStringLiteral("providers-%1").arg(buttons.size()));
        if (buttons.isEmpty()) {
            // Nothing offered: asked again at the next showing.
            v->hide();
            v->show();
            QTRY_COMPARE(rig.requestsTo("oauth/providers"), asked + 1);
            return;
        }
        // In both rows that get this far the last button is Microsoft's, so the fixed tool tip and
        // path below fit either of them.
        app::ProviderButton *last = v->providers()->buttons().last();
        QCOMPARE(last->toolTip(), QStringLiteral("Opens Microsoft in your browser"));
        QTest::mouseClick(last, Qt::LeftButton);
        QCOMPARE(rig.opened->size(), 1);
        QCOMPARE(rig.opened->last().path(), QStringLiteral("/oauth/microsoft/start"));
        QCOMPARE(Settings::string(BrowserSignIn::lastMethodKey), QStringLiteral("microsoft"));
        // Once filled, the set is not asked for again.
        View again(*rig.model);
        // Compared without polling: the new view must have its buttons straight from the set the
        // model already holds.
        QCOMPARE(again->providers()->buttons().size(), buttons.size());
        QTest::qWait(50);
        QCOMPARE(rig.requestsTo("oauth/providers"), asked);
        QCOMPARE(asked, 1);
    }

    // Starts signed in, with two further sessions on the server beside the rig's own, and goes
    // through the device list, saving the name and signing another device out.
    void detailsNameAndDevices() {
        SignInRig rig(true, [](SignInRig &r) {
            r.server.accounts.insert("me@team.test", QJsonObject{{"email", "me@team.test"}, {"name", "Me"}});
            // The rig's clock reads 2026-12-14 12:00 UTC.
            r.server.sessions.append({"session-laptop", "t2", "me@team.test", "Old laptop", "2026-12-01T09:00:00Z",
                                      QStringLiteral("2026-12-14T11:54:59.250Z")});
            r.server.sessions.append(
                {"session-phone", "t3", "me@team.test", "Phone", "2026-12-01T09:00:00Z", QStringLiteral("yesterday")});
        });
        View v(*rig.model);
        QVERIFY(v->showsDetails());
        AccountDetails *d = v->details();
        QSignalSpy loaded(d, &AccountDetails::sessionsLoaded);
        // The signal may already be in the spy, and wait() returns only for a new one, so the list
        // is looked at first.
        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
        QCOMPARE(d->nameField()->text(), QStringLiteral("Me"));
        QCOMPARE(d->sessions()->rowCount(), 3);
        QStringList rows;
        for (QWidget *row : d->findChildren<QWidget *>("device")) {
            const QLabel *when = row->findChild<QLabel *>("when");
            rows << row->findChild<QLabel *>("deviceName")->text() + " | " + SignInRig::shown(when) + " | " +
                        (row->findChild<QPushButton *>() ? "Sign Out" : "-");
        }
        // From 11:54:59.250 to 12:00 is 300.75 seconds, shown as 5 minutes, so fractions of a
        // second in the stored time must be read correctly. "yesterday" is no time that can be
        // read, and its row shows an empty text instead of a wrong age. The session in use has no
        // button, as signing out here is done elsewhere.
        QCOMPARE(rows, (QStringList{"Test computer | This computer | -", "Old laptop | Last used 5 minutes ago | Sign Out",
                                    "Phone |  | Sign Out"}));
        v.shot("details");

        // Return with the name as stored sends nothing; a new one is sent and stored.
        QTest::keyClick(d->nameField(), Qt::Key_Return);
        QTest::qWait(50);
        // Saving a name is a POST to "account", so the method is compared as well as the path; a
        // request that reads the account must not count as a save.
        const auto posts = [&] {
            qsizetype n = 0;
            for (const test::AccountRequest &r : rig.server.requests())
                n += r.method == "POST" && r.segments.join('/') == "account";
            return n;
        };
        QCOMPARE(posts(), 0);
        d->nameField()->selectAll();
        QTest::keyClicks(d->nameField(), "Zoe");
        QTest::keyClick(d->nameField(), Qt::Key_Return);
        // Waits for the model to hold the new name, so the count after it is taken when the save
        // has been answered.
        QTRY_COMPARE(rig.model->account()->account()->name, std::optional<QString>("Zoe"));
        QCOMPARE(posts(), 1);
        // Cleared: an empty name is sent.
        d->nameField()->clear();
        QTest::keyClick(d->nameField(), Qt::Key_Return);
        QTRY_COMPARE(posts(), 2);
        QCOMPARE(rig.lastTo("account").json().value("name").toString(), QString());

        // Another device signed out: the list is read again.
        loaded.clear();
        QTest::mouseClick(d->signOutButton("session-laptop"), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(rig.lastTo("sessions/revoke").json().value("id").toString(), QStringLiteral("session-laptop"));
        QCOMPARE(d->sessions()->rowCount(), 2);
        QVERIFY(!d->signOutButton("session-laptop"));
    }

    // Hiding the view saves a name that was typed but not confirmed with Return. Signing out also
    // takes the details away, and then the same save must not happen.
    void leavingSavesTheNameButNotOnceSignedOut() {
        SignInRig rig(true);
        View v(*rig.model);
        AccountDetails *d = v->details();
        QVERIFY(d);
        QSignalSpy loaded(d, &AccountDetails::sessionsLoaded);
        QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
        // Leaving the screen saves what was typed.
        d->nameField()->setText("Zed");
        // No Return is pressed: the hiding alone has to send the name.
        v->hide();
        QTRY_COMPARE(rig.model->account()->account()->name, std::optional<QString>("Zed"));
        v->show();

        // Typed, then signed out here: nothing goes to the server without a session.
        const qsizetype before = rig.server.requests().size();
        v->details()->nameField()->setText("Never sent");
        // The typed name is still unsaved at this click, so this is the moment a save on leaving
        // could slip out after the session has ended.
        QTest::mouseClick(v->details()->signOutButton(), Qt::LeftButton);
        QVERIFY(!v->showsDetails());
        QVERIFY(SignInRig::visible(v->findChild<QWidget *>("form")));
        QTRY_COMPARE(rig.requestsTo("signout"), 1);
        // The sign-out has arrived by now; the extra time lets a stray save arrive too, so that
        // the loop below could see it.
        QTest::qWait(100);
        // Starts at the count taken before the sign-out, because the save of "Zed" was itself a
        // POST to "account" and would fail the check.
        for (qsizetype i = before; i < rig.server.requests().size(); ++i)
            QVERIFY(!(rig.server.requests()[i].method == "POST" && rig.server.requests()[i].segments.join('/') == "account"));
        QVERIFY(rig.model->settings()->showingSignInSplash());
        QCOMPARE(v->emailField()->text(), QString());
        v.shot("signed-out");
    }

    // The form is hidden while the details show, not reset. After signing out, the address, the
    // code and the fact that one was sent are all as they were.
    void backToTheFormAsItWasLeft() {
        SignInRig rig;
        View v(*rig.model);
        v.typeEmail("ann@corp.test");
        QTest::mouseClick(v->codeButton(), Qt::LeftButton);
        QVERIFY(v.finished());
        QTest::keyClicks(v->codeField(), rig.server.codes.value("ann@corp.test"));
        const QString code = v->codeField()->text();
        QTest::mouseClick(v->signInButton(), Qt::LeftButton);
        QTRY_VERIFY(v->showsDetails());
        QTest::mouseClick(v->details()->signOutButton(), Qt::LeftButton);
        QVERIFY(!v->showsDetails());
        QCOMPARE(v->emailField()->text(), QStringLiteral("ann@corp.test"));
        QCOMPARE(v->codeField()->text(), code);
        QCOMPARE(v->codeButton()->text(), QStringLiteral("Send again"));
    }

    // The General tab's first section is the account.
    void generalTabAccount() {
        // Declared before the settings rig and the view, so it is destroyed after them and is
        // there for as long as they may send requests.
        test::FakeAccountServer server;
        test::SettingsRig settings;
        auto view = settings.view();
        view->show();
        auto *signIn = view->findChild<AccountSignIn *>();
        QVERIFY(signIn && SignInRig::visible(signIn));
        QCOMPARE(view->findChild<app::FormSection *>()->header()->text(), QStringLiteral("Account"));
        QTRY_COMPARE(signIn->providers()->buttons().size(), 2);
        settings.shots("accountsignin-general-tab");
    }

    // The values are cast because the column is qint64 and QTest accepts a value only in exactly
    // the column's type; a plain int would stop the run.
    void lastUsedTexts_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "Last used 0 seconds ago";
        // A last use 30 seconds ahead, as when two clocks disagree, counts as 0 and not as a
        // negative age.
        QTest::newRow("future clock") << qint64(-30) << "Last used 0 seconds ago";
        QTest::newRow("one second") << qint64(1) << "Last used 1 second ago";
        QTest::newRow("a minute") << qint64(61) << "Last used 1 minute ago";
        QTest::newRow("hours") << qint64(3 * 3600 + 5) << "Last used 3 hours ago";
        QTest::newRow("days") << qint64(2 * 86400) << "Last used 2 days ago";
        QTest::newRow("years") << qint64(800) * 86400 << "Last used 2 years ago";
    }
    // The largest unit that fits is used, rounded down, and in the singular for one: 61 seconds is
    // 1 minute, 10805 seconds is 3 hours, and 800 days is 2 years with 70 days dropped.
    void lastUsedTexts() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(AccountDetails::lastUsedText(seconds), text);
    }
};

DODUVADIV_TEST_MAIN(TestAccountSignIn)

} // namespace tst_accountsignin

#include "tst_accountsignin.moc"
