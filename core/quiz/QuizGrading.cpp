/*
 * Builds the prompts that ask a model to grade an explanation, and computes a rough local score by
 * comparing words. The prompt side picks one of two texts, depending on whether the question
 * carries its own wording. The local side reduces both the answer and the expected meaning to sets
 * of shortened words, then measures how much of the meaning's set the answer covers. Both prompts
 * ask for the JSON fields that Grade::fromJson reads, so a renamed field has to change in both
 * places.
 */
#include "quiz/Quiz.h"

#include "base/Text.h"

#include <QSet>

#include <algorithm>

namespace doduvadiv::Quiz {

// A question without `asked` is a glossary term and goes to the three-argument form. The band
// starting at 70 in both prompts lines up with passMark; moving one without the others changes
// which answers pass.
QString gradePrompt(const Question &question, const QString &answer) {
    if (!question.asked)
        return gradePrompt(question.term, question.meaning, answer);
    return QStringLiteral("A person is getting ready for a meeting and answered a question about it in their own "
                          "words. Grade how well their answer matches the expected one. Judge the facts, not the "
                          "wording: shorter phrasing and informal language are fine. Spelling mistakes don't "
                          "matter.\n\nQUESTION: ") +
           *question.asked + QStringLiteral("\nEXPECTED ANSWER (from their briefing): ") + question.meaning +
           QStringLiteral("\nTHEIR ANSWER: ") + answer +
           QStringLiteral("\n\nScore 0-100: 90+ the same facts with the important specifics; 70-89 the core right, "
                          "a detail missing; 40-69 partly right or too vague to rely on in the meeting; below 40 "
                          "wrong or empty.\n\nReply with ONLY this JSON:\n{\"score\": 0, \"feedback\": \"one short "
                          "sentence to the person, encouraging and specific\", \"missing\": \"the key fact they "
                          "left out, or null\"}");
}

QString gradePrompt(const QString &term, const QString &meaning, const QString &answer) {
    return QStringLiteral("A person is learning the jargon used at their work and explained a term in their own "
                          "words. Grade how well their explanation matches the meaning. Judge the idea, not the "
                          "wording: synonyms, shorter phrasing and informal language are fine. Spelling mistakes "
                          "don't matter.\n\nTERM: ") +
           term + QStringLiteral("\nMEANING (from their glossary): ") + meaning +
           QStringLiteral("\nTHEIR EXPLANATION: ") + answer +
           QStringLiteral("\n\nScore 0-100: 90+ the same idea with the important specifics; 70-89 the core idea "
                          "right, a detail missing; 40-69 partly right or too vague to be useful; below 40 wrong, "
                          "a different thing, or empty.\n\nReply with ONLY this JSON:\n{\"score\": 0, "
                          "\"feedback\": \"one short sentence to the person, encouraging and specific\", "
                          "\"missing\": \"the key idea they left out, or null\"}");
}

// Compared with words already lower-cased and cut to six characters, so an entry with capitals or
// more than six letters would never match. Words under three characters need no entry, as their
// length drops them.
const QStringList &stopWords() {
    static const QStringList words{"the",   "and",   "for",  "with", "that", "this", "from", "into",
                                   "used",  "uses",  "their", "which", "when", "what", "where", "your",
                                   "they",  "them",  "have", "has",  "are",  "was"};
    return words;
}

namespace {
constexpr qsizetype wordCharacters = 6;
constexpr qsizetype shortestWord = 3;

bool startsWithLetterOrNumber(const QString &cluster) {
    if (cluster.isEmpty())
        return false;
    // A character outside the basic plane takes two UTF-16 units, and half a pair is not a letter
    // by itself, so the pair is joined before the test.
    char32_t c = cluster.at(0).unicode();
    if (cluster.at(0).isHighSurrogate() && cluster.size() > 1 && cluster.at(1).isLowSurrogate())
        c = QChar::surrogateToUcs4(cluster.at(0), cluster.at(1));
    return QChar::isLetterOrNumber(c);
}

// Lower-cased words cut to six characters, short words and stop words
// dropped, each once. A character (grapheme cluster) belongs to a word when
// its first code point is a letter or number, so an accent stays with its letter.
QSet<QString> scoreWords(const QString &text) {
    static const QSet<QString> stops(stopWords().begin(), stopWords().end());
    QSet<QString> out;
    QString word;
    qsizetype length = 0;
    // Ends the current word and resets both variables, so calling it on several separators in a
    // row adds nothing.
    const auto finish = [&] {
        if (length >= shortestWord && !stops.contains(word))
            out.insert(word);
        word.clear();
        length = 0;
    };
    for (const QString &cluster : Text::characters(text.toLower())) {
        if (!startsWithLetterOrNumber(cluster)) {
            finish();
            continue;
        }
        // The text stops growing at six characters while the length goes on counting: "deployment"
        // and "deployed" both become "deploy" and match each other.
        if (length < wordCharacters)
            word += cluster;
        ++length;
    }
    // Text that ends in a letter or number has no separator after it, so its last word is stored
    // here.
    finish();
    return out;
}
} // namespace

int roughScore(const QString &answer, const QString &meaning) {
    const QSet<QString> meaningWords = scoreWords(meaning);
    const QSet<QString> answerWords = scoreWords(answer);
    // Guards the division below when the meaning has no usable words, and scores an answer such as
    // "no" as 0.
    if (meaningWords.isEmpty() || answerWords.isEmpty())
        return 0;
    const auto overlap = std::count_if(meaningWords.begin(), meaningWords.end(),
                                       [&](const QString &w) { return answerWords.contains(w); });
    // Dividing by the meaning's words alone means extra words in the answer cost nothing. The
    // factor 130 lets partial cover reach full marks: 3 of 4 words give 97.5, cut to 97, while 8
    // of 10 give 104, held to 100. Half the words give 65, under passMark.
    const double score = double(overlap) / double(meaningWords.size()) * 130;
    return int(std::min(100.0, std::trunc(score)));
}

} // namespace doduvadiv::Quiz
