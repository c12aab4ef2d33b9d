#pragma once
// A real app model, signed out unless asked, on the loopback account server
// and the real keyring; what went to the browser is recorded.

#include "model/team/TeamModelRig.h"

#include "widgets/SetupParts.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace doduvadiv::test {

struct SignInRig : TeamModelRig {
    std::unique_ptr<AppModel> model;

    explicit SignInRig(bool signedIn = false, std::function<void(SignInRig &)> before = {})
        : TeamModelRig(signedIn, false) {
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/doduvadiv/doduvadiv.svg")));
        if (before)
            before(*this);
        model = build();
    }

    // A workspace at acme.test whose single sign-on is set up (and maybe required).
    void addSSO(bool required, std::optional<QString> name = QStringLiteral("Acme")) {
        FakeAccountServer::Team &team = server.addTeam(name.value_or(QStringLiteral("Acme")), "boss@acme.test",
                                                       QStringLiteral("acme.test"));
        team.sso = FakeAccountServer::Team::SSO{.issuer = "https://id.acme.test",
                                                .clientId = "c",
                                                .secret = "s",
                                                .required = required,
                                                .verified = true,
                                                .domainVerified = true,
                                                .dnsRecord = {}};
    }

    // The text a view shows, as drawn.
    static QString shown(const QWidget *w) {
        if (!w || !w->isVisibleTo(w->window()))
            return {};
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            return b->text();
        if (auto *l = qobject_cast<const QLabel *>(w))
            return l->text();
        return {};
    }
    static bool visible(const QWidget *w) { return w && w->isVisibleTo(w->window()); }
};

// The view as it looks in the light palette and the dark one.
inline void shootBothPalettes(QWidget *widget, const QString &name) {
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        widget->setPalette(dark ? darkPalette() : light);
        QCoreApplication::processEvents();
        saveShot(widget, name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
    QApplication::setPalette(light);
    widget->setPalette(light);
}

} // namespace doduvadiv::test
