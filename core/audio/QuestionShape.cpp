#include "audio/QuestionShape.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <array>

namespace doduvadiv::QuestionShape {

namespace {
// Subjects an auxiliary is turned round before ("are we", "is there", "does the build").
const QSet<QString> &subjects() {
    static const QSet<QString> words{"i",      "you",     "we",      "they",     "he",       "she",       "it",
                                     "there",  "this",    "that",    "these",    "those",    "anyone",    "anybody",
                                     "someone", "somebody", "everyone", "everybody", "anything", "something", "the",
                                     "our",    "your",    "their",   "my",       "his",      "her",       "its",
                                     "all",    "any",     "every",   "each"};
    return words;
}
// Personal pronouns only: "do the math" is an instruction, "do we" a question.
const QSet<QString> &pronouns() {
    static const QSet<QString> words{"i", "you", "we", "they", "he", "she", "it", "there", "anyone", "someone"};
    return words;
}
// Auxiliaries that follow a question word ("when is", "where do").
const QSet<QString> &auxiliaries() {
    static const QSet<QString> words{"is",    "are",   "was",    "were",  "do",     "does",  "did",   "can",
                                     "could", "would", "will",   "should", "shall",  "has",   "have",  "had",
                                     "may",   "might", "must",   "am",    "isn't",  "aren't", "don't", "doesn't",
                                     "didn't", "can't", "won't", "what's", "where's", "when's", "how's", "who's"};
    return words;
}
// What follows an opening word when it only begins a clause or an
// exclamation: "what a day", "what we need is…", "who we hired".
const QSet<QString> &clauseStarts() {
    static const QSet<QString> words{"a", "an", "i", "we", "they", "he", "she", "it", "you", "this", "that"};
    return words;
}

enum class Follows {
    Anything,   // a question unless a clause or exclamation starts after it
    Auxiliary,  // a question only before an auxiliary or one of `also`
    Subject,    // an auxiliary turned round: a question only before a subject
    Pronoun,    // as Subject, personal pronouns only
};

struct Opening {
    const char *word;
    Follows follows;
    const char *also = ""; // more words it opens a question before, space-separated
};

// The one table of question openings.
const std::array<Opening, 44> kOpenings{{
    {"what", Follows::Anything},
    {"why", Follows::Anything},
    {"who", Follows::Anything},
    {"whose", Follows::Anything},
    {"which", Follows::Anything},
    {"what's", Follows::Anything},
    {"who's", Follows::Anything},
    {"where's", Follows::Anything},
    {"how's", Follows::Anything},
    {"when", Follows::Auxiliary},
    {"where", Follows::Auxiliary},
    {"how", Follows::Auxiliary, "many much long often far about come soon big else exactly close bad confident sure"},
    {"can", Follows::Subject},
    {"could", Follows::Subject},
    {"would", Follows::Subject},
    {"will", Follows::Subject},
    {"should", Follows::Subject},
    {"shall", Follows::Subject},
    {"may", Follows::Pronoun},
    {"might", Follows::Pronoun},
    {"must", Follows::Pronoun},
    {"is", Follows::Subject},
    {"are", Follows::Subject},
    {"was", Follows::Subject},
    {"were", Follows::Subject},
    {"am", Follows::Pronoun},
    {"has", Follows::Subject},
    {"have", Follows::Pronoun},
    {"had", Follows::Pronoun},
    {"do", Follows::Pronoun},
    {"does", Follows::Subject},
    {"did", Follows::Subject},
    {"isn't", Follows::Subject},
    {"aren't", Follows::Subject},
    {"wasn't", Follows::Subject},
    {"don't", Follows::Pronoun},
    {"doesn't", Follows::Subject},
    {"didn't", Follows::Subject},
    {"can't", Follows::Pronoun},
    {"won't", Follows::Pronoun},
    {"wouldn't", Follows::Pronoun},
    {"shouldn't", Follows::Pronoun},
    {"couldn't", Follows::Pronoun},
    {"haven't", Follows::Pronoun},
}};

// Openings that look like questions and are not.
const std::array<const char *, 4> kStatements{"which is why", "which means", "which was why", "how about that"};

const QSet<QString> &fillers() {
    static const QSet<QString> words{"so",  "and", "but", "okay", "ok",   "um",  "uh",    "well",
                                     "oh",  "hey", "also", "then", "right", "now", "alright", "yeah"};
    return words;
}

// The words as written (a recogniser writes the user's own names and
// acronyms with their capitals).
QStringList writtenWordsOf(const QString &text) {
    static const QRegularExpression notWord(QStringLiteral("[^\\p{L}\\p{N}'\\x{2019}]+"));
    QString written = text;
    written.replace(QChar(0x2019), QLatin1Char('\''));
    return written.split(notWord, Qt::SkipEmptyParts);
}

// A name or acronym as written: a capital or a digit anywhere in it (the
// recogniser writes dictionary words in lower case).
bool isName(const QString &word) {
    for (qsizetype i = 0; i < word.size(); ++i)
        if (word.at(i).isUpper() || word.at(i).isDigit())
            return true;
    return false;
}
} // namespace

bool isQuestion(const QString &text) {
    QStringList written = writtenWordsOf(text);
    while (written.size() > 1 && fillers().contains(written.first().toLower()))
        written.removeFirst();
    if (written.isEmpty())
        return false;
    QStringList words = written;
    for (QString &w : words)
        w = w.toLower();
    const QString opening = words.mid(0, 3).join(QLatin1Char(' '));
    for (const char *statement : kStatements)
        if (opening.startsWith(QLatin1String(statement)))
            return false;
    const QString next = words.value(1);
    for (const Opening &o : kOpenings) {
        if (words.first() != QLatin1String(o.word))
            continue;
        switch (o.follows) {
        case Follows::Anything:
            return !clauseStarts().contains(next);
        case Follows::Auxiliary:
            if (auxiliaries().contains(next))
                return true;
            return !next.isEmpty() && QString::fromLatin1(o.also).split(QLatin1Char(' ')).contains(next);
        case Follows::Subject:
            // "is Kubernetes running": a name stands for its subject.
            return subjects().contains(next) || (written.size() > 1 && isName(written.at(1)));
        case Follows::Pronoun:
            return pronouns().contains(next);
        }
    }
    return false;
}

QString punctuated(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('?')) || !isQuestion(trimmed))
        return text;
    return trimmed + QLatin1Char('?');
}

} // namespace doduvadiv::QuestionShape
