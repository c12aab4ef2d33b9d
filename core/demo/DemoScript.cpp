#include "demo/DemoScript.h"

namespace doduvadiv::Demo {

std::vector<UpcomingMeeting> upcoming(const QDateTime &) { return {}; }

const std::vector<Step> &script() {
    static const std::vector<Step> steps;
    return steps;
}

} // namespace doduvadiv::Demo
