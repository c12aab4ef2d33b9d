#pragma once

#include "screens/signin/AccountDetails.h"
#include "team/TeamTools.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ProblemLine;
class SignInProviders;

// Signing in to the account server: with a code the server e-mails, or with
// the company's single sign-on in the browser; once signed in, the account's
// details instead. The same view is the General tab's "Account" and the
// hosted AI's details in the provider picker. It keeps only what is typed
// and its requests' state; the sign-in is the model's. Main thread.
class AccountSignIn : public QWidget {
    Q_OBJECT
public:
    static inline const QString intro =
        QStringLiteral("Teams will use the same account. We'll email you a code; there's no password.");
    static inline const QString emailPlaceholder = QStringLiteral("you@company.com");

    explicit AccountSignIn(AppModel &model, QWidget *parent = nullptr);

    // Asks for a code (after the single sign-on check, once per address).
    void sendCode();
    // Signs in with the typed code.
    void verify();

    // View state, for the screens' tests.
    bool working() const { return m_working; }
    bool codeSent() const { return m_codeSent; }
    const std::optional<TeamTools::SSOCheck> &sso() const { return m_sso; }
    std::optional<QString> problem() const { return m_problem; }
    // The problem line's text ("" while it shows none).
    QString problemText() const;
    bool showsDetails() const { return m_details != nullptr; }
    AccountDetails *details() const { return m_details; }
    SignInProviders *providers() const { return m_providers; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *codeButton() const { return m_codeButton; }
    QPushButton *ssoButton() const { return m_ssoButton; }
    QPushButton *signInButton() const { return m_signIn; }
    QLabel *ssoNotice() const { return m_notice; }

    // The code button's label for that state.
    static QString codeButtonLabel(bool working, bool codeSent, const std::optional<TeamTools::SSOCheck> &sso);
    // The notice under the address for a check that found single sign-on.
    static QString ssoNoticeText(const TeamTools::SSOCheck &sso);
    // Exactly six of the characters are digits.
    static bool codeComplete(const QString &code);

Q_SIGNALS:
    // A request started here has ended.
    void requestFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> runSendCode();
    // A request starts: busy, the last problem gone.
    void begin();
    void finish(std::optional<QString> problem);
    void refresh();
    void refreshFace();
    void refreshProblem();

    QPointer<AppModel> m_model;
    bool m_codeSent = false;
    bool m_working = false;
    std::optional<QString> m_problem;
    std::optional<TeamTools::SSOCheck> m_sso;

    QWidget *m_form = nullptr;
    SignInProviders *m_providers = nullptr;
    QLineEdit *m_email = nullptr;
    QPushButton *m_ssoButton = nullptr;
    QPushButton *m_codeButton = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_codeSection = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_signIn = nullptr;
    QLabel *m_sentTo = nullptr;
    QPointer<AccountDetails> m_details;
    ProblemLine *m_problemLine = nullptr;
};

} // namespace doduvadiv::app
