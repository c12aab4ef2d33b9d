#include "records/ExtractedTask.h"

#include "base/Error.h"
#include "base/Json.h"

namespace doduvadiv {

ExtractedTask ExtractedTask::fromJson(const QJsonObject &o) {
    const QJsonValue task = o.value(QStringLiteral("task"));
    if (!task.isString())
        throw DecodeError(QStringLiteral("ExtractedTask: task is missing or not text"));
    return ExtractedTask(task.toString(), Json::lenientOptionalString(o, QStringLiteral("due")),
                         Json::lenientOptionalString(o, QStringLiteral("priority")),
                         Json::lenientOptionalString(o, QStringLiteral("why")));
}

QJsonObject ExtractedTask::toJson() const {
    QJsonObject o{{QStringLiteral("task"), task}};
    Json::insertOptional(o, QStringLiteral("due"), due);
    Json::insertOptional(o, QStringLiteral("priority"), priority);
    Json::insertOptional(o, QStringLiteral("why"), why);
    return o;
}

} // namespace doduvadiv
