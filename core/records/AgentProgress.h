#pragma once

#include <QJsonObject>
#include <QStringList>

namespace doduvadiv {

// Progress of a running agent investigation; kept inside a suggested answer
// while the investigation searches.
struct AgentProgress {
    qint64 step = 0;     // the step being run, from 1
    qint64 maxSteps = 0; // the step limit of the run
    QStringList sources; // sources searched in this step

    bool operator==(const AgentProgress &) const = default;

    // Strict: all three keys are required.
    static AgentProgress fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

} // namespace doduvadiv
