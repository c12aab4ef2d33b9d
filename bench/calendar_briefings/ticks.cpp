// (2) One minute tick's pure work on the 1,500-meeting corpus: Briefer::due,
// Briefer::toNotify and TalkingPoints::dueRefresh over 40 upcoming events, 10
// of them briefed, where each briefed event's signature covers its related
// meetings (one MeetingSearch::relevant over the corpus with the event's sorted
// keywords, as the app model's related(to:) asks). Beside it R, one such
// MeetingSearch::relevant on its own.
// Goal: tick <= 1.2 x R x (briefed events within 30 min) + 5 ms.
//
// (3) SpeakingStats::measure on a two-hour transcript. Goal: < 10 ms.
//
// Last run (8 cores, load ~20): tick p50 776 ms against a goal of 858 ms (R
// 237 ms, 3 briefed events within 30 min): met, all of it in the three
// related-meeting searches. Speaking statistics of 1,309 lines over 142 min:
// p50 9.2 ms (6.1 ms on a quieter run): met.
#include "parts.h"

#include "../corpus.h"
#include "../timing.h"

#include "briefing/Briefer.h"
#include "briefing/TalkingPoints.h"
#include "briefing/ToldContext.h"
#include "learning/SpeakingStats.h"
#include "records/MeetingSearch.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;

namespace {
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

template <typename F> double millis(F &&work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The query the app model's related(to:) asks with: the event's keywords, sorted.
QString relatedQuery(const UpcomingMeeting &event) {
    QStringList words = ToldContext::keywords(event.title, event.attendees).values();
    words.sort();
    return words.join(QLatin1Char(' '));
}

// The related meetings' identifiers of an event, as the signature takes them.
QStringList relatedIDs(const UpcomingMeeting &event, const std::vector<MeetingRecord> &meetings) {
    QStringList ids;
    const QString query = relatedQuery(event);
    if (query.isEmpty())
        return ids;
    for (const MeetingRecord &m : MeetingSearch::relevant(query, meetings, 3))
        ids << m.id;
    return ids;
}
} // namespace

int runTick() {
    std::vector<MeetingRecord> corpus;
    corpus.reserve(1'500);
    for (int i = 0; i < 1'500; ++i)
        corpus.push_back(bench::makeMeeting(i));

    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    std::vector<UpcomingMeeting> events;
    std::vector<MeetingBriefing> briefings;
    int briefedSoon = 0;
    for (int i = 0; i < 40; ++i) {
        const MeetingRecord &like = corpus[std::size_t(i * 37)];
        UpcomingMeeting e;
        e.id = QStringLiteral("event-%1").arg(i);
        e.title = like.title.isEmpty() ? QStringLiteral("Weekly sync %1").arg(i) : like.title;
        e.start = now.addSecs(240 + qint64(i) * 180); // every 3 minutes over the next two hours
        e.end = e.start.addSecs(1'800);
        e.attendees = like.attendees;
        events.push_back(e);
        if (i % 4 == 0) { // 10 briefed
            MeetingBriefing b(e.id, e.title, e.start, e.attendees, QStringLiteral("Who: someone"), now.addSecs(-900),
                              false);
            // Nothing changed since: every briefed event's signature is computed and none is stale.
            b.signature = TalkingPoints::signature(e, relatedIDs(e, corpus));
            b.talkingPointsAt = now.addSecs(-600);
            briefings.push_back(b);
            if (now.secsTo(e.start) <= TalkingPoints::writeAhead)
                ++briefedSoon;
        }
    }

    std::vector<double> ticks, relevants;
    for (int run = 0; run < 30; ++run) {
        relevants.push_back(millis([&] { (void)MeetingSearch::relevant(relatedQuery(events[0]), corpus, 3); }));
        ticks.push_back(millis([&] {
            (void)Briefer::due(events, briefings, now);
            (void)Briefer::toNotify(briefings, now);
            (void)TalkingPoints::dueRefresh(
                events, briefings,
                [&](const UpcomingMeeting &e) { return TalkingPoints::signature(e, relatedIDs(e, corpus)); }, now);
        }));
    }
    const double tick = percentile(ticks, 0.5), r = percentile(relevants, 0.5);
    const double goal = 1.2 * r * briefedSoon + 5;
    std::printf("calendar_briefings tick: 40 events, 10 briefed, %d of them within 30 min\n", briefedSoon);
    std::printf("minute tick: p50 %.3f ms, p95 %.3f ms; R (one MeetingSearch::relevant) p50 %.3f ms; goal <= %.3f ms "
                "(1.2 x R x %d + 5): %s\n",
                tick, percentile(ticks, 0.95), r, goal, briefedSoon, bench::met(tick <= goal));
    return 0;
}

int runSpeaking() {
    bench::CorpusOptions twoHours;
    twoHours.wordsPerMeeting = 18'000;
    const MeetingRecord meeting = bench::makeMeeting(7, twoHours);
    std::vector<double> runs;
    std::optional<SpeakingStats> stats;
    for (int run = 0; run < 30; ++run)
        runs.push_back(millis([&] { stats = SpeakingStats::measure(meeting); }));
    const double p50 = percentile(runs, 0.5);
    std::printf("speaking stats: %zu lines over %.0f min, talk share %.2f\n", meeting.transcript.size(),
                meeting.transcript.empty() ? 0.0 : meeting.transcript.back().time / 60, stats ? stats->talkShare : 0.0);
    std::printf("SpeakingStats::measure: p50 %.3f ms, p95 %.3f ms (goal: < 10 ms): %s\n", p50, percentile(runs, 0.95),
                bench::met(p50 < 10));
    return 0;
}
