#pragma once

#include "support/AppModelRig.h"

#include "base/AppPaths.h"

#include <QList>
#include <chrono>
#include <memory>

namespace doduvadiv::test {

// A real app model in demo mode whose playback waits are recorded instead of
// slept: each recorded wait moves the manual clock on by its length and
// yields once. With `hold` set, every wait sleeps until it is cancelled.
struct DemoRig : AppModelRig {
    using ms = std::chrono::milliseconds;
    std::shared_ptr<QList<ms>> waits = std::make_shared<QList<ms>>();
    std::shared_ptr<bool> hold = std::make_shared<bool>(false);

    std::unique_ptr<AppModel> buildDemo(const std::optional<QString> &scene = std::nullopt) const {
        AppServices s = services();
        s.demo = true;
        s.demoScene = scene;
        s.timing.pace = [waits = waits, hold = hold, clock = clock](ms wait, CancelToken token) {
            waits->append(wait);
            if (*hold)
                return sleepFor(ms(std::chrono::hours(1)), token);
            clock->advance(double(wait.count()) / 1000.0);
            return sleepFor(ms(0), token);
        };
        auto model = std::make_unique<AppModel>(AppPaths::dataFolder(std::nullopt), s);
        if (!started(*model))
            qWarning("the demo model's start-up did not finish");
        return model;
    }
};

} // namespace doduvadiv::test
