// The Ask prompt and the per-chunk work of a streamed Ask reply.
//
// (1) ChatContext::prompt over 1,500 meetings (not live, three attachments of
//     30,000 characters, 8 history lines, a follow-up), p50/p95, beside R =
//     one MeetingSearch::relevant for the same search text in the same run.
//     Goal: p95 <= 1.2 x R + 10 ms.
// (2) What the main thread does per streamed piece (RememberBlock::split,
//     TaskUpdate::strip, ChatContext::mayBeSearchMarker on the text so far)
//     for a 50 KB reply in 40-byte chunks. Goal: p99 < 0.5 ms per chunk.

#include "corpus.h"
#include "timing.h"

#include "agent/ChatContext.h"
#include "agent/ReplyBlocks.h"
#include "memory/LearnedMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;

namespace {
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

ChatLine line(ChatLine::Role role, const QString &text) {
    return ChatLine(JSON::newUUID(), role, text, QDateTime::currentDateTimeUtc(), std::nullopt);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::vector<MeetingRecord> meetings;
    meetings.reserve(1500);
    for (int i = 0; i < 1500; ++i)
        meetings.push_back(bench::makeMeeting(i));

    std::vector<ChatLine> history;
    for (int i = 0; i < 8; ++i)
        history.push_back(line(i % 2 ? ChatLine::Role::Assistant : ChatLine::Role::User,
                               i % 2 ? QStringLiteral("The canary rollout slipped a week because of latency. ").repeated(20)
                                     : QStringLiteral("What happened with the canary rollout and the latency regression?")));
    std::vector<ChatAttachment> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(ChatAttachment{JSON::newUUID(), QStringLiteral("file%1.txt").arg(i), ChatAttachment::Kind::Text,
                                       QStringLiteral("/tmp/x"), QString(30000, QLatin1Char('a' + i)),
                                       ChatAttachment::Status::Ready, std::nullopt});
    const LearnedMemory memory;
    const QString question = QStringLiteral("why is that?");
    const QString search = ChatContext::searchText(question, history, false);

    std::vector<double> prompts, relevants;
    // The two alternate which goes first, so neither gains from the other's warm caches.
    for (int run = 0; run < 21; ++run) {
        for (int half = 0; half < 2; ++half) {
            QElapsedTimer t;
            t.start();
            if ((run + half) % 2 == 0) {
                const QString prompt = ChatContext::prompt({.question = question,
                                                            .meetings = meetings,
                                                            .history = history,
                                                            .memory = &memory,
                                                            .attachments = files,
                                                            .remember = true});
                prompts.push_back(t.nsecsElapsed() / 1e6);
                if (prompt.isEmpty())
                    return 1;
            } else {
                const auto chosen = MeetingSearch::relevant(search, meetings, 3);
                relevants.push_back(t.nsecsElapsed() / 1e6);
                if (chosen.empty())
                    return 1;
            }
        }
    }
    // Each figure against R's own figure of the same runs, so that a busy
    // machine slows both sides alike.
    const double r50 = percentile(relevants, 0.5);
    const double r95 = percentile(relevants, 0.95);
    const double p50 = percentile(prompts, 0.5);
    const double p95 = percentile(prompts, 0.95);
    const auto verdict = [](double p, double r) { return bench::met(p <= 1.2 * r + 10); };
    std::printf("ChatContext::prompt over %zu meetings: p50 %.1f ms, p95 %.1f ms; R (one relevant) p50 %.1f ms, "
                "p95 %.1f ms\n  goal <= 1.2 x R + 10 ms: p50 %.1f <= %.1f %s; p95 %.1f <= %.1f %s\n",
                meetings.size(), p50, p95, r50, r95, p50, 1.2 * r50 + 10, verdict(p50, r50), p95, 1.2 * r95 + 10,
                verdict(p95, r95));

    // Where the rest of the time goes.
    const auto chosen = MeetingSearch::relevant(search, meetings, 3);
    QElapsedTimer parts;
    parts.start();
    for (const MeetingRecord &m : chosen)
        MeetingSearch::transcript(m, search, false);
    const double cuts = parts.nsecsElapsed() / 1e6;
    parts.restart();
    ChatContext::attachmentsBlock(files, 60000);
    const double attached = parts.nsecsElapsed() / 1e6;
    std::printf("  of which: transcript cuts of the 3 detailed meetings %.1f ms, attachments %.1f ms\n", cuts, attached);

    // A 50 KB reply that ends with both blocks, streamed in 40-byte pieces.
    QString reply;
    while (reply.size() < 50000)
        reply += QStringLiteral("The canary rollout slipped because p99 latency regressed after the cache change. ");
    reply += QStringLiteral("\n<task-update>\ntitle: Send the rollout note\n</task-update>\n<remember>\n- Ana owns "
                            "the rollout\n</remember>");
    std::vector<double> chunks;
    qsizetype visible = 0;
    for (qsizetype end = 40; end < reply.size() + 40; end += 40) {
        const QString soFar = reply.left(std::min(end, reply.size()));
        QElapsedTimer t;
        t.start();
        const bool held = ChatContext::mayBeSearchMarker(soFar);
        const QString shown = held ? QString() : RememberBlock::split(soFar).visible;
        const QString withoutTask = TaskUpdate::strip(soFar);
        chunks.push_back(t.nsecsElapsed() / 1e6);
        visible += shown.size() + withoutTask.size() % 2;
    }
    const double c99 = percentile(chunks, 0.99);
    std::printf("per streamed chunk (%zu chunks of 40 bytes, %lld-character reply): p50 %.3f ms, p99 %.3f ms; "
                "goal p99 < 0.5 ms: %s\n",
                chunks.size(), qint64(reply.size()), percentile(chunks, 0.5), c99, bench::met(c99 < 0.5));
    return visible > 0 ? 0 : 1;
}
