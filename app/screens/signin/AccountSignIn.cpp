/*
 * Shows one of two faces: a form that signs in with an e-mailed code or through the browser, or
 * the account's details once the model holds an account. A request runs between begin() and
 * finish(), which set and clear m_working, and refresh() derives the form's labels, visibility and
 * enabled states from that flag, m_codeSent, m_sso and the typed text. sendCode() starts
 * runSendCode(), which looks for single sign-on before it asks for a code, and verify() submits
 * the code. Neither switches the face: refreshFace() does that when the account session signals a
 * new revision.
 */
#include "screens/signin/AccountSignIn.h"

#include "widgets/SetupParts.h"
#include "screens/signin/AccountDetails.h"
#include "screens/signin/SignInArt.h"
#include "screens/signin/SignInProviders.h"

#include "model/AppModel.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

// The order of the tests matters: once a code has gone out the label stays "Send again" even while
// a request runs, so working and codeSent both true give "Send again", not "Sending…".
QString AccountSignIn::codeButtonLabel(bool working, bool codeSent, const std::optional<TeamTools::SSOCheck> &sso) {
    if (working && !codeSent)
        return tr("Sending…");
    if (codeSent)
        return tr("Send again");
    if (sso && sso->sso)
        return tr("Email me a code instead");
    return tr("Email me a code");
}

// A check that names no workspace falls back to "Your company". The wording for required matches
// refresh(), which then hides the code button and leaves single sign-on as the only button in the
// row.
QString AccountSignIn::ssoNoticeText(const TeamTools::SSOCheck &sso) {
    const QString workspace = sso.workspace.value_or(tr("Your company"));
    return sso.required
               ? tr("%1 signs in to Doduvadiv with single sign-on. Your browser will open to sign you in.").arg(workspace)
               : tr("%1 uses single sign-on. Sign in with it to join the workspace.").arg(workspace);
}

// Counts digits and ignores other characters, so "123 456" and "123-456" pass while "1234567"
// fails. isDigit() also accepts decimal digits of other scripts.
bool AccountSignIn::codeComplete(const QString &code) {
    return std::count_if(code.cbegin(), code.cend(), [](QChar c) { return c.isDigit(); }) == 6;
}

AccountSignIn::AccountSignIn(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setObjectName(QStringLiteral("accountSignIn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    auto *introText = new ToneLabel(tr("Teams will use the same account. We'll email you a code; there's no password."),
                                    TextStyles::callout(), NamedColor::Label, m_form);
    introText->setObjectName(QStringLiteral("intro"));
    form->addWidget(introText);

    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    m_email = new QLineEdit(m_form);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setAccessibleName(tr("Email"));
    m_email->setPlaceholderText(emailPlaceholder);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_email, &QLineEdit::returnPressed, this, &AccountSignIn::sendCode);
    connect(m_email, &QLineEdit::textChanged, this, [this] {
        // Another address: its single sign-on is not known yet.
        m_sso.reset();
        refresh();
    });
    addressRow->addWidget(m_email, 1);
    // Made after the address field, so a window shown with this view starts typing there.
    m_providers = new SignInProviders(model, m_form);
    // Index 0 lifts the block above the intro text made earlier. The tab order follows creation,
    // not layout position, so the address field still comes first.
    form->insertWidget(0, m_providers);
    m_ssoButton = new QPushButton(tr("Sign in with SSO"), m_form);
    m_ssoButton->setObjectName(QStringLiteral("sso"));
    SetupParts::makeProminent(m_ssoButton);
    connect(m_ssoButton, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->browserSignIn()->startSSO(m_email->text());
    });
    addressRow->addWidget(m_ssoButton);
    m_codeButton = new QPushButton(m_form);
    m_codeButton->setObjectName(QStringLiteral("sendCode"));
    connect(m_codeButton, &QPushButton::clicked, this, &AccountSignIn::sendCode);
    addressRow->addWidget(m_codeButton);
    form->addLayout(addressRow);

    m_notice = SetupParts::caption(QString(), m_form);
    m_notice->setObjectName(QStringLiteral("ssoNotice"));
    form->addWidget(m_notice);

    m_codeSection = new QWidget(m_form);
    m_codeSection->setObjectName(QStringLiteral("codeSection"));
    auto *codeColumn = new QVBoxLayout(m_codeSection);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(6);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = new QLineEdit(m_codeSection);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setAccessibleName(tr("Code"));
    m_code->setPlaceholderText(tr("Six-digit code"));
    m_code->setFont(TextStyles::body());
    connect(m_code, &QLineEdit::returnPressed, this, &AccountSignIn::verify);
    connect(m_code, &QLineEdit::textChanged, this, &AccountSignIn::refresh);
    codeRow->addWidget(m_code, 1);
    m_signIn = new QPushButton(m_codeSection);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    SetupParts::makeProminent(m_signIn);
    connect(m_signIn, &QPushButton::clicked, this, &AccountSignIn::verify);
    codeRow->addWidget(m_signIn);
    codeColumn->addLayout(codeRow);
    m_sentTo = SetupParts::caption(QString(), m_codeSection);
    m_sentTo->setObjectName(QStringLiteral("sentTo"));
    codeColumn->addWidget(m_sentTo);
    form->addWidget(m_codeSection);
    column->addWidget(m_form);

    m_problemLine = new ProblemLine(this);
    m_problemLine->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemLine);
    column->addStretch(1);

    // The session's signal, not the end of a request, changes the face, so a sign-in or sign-out
    // started elsewhere is followed too.
    connect(model.account(), &AccountSession::accountRevisionChanged, this, &AccountSignIn::refreshFace);
    connect(model.browserSignIn(), &BrowserSignIn::ssoProblemChanged, this, &AccountSignIn::refreshProblem);
    // The code and sign-in buttons were made without text and get it here; refreshFace() then
    // covers a view built while already signed in. Both read widgets made above, so they come
    // last.
    refresh();
    refreshFace();
}

