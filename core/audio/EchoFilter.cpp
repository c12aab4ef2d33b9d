#include "audio/EchoFilter.h"

#include <cmath>

namespace doduvadiv::EchoFilter {

QSet<QString> words(const QString &text) {
    QSet<QString> out;
    const QString lower = text.toLower();
    QString current;
    // Surrogate pairs are walked as one character so letters beyond the BMP count.
    for (qsizetype i = 0; i < lower.size();) {
        char32_t cp = lower[i].unicode();
        qsizetype len = 1;
        if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            len = 2;
        }
        if (QChar::isLetter(cp) || QChar::isDigit(cp) || QChar::isNumber(cp)) {
            current += lower.mid(i, len);
        } else if (!current.isEmpty()) {
            out.insert(current);
            current.clear();
        }
        i += len;
    }
    if (!current.isEmpty())
        out.insert(current);
    return out;
}

bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call) {
    const QSet<QString> w = words(text);
    if (w.isEmpty())
        return true;
    std::vector<const MeetingRecord::Line *> nearby;
    for (const auto &line : call)
        if (!line.isYou() && std::abs(line.time - time) <= window)
            nearby.push_back(&line);
    if (w.size() < 3) {
        for (const auto *line : nearby) {
            if (std::abs(line->time - time) > 10.0)
                continue;
            const QSet<QString> lw = words(line->text);
            if (lw.contains(w))
                return true;
        }
        return false;
    }
    QSet<QString> all;
    for (const auto *line : nearby)
        all.unite(words(line->text));
    int found = 0;
    for (const QString &word : w)
        if (all.contains(word))
            ++found;
    return double(found) / double(w.size()) >= 0.6;
}

MeetingRecord removingEchoes(const MeetingRecord &record) {
    std::vector<size_t> you;
    for (size_t i = 0; i < record.transcript.size(); ++i)
        if (record.transcript[i].isYou())
            you.push_back(i);
    if (you.empty())
        return record;
    QSet<size_t> echoes;
    for (size_t i : you) {
        const auto &line = record.transcript[i];
        if (isEcho(line.text, line.time, record.transcript))
            echoes.insert(i);
    }
    const bool mostlyEcho = you.size() >= 8 && double(echoes.size()) / double(you.size()) >= 0.7;
    MeetingRecord copy = record;
    copy.transcript.clear();
    for (size_t i = 0; i < record.transcript.size(); ++i) {
        const auto &line = record.transcript[i];
        if (!line.isYou()) {
            copy.transcript.push_back(line);
            continue;
        }
        if (echoes.contains(i))
            continue;
        if (mostlyEcho && words(line.text).size() < 6)
            continue;
        copy.transcript.push_back(line);
    }
    return copy;
}

} // namespace doduvadiv::EchoFilter
