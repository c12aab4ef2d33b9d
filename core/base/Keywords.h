#pragma once

#include <QSet>
#include <QString>

namespace doduvadiv::Keywords {

// The word tokenizer of the program (meeting search, memory, spaces, repeat
// checks, tool and source choice, dates): lower-cased runs of letter-or-number
// characters (grapheme clusters judged by their first code point, so a
// combining mark stays in its word), as a set. What differs between callers
// is the rule's fields; the default is the keyword rule of meeting search
// and memory.
struct Rule {
    qsizetype minCharacters = 3;
    bool numbers = true;   // digits and other numbers belong to words; otherwise they separate them
    bool stopWords = true; // leave out stopWords()
};
QSet<QString> words(const QString &text, Rule rule = {});

// The stop words `words` leaves out.
const QSet<QString> &stopWords();

} // namespace doduvadiv::Keywords
