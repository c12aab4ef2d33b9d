#include "agent/ChatContext.h"

#include "base/Text.h"
#include "memory/LearnedMemory.h"
#include "records/MeetingRecord.h"

#include <QStringList>
#include <algorithm>
#include <numeric>

namespace doduvadiv {

namespace {

constexpr qsizetype kFullTranscriptCharacters = 40000;
constexpr qsizetype kMatchingLinesCharacters = 5000;

qsizetype sharedCount(const QSet<QString> &question, const QSet<QString> &words) {
    qsizetype n = 0;
    for (const QString &w : question)
        n += words.contains(w) ? 1 : 0;
    return n;
}

QString description(const MeetingRecord &m) {
    QStringList terms;
    for (const Hint &h : m.hints)
        terms.append(h.term);
    const QString recap = m.summary ? m.summary->summary : QString();
    const QString keyPoints = m.summary ? m.summary->keyPoints.join(QLatin1Char(' ')) : QString();
    return m.displayTitle() + QLatin1Char(' ') + recap + QLatin1Char(' ') + keyPoints + QLatin1Char(' ') +
           terms.join(QLatin1Char(' ')) + QLatin1Char(' ') + m.attendees.join(QLatin1Char(' '));
}

QString stamped(const MeetingRecord::Line &line) {
    const qint64 seconds = qint64(line.time);
    return QStringLiteral("[%1:%2] ").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')) + line.text;
}

} // namespace

std::vector<MeetingRecord> ChatContext::relevant(const QString &question, const std::vector<MeetingRecord> &meetings,
                                                 int limit) {
    const size_t take = size_t(std::max(limit, 0));
    std::vector<size_t> order(meetings.size());
    std::iota(order.begin(), order.end(), size_t(0));

    auto collect = [&](size_t count) {
        std::vector<MeetingRecord> out;
        for (size_t i = 0; i < std::min(count, order.size()); ++i)
            out.push_back(meetings[order[i]]);
        return out;
    };

    const QString lower = question.toLower();
    static const char *const recency[] = {"last meeting", "latest", "recent", "today", "yesterday", "this week"};
    for (const char *phrase : recency) {
        if (lower.contains(QLatin1String(phrase))) {
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return meetings[a].startedAt > meetings[b].startedAt; });
            return collect(take);
        }
    }

    const QSet<QString> words = LearnedMemory::words(question);
    if (words.isEmpty())
        return collect(take);

    std::vector<qsizetype> score(meetings.size(), 0);
    for (size_t i = 0; i < meetings.size(); ++i) {
        const MeetingRecord &m = meetings[i];
        score[i] = 3 * sharedCount(words, LearnedMemory::words(description(m))) +
                   sharedCount(words, LearnedMemory::words(m.transcriptText()));
    }
    order.erase(std::remove_if(order.begin(), order.end(), [&](size_t i) { return score[i] == 0; }), order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (score[a] != score[b])
            return score[a] > score[b];
        return meetings[a].startedAt > meetings[b].startedAt;
    });
    return collect(take);
}

QString ChatContext::transcript(const MeetingRecord &meeting, const QString &question, bool full) {
    const auto &lines = meeting.transcript;
    if (full) {
        QStringList all;
        for (const auto &line : lines)
            all.append(stamped(line));
        return Text::prefix(all.join(QLatin1Char('\n')), kFullTranscriptCharacters);
    }
    const QSet<QString> words = LearnedMemory::words(question);
    std::vector<bool> selected(lines.size(), false);
    bool any = false;
    if (!words.isEmpty()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!LearnedMemory::words(lines[i].text).intersects(words))
                continue;
            any = true;
            selected[i] = true;
            if (i > 0)
                selected[i - 1] = true;
            if (i + 1 < lines.size())
                selected[i + 1] = true;
        }
    }
    if (!any)
        return QStringLiteral("(no matching lines)");
    QStringList out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (selected[i])
            out.append(stamped(lines[i]));
    }
    return Text::prefix(out.join(QLatin1Char('\n')), kMatchingLinesCharacters);
}

} // namespace doduvadiv
