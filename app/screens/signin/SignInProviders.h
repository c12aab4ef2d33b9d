#pragma once

#include "team/TeamTools.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class ProviderButton;

// Browser sign-in with a work account from Google or Microsoft, at the top of
// the account sign-in form: a wave banner, one button per provider the
// account server offers, and the divider to the e-mail sign-in below. Shows
// nothing, and takes no room, while the server offers none (the list is
// asked for whenever the block or its host shows, until one comes). Main thread.
class SignInProviders : public QWidget {
    Q_OBJECT
public:
    static inline const QString bannerTitle = QStringLiteral("Sign in with your work account");
    static inline const QString dividerText = QStringLiteral("or use your email");

    explicit SignInProviders(AppModel &model, QWidget *parent = nullptr);

    QList<ProviderButton *> buttons() const;
    // Asks the server which providers it offers, unless they are known.
    static void ask(AppModel &model);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QPointer<AppModel> m_model;
    QWidget *m_block = nullptr;
    QVBoxLayout *m_buttons = nullptr;
};

} // namespace doduvadiv::app
