#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Pronunciations for words the recogniser's dictionary lacks (names,
// product words), from espeak-ng's US-English phonemes mapped by one table
// to the phone set of the US-English acoustic model. Runs espeak-ng as a
// child process and waits for it: call it off the audio and main threads.
namespace EspeakPhonemes {

// espeak-ng's phonemes of each word, as it writes them with "-x --sep=_"
// ("k_j_'u:_b_3_n_,i:_t_s"); a word it could not say is left out. One
// child process for all the words.
QHash<QString, QString> phonemesOf(const QStringList &words);

// The model's phones for espeak-ng phonemes ("K Y UW B ER N IY T S"), or
// nothing when one of them has no counterpart in the table.
std::optional<QString> toModelPhones(const QString &espeak);

} // namespace EspeakPhonemes
} // namespace doduvadiv
