#pragma once

#include "team/TeamTools.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ProblemLine;
class SplashButton;
class SplashCanvas;

// The invitation to sign in that lies over the main window while the user is
// signed out, set up and has not skipped it: a card over moving lines with
// the ways in (Google, Microsoft, single sign-on, an e-mailed code) and a way
// to go on without an account. Made afresh each time it comes up; it keeps
// only what is typed and its requests' state. Main thread.
class SignInSplash : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Choose, SSO, Email };

    static inline const QString noSSO = QStringLiteral(
        "Your company hasn't set up single sign-on for Doduvadiv. Use Google, Microsoft or an email code.");
    static inline const QString skipTitle = QStringLiteral("Continue without signing in");
    static inline const QString emailPlaceholder = QStringLiteral("you@company.com");
    static inline const QString site = QStringLiteral("https://doduvadiv.app");

    explicit SignInSplash(AppModel &model, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void startSSO();
    void sendCode();
    void verify();

    // A workspace the user added that nobody has signed in to yet.
    bool fresh() const;
    // Someone has signed in on this computer before, in any workspace: only
    // then is the user welcomed back.
    static bool returning();
    bool working() const { return m_working; }
    bool codeSent() const { return m_codeSent; }
    std::optional<QString> problem() const { return m_problem; }
    QString problemText() const;
    QString title() const;
    QString subtitle() const;
    // The choice panel's buttons, in order.
    QList<SplashButton *> choices() const;
    QLineEdit *ssoField() const { return m_ssoEmail; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *ssoContinue() const { return m_ssoContinue; }
    QPushButton *emailAction() const { return m_emailAction; }
    QPushButton *skipButton() const { return m_skip; }
    QWidget *card() const { return m_card; }

Q_SIGNALS:
    void requestFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's colour and the card's shadow, under the lines.
    void paintBackdrop(QPainter &painter, QSize size);
    void refreshLinks();
    void fitCard();
    void buildChoices();
    QWidget *buildSSOForm();
    // "Back" to the choices, a space, then the panel's prominent `action`.
    QHBoxLayout *backRow(QWidget *panel, QPushButton *action);
    // A request starts, unless one runs or the address has no at sign.
    bool begin(bool needsAddress);
    QWidget *buildEmailForm();
    void refresh();
    void refreshHeading();
    void refreshProblem();
    void finish(std::optional<QString> problem);
    QString email() const;
    void setEmail(const QString &text);

    QPointer<AppModel> m_model;
    Mode m_mode = Mode::Choose;
    bool m_working = false;
    bool m_codeSent = false;
    std::optional<QString> m_problem;

    SplashCanvas *m_waves = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_panels = nullptr;
    QWidget *m_ssoForm = nullptr;
    QWidget *m_emailForm = nullptr;
    QLabel *m_legal = nullptr;
    QWidget *m_choices = nullptr;
    QVBoxLayout *m_choiceRows = nullptr;
    QLineEdit *m_ssoEmail = nullptr;
    QPushButton *m_ssoContinue = nullptr;
    QLineEdit *m_email = nullptr;
    QWidget *m_codeBox = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_sentTo = nullptr;
    QPushButton *m_emailAction = nullptr;
    ProblemLine *m_problemLine = nullptr;
    QPushButton *m_skip = nullptr;
};

} // namespace doduvadiv::app
