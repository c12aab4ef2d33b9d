/*
 * Converts step numbers and source names to and from JSON, with one template reading both the Qt
 * and the simdjson object so that both follow the same rules.
 */
#include "records/AgentProgress.h"

#include "base/JSON.h"
#include "base/SimdJSON.h"

namespace doduvadiv {

namespace {
// The rules, over a QJsonObject or a simdjson object alike.
template <typename Object> AgentProgress readAgentProgress(const Object &object) {
    JSON::BasicReader<Object> r(object, QStringLiteral("AgentProgress"));
    AgentProgress p;
    p.step = r.integer(QStringLiteral("step"));
    p.maxSteps = r.integer(QStringLiteral("maxSteps"));
    p.sources = r.stringList(QStringLiteral("sources"));
    return p;
}
} // namespace

AgentProgress AgentProgress::fromJson(const QJsonObject &object) { return readAgentProgress(object); }

AgentProgress AgentProgress::fromJson(const JSON::SimdObject &object) { return readAgentProgress(object); }

// These keys must match those in readAgentProgress: renaming one on a single side stops written
// records from being read back.
QJsonObject AgentProgress::toJson() const {
    return QJsonObject{{QStringLiteral("step"), step},
                       {QStringLiteral("maxSteps"), maxSteps},
                       {QStringLiteral("sources"), QJsonArray::fromStringList(sources)}};
}

} // namespace doduvadiv
