#include "base/Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace doduvadiv::Text {

namespace {
// Positions of every grapheme boundary after position 0, up to and including the end.
template <typename F> void forEachBoundary(const QString &text, F &&f) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    while (true) {
        qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (!f(next))
            break;
    }
}

// Where the text starts and ends without the code points that `drop`
// accepts at either end.
template <typename Pred> std::pair<qsizetype, qsizetype> keptBounds(QStringView text, Pred drop) {
    qsizetype begin = 0, end = text.size();
    while (begin < end) {
        char32_t c = text[begin].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && begin + 1 < end && text[begin + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[begin], text[begin + 1]);
            width = 2;
        }
        if (!drop(c))
            break;
        begin += width;
    }
    while (end > begin) {
        char32_t c = text[end - 1].unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(c) && end - 2 >= begin && text[end - 2].isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
            width = 2;
        }
        if (!drop(c))
            break;
        end -= width;
    }
    return {begin, end};
}

// A copy of a QString shares its data when nothing was trimmed.
template <typename Pred> QString trimmedBy(const QString &text, Pred drop) {
    const auto [begin, end] = keptBounds(QStringView(text), drop);
    return text.mid(begin, end - begin);
}
template <typename Pred> QString trimmedBy(QStringView text, Pred drop) {
    const auto [begin, end] = keptBounds(text, drop);
    return text.sliced(begin, end - begin).toString();
}
} // namespace

qsizetype characterCount(const QString &text) {
    if (text.isEmpty())
        return 0;
    // Printable ASCII joins into no cluster: one character a code unit, no finder needed.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; }))
        return text.size();
    qsizetype count = 0;
    forEachBoundary(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString prefix(const QString &text, qsizetype n) {
    if (n <= 0)
        return {};
    if (text.size() <= n) // every character is at least one code unit
        return text;
    // A boundary finder reads its whole text first: a long one is looked at in
    // growing heads. Boundaries before a head's end are the whole text's (they
    // depend on what comes before and on the next code point only).
    for (qsizetype head = 2 * n + 16; head < text.size(); head *= 4) {
        qsizetype count = 0, end = -1;
        forEachBoundary(text.left(head), [&](qsizetype pos) {
            if (pos >= head)
                return false;
            if (++count == n) {
                end = pos;
                return false;
            }
            return true;
        });
        if (end >= 0)
            return text.left(end);
    }
    qsizetype count = 0, end = text.size();
    forEachBoundary(text, [&](qsizetype pos) {
        if (++count == n) {
            end = pos;
            return false;
        }
        return true;
    });
    return text.left(end);
}

QString suffix(const QString &text, qsizetype n) {
    qsizetype total = characterCount(text);
    if (n >= total)
        return text;
    if (n <= 0)
        return {};
    return text.mid(prefix(text, total - n).size());
}

QString truncated(const QString &text, qsizetype n, const QString &ellipsis) {
    QString cut = prefix(text, n);
    return cut.size() == text.size() ? text : cut + ellipsis;
}

QStringList characters(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    if (text.isEmpty())
        return out;
    forEachBoundary(text, [&](qsizetype pos) {
        out.append(text.mid(start, pos - start));
        start = pos;
        return true;
    });
    return out;
}

QString trimmed(const QString &text) { return text.trimmed(); }

namespace {
// A tab or any space separator (Zs): the blanks of one line.
bool isBlankCharacter(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }
} // namespace

QString trimmedBlanks(const QString &text) { return trimmedBy(text, isBlankCharacter); }

QString trimmedHorizontal(QStringView text) { return trimmedBy(text, isBlankCharacter); }

QString trimmedPunctuation(const QString &text) {
    return trimmedBy(text, [](char32_t c) { return QChar::isSpace(c) || QChar::isPunct(c); });
}

QString trimmedOf(const QString &text, QStringView characters) {
    return trimmedBy(text, [&](char32_t c) {
        return c <= 0xFFFF ? characters.contains(QChar(char16_t(c)))
                           : characters.contains(QStringView(QString::fromUcs4(&c, 1)));
    });
}

QString normalizedKey(const QString &text) { return trimmedPunctuation(text).toLower(); }

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

QString collapsedWhitespace(const QString &text) { return text.simplified(); }

qsizetype find(QStringView text, QStringView needle, qsizetype from) {
    if (needle.isEmpty())
        return from >= 0 && from <= text.size() ? from : -1;
    for (qsizetype at = text.indexOf(needle.front(), std::max<qsizetype>(from, 0)); at >= 0;
         at = text.indexOf(needle.front(), at + 1))
        if (text.sliced(at).startsWith(needle))
            return at;
    return -1;
}

bool survivesUTF8(const QString &text) {
    const QChar *c = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate())
            ++i;
        else if (c[i].isSurrogate())
            return false;
    }
    return true;
}

} // namespace doduvadiv::Text
