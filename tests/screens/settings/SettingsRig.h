#pragma once

#include "support/ModelDoubles.h"

#include "screens/settings/SettingsView.h"

#include "support/AppModelRig.h"
#include "support/UiShots.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QPalette>

namespace doduvadiv::test {

// A real app model on a private root with the settings screen wired as the
// application wires it, the addresses it was asked to open, and pictures in
// light and dark.
struct SettingsRig {
    AppModelRig rig;
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    std::unique_ptr<AppModel> model;

    explicit SettingsRig(std::shared_ptr<PanelPresenter> panel = {}) {
        rig.panel = std::move(panel);
        AppServices services = rig.services();
        services.openURL = [opened = opened](const QUrl &url) {
            opened->append(url);
            return true;
        };
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        test::started(*model);
    }

    std::unique_ptr<app::SettingsView> view(QSize size = {760, 900}) const {
        auto view = std::make_unique<app::SettingsView>(*model, app::ScreenTable::desktop());
        view->resize(size);
        return view;
    }

    // The screen on its stored tab, whole (not only what the scroll area
    // shows), in the light and the dark palette: each built under its
    // palette, as the application builds it under the desktop's.
    void shots(const QString &name) const {
        const QPalette light = QApplication::palette();
        for (const bool dark : {false, true}) {
            if (dark)
                QApplication::setPalette(test::darkPalette());
            auto shown = view();
            shown->setAutoFillBackground(true);
            shown->show();
            shown->resize(760, qMax(600, shown->form()->sizeHint().height() + 120));
            QCoreApplication::processEvents();
            saveShot(shown.get(), name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
        QApplication::setPalette(light);
    }
};

} // namespace doduvadiv::test

Q_DECLARE_METATYPE(doduvadiv::app::SettingsTab)
