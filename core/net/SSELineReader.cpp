/*
 * Cuts chunks into lines, passing a line that lies within one chunk as a view of it and joining
 * split ones in m_pending. The views given to onLine hold only during the call.
 */
#include "net/SSELineReader.h"

namespace doduvadiv {

bool SSELineReader::append(QByteArrayView bytes, const LineHandler &onLine) {
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    if (m_skipLF && n > 0) {
        m_skipLF = false;
        if (bytes[0] == '\n')
            i = 1;
    }
    qsizetype start = i;
    for (; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        // Counts the part kept from earlier chunks: 6 pending bytes and 5 new ones break a limit
        // of 10.
        if (m_pending.size() + (i - start) > m_maxLine)
            return false;
        if (m_pending.isEmpty()) {
            onLine(bytes.sliced(start, i - start));
        } else {
            m_pending.append(bytes.sliced(start, i - start));
            const QByteArray line = std::move(m_pending);
            // Emptied before the handler runs, so a throwing handler leaves no old bytes behind.
            m_pending = QByteArray();
            onLine(line);
        }
        if (c == '\r') {
            if (i + 1 < n) {
                if (bytes[i + 1] == '\n')
                    ++i;
            } else {
                // For "a\r" then "\nb", this stops the line feed from producing an empty line.
                m_skipLF = true;
            }
        }
        start = i + 1;
    }
    if (start < n)
        m_pending.append(bytes.sliced(start));
    return m_pending.size() <= m_maxLine;
}

void SSELineReader::finish(const LineHandler &onLine) {
    if (!m_pending.isEmpty()) {
        const QByteArray line = std::move(m_pending);
        m_pending = QByteArray();
        onLine(line);
    }
    m_skipLF = false;
}

QByteArrayView SSELineReader::dataPayload(QByteArrayView line) {
    if (!line.startsWith("data:"))
        return {};
    QByteArrayView rest = line.sliced(5).trimmed();
    if (rest == "[DONE]")
        return {};
    // Not null, unlike the answer for a line without data.
    if (rest.isEmpty())
        return QByteArrayView("", 0);
    return rest;
}

} // namespace doduvadiv
