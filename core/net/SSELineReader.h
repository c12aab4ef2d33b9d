#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace doduvadiv {

// Cuts a byte stream into lines at LF, CR LF or CR, as the bytes arrive.
// Only the unfinished tail is kept between calls and each byte is scanned
// once, so the cost stays linear in the length of the stream.
class SSELineReader {
public:
    using LineHandler = std::function<void(QByteArrayView line)>;

    // Longest line, in bytes without its break, before the stream is given up.
    static constexpr qsizetype defaultMaxLine = 16 * 1024 * 1024;

    explicit SSELineReader(qsizetype maxLine = defaultMaxLine) : m_maxLine(maxLine) {}

    // Hands every line completed by `bytes` to `onLine`, in order. Returns
    // false, handing on no more lines, when a line (finished or not) is
    // longer than the limit.
    bool append(QByteArrayView bytes, const LineHandler &onLine);
    // At the end of the stream: hands on the last line when it had no break.
    void finish(const LineHandler &onLine);

    // The payload of an event-stream line: the text after "data:", trimmed,
    // or nothing (a null view) when the line is not a data line or says [DONE].
    static QByteArrayView dataPayload(QByteArrayView line);

private:
    QByteArray m_pending;
    qsizetype m_maxLine;
    bool m_skipLF = false; // the previous chunk ended in CR
};

} // namespace doduvadiv
