#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace doduvadiv {

// A small n-gram model of the user's terms, as ARPA text, for interpolating
// with the general language model: each term is one sentence of its words
// (lower-case, as in the dictionary), so its words become likely anywhere
// and each word after the one before it in the term very likely. Trigrams
// are written when a term has three words or more. Probabilities are
// absolute-discounted counts with Katz back-off weights, so every
// distribution sums to one. "<UNK>" stands for every other word: never
// predicted, and after it the terms' words are as likely as anywhere.
namespace TermLanguageModel {

// Empty when no term has a word.
QByteArray arpa(const QList<QStringList> &terms);

} // namespace TermLanguageModel
} // namespace doduvadiv
