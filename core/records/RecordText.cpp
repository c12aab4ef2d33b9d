/*
 * Trims text at both ends by code point, using one shared loop that is handed the test for what to
 * drop. The public trimming functions differ only in that test, and normalizedKey() lower-cases
 * the trimmed result, so "Q3 plan!" becomes "q3 plan".
 */
#include "records/RecordText.h"

#include <QChar>

namespace doduvadiv::RecordText {

namespace {
template <typename Pred> QString trimBy(const QString &text, Pred drop) {
    qsizetype begin = 0, end = text.size();
    while (begin < end) {
        char32_t c = text.at(begin).unicode();
        qsizetype width = 1;
        // A surrogate pair is tested and removed as one unit; an unpaired half is tested alone,
        // with width 1.
        if (QChar::isHighSurrogate(c) && begin + 1 < end && text.at(begin + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(begin), text.at(begin + 1));
            width = 2;
        }
        if (!drop(c))
            break;
        begin += width;
    }
    // If everything was dropped above, begin already equals end, this loop does not run and the
    // result is empty.
    while (end > begin) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(c) && end - 2 >= begin && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!drop(c))
            break;
        end -= width;
    }
    return text.mid(begin, end - begin);
}
} // namespace

bool isWhitespace(char32_t c) {
    // QChar::isSpace covers Zs, Zl, Zp and the control white-space characters.
    return QChar::isSpace(c);
}

bool isPunctuation(char32_t c) { return QChar::isPunct(c); }

QString trimPunctuation(const QString &text) {
    return trimBy(text, [](char32_t c) { return isWhitespace(c) || isPunctuation(c); });
}

QString trimSpacesTabs(const QString &text) {
    return trimBy(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
}

QString trimWhitespace(const QString &text) { return trimBy(text, [](char32_t c) { return isWhitespace(c); }); }

QString normalizedKey(const QString &text) { return trimPunctuation(text).toLower(); }

} // namespace doduvadiv::RecordText
