/*
 * Scans JSON text for a key instead of parsing it, because the text may stop at any character.
 * strings steps past the colon after the first match and collects quoted values; apply calls it
 * once for the opener and once for the points.
 */
#include "hints/PartialDraft.h"

#include "records/SuggestedAnswer.h"

namespace doduvadiv::PartialDraft {

QStringList strings(const QString &key, const QString &text, bool allowUnfinished) {
    QStringList result;
    const qsizetype at = text.indexOf(key); // literal, case-sensitive
    if (at < 0 || key.isEmpty())
        return result;
    const qsizetype colon = text.indexOf(QLatin1Char(':'), at + key.size());
    if (colon < 0)
        return result;
    const qsizetype n = text.size();
    qsizetype p = colon + 1;

    // If nothing but space has arrived after the colon, this stays false and the loop below finds
    // no value.
    bool isArray = false;
    for (qsizetype i = p; i < n; ++i) {
        if (!text.at(i).isSpace()) {
            isArray = text.at(i) == QLatin1Char('[');
            break;
        }
    }

    qsizetype i = p;
    while (i < n) {
        const QChar c = text.at(i);
        // Only brackets between strings get here, since the inner loop consumes those inside
        // quotes.
        if (c == QLatin1Char(']'))
            break;
        if (!isArray && !result.isEmpty())
            break;
        if (c == QLatin1Char('}'))
            break;
        if (c != QLatin1Char('"')) {
            ++i;
            continue;
        }
        // A string starts after the quote.
        QString value;
        bool closed = false;
        qsizetype j = i + 1;
        while (j < n) {
            const QChar s = text.at(j);
            if (s == QLatin1Char('"')) {
                closed = true;
                break;
            }
            if (s == QLatin1Char('\\')) {
                if (j + 1 >= n) { // a trailing backslash is dropped
                    j = n;
                    break;
                }
                const QChar e = text.at(j + 1);
                if (e == QLatin1Char('n'))
                    value += QLatin1Char('\n');
                else if (e == QLatin1Char('t'))
                    value += QLatin1Char('\t');
                else
                    value += e;
                j += 2;
                continue;
            }
            value += s;
            ++j;
        }
        // The text ran out inside the string. For {"points": ["a", "b the result is a alone, or a
        // and b with allowUnfinished.
        if (!closed) {
            // A cut between the halves of a surrogate pair shows nothing of it.
            if (!value.isEmpty() && value.back().isHighSurrogate())
                value.chop(1);
            if (allowUnfinished)
                result.append(value);
            break;
        }
        result.append(value);
        if (!isArray || j + 1 >= n)
            break;
        i = j + 1;
    }
    return result;
}

void apply(const QString &text, SuggestedAnswer &card) {
    const QStringList openers = strings(QStringLiteral("\"opener\""), text, true);
    if (!openers.isEmpty())
        card.opener = openers.first();
    // Unlike the opener, the points are replaced on every call, even by an empty list.
    card.points = strings(QStringLiteral("\"points\""), text, false);
}

} // namespace doduvadiv::PartialDraft
