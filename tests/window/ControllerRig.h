#pragma once
// The main window's controller on a real app model over the test's data
// root, as the program wires them; and a filter that notes any paint.

#include "support/ModelDoubles.h"
#include "support/ShellRig.h"

#include "base/AppPaths.h"
#include "window/MainWindowController.h"
#include "widgets/ScreenTable.h"

#include <QEvent>
#include <QObject>

#include <memory>

namespace doduvadiv::test {

struct ControllerRig {
    std::shared_ptr<app::MainWindowController> controller =
        std::make_shared<app::MainWindowController>(app::ScreenTable::desktop());
    std::unique_ptr<AppModel> model;
    ControllerRig() {
        auto recorder = std::make_shared<WindowRecorder>();
        AppServices services = recordedServices(recorder);
        services.mainWindow = controller;
        model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), std::move(services));
        started(*model);
        controller->setModel(model.get());
    }
};

struct PaintSeen : QObject {
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace doduvadiv::test
