#pragma once

#include <QUrl>

#include <functional>

namespace doduvadiv::app {

// The one way links leave the application. Links come from models, tools,
// calendars and teammates, so only http, https and mailto open; anything else
// is refused. The opener is the desktop's, or a recorder in tests. Main thread.
class LinkOpener {
public:
    using Opener = std::function<bool(const QUrl &)>;

    static bool isAllowed(const QUrl &url);
    // True when the link was handed to the opener and it took it.
    static bool open(const QUrl &url);
    // Replaces the desktop opener (tests); an empty function restores it.
    static void setOpener(Opener opener);
};

} // namespace doduvadiv::app
