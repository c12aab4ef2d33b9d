#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

// The demo's prepared screen states on made-up data: after the demo seed,
// the scene named on the command line opens its window, section, sheet or
// panel, sets what that screen needs and may schedule a timed step. Every
// scene ends with one window arrangement, so screenshots and recordings show
// windows of the same size and place. Everything goes through the model's and
// the windows' own operations. Main thread.
namespace DemoScenes {

using std::chrono::milliseconds;
// From the call to show(), on the main thread.
inline constexpr milliseconds arrangeAfter{800};
inline constexpr milliseconds askAfter{2500};
inline constexpr milliseconds briefingAfter{2500};
inline constexpr milliseconds briefingClosesAfter{11000};

// Every scene name, in the order they are compared.
QStringList names();
// Puts the model's scene in place; an unknown name, or none, gives the home
// page. Delayed steps run only while the model is there.
void show(AppModel &model);

} // namespace DemoScenes

} // namespace doduvadiv::app
