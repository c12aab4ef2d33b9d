#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace doduvadiv {

// The team's activity as it concerns one user.
struct TeamActivity {
    // Which team events notify the user; all on unless the user chose otherwise.
    struct NotifyPrefs {
        bool mentions = true;
        bool comments = true;
        bool assignments = true;
        bool done = true;
        bool guides = true;

        QJsonObject toJson() const;
        // Absent unless the data is a JSON object with the five flags.
        static std::optional<NotifyPrefs> fromData(const QByteArray &data);
        bool operator==(const NotifyPrefs &) const = default;
    };
};

} // namespace doduvadiv
