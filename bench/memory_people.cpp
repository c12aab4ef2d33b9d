// People and accounts over a large meeting corpus: customer companies, the
// people index with open tasks, and the upcoming deadlines, beside a pass
// that only lower-cases and hashes the same attendee entries.
//
// Goals: companies and the people index each under 50 ms (the screens
// recompute them on every visit).

#include "corpus.h"
#include "timing.h"

#include "memory/CustomerCalls.h"
#include "memory/PeopleIndex.h"
#include "records/Deadline.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace doduvadiv;

namespace {

// Median of `runs` timings, in milliseconds.
double medianOf(int runs, const std::function<void()> &work) {
    // The timer is started anew for each run, so the sorting below and the earlier runs never
    // count towards a sample.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 11 runs this is index 5, the sixth smallest, so a few slow runs don't move it; an even
    // count gives the upper of the two middle values. `runs` must be at least 1.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench::CorpusOptions options;
    options.outsideAttendees = true;
    options.wordsPerMeeting = 50; // transcripts play no part here
    std::vector<MeetingRecord> meetings;
    qsizetype entries = 0;
    for (int i = 0; i < options.meetings; ++i) {
        meetings.push_back(bench::makeMeeting(i, options));
        entries += meetings.back().attendees.size();
    }
    // Taken from the corpus, not the clock: one day after the last generated meeting starts.
    const QDateTime now = meetings.back().startedAt.addDays(1);

    std::vector<WorkItem> tasks;
    const QStringList words =
        QStringLiteral("send review call ask draft plan check fix follow").split(QLatin1Char(' '));
    for (int i = 0; i < 500; ++i) {
        // Everything before the first space, so an entry beginning "Ana Bo" gives "Ana". The
        // task's text and its source line then both carry a name that occurs among the attendees.
        const QString name = bench::makeMeeting(i, options).attendees.first().section(QLatin1Char(' '), 0, 0);
        // The nine verbs repeat, so T10 starts with "review" (10 % 9 = 1). The flag `i % 4 == 0`
        // is true for 125 of the 500 tasks.
        tasks.emplace_back(QStringLiteral("T%1").arg(i),
                           words[i % words.size()] + QLatin1Char(' ') + name + QStringLiteral(" the numbers"),
                           QStringLiteral("from the weekly sync with %1").arg(name), std::nullopt,
                           WorkItem::Priority::Normal, std::nullopt, std::nullopt, std::nullopt, now, i % 4 == 0,
                           std::nullopt);
    }
    UserProfile me(QStringLiteral("Ana Bo"), QString(), {}, QSet<QString>{QStringLiteral("ana.bo@example.com")});

    // Declared outside the timed work so that the last run's result is left for the counts printed
    // below.
    std::vector<CustomerCalls::Company> companies;
    const double companiesMs = medianOf(
        11, [&] { companies = CustomerCalls::companies(meetings, {QStringLiteral("ana.bo@example.com")}, {}); });
    std::vector<Person> people;
    const double buildMs = medianOf(11, [&] { people = PeopleIndex::build(meetings, tasks, me); });
    // Counts links, not tasks: a task listed under two people adds two.
    size_t linked = 0;
    for (const Person &p : people)
        linked += size_t(p.openTaskIDs.size());
    std::vector<Deadline::Item> upcoming;
    // Halfway through the corpus rather than `now`, which lies a day after the last meeting's
    // start.
    const QDateTime middle = meetings[meetings.size() / 2].startedAt;
    const double upcomingMs = medianOf(11, [&] { upcoming = Deadline::upcoming(meetings, middle, 45, 3, {}); });

    // The floor: one pass that only lower-cases and hashes every attendee entry.
    size_t sink = 0;
    // Each pass XORs the same hashes into `sink`, so an odd number of runs leaves one pass's
    // value, while an even number would cancel to 0.
    const double referenceMs = medianOf(11, [&] {
        for (const MeetingRecord &m : meetings)
            for (const QString &a : m.attendees)
                sink ^= qHash(a.toLower());
    });

    std::printf("corpus: %d meetings, %lld attendee entries, %d tasks\n", int(meetings.size()), (long long)entries,
                int(tasks.size()));
    // Printing a digit of `sink` uses the hashes, so the compiler can't drop the loop as dead
    // work.
    std::printf("reference (lower-case + hash each entry): %8.2f ms  [%zx]\n", referenceMs, sink & 0xf);
    // Only the milliseconds decide the goal; the ratio to the reference helps compare runs on
    // different machines.
    std::printf("CustomerCalls::companies:  %8.2f ms  (%.1fx reference; goal < 50 ms: %s)  %d companies\n", companiesMs,
                companiesMs / referenceMs, bench::met(companiesMs < 50), int(companies.size()));
    std::printf("PeopleIndex::build:        %8.2f ms  (%.1fx reference; goal < 50 ms: %s)  %d people, %d task links\n",
                buildMs, buildMs / referenceMs, bench::met(buildMs < 50), int(people.size()), int(linked));
    std::printf("Deadline::upcoming:        %8.2f ms  (%.1fx reference)  %d items\n", upcomingMs,
                upcomingMs / referenceMs, int(upcoming.size()));
    // A missed goal shows only in the printed text, not in the exit code.
    return 0;
}
