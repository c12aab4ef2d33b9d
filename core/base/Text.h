#pragma once

#include <QString>
#include <QStringList>

namespace doduvadiv::Text {

// Lengths and cuts in user-perceived characters (grapheme clusters).
qsizetype characterCount(const QString &text);
// The first n characters; the whole text when it is shorter.
QString prefix(const QString &text, qsizetype n);
// The last n characters.
QString suffix(const QString &text, qsizetype n);
// The first n characters followed by `ellipsis` when the text was longer.
QString truncated(const QString &text, qsizetype n, const QString &ellipsis = QStringLiteral("…"));
// Splits into grapheme clusters.
QStringList characters(const QString &text);
// Whether the text comes back unchanged from UTF-8: no unpaired surrogate.
bool survivesUTF8(const QString &text);

// Trims at both ends; characters inside stay. One rule each:
// white space and line breaks (Unicode white space);
QString trimmed(const QString &text);
// blanks: tabs and every space separator (Unicode Zs: the space, the
// no-break space, the ideographic space…), keeping line breaks;
QString trimmedBlanks(const QString &text);
// the same rule on a view: a line of Markdown or chat text;
QString trimmedHorizontal(QStringView text);
// white space, line breaks and Unicode punctuation (categories P*);
QString trimmedPunctuation(const QString &text);
// the given characters.
QString trimmedOf(const QString &text, QStringView characters);
// Lower-cased and trimmed of white space and punctuation: the key many
// records use to compare titles and terms.
QString normalizedKey(const QString &text);
// True when the text holds nothing but white space.
bool isBlank(const QString &text);
// Collapses runs of white space into one blank and trims.
QString collapsedWhitespace(const QString &text);

// Where `needle` first occurs at or after `from` (exact, case-sensitive), or
// -1. Looks for its first character with a vector search and compares only
// there: for a streamed reply checked for a few rare markers on every event.
qsizetype find(QStringView text, QStringView needle, qsizetype from = 0);

} // namespace doduvadiv::Text
