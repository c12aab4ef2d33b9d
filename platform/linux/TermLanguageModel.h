#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

namespace doduvadiv {

// A small n-gram model of the user's terms, as ARPA text, for interpolating
// with the general language model: each term is one sentence of its words
// (lower-case, as in the dictionary), so each word after the one before it
// in the term becomes very likely. Trigrams are written when a term has three
// words or more. Probabilities are absolute-discounted counts with Katz
// back-off weights. "<UNK>" stands for every other word: never predicted, and
// after it the terms' words are as likely as anywhere.
//
// Only a word that is a term on its own is made likely anywhere: a word of a
// longer term ("error" of "error budget") gets no probability of its own, so
// it is not heard alone where a sound-alike was said; the term as a whole
// still wins through its later words. The exception is a word the general
// model lacks (a name, a product word): nothing else could ever predict it.
namespace TermLanguageModel {

// Empty when no term has a word. `generalLacks`: words the general model
// cannot predict.
QByteArray arpa(const QList<QStringList> &terms, const QSet<QString> &generalLacks = {});

// The words arpa() gives a probability of their own (see above).
QSet<QString> boostedAlone(const QList<QStringList> &terms, const QSet<QString> &generalLacks = {});

} // namespace TermLanguageModel
} // namespace doduvadiv
