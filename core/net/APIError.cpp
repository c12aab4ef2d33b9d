/*
 * Builds the errors of an HTTP back end through named factories, each pairing a kind with the text
 * for the user. http() keeps the raw body for isModelProblem() and shows only what readable()
 * extracts from it.
 */
#include "net/APIError.h"

#include "base/Text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace doduvadiv {

APIError APIError::http(int status, const QString &body)
{
    // The body goes in last, so a "%1" inside the server's text is not taken for a placeholder.
    return APIError(Kind::HTTP, status, body, QStringLiteral("API error %1: %2").arg(status).arg(readable(body)));
}

APIError APIError::refused(const QString &reason)
{
    return APIError(Kind::Refused, 0, reason, QStringLiteral("Claude declined this request (") + reason + QStringLiteral(")"));
}

APIError APIError::noKey()
{
    return APIError(Kind::NoKey, 0, QString(), QStringLiteral("No Anthropic API key. Add one in Settings › AI."));
}

APIError APIError::empty()
{
    return APIError(Kind::Empty, 0, QString(), QStringLiteral("The model returned no text"));
}

QString APIError::readable(const QString &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QStringLiteral("error"));
        // Tries the nested message first, then a plain error string, then a top-level message. A
        // body that is no JSON object, or has none of these, falls through to its beginning.
        if (error.isObject() && error.toObject().value(QStringLiteral("message")).isString())
            return error.toObject().value(QStringLiteral("message")).toString();
        if (error.isString())
            return error.toString();
        if (object.value(QStringLiteral("message")).isString())
            return object.value(QStringLiteral("message")).toString();
    }
    return Text::prefix(body, 300);
}

bool APIError::isModelProblem() const
{
    if (m_kind != Kind::HTTP)
        return false;
    const QString body = m_body.toLower();
    // A 404 counts whatever its body says, a 400 only if it mentions a model; the phrases below
    // count with any other status too.
    if (m_status == 404)
        return true;
    if (m_status == 400 && body.contains(QLatin1String("model")))
        return true;
    for (const char *phrase : {"no longer available", "not found", "does not exist", "not supported"})
        if (body.contains(QLatin1String(phrase)))
            return true;
    return false;
}

} // namespace doduvadiv
