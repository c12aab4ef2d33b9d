#pragma once

#include "records/TranscriptSegment.h"

#include <QList>
#include <QStringList>

namespace doduvadiv {

// Every segment ingested in one meeting, in order; never trimmed. Windows by
// time are found from the end while times never went backwards.
class SegmentList {
public:
    void append(TranscriptSegment segment) {
        if (!m_segments.isEmpty() && segment.time < m_segments.constLast().time)
            m_timesInOrder = false;
        m_segments.append(std::move(segment));
    }

    qsizetype size() const { return m_segments.size(); }
    bool isEmpty() const { return m_segments.isEmpty(); }
    const TranscriptSegment &at(qsizetype i) const { return m_segments.at(i); }
    // The time of the newest segment, or `otherwise` when there is none.
    double lastTime(double otherwise = 0) const { return m_segments.isEmpty() ? otherwise : m_segments.constLast().time; }
    const QList<TranscriptSegment> &all() const { return m_segments; }

    // Texts of the segments before `end` whose time is at least `from`, in order.
    QStringList texts(double from, qsizetype end) const {
        QStringList out;
        if (m_timesInOrder) {
            qsizetype i = end;
            while (i > 0 && m_segments.at(i - 1).time >= from)
                --i;
            for (; i < end; ++i)
                out.append(m_segments.at(i).text);
        } else {
            for (qsizetype i = 0; i < end; ++i) {
                if (m_segments.at(i).time >= from)
                    out.append(m_segments.at(i).text);
            }
        }
        return out;
    }

private:
    QList<TranscriptSegment> m_segments;
    bool m_timesInOrder = true;
};

} // namespace doduvadiv
