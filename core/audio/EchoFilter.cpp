#include "audio/EchoFilter.h"

#include <QtNumeric>

#include <cmath>

namespace doduvadiv::EchoFilter {

QSet<QString> words(const QString &text) {
    QSet<QString> out;
    const QString lower = text.toLower();
    qsizetype start = -1;
    // Surrogate pairs are walked as one character so letters beyond the BMP count.
    for (qsizetype i = 0; i < lower.size();) {
        char32_t cp = lower[i].unicode();
        qsizetype len = 1;
        if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            len = 2;
        }
        if (QChar::isLetter(cp) || QChar::isDigit(cp) || QChar::isNumber(cp)) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            out.insert(lower.mid(start, i - start));
            start = -1;
        }
        i += len;
    }
    if (start >= 0)
        out.insert(lower.mid(start));
    return out;
}

namespace {
struct CallLine {
    double time;
    QSet<QString> words;
};

// The rule of isEcho over call lines whose words are already split.
bool echoes(const QSet<QString> &w, double time, const std::vector<CallLine> &call) {
    if (w.isEmpty())
        return true;
    std::vector<const CallLine *> nearby;
    for (const CallLine &line : call)
        if (std::abs(line.time - time) <= window)
            nearby.push_back(&line);
    if (w.size() < 3) {
        for (const CallLine *line : nearby)
            if (std::abs(line->time - time) <= 10.0 && line->words.contains(w))
                return true;
        return false;
    }
    int found = 0;
    for (const QString &word : w)
        for (const CallLine *line : nearby)
            if (line->words.contains(word)) {
                ++found;
                break;
            }
    return double(found) / double(w.size()) >= 0.6;
}

// The call lines that may be near something said between `from` and `to`
// (with a second to spare: `echoes` decides exactly).
std::vector<CallLine> callLines(const std::vector<MeetingRecord::Line> &lines, double from, double to) {
    std::vector<CallLine> call;
    for (const auto &line : lines)
        if (!line.isYou() && line.time >= from - window - 1 && line.time <= to + window + 1)
            call.push_back(CallLine{line.time, words(line.text)});
    return call;
}
} // namespace

bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call) {
    const QSet<QString> w = words(text);
    return w.isEmpty() || echoes(w, time, callLines(call, time, time));
}

std::vector<MeetingRecord::Line> withoutEchoes(const std::vector<MeetingRecord::Line> &lines) {
    std::vector<size_t> you;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isYou())
            you.push_back(i);
    if (you.empty())
        return lines;
    // Each call line is split into words once, not once per "You" line near it.
    const std::vector<CallLine> call = callLines(lines, -qInf(), qInf());
    QSet<size_t> echoed;
    for (size_t i : you)
        if (echoes(words(lines[i].text), lines[i].time, call))
            echoed.insert(i);
    const bool mostlyEcho = you.size() >= 8 && double(echoed.size()) / double(you.size()) >= 0.7;
    std::vector<MeetingRecord::Line> kept;
    kept.reserve(lines.size() - size_t(echoed.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        if (!line.isYou()) {
            kept.push_back(line);
            continue;
        }
        if (echoed.contains(i))
            continue;
        if (mostlyEcho && words(line.text).size() < 6)
            continue;
        kept.push_back(line);
    }
    return kept;
}

MeetingRecord removingEchoes(const MeetingRecord &record) {
    MeetingRecord copy = record;
    copy.transcript = withoutEchoes(record.transcript);
    return copy;
}

} // namespace doduvadiv::EchoFilter
