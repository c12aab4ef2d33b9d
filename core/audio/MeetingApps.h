#pragma once

#include "audio/AudioProcessList.h"

#include <QString>
#include <optional>
#include <vector>

namespace doduvadiv {

// The table of known meeting applications (browsers included, so a call in a
// browser tab counts). macOS rows match a bundle identifier by prefix; Linux
// rows match the executable name or the audio client's application name
// exactly, ignoring case. Application ids (Flatpak) also go through the prefix rows.
class MeetingApps {
public:
    enum class Match { BundlePrefix, Binary, ApplicationName };
    struct Row {
        Match match;
        QString pattern;
        QString displayName;
    };

    static const std::vector<Row> &rows();

    // Display name of the application a process belongs to, or nothing.
    static std::optional<QString> displayName(const AudioProcess &process);
};

} // namespace doduvadiv
