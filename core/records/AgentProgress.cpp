#include "records/AgentProgress.h"

#include "base/Json.h"

namespace doduvadiv {

AgentProgress AgentProgress::fromJson(const QJsonObject &object) {
    Json::Reader r(object, QStringLiteral("AgentProgress"));
    AgentProgress p;
    p.step = r.integer(QStringLiteral("step"));
    p.maxSteps = r.integer(QStringLiteral("maxSteps"));
    p.sources = r.stringList(QStringLiteral("sources"));
    return p;
}

QJsonObject AgentProgress::toJson() const {
    return QJsonObject{{QStringLiteral("step"), step},
                       {QStringLiteral("maxSteps"), maxSteps},
                       {QStringLiteral("sources"), QJsonArray::fromStringList(sources)}};
}

} // namespace doduvadiv
