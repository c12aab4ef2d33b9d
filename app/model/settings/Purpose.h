#pragma once

#include <QString>

namespace doduvadiv {

// What a language-model request is for; decides the model tier and a few
// tuning values of the runner built for it.
enum class Purpose { Hints, Research, Summary, Chat, Quick };

// The purpose's label in logs and telemetry ("hints", "summary", …).
QString purposeLabel(Purpose purpose);

} // namespace doduvadiv
