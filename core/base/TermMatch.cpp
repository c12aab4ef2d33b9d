/*
 * Searches for terms with a regular expression built anew on each call from the escaped term and a
 * check on both neighbours. Blank terms are turned away before any search, and replaceAll() builds
 * on the positions from occurrences().
 */
#include "base/TermMatch.h"

namespace doduvadiv::TermMatch {

QRegularExpression pattern(const QString &term, Case sensitivity) {
    // A lookahead that fails everywhere; an empty term would otherwise match between any two
    // symbols.
    if (term.trimmed().isEmpty())
        return QRegularExpression(QStringLiteral("(?!)"));
    // "Java" is found in "Java, Go" but not in "JavaScript", and "C++" not in "C++11". Blanks
    // around a term are not trimmed and must match too.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (sensitivity == Case::Insensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    // Marks count with letters so an accent never starts a new word.
    return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}])") + QRegularExpression::escape(term) +
                                  QStringLiteral("(?![\\p{L}\\p{M}\\p{N}])"),
                              options);
}

bool contains(const QString &text, const QString &term, Case sensitivity) {
    if (term.trimmed().isEmpty())
        return false;
    return pattern(term, sensitivity).match(text).hasMatch();
}

std::vector<std::pair<qsizetype, qsizetype>> occurrences(const QString &text, const QString &term, Case sensitivity) {
    std::vector<std::pair<qsizetype, qsizetype>> out;
    if (term.trimmed().isEmpty())
        return out;
    auto it = pattern(term, sensitivity).globalMatch(text);
    while (it.hasNext()) {
        auto m = it.next();
        out.emplace_back(m.capturedStart(), m.capturedLength());
    }
    return out;
}

QString replaceAll(const QString &text, const QString &term, const QString &replacement, Case sensitivity) {
    const auto found = occurrences(text, term, sensitivity);
    if (found.empty())
        return text;
    QString out;
    qsizetype at = 0;
    // Positions refer to the original text, so inserted text is not searched again. For "cat" in
    // "a cat, cat" they are (2,3) and (7,3): "a " and ", " are copied between replacements.
    for (const auto &[start, length] : found) {
        out += QStringView(text).mid(at, start - at);
        out += replacement;
        at = start + length;
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace doduvadiv::TermMatch
