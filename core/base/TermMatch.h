#pragma once

#include <QRegularExpression>
#include <QString>
#include <utility>
#include <vector>

namespace doduvadiv::TermMatch {

// Whole-term matching of glossary terms and corrections. A term matches where
// it is not glued to a letter or digit on either side; unlike \b this works for
// terms that begin or end with symbols ("C++", ".NET", "Node.js").

enum class Case { Insensitive, Sensitive };

// The pattern for one term; an empty or blank term gives an invalid pattern
// that matches nothing.
QRegularExpression pattern(const QString &term, Case sensitivity = Case::Insensitive);

// Whether the term occurs in the text as a whole term.
bool contains(const QString &text, const QString &term, Case sensitivity = Case::Insensitive);

// Start and length (in code units) of every non-overlapping occurrence, in order.
std::vector<std::pair<qsizetype, qsizetype>> occurrences(const QString &text, const QString &term,
                                                         Case sensitivity = Case::Insensitive);

// Replaces every whole-term occurrence by `replacement` taken literally.
QString replaceAll(const QString &text, const QString &term, const QString &replacement,
                   Case sensitivity = Case::Insensitive);

} // namespace doduvadiv::TermMatch
