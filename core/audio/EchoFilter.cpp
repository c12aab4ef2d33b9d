#include "audio/EchoFilter.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace doduvadiv::EchoFilter {

namespace {

// The call lines of a transcript (not "You"), ordered by time, and the rule
// of isEcho over them. Words are compared by id: a mic line's are marked in
// a table indexed by id. For lines of three words or more, the call lines
// within the window are held as a count per id, moved along as the mic
// lines' times grow, so each call line's words are counted in and out once.
class CallLines {
public:
    CallLines(std::span<const LineView> lines, const TranscriptWords &words) : m_words(words) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].you && !std::isnan(lines[i].time))
                m_order.push_back(i);
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](size_t a, size_t b) { return lines[a].time < lines[b].time; });
        m_times.reserve(m_order.size());
        for (size_t i : m_order)
            m_times.push_back(lines[i].time);
        m_said.assign(words.distinctCount(), 0);
        m_heard.assign(words.distinctCount(), 0);
        m_near.assign(words.distinctCount(), 0);
    }

    // Whether a mic line spoken at `time` whose distinct words are `said`
    // echoes. Fastest when the times come in ascending order.
    bool echoes(std::span<const TranscriptWords::Id> said, double time) {
        if (said.empty())
            return true;
        if (!std::isfinite(time))
            return false; // nothing is near it
        const quint32 mine = ++m_stamp;
        for (const TranscriptWords::Id id : said)
            m_said[id] = mine;
        // Short lines: every word heard in one call line within 10 s.
        if (said.size() < 3) {
            // The lines within a second more than that; the exact test below.
            const size_t from =
                size_t(std::lower_bound(m_times.begin(), m_times.end(), time - 11) - m_times.begin());
            for (size_t k = from; k < m_times.size() && m_times[k] <= time + 11; ++k)
                if (std::abs(m_times[k] - time) <= 10.0 && heardIn(k, mine) == said.size())
                    return true;
            return false;
        }
        // Longer ones: 60 % of the words heard in the call lines within the window.
        moveWindow(time);
        const auto heard = std::count_if(said.begin(), said.end(), [&](TranscriptWords::Id id) { return m_near[id] > 0; });
        return double(heard) / double(said.size()) >= 0.6;
    }

private:
    // How many of the words marked `said` call line `k` holds.
    size_t heardIn(size_t k, quint32 said) {
        const quint32 line = ++m_stamp;
        size_t found = 0;
        for (const TranscriptWords::Id id : m_words.words(m_order[k])) {
            const bool first = m_said[id] == said && m_heard[id] != line;
            m_heard[id] = first ? line : m_heard[id];
            found += first;
        }
        return found;
    }

    // The window [m_from, m_to) becomes the lines with |t - time| <= window.
    // t - time grows with t and falls as time grows, so both ends only move
    // on while the times grow; a time before the last starts it again.
    void moveWindow(double time) {
        if (time < m_at) {
            while (m_from < m_to)
                count(m_from++, -1);
            m_from = m_to = 0;
        }
        m_at = time;
        while (m_to < m_times.size() && m_times[m_to] - time <= window)
            count(m_to++, +1);
        while (m_from < m_to && m_times[m_from] - time < -window)
            count(m_from++, -1);
    }
    void count(size_t k, int by) {
        for (const TranscriptWords::Id id : m_words.words(m_order[k]))
            m_near[id] += by;
    }

    const TranscriptWords &m_words;
    std::vector<size_t> m_order;
    std::vector<double> m_times;
    // Per id: the stamp of the mic line that said it, of the call line that
    // last held it, and how often the call lines in the window hold it.
    std::vector<quint32> m_said, m_heard;
    std::vector<int> m_near;
    quint32 m_stamp = 0;
    size_t m_from = 0, m_to = 0;
    double m_at = -qInf();
};

} // namespace

QSet<QString> words(const QString &text) {
    const LineView line{0, text, true};
    const TranscriptWords cut(std::span(&line, 1));
    QSet<QString> out;
    for (const TranscriptWords::Id id : cut.words(0))
        out.insert(cut.text(id).toString());
    return out;
}

qsizetype wordCount(QAnyStringView text) {
    const LineView line{0, text, true};
    TranscriptWords cut(std::span(&line, 1));
    return qsizetype(cut.distinct(0).size());
}

std::vector<LineView> viewsOf(const std::vector<MeetingRecord::Line> &lines) {
    std::vector<LineView> views;
    views.reserve(lines.size());
    for (const MeetingRecord::Line &line : lines)
        views.push_back(LineView{line.time, line.text, line.isYou()});
    return views;
}

bool isEcho(const QString &text, double time, const std::vector<MeetingRecord::Line> &call) {
    std::vector<LineView> views = viewsOf(call);
    views.push_back(LineView{time, text, true});
    TranscriptWords words(views);
    return CallLines(views, words).echoes(words.distinct(views.size() - 1), time);
}

std::vector<MeetingRecord::Line> withoutEchoes(const std::vector<MeetingRecord::Line> &lines) {
    const std::vector<quint32> kept = keptLines(viewsOf(lines));
    if (kept.size() == lines.size())
        return lines;
    std::vector<MeetingRecord::Line> out;
    out.reserve(kept.size());
    for (const quint32 i : kept)
        out.push_back(lines[i]);
    return out;
}

std::vector<quint32> keptLines(std::span<const LineView> lines) {
    TranscriptWords words(lines);
    return keptLines(lines, words);
}

std::vector<quint32> keptLines(std::span<const LineView> lines, TranscriptWords &words) {
    std::vector<quint32> all;
    std::vector<size_t> you;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].you)
            you.push_back(i);
    if (you.empty()) {
        all.resize(lines.size());
        std::iota(all.begin(), all.end(), quint32(0));
        return all;
    }
    // In the order of their times, so the window moves on only.
    std::vector<size_t> byTime;
    byTime.reserve(you.size());
    for (size_t i : you)
        if (!std::isnan(lines[i].time))
            byTime.push_back(i);
    std::stable_sort(byTime.begin(), byTime.end(), [&](size_t a, size_t b) { return lines[a].time < lines[b].time; });
    for (size_t i : you)
        if (std::isnan(lines[i].time))
            byTime.push_back(i);
    CallLines call(lines, words);
    std::vector<char> echoed(lines.size(), 0);
    std::vector<quint32> counts(lines.size(), 0);
    size_t echoes = 0;
    for (size_t i : byTime) {
        const std::span<const TranscriptWords::Id> said = words.distinct(i);
        counts[i] = quint32(said.size());
        if (call.echoes(said, lines[i].time)) {
            echoed[i] = 1;
            ++echoes;
        }
    }
    const bool mostlyEcho = you.size() >= 8 && double(echoes) / double(you.size()) >= 0.7;
    std::vector<quint32> kept;
    kept.reserve(lines.size() - echoes);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].you && (echoed[i] || (mostlyEcho && counts[i] < 6)))
            continue;
        kept.push_back(quint32(i));
    }
    return kept;
}

MeetingRecord removingEchoes(const MeetingRecord &record) {
    MeetingRecord copy = record;
    copy.transcript = withoutEchoes(record.transcript);
    return copy;
}

} // namespace doduvadiv::EchoFilter
