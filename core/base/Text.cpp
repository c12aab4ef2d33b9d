#include "base/Text.h"

#include <QTextBoundaryFinder>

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
} // namespace

qsizetype characterCount(const QString &text) {
    if (text.isEmpty())
        return 0;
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

QString trimmedBlanks(const QString &text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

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

} // namespace doduvadiv::Text
