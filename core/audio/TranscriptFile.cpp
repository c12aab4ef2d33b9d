/*
 * Turns transcript text into timed segments, one line at a time, with a running clock in seconds
 * that starts at zero. A leading time stamp can only move the clock forward, a short speaker label
 * is cut off, and what is left becomes a segment at the current clock.
 */
#include "audio/TranscriptFile.h"

#include "base/Text.h"

#include <QRegularExpression>
#include <QStringList>

namespace doduvadiv::TranscriptFile {

namespace {
qsizetype wordCount(const QString &s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(); }

// A plain decimal number: digits with an optional fraction and sign.
bool readNumber(const QString &piece, double &value) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)$"));
    if (!decimal.match(piece).hasMatch())
        return false;
    bool ok = false;
    value = piece.toDouble(&ok);
    return ok;
}
} // namespace

std::optional<std::pair<double, QString>> leadingTimestamp(const QString &line) {
    if (!line.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    const QStringList pieces = line.mid(1, close - 1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() < 2 || pieces.size() > 3)
        return std::nullopt;
    double seconds = 0;
    for (const QString &piece : pieces) {
        double v = 0;
        if (!readNumber(piece, v))
            return std::nullopt;
        // Each further piece scales the sum by 60: "00:01:05" gives 0, 1, then 65.
        seconds = seconds * 60 + v;
    }
    return std::make_pair(seconds, line.mid(close + 1).trimmed());
}

std::vector<TranscriptSegment> parse(const QString &text) {
    std::vector<TranscriptSegment> out;
    double clock = 0;
    static const QRegularExpression newline(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    for (const QString &raw : text.split(newline)) {
        QString line = Text::trimmedBlanks(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (auto stamp = leadingTimestamp(line)) {
            line = stamp->second;
            // A stamp on a line of its own still counts: the next unstamped line starts there.
            clock = qMax(clock, stamp->first);
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const QString label = line.left(colon);
            // A longer prefix is taken as speech that happens to hold a colon, and stays in the
            // text.
            if (wordCount(label) <= 3 && Text::characterCount(label) <= 30)
                line = line.mid(colon + 1).trimmed();
        }
        if (line.isEmpty())
            continue;
        out.push_back({line, clock});
        // Five words move the clock on by 2 seconds.
        clock += double(wordCount(line)) / wordsPerSecond;
    }
    return out;
}

} // namespace doduvadiv::TranscriptFile
