#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace doduvadiv {

// Pronunciations for words the recogniser's dictionary lacks (names,
// product words), from espeak-ng's US-English phonemes mapped by one table
// to the phone set of the US-English acoustic model. Asks libespeak-ng in
// the process (the espeak-ng program as a child when the library cannot be
// loaded): call it off the audio and main threads.
namespace EspeakPhonemes {

// espeak-ng's phonemes of each word, as it writes them with "-x --sep=_"
// ("k_j_'u:_b_3_n_,i:_t_s"); a word it could not say is left out.
QHash<QString, QString> phonemesOf(const QStringList &words);

// Loads and starts the library (tens of milliseconds, once per process), so
// the first words asked for later do not wait for it.
void warmUp();

// The shared objects the library's load mapped (none before it, or when it
// was mapped already); never loads it.
QSet<QByteArray> libraries();

// The model's phones for espeak-ng phonemes ("K Y UW B ER N IY T S"), or
// nothing when one of them has no counterpart in the table.
std::optional<QString> toModelPhones(const QString &espeak);

} // namespace EspeakPhonemes
} // namespace doduvadiv
