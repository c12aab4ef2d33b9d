/*
 * Judges transcript lines by matching lower-cased text: whether a line may be a question, whether
 * it names the user, whether it merely passes the floor, and to whom a question was put. The rules
 * take the user's key from firstName() and allow for a misheard name by comparing runs of letters
 * one character at a time. A first name shorter than two characters is not matched at all. Nothing
 * is kept between calls apart from constant word tables.
 */
#include "records/QuestionDetector.h"

#include "base/Text.h"

#include <QStringList>
#include <array>

namespace doduvadiv::QuestionDetector {

namespace {

// Gives the first code point of the string, or 0 when it is empty. A surrogate pair is joined
// first, so a letter outside the basic plane is classified whole and not as two halves.
char32_t firstScalar(const QString &character) {
    if (character.isEmpty())
        return 0;
    if (character.at(0).isHighSurrogate() && character.size() > 1 && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

bool isLetter(const QString &character) { return QChar::isLetter(firstScalar(character)); }

// Maximal runs of letters, each as its list of characters.
std::vector<QStringList> letterRuns(const QStringList &characters) {
    // Any non-letter ends a run, apostrophes included, so "you're" gives "you" and "re".
    std::vector<QStringList> out;
    QStringList run;
    for (const QString &c : characters) {
        if (isLetter(c)) {
            run.append(c);
        } else if (!run.isEmpty()) {
            out.push_back(run);
            run.clear();
        }
    }
    if (!run.isEmpty())
        out.push_back(run);
    return out;
}

// A word of the same length with the same first character and at most one other difference.
bool nearMiss(const QStringList &word, const QStringList &name) {
    // The lengths must be equal, so only a replaced letter is tolerated: "marte" matches "marta",
    // but "martha" (longer) and "karta" (other first letter) do not.
    if (word.size() != name.size() || word.isEmpty() || word.first() != name.first())
        return false;
    int differences = 0;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (word.at(i) != name.at(i) && ++differences > 1)
            return false;
    return true;
}

// These are searched as plain substrings of a lower-cased line, so entries must be lower case. A
// phrase also fires inside a longer word, as "explain" does in "explained".
const std::array<const char *, 33> kQuestionPhrases{
    "can you",     "could you",   "would you",     "will you",         "do you",         "did you",
    "have you",    "are you",     "how would you", "how do you",       "what do you",    "what's your",
    "what is your", "what are your", "tell us",    "tell me",          "walk us through", "walk me through",
    "give us",     "give me",     "update on",     "any update",       "where are we",   "what's the status",
    "status of",   "describe",    "explain",       "your thoughts",    "how about you",  "anything from you",
    "over to you", "you want to", "go ahead"};

} // namespace

const QSet<QString> &handOverWords() {
    static const QSet<QString> words{
        QStringLiteral("next"),    QStringLiteral("up"),    QStringLiteral("is"),     QStringLiteral("you"),
        QStringLiteral("you're"),  QStringLiteral("your"),  QStringLiteral("turn"),   QStringLiteral("go"),
        QStringLiteral("ahead"),   QStringLiteral("over"),  QStringLiteral("to"),     QStringLiteral("and"),
        QStringLiteral("then"),    QStringLiteral("ok"),    QStringLiteral("okay"),   QStringLiteral("so"),
        QStringLiteral("um"),      QStringLiteral("uh"),    QStringLiteral("alright"), QStringLiteral("all"),
        QStringLiteral("right"),   QStringLiteral("now"),   QStringLiteral("let's"),  QStringLiteral("hear"),
        QStringLiteral("from"),    QStringLiteral("floor"), QStringLiteral("yours"),  QStringLiteral("the"),
        QStringLiteral("after"),   QStringLiteral("that"),  QStringLiteral("cool"),   QStringLiteral("great"),
        QStringLiteral("thanks"),  QStringLiteral("thank"), QStringLiteral("how"),    QStringLiteral("about")};
    return words;
}

QString firstName(const QString &userName) {
    const QStringList pieces = userName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first().toLower();
}

bool mentions(const QString &name, const QString &text) {
    const QStringList nameChars = Text::characters(name.toLower());
    // The limit covers exact matches as well: a four-letter name gives false even when the text
    // contains it. Callers therefore test for the exact name themselves.
    if (nameChars.size() < 5)
        return false;
    for (const QStringList &word : letterRuns(Text::characters(text.toLower())))
        if (nearMiss(word, nameChars))
            return true;
    return false;
}

bool mightBeQuestion(const QString &line, const QString &userName) {
    const QString lower = line.toLower();
    if (lower.contains(QLatin1Char('?')))
        return true;
    const QString first = firstName(userName);
    // Containment is looser than the whole-word test in namesUser(): "ann" is found inside
    // "planning" and makes the line a possible question.
    if (Text::characterCount(first) >= 2 && (lower.contains(first) || mentions(first, line)))
        return true;
    for (const char *phrase : kQuestionPhrases)
        if (lower.contains(QLatin1String(phrase)))
            return true;
    return false;
}

bool namesUser(const QString &line, const QString &userName) {
    const QString first = firstName(userName);
    if (Text::characterCount(first) < 2)
        return false;
    // The name has to fill an entire run of letters here, so "ann" is not found in "planning".
    for (const QStringList &word : letterRuns(Text::characters(line.toLower())))
        if (word.join(QString()) == first)
            return true;
    return mentions(first, line);
}

// Accepts a line of at most six words that names the user and in which each word is either the
// name, exact or nearly so, or one of handOverWords(). For the user Marta, "okay, marte, over to
// you" passes, while "marta, fix the build" fails at "fix".
bool callsUserForUpdate(const QString &line, const QString &userName) {
    const QString first = firstName(userName);
    const qsizetype firstLength = Text::characterCount(first);
    if (firstLength < 2 || !namesUser(line, userName))
        return false;
    const QStringList nameChars = Text::characters(first);

    // Words keep straight and curly apostrophes ("you're"); curly ones become straight.
    QStringList words;
    QString word;
    for (const QString &c : Text::characters(line.toLower())) {
        if (isLetter(c) || c == QLatin1String("'") || c == QStringLiteral("\u2019")) {
            word += c;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    // This must precede the lookup below, because the word table spells "you're" and "let's" with
    // a straight apostrophe.
    for (QString &w : words)
        w.replace(QChar(0x2019), QLatin1Char('\''));

    if (words.size() >= 7)
        return false;
    for (const QString &w : words) {
        bool standsForUser = w == first;
        // Splitting the word into letter runs lets a possessive stand for the user: "marta's"
        // gives "marta" and "s", and the first run matches.
        if (!standsForUser && firstLength >= 5)
            for (const QStringList &run : letterRuns(Text::characters(w)))
                if (nearMiss(run, nameChars)) {
                    standsForUser = true;
                    break;
                }
        if (!standsForUser && !handOverWords().contains(w))
            return false;
    }
    return true;
}

// Tries askedTo first. The user's name in the latest line overrides "everyone" and "unclear", but
// not "someone else". An absent or unrecognised askedTo falls through to directedAtUser, and if
// that is not true either, the result is nullopt.
std::optional<SuggestedAnswer::Addressee> addressee(const std::optional<QString> &askedTo,
                                                    const std::optional<QString> &askedName,
                                                    const std::optional<bool> &directedAtUser, const QString &latest,
                                                    const QString &userName, bool userActive) {
    using Addressee = SuggestedAnswer::Addressee;
    const QString first = firstName(userName);
    const bool usable = Text::characterCount(first) >= 2;
    const bool named = usable && (latest.toLower().contains(first) || mentions(first, latest));
    bool elsewhere = false;
    if (askedName) {
        const QString other = Text::trimmedBlanks(*askedName).toLower();
        // A reported name counts as somebody else unless it contains the user's first name.
        // Without a usable first name, any non-blank name counts as somebody else.
        elsewhere = !other.isEmpty() && (!usable || !other.contains(first));
    }
    // The order of the tests matters: a name for somebody else beats userActive, but not the
    // user's own name in the latest line. With askedTo "you", askedName "Tobias" and a user Marta
    // whom the line does not name, the answer is Other even if userActive is true.
    auto finalRule = [&]() -> Addressee {
        if (elsewhere && !named)
            return Addressee::Other;
        if (userActive || named)
            return Addressee::You;
        return Addressee::Unclear;
    };
    const QString to = askedTo ? askedTo->toLower() : QString();
    if (askedTo) {
        if (to == QLatin1String("someone else") || to == QLatin1String("other"))
            return Addressee::Other;
        if (to == QLatin1String("everyone") || to == QLatin1String("group") || to == QLatin1String("room"))
            return named ? Addressee::You : Addressee::Everyone;
        if (to == QLatin1String("unclear"))
            return named ? Addressee::You : Addressee::Unclear;
        if (to == QLatin1String("you") || to == QLatin1String("user"))
            return finalRule();
    }
    if (directedAtUser.value_or(false))
        return finalRule();
    return std::nullopt;
}

} // namespace doduvadiv::QuestionDetector
