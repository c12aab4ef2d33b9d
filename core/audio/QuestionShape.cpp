#include "audio/QuestionShape.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <array>

namespace doduvadiv::QuestionShape {

namespace {
QSet<QString> wordSet(const char *words) {
    const QStringList list = QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(list.cbegin(), list.cend());
}

// Subjects an auxiliary is turned round before ("are we", "is there", "does the build").
const QSet<QString> &subjects() {
    static const QSet<QString> words = wordSet("i you we they he she it there this that these those anyone anybody "
                                               "someone somebody everyone everybody anything something");
    return words;
}
// Words that open a noun phrase ("can the team", "will our customers", "is every region").
const QSet<QString> &determiners() {
    static const QSet<QString> words = wordSet("the a an our your their my his her its all any every each both "
                                               "either neither some no this that these those");
    return words;
}
// Personal pronouns only: "do the math" is an instruction, "do we" a question.
const QSet<QString> &pronouns() {
    static const QSet<QString> words = wordSet("i you we they he she it there anyone someone");
    return words;
}
// Pronouns that take a plural verb ("do we", "have they").
const QSet<QString> &pluralPronouns() {
    static const QSet<QString> words = wordSet("i you we they these those");
    return words;
}
// Auxiliaries that follow a question word ("when is", "where do").
const QSet<QString> &auxiliaries() {
    static const QSet<QString> words =
        wordSet("is are was were do does did can could would will should shall has have had may might must am isn't "
                "aren't don't doesn't didn't can't won't what's where's when's how's who's");
    return words;
}
// What follows an opening word when it only begins a clause or an
// exclamation: "what a day", "what we need is…", "who we hired".
const QSet<QString> &clauseStarts() {
    static const QSet<QString> words = wordSet("a an i we they he she it you this that");
    return words;
}
// After "is", "did"…: words that carry on a sentence whose subject came
// before the pause ("…the plan | is to ship on friday"), so no subject
// follows the auxiliary.
const QSet<QString> &clauseGoesOn() {
    static const QSet<QString> words = wordSet("to not also just because so and but or very really still like going "
                                               "gonna being been too actually probably definitely");
    return words;
}
// Words that begin a second clause after an inverted conditional ("should
// you need anything, let me know"; "should it fail, we'll roll back").
const QSet<QString> &secondClause() {
    static const QSet<QString> words = wordSet("let please feel reach don't then we'll i'll you'll they'll it'll we'd "
                                               "i'd you'd they'd it'd i'm we're you're i've we've");
    return words;
}

enum class Follows {
    Anything,    // a question unless a clause or exclamation starts after it
    Auxiliary,   // a question only before an auxiliary or one of `also`
    Subject,     // an auxiliary turned round: a question before a subject or a noun phrase
    AnyWord,     // as Subject, or before any word that does not carry a clause on
    Pronoun,     // as Subject, personal pronouns only
    Plural,      // an auxiliary that is also a verb ("do", "have"): a question before a plural subject only
    Conditional, // as Subject, unless a second clause follows or `also` comes after the subject
    Opening,     // the words alone open a question
    Statement,   // the words open a statement however they go on
    Tag,         // at the end, after a clause, not after a word of `also`: a question tag
};

struct Shape {
    const char *words; // one or more words, lower case
    Follows follows;
    const char *also = ""; // space-separated words the rule names
};

// The one table of question shapes: how a question opens, the openings that
// look like one and are not, and the tags a statement becomes a question by.
// The first opening that matches decides; tags are read when no opening made
// the line a question.
const Shape kShapes[] = {
    // statements that open as questions do
    {"which is why", Follows::Statement},
    {"which means", Follows::Statement},
    {"which was why", Follows::Statement},
    {"how about that", Follows::Statement},
    {"were it", Follows::Statement}, // "were it not for the delay…"
    {"had", Follows::Statement},     // "had we known…", "had he married…"
    // openings without a question word
    {"any update on", Follows::Opening},
    {"any updates on", Follows::Opening},
    {"any news on", Follows::Opening},
    {"any word on", Follows::Opening},
    {"any thoughts on", Follows::Opening},
    {"how about", Follows::Opening},
    {"what about", Follows::Opening},
    {"is it ok if", Follows::Opening},
    {"is it okay if", Follows::Opening},
    {"mind if", Follows::Opening},
    // question words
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
    {"how", Follows::Auxiliary, "many much long often far come soon big else exactly close bad confident sure"},
    // auxiliaries turned round
    {"can", Follows::Subject},
    {"could", Follows::Subject},
    {"would", Follows::Subject},
    {"will", Follows::Subject},
    {"should", Follows::Conditional},
    {"shall", Follows::Subject},
    {"may", Follows::Pronoun},
    {"might", Follows::Pronoun},
    {"must", Follows::Pronoun},
    {"is", Follows::AnyWord},
    {"are", Follows::AnyWord},
    {"was", Follows::AnyWord},
    {"were", Follows::Conditional, "to"}, // "were we to lose them…"
    {"am", Follows::Pronoun},
    {"has", Follows::AnyWord}, // "has sarah signed": names come in lower case
    {"have", Follows::Plural},
    {"do", Follows::Plural},
    {"does", Follows::AnyWord},
    {"did", Follows::AnyWord},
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
    // tags at the end
    {"isn't it", Follows::Tag},
    {"aren't we", Follows::Tag},
    {"don't we", Follows::Tag},
    {"don't you", Follows::Tag},
    {"doesn't it", Follows::Tag},
    {"right", Follows::Tag,
     "that's that is all exactly turn quite it's was were are be alright left go just on to the right not absolutely "
     "totally i'm we're they're he's she's you're so sounds seems get got do did done"},
    {"correct", Follows::Tag,
     "is that's are be was were it's you're not politically absolutely exactly that the i'm we're they're"},
    {"yeah", Follows::Tag, "oh uh um yeah and so well ok okay right ah yes"},
    {"no", Follows::Tag,
     "is say said says answer was definitely probably certainly just oh yes or means mean the a to with and that's "
     "it's absolutely i we you they there's have has had got of by in for no is was"},
    {"or not", Follows::Tag},
    // the recogniser's spelling of a final "no" ("coming tomorrow know")
    {"know", Follows::Tag,
     "i you we they he she me us them him her who to don't didn't doesn't let would will do does did should could might may must "
     "really even ever already want wanted need needed"},
};

// Words a question may start with and that tell nothing ("so um what is…").
const QSet<QString> &fillers() {
    static const QSet<QString> words =
        wordSet("so and but okay ok um uh well oh hey also then right now alright yeah");
    return words;
}
// A clause needs this many words before its tag ("we ship friday right").
constexpr qsizetype tagClauseWords = 3;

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

// A plural noun by its ending ("teams", "customers", not "process" or "status").
bool isPlural(const QString &word) {
    if (word.size() < 4 || !word.endsWith(QLatin1Char('s')) || word.contains(QLatin1Char('\'')))
        return false;
    return !word.endsWith(QLatin1String("ss")) && !word.endsWith(QLatin1String("us")) &&
           !word.endsWith(QLatin1String("is"));
}

bool startsWith(const QStringList &words, const QStringList &phrase) {
    return words.size() >= phrase.size() && words.mid(0, phrase.size()) == phrase;
}

bool endsWith(const QStringList &words, const QStringList &phrase) {
    return words.size() >= phrase.size() && words.mid(words.size() - phrase.size()) == phrase;
}

// A subject after an auxiliary at `at`: a pronoun, a name, a noun phrase
// opened by a determiner, a plural noun, or two nouns joined ("legal and finance").
bool subjectAt(const QStringList &words, const QStringList &written, qsizetype at) {
    const QString word = words.value(at);
    if (word.isEmpty())
        return false;
    return subjects().contains(word) || determiners().contains(word) || isName(written.value(at)) ||
           isPlural(word) || words.value(at + 1) == QLatin1String("and");
}

// The same for an auxiliary that agrees with a plural subject only.
bool pluralSubjectAt(const QStringList &words, qsizetype at) {
    const QString word = words.value(at);
    if (pluralPronouns().contains(word) || isPlural(word) || words.value(at + 1) == QLatin1String("and"))
        return true;
    if (determiners().contains(word) && word != QLatin1String("a") && word != QLatin1String("an"))
        return isPlural(words.value(at + 1)) || words.value(at + 2) == QLatin1String("and");
    return false;
}

enum class Verdict { Question, Statement, Unknown };

Verdict opening(const QStringList &words, const QStringList &written) {
    for (const Shape &s : kShapes) {
        if (s.follows == Follows::Tag)
            continue;
        const QStringList phrase = QString::fromLatin1(s.words).split(QLatin1Char(' '));
        if (!startsWith(words, phrase))
            continue;
        const QSet<QString> also = wordSet(s.also);
        const qsizetype next = phrase.size();
        const QString after = words.value(next);
        auto yes = [](bool question) { return question ? Verdict::Question : Verdict::Unknown; };
        switch (s.follows) {
        case Follows::Statement:
            return Verdict::Statement;
        case Follows::Opening:
            return Verdict::Question;
        case Follows::Anything:
            return yes(!clauseStarts().contains(after));
        case Follows::Auxiliary:
            return yes(auxiliaries().contains(after) || also.contains(after));
        case Follows::Subject:
            return yes(subjectAt(words, written, next));
        case Follows::AnyWord:
            return yes(!after.isEmpty() && !clauseGoesOn().contains(after));
        case Follows::Pronoun:
            return yes(pronouns().contains(after));
        case Follows::Plural:
            return yes(pluralSubjectAt(words, next));
        case Follows::Conditional: {
            if (!subjectAt(words, written, next))
                return Verdict::Unknown;
            if (also.contains(words.value(next + 1)))
                return Verdict::Statement;
            for (qsizetype i = next + 2; i < words.size(); ++i)
                if (secondClause().contains(words.at(i)))
                    return Verdict::Statement;
            return Verdict::Question;
        }
        case Follows::Tag:
            break;
        }
    }
    return Verdict::Unknown;
}

bool endsInTag(const QStringList &words) {
    for (const Shape &s : kShapes) {
        if (s.follows != Follows::Tag)
            continue;
        const QStringList phrase = QString::fromLatin1(s.words).split(QLatin1Char(' '));
        if (!endsWith(words, phrase))
            continue;
        const qsizetype before = words.size() - phrase.size();
        if (before < tagClauseWords)
            return false;
        return !wordSet(s.also).contains(words.at(before - 1));
    }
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
    const Verdict verdict = opening(words, written);
    if (verdict != Verdict::Unknown)
        return verdict == Verdict::Question;
    return endsInTag(words);
}

QString punctuated(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('?')) || !isQuestion(trimmed))
        return text;
    return trimmed + QLatin1Char('?');
}

} // namespace doduvadiv::QuestionShape
