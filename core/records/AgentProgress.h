#pragma once

#include "base/JSON.h"

#include <QJsonObject>
#include <QStringList>

namespace doduvadiv {

// Progress of a running agent investigation; stored inside a suggested answer
// of a meeting file, so its keys are part of that file format.
struct AgentProgress {
    qint64 step = 0;     // the search step being run, from 1
    qint64 maxSteps = 0; // the run's step limit
    QStringList sources; // display names of the tools called in this step

    // All three keys required; throws DecodeError otherwise.
    static AgentProgress fromJson(const QJsonObject &object);
    static AgentProgress fromJson(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    bool operator==(const AgentProgress &) const = default;
};

} // namespace doduvadiv
