/*
 * Decides whether a message may state facts by cutting it into sentences and accepting the first
 * that has at least four words, does not open with an asking word and is not followed by a
 * question mark. Attached files settle the answer at once.
 */
#include "records/RememberCue.h"

#include "base/Text.h"

#include <QRegularExpression>
#include <QSet>

namespace doduvadiv::RememberBlock {

bool mayContainFacts(const QString &question, bool hasFiles) {
    if (hasFiles)
        return true;
    static const QSet<QString> askingWords{
        "what",  "who",       "when",      "where", "why",     "how",     "which",   "is",      "are",
        "was",   "were",      "do",        "does",  "did",     "can",     "could",   "would",   "should",
        "will",  "summarize", "summarise", "list",  "explain", "tell",    "show",    "give",    "write",
        "create", "make",     "draft",     "help",  "find",    "prepare", "translate", "compare", "please",
        "describe"};
    static const QRegularExpression sentenceEnds(QStringLiteral("[.!?\r\n]"));
    static const QRegularExpression wordBreaks(QStringLiteral("[^\\p{L}'\u2019]+"));
    for (const QString &piece : question.split(sentenceEnds, Qt::SkipEmptyParts)) {
        const QString sentence = Text::trimmedBlanks(piece);
        const QStringList words = sentence.toLower().split(wordBreaks, Qt::SkipEmptyParts);
        // The size test must come first, since words.first() needs a non-empty list and a blank
        // piece gives none.
        if (words.size() < 4 || askingWords.contains(words.first()))
            continue;
        // The split discards the ending mark, so the sentence is looked up in the question again
        // to see which character follows it.
        const qsizetype at = question.indexOf(sentence);
        if (at >= 0 && at + sentence.size() < question.size() && question.at(at + sentence.size()) == QLatin1Char('?'))
            continue;
        return true;
    }
    return false;
}

} // namespace doduvadiv::RememberBlock