void AccountSignIn::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_model)
        return;
    m_model->account()->refreshAccount();
    // The provider block may be hidden for want of providers: asked here too.
    if (!m_model->account()->signedIn())
        SignInProviders::ask(*m_model);
}

QString AccountSignIn::problemText() const { return m_problemLine->text(); }

void AccountSignIn::refresh() {
    // m_sso has three states: empty means not checked, set with sso false means checked and none
    // found, and set with sso true means found. The first two look the same here but differ in
    // runSendCode().
    const bool usesSSO = m_sso && m_sso->sso;
    m_ssoButton->setVisible(usesSSO);
    // With optional single sign-on both buttons stay, so a code remains a choice.
    m_codeButton->setVisible(!(usesSSO && m_sso->required));
    m_codeButton->setText(codeButtonLabel(m_working, m_codeSent, m_sso));
    // The same conditions are tested again in sendCode(), because Return in the address field gets
    // there without the button.
    m_codeButton->setEnabled(!m_working && m_email->text().contains(u'@'));
    m_notice->setVisible(usesSSO);
    if (usesSSO)
        m_notice->setText(ssoNoticeText(*m_sso));
    m_codeSection->setVisible(m_codeSent);
    m_signIn->setText(m_working ? tr("Checking…") : tr("Sign In"));
    m_signIn->setEnabled(!m_working && codeComplete(m_code->text()));
    m_sentTo->setText(tr("Sent to %1. It can take a minute; check spam if it doesn't arrive.").arg(m_email->text()));
}

void AccountSignIn::refreshFace() {
    if (!m_model)
        return;
    const std::optional<AccountClient::Account> &account = m_model->account()->account();
    // Both are needed: the details are built from the record, so being signed in without one still
    // shows the form.
    const bool signedIn = m_model->account()->signedIn() && account;
    if (signedIn) {
        // An existing details widget is updated in place, which keeps its own state across account
        // revisions.
        if (m_details) {
            m_details->setAccount(*account);
        } else {
            m_details = new AccountDetails(*m_model, *account, this);
            // The cast relies on the constructor having installed a QVBoxLayout on this widget.
            // Index 0 puts the details above the hidden form and the problem line.
            static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_details);
        }
    } else if (m_details) {
        // Hidden first: leaving the screen this way saves nothing (signed out).
        m_details->hide();
        // Deletion waits for the event loop, so a handler of the details widget that is still on
        // the stack can finish. Clearing m_details at once makes showsDetails() false already.
        m_details->deleteLater();
        m_details = nullptr;
    }
    m_form->setVisible(!signedIn);
    refreshProblem();
}

void AccountSignIn::refreshProblem() {
    // The browser's problem counts only while signed out, and then only when this view has none of
    // its own.
    const bool signedOut = m_model && !m_model->account()->signedIn();
    showSignInProblem(m_problemLine, m_problem,
                      signedOut ? m_model->browserSignIn()->ssoProblem() : std::optional<QString>());
}

void AccountSignIn::begin() {
    m_working = true;
    m_problem.reset();
    refresh();
    refreshProblem();
}

void AccountSignIn::finish(std::optional<QString> problem) {
    m_problem = std::move(problem);
    m_working = false;
    // The state is settled before requestFinished goes out, so a listener reads working() as false
    // and the new problem.
    refresh();
    refreshProblem();
    Q_EMIT requestFinished();
}

void AccountSignIn::sendCode() {
    if (m_working || !m_email->text().contains(u'@'))
        return;
    begin();
    // runSendCode() reports its outcome through finish(), so nothing is left for the continuation
    // to do.
    QCoro::connect(runSendCode(), this, [] {});
}

QCoro::Task<void> AccountSignIn::runSendCode() {
    // The view can be destroyed while the coroutine is suspended, so members may be touched after
    // a co_await only once self has been tested.
    QPointer<AccountSignIn> self(this);
    const QString email = m_email->text();
    // The check is skipped when the answer for this address is known. With optional single sign-on
    // the first press therefore ends at the notice, and the second, on "Email me a code instead",
    // goes straight to the code.
    if (!m_sso) {
        std::optional<TeamTools::SSOCheck> answer;
        try {
            answer = co_await BrowserSignIn::checkSSO(email.trimmed());
        } catch (const std::exception &) {
            // Unknown: the code is asked for as without single sign-on.
        }
        if (!self || !m_model)
            co_return;
        // The address changed meanwhile: the answer is of another one.
        if (answer && m_email->text() == email) {
            // An answer without single sign-on is kept as well, and the same press goes on to
            // request the code.
            m_sso = answer;
            if (answer->sso) {
                finish(std::nullopt);
                co_return;
            }
        }
    }
    std::optional<QString> problem = co_await m_model->account()->requestSignInCode(email);
    if (!self)
        co_return;
    // Set on success only. A failed resend leaves it true, so the code field from the earlier mail
    // stays usable.
    if (!problem)
        m_codeSent = true;
    finish(std::move(problem));
}

void AccountSignIn::verify() {
    if (m_working || !m_model)
        return;
    begin();
    // Passing this as the context drops the continuation if the view is gone, so no guard pointer
    // is needed as in runSendCode().
    QCoro::connect(m_model->account()->signIn(m_email->text(), m_code->text()), this,
                   [this](std::optional<QString> problem) { finish(std::move(problem)); });
}

} // namespace doduvadiv::app
