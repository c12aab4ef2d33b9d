/*
 * Converts an action item to and from a JSON object, insisting only on its main text and reading
 * the remaining fields leniently.
 */
#include "records/ExtractedTask.h"

#include "base/Error.h"
#include "base/JSON.h"

namespace doduvadiv {

ExtractedTask ExtractedTask::fromJson(const QJsonObject &o) {
    const QJsonValue task = o.value(QStringLiteral("task"));
    // Checked before anything is built, so a failed read leaves no partial task. An empty string
    // passes, since only the type is tested.
    if (!task.isString())
        throw DecodeError(QStringLiteral("ExtractedTask: task is missing or not text"));
    return ExtractedTask(task.toString(), JSON::lenientOptionalString(o, QStringLiteral("due")),
                         JSON::lenientOptionalString(o, QStringLiteral("priority")),
                         JSON::lenientOptionalString(o, QStringLiteral("why")));
}

QJsonObject ExtractedTask::toJson() const {
    QJsonObject o{{QStringLiteral("task"), task}};
    JSON::insertOptional(o, QStringLiteral("due"), due);
    JSON::insertOptional(o, QStringLiteral("priority"), priority);
    JSON::insertOptional(o, QStringLiteral("why"), why);
    return o;
}

} // namespace doduvadiv
