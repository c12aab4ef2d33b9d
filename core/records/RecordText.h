#pragma once

#include <QString>

namespace doduvadiv::RecordText {

// Removes white space, line breaks and Unicode punctuation (categories P*)
// from both ends; characters inside stay.
QString trimPunctuation(const QString &text);
// Removes only spaces and tabs from both ends (line breaks stay).
QString trimSpacesTabs(const QString &text);
// Removes white space and line breaks from both ends.
QString trimWhitespace(const QString &text);
// Lower-cased and trimmed of white space and punctuation: the key many
// records use to compare titles and terms.
QString normalizedKey(const QString &text);

// Unicode tests on one code point.
bool isWhitespace(char32_t c);
bool isPunctuation(char32_t c);

} // namespace doduvadiv::RecordText
