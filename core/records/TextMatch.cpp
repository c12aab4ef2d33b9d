#include "records/TextMatch.h"

#include "base/Text.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace doduvadiv {

namespace {

// Below U+0300 every code unit is a user-perceived character of its own
// (CR LF aside, which never sits inside a token), so no cluster walk is needed.
bool isSimple(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300)
            return false;
    return true;
}

char32_t firstCodePoint(QStringView text, qsizetype at) {
    QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

enum class Kind { Separator, Letter, Number, Hyphen };

Kind kindOf(char32_t c) {
    if (c == U'-')
        return Kind::Hyphen;
    if (QChar::isLetter(c))
        return Kind::Letter;
    if (QChar::isNumber(c))
        return Kind::Number;
    return Kind::Separator;
}

qsizetype characterCount(QStringView text) { return isSimple(text) ? text.size() : Text::characterCount(text.toString()); }

// A piece of lower-cased text between separators, already cut of its outer
// hyphens, with its length in characters.
struct Token {
    QStringView text;
    qsizetype characters = 0;
    bool hasNumber = false;
};

// Cuts at every character that is neither a letter, a number nor "-", trims
// outer hyphens, and hands on the tokens that are left.
template <typename F> void forEachToken(QStringView text, F &&emit) {
    struct Cluster {
        qsizetype start, end;
        Kind kind;
    };
    std::vector<Cluster> run;
    auto flush = [&]() {
        qsizetype first = 0, last = qsizetype(run.size());
        while (first < last && run[first].kind == Kind::Hyphen)
            ++first;
        while (last > first && run[last - 1].kind == Kind::Hyphen)
            --last;
        if (first < last) {
            Token t;
            t.text = text.mid(run[first].start, run[last - 1].end - run[first].start);
            t.characters = last - first;
            for (qsizetype i = first; i < last; ++i)
                t.hasNumber = t.hasNumber || run[i].kind == Kind::Number;
            emit(t);
        }
        run.clear();
    };
    auto take = [&](qsizetype start, qsizetype end) {
        Kind k = kindOf(firstCodePoint(text, start));
        if (k == Kind::Separator)
            flush();
        else
            run.push_back({start, end, k});
    };
    if (isSimple(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            take(i, i + 1);
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
        qsizetype start = 0;
        for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
            take(start, next);
            start = next;
        }
    }
    flush();
}

QString stemInPlace(QString word) {
    if (characterCount(word) <= 4)
        return word;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (QChar::isNumber(firstCodePoint(word, i)))
            return word;
    static const QLatin1StringView suffixes[] = {
        QLatin1StringView("ingly"), QLatin1StringView("ings"), QLatin1StringView("ing"),
        QLatin1StringView("edly"),  QLatin1StringView("ed"),   QLatin1StringView("ies"),
        QLatin1StringView("es"),    QLatin1StringView("ly"),   QLatin1StringView("s"),
    };
    for (QLatin1StringView suffix : suffixes) {
        if (!word.endsWith(suffix))
            continue;
        QStringView base = QStringView(word).chopped(suffix.size());
        if (characterCount(base) < 3)
            continue;
        word.chop(suffix.size());
        if (suffix == QLatin1StringView("ies")) {
            word.append(QLatin1Char('y'));
        } else if (suffix == QLatin1StringView("es")) {
            if (!(word.endsWith(QLatin1Char('s')) || word.endsWith(QLatin1Char('x')) ||
                  word.endsWith(QLatin1StringView("ch")) || word.endsWith(QLatin1StringView("sh"))))
                word.append(QLatin1Char('e'));
        }
        return word;
    }
    return word;
}

template <typename F> void forEachTerm(const QString &text, F &&emit) {
    const QString lower = text.toLower();
    const QSet<QString> &stopWords = TextMatch::stop();
    forEachToken(lower, [&](const Token &t) {
        if (t.characters <= 2 && !t.hasNumber)
            return;
        QString word = t.text.toString();
        if (stopWords.contains(word))
            return;
        emit(stemInPlace(std::move(word)));
    });
}

} // namespace

const QSet<QString> &TextMatch::stop() {
    // A function-local static is initialised once, thread-safely.
    static const QSet<QString> words = {
        QStringLiteral("the"),    QStringLiteral("and"),     QStringLiteral("for"),   QStringLiteral("with"),
        QStringLiteral("that"),   QStringLiteral("this"),    QStringLiteral("from"),  QStringLiteral("what"),
        QStringLiteral("when"),   QStringLiteral("were"),    QStringLiteral("have"),  QStringLiteral("about"),
        QStringLiteral("into"),   QStringLiteral("your"),    QStringLiteral("their"), QStringLiteral("there"),
        QStringLiteral("they"),   QStringLiteral("will"),    QStringLiteral("would"), QStringLiteral("could"),
        QStringLiteral("should"), QStringLiteral("been"),    QStringLiteral("meeting"), QStringLiteral("which"),
        QStringLiteral("who"),    QStringLiteral("how"),     QStringLiteral("are"),   QStringLiteral("was"),
        QStringLiteral("did"),    QStringLiteral("does"),    QStringLiteral("any"),   QStringLiteral("our"),
        QStringLiteral("you"),    QStringLiteral("can"),     QStringLiteral("its"),   QStringLiteral("it's"),
        QStringLiteral("what's"), QStringLiteral("has"),     QStringLiteral("had"),   QStringLiteral("not"),
        QStringLiteral("but"),    QStringLiteral("all"),
    };
    return words;
}

QString TextMatch::stem(const QString &word) { return stemInPlace(word); }

QStringList TextMatch::terms(const QString &text) {
    QStringList out;
    forEachTerm(text, [&](QString term) { out.append(std::move(term)); });
    return out;
}

TextMatch::TextMatch(const std::vector<Document> &documents) {
    m_docs.reserve(documents.size());
    m_lengths.reserve(documents.size());
    double total = 0;
    for (const Document &d : documents) {
        QHash<QString, int> counts;
        int length = 0;
        forEachTerm(d.body, [&](QString term) {
            counts[std::move(term)] += 1;
            length += 1;
        });
        forEachTerm(d.title, [&](QString term) {
            counts[std::move(term)] += titleWeight;
            length += titleWeight;
        });
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            m_documentFrequency[it.key()] += 1;
        m_docs.push_back(std::move(counts));
        m_lengths.push_back(length);
        total += length;
    }
    m_averageLength = documents.empty() ? 1.0 : std::max(1.0, total / double(documents.size()));
}

std::vector<double> TextMatch::scores(const QString &query) const {
    std::vector<double> out(m_docs.size(), 0.0);
    if (m_docs.empty())
        return out;
    QStringList queryTerms;
    forEachTerm(query, [&](QString term) {
        if (!queryTerms.contains(term))
            queryTerms.append(std::move(term));
    });
    const double n = double(m_docs.size());
    for (const QString &t : std::as_const(queryTerms)) {
        const double df = m_documentFrequency.value(t, 0);
        const double idf = std::max(idfFloor, std::log((n - df + 0.5) / (df + 0.5) + 1.0));
        if (df == 0)
            continue; // no document holds it
        for (size_t i = 0; i < m_docs.size(); ++i) {
            auto it = m_docs[i].constFind(t);
            if (it == m_docs[i].cend())
                continue;
            const double tf = *it;
            const double part = tf * (k1 + 1) / (tf + k1 * (1 - b + b * m_lengths[i] / m_averageLength));
            out[i] += idf * part;
        }
    }
    return out;
}

} // namespace doduvadiv
