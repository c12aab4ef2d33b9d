/*
 * Reads a proposed term from loosely typed JSON and writes it back. A field of the wrong type
 * falls back to a default or to absent, while a bad term rejects the whole candidate.
 */
#include "records/TermCandidate.h"

#include "base/Error.h"
#include "base/JSON.h"

#include <cmath>

namespace doduvadiv {

namespace {
// A whole JSON number that fits; text and fractions do not count.
std::optional<qint64> wholeNumber(const QJsonValue &v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Doubles hold every whole number exactly up to about 9.007e15, so the bound stays below that
    // and also keeps the cast to qint64 in range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}
} // namespace

TermCandidate TermCandidate::fromJson(const QJsonObject &o) {
    const QJsonValue term = o.value(QStringLiteral("term"));
    if (!term.isString())
        throw DecodeError(QStringLiteral("TermCandidate: term is missing or not text"));
    TermCandidate c;
    c.term = term.toString();
    // A 70 is kept, while 70.5, the text "70" or a missing key gives 50.
    c.unfamiliarity = wholeNumber(o.value(QStringLiteral("unfamiliarity"))).value_or(50);
    c.reason = JSON::lenientString(o, QStringLiteral("reason"));
    c.explanation = JSON::lenientString(o, QStringLiteral("explanation"));
    const QJsonValue lookup = o.value(QStringLiteral("needsWorkspaceLookup"));
    c.needsWorkspaceLookup = lookup.isBool() && lookup.toBool();
    c.source = JSON::lenientOptionalString(o, QStringLiteral("source"));
    c.heard = JSON::lenientOptionalString(o, QStringLiteral("heard"));
    // An empty text counts as absent, so a candidate that has this field always holds some
    // characters in it.
    if (c.heard && c.heard->isEmpty())
        c.heard.reset();
    return c;
}

QJsonObject TermCandidate::toJson() const {
    QJsonObject o{{QStringLiteral("term"), term},
                  {QStringLiteral("unfamiliarity"), unfamiliarity},
                  {QStringLiteral("reason"), reason},
                  {QStringLiteral("explanation"), explanation},
                  {QStringLiteral("needsWorkspaceLookup"), needsWorkspaceLookup}};
    JSON::insertOptional(o, QStringLiteral("source"), source);
    JSON::insertOptional(o, QStringLiteral("heard"), heard);
    return o;
}

} // namespace doduvadiv
