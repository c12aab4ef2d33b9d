#pragma once
// A sync controller on machine A of a rig, the sync folder chosen; its
// neighbours are two fields the test sets and reads.
#include "base/Settings.h"
#include "model/settings/AppSettings.h"
#include "model/sync/SyncController.h"
#include "support/SyncRig.h"

#include <QSignalSpy>

namespace doduvadiv::test {

struct SyncControllerRig {
    class Neighbours : public SyncController::Neighbours {
    public:
        bool live = false;
        int reloads = 0;
        std::function<void()> settle; // the stores' queued saves, where a test has them
        bool meetingIsLive() const override { return live; }
        void settleSaves() override {
            if (settle)
                settle();
        }
        void reloadFromDisk() override { ++reloads; }
    };

    // The default schedule, or a quick one for tests of the timer.
    explicit SyncControllerRig(std::chrono::milliseconds interval = std::chrono::milliseconds(180'000),
                               std::chrono::milliseconds firstRun = std::chrono::milliseconds(2'000))
        : controller(SyncController::Config{.folder = rig.a,
                                            .workspace = std::nullopt,
                                            .settings = &settings,
                                            .clock = clock,
                                            .neighbours = &neighbours,
                                            .interval = interval,
                                            .firstRun = firstRun}) {
        Settings::setValue("syncFolder", rig.s);
    }

    // Runs one pass to its end.
    bool pass() {
        QSignalSpy done(&controller, &SyncController::passFinished);
        controller.syncNow();
        return controller.syncing() && done.wait(10000);
    }

    SyncRig rig;
    AppSettings settings;
    Neighbours neighbours;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    SyncController controller;
};

} // namespace doduvadiv::test
