/*
 * Turns text into a set of lower-case words by walking it one grapheme cluster at a time. Letters
 * extend the current run, as do numbers when the rule allows them; anything else ends it, and only
 * then are the length and stop-word tests made. Repeated words collapse in the set and their order
 * is lost.
 */
#include "base/Keywords.h"

#include <QTextBoundaryFinder>

namespace doduvadiv::Keywords {

const QSet<QString> &stopWords() {
    static const QSet<QString> stop{
        QStringLiteral("the"),   QStringLiteral("and"),   QStringLiteral("for"),   QStringLiteral("with"),
        QStringLiteral("that"),  QStringLiteral("this"),  QStringLiteral("from"),  QStringLiteral("what"),
        QStringLiteral("when"),  QStringLiteral("were"),  QStringLiteral("have"),  QStringLiteral("about"),
        QStringLiteral("into"),  QStringLiteral("your"),  QStringLiteral("their"), QStringLiteral("there"),
        QStringLiteral("they"),  QStringLiteral("will"),  QStringLiteral("would"), QStringLiteral("could"),
        QStringLiteral("should"), QStringLiteral("been"), QStringLiteral("meeting")};
    return stop;
}

QSet<QString> words(const QString &text, Rule rule) {
    const QSet<QString> &stop = stopWords();
    const QString lower = text.toLower();
    QSet<QString> out;
    // A word is a contiguous run of the lower-cased text: keep its bounds and
    // cut it out once, instead of building a string per character.
    qsizetype start = 0, end = 0, count = 0;
    const auto flush = [&] {
        // Length is counted in graphemes, not UTF-16 units. With the default rule "Q3 plan" gives
        // only "plan", since "q3" counts 2. Testing count > 0 keeps empty words out even when
        // minCharacters is 0.
        if (count > 0 && count >= rule.minCharacters) {
            QString word = lower.mid(start, end - start);
            if (!rule.stopWords || !stop.contains(word))
                out.insert(std::move(word));
        }
        count = 0;
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype at = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        char32_t c = lower.at(at).unicode();
        // A code point stored as a surrogate pair must be joined before it is classified, as half
        // a pair is not a letter.
        if (lower.at(at).isHighSurrogate() && next - at > 1)
            c = QChar::surrogateToUcs4(lower.at(at), lower.at(at + 1));
        if (rule.numbers ? QChar::isLetterOrNumber(c) : QChar::isLetter(c)) {
            if (count == 0)
                start = at;
            end = next;
            ++count;
        } else {
            flush();
        }
        at = next;
    }
    // A word that runs to the end of the text has no separator after it to flush it.
    flush();
    return out;
}

} // namespace doduvadiv::Keywords
