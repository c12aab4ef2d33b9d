// Feeds a 1 MB stream-JSON transcript through the line buffer and the two
// stream parsers in 1-byte, 64-byte and 64-KB chunks and prints MB/s. A
// second table doubles the reply's length to show the cost stays linear even
// though every event carries the whole text so far.
#include "llm/ClaudeStreamParser.h"
#include "llm/CursorStreamParser.h"
#include "net/ProcessRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace doduvadiv;

namespace {

// CPU time of this thread, so a busy machine does not distort the figures.
class CpuTimer {
public:
    void start() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    qint64 m_start = 0;
};

QByteArray line(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// A reply streamed in pieces of about 24 characters, until `bytes` of output.
QByteArray claudeTranscript(qsizetype bytes)
{
    QByteArray out = line({{"type", "system"}, {"subtype", "init"}});
    out += line({{"type", "stream_event"}, {"event", QJsonObject{{"type", "message_start"}}}});
    const QString piece = QStringLiteral("the quick brown fox … ");
    while (out.size() < bytes)
        out += line({{"type", "stream_event"},
                     {"event", QJsonObject{{"type", "content_block_delta"},
                                           {"delta", QJsonObject{{"type", "text_delta"}, {"text", piece}}}}}});
    out += line({{"type", "result"}, {"result", "done"}});
    return out;
}

QByteArray cursorTranscript(qsizetype bytes)
{
    QByteArray out = line({{"type", "system"}, {"subtype", "init"}});
    int n = 0;
    while (out.size() < bytes) {
        // Each piece differs: a piece equal to the whole text so far is a repeat.
        const QString piece = QStringLiteral("the quick brown fox %1 … ").arg(++n);
        out += line({{"type", "assistant"},
                     {"message", QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", piece}}}}}}});
    }
    out += line({{"type", "result"}, {"result", "done"}});
    return out;
}

template <typename Parser> double onePass(const QByteArray &transcript, qsizetype chunk, qsizetype *finalLength)
{
    CpuTimer timer;
    timer.start();
    Parser parser;
    qsizetype events = 0, lastLength = 0;
    ProcessRunner::LineBuffer buffer([&](QString text) {
        for (const StreamEvent &event : parser.feed(text)) {
            ++events;
            lastLength = event.value.size();
        }
    });
    for (qsizetype i = 0; i < transcript.size(); i += chunk)
        buffer.append(transcript.mid(i, chunk));
    buffer.finish();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *finalLength = lastLength;
    return transcript.size() / 1e6 / seconds;
}

double lineBufferOnePass(const QByteArray &transcript, qsizetype chunk)
{
    CpuTimer timer;
    timer.start();
    qsizetype lines = 0;
    ProcessRunner::LineBuffer buffer([&](QString) { ++lines; });
    for (qsizetype i = 0; i < transcript.size(); i += chunk)
        buffer.append(transcript.mid(i, chunk));
    buffer.finish();
    return transcript.size() / 1e6 / (timer.nsecsElapsed() / 1e9);
}

// Best of five: the machine may be shared.
template <typename Parser> double megabytesPerSecond(const QByteArray &transcript, qsizetype chunk, qsizetype *finalLength)
{
    double best = 0;
    for (int i = 0; i < 5; ++i)
        best = std::max(best, onePass<Parser>(transcript, chunk, finalLength));
    return best;
}

double lineBufferOnly(const QByteArray &transcript, qsizetype chunk)
{
    double best = 0;
    for (int i = 0; i < 5; ++i)
        best = std::max(best, lineBufferOnePass(transcript, chunk));
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray claude = claudeTranscript(1'000'000);
    const QByteArray cursor = cursorTranscript(1'000'000);
    std::printf("stream parsing of a 1 MB stream-JSON transcript (MB/s)\n");
    std::printf("%-10s %12s %12s %12s\n", "chunk", "lines only", "claude", "cursor-agent");
    for (qsizetype chunk : {qsizetype(1), qsizetype(64), qsizetype(64 * 1024)}) {
        qsizetype a = 0, b = 0;
        const double c = megabytesPerSecond<ClaudeStreamParser>(claude, chunk, &a);
        const double d = megabytesPerSecond<CursorStreamParser>(cursor, chunk, &b);
        std::printf("%-10lld %12.1f %12.1f %12.1f   (final text %lld / %lld characters)\n", (long long)chunk,
                    lineBufferOnly(claude, chunk), c, d, (long long)a, (long long)b);
    }
    std::printf("\nlinearity, 64-byte chunks (MB/s by transcript size)\n");
    for (qsizetype size : {qsizetype(500'000), qsizetype(1'000'000), qsizetype(2'000'000), qsizetype(4'000'000)}) {
        qsizetype a = 0, b = 0;
        const double c = megabytesPerSecond<ClaudeStreamParser>(claudeTranscript(size), 64, &a);
        const double d = megabytesPerSecond<CursorStreamParser>(cursorTranscript(size), 64, &b);
        std::printf("%8.1f MB %12.1f %12.1f\n", size / 1e6, c, d);
    }
    return 0;
}
