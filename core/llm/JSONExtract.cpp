/*
 * Cuts the likely JSON spans out of a model's reply and words the error for when none of them
 * decodes.
 */
#include "llm/JSONExtract.h"

#include "base/Text.h"

namespace doduvadiv {

QStringList JSONExtract::candidates(const QString &reply)
{
    QStringList out;
    // For {"topics":["a"]} this gives ["a"] first, then the whole object.
    for (const auto &[open, close] : {std::pair{QLatin1Char('['), QLatin1Char(']')}, std::pair{QLatin1Char('{'), QLatin1Char('}')}}) {
        const qsizetype first = reply.indexOf(open);
        const qsizetype last = reply.lastIndexOf(close);
        if (first >= 0 && last >= 0 && first < last)
            out << reply.mid(first, last - first + 1);
    }
    return out;
}

DecodeError JSONExtract::noJSON(const QString &typeName, const QString &reply)
{
    return DecodeError(QStringLiteral("No ") + typeName + QStringLiteral(" JSON in: ") + Text::prefix(reply, 300));
}

} // namespace doduvadiv
