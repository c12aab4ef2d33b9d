#pragma once

#include <optional>

namespace doduvadiv::app {

// The desktop's "reduce motion": GNOME's "enable-animations" of
// "org.gnome.desktop.interface" turned off. Animations run where the schema
// is missing. Read once per process, the first time an animation asks (the
// settings library is loaded then, not at start). Main thread.
class ReduceMotion {
public:
    static bool isOn();
    // For tests: a fixed answer, or none to read the desktop again.
    static void setOverride(std::optional<bool> on);
};

} // namespace doduvadiv::app
