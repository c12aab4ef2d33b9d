#pragma once

#include <QSet>
#include <QString>

namespace doduvadiv::Keywords {

// The keyword tokenizer that meeting search, the learned memory and space
// suggestions share: lower-cased runs of letter-or-number characters
// (grapheme clusters judged by their first code point) of at least 3
// characters, minus a small stop-word list. Other features keep their own
// tokenizers (EchoFilter::words, TextMatch::terms).
QSet<QString> words(const QString &text);

// The stop words `words` leaves out.
const QSet<QString> &stopWords();

} // namespace doduvadiv::Keywords
