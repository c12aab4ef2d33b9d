// The learning features' work on the main thread, each beside a reference
// measured in the same run:
//  1. Quiz::session over 3,000 glossary entries with 3,000 progress keys,
//     a round of 10, beside one copy and stable sort of those entries.
//     Goal: at most 2x the reference + 1 ms.
//  2. Quiz::report over 200 rounds of 10 answers and 3,000 keys. Goal: < 5 ms.
//  3. One answer: Progress::record + QuizStore::save of 3,000 keys, beside
//     JSON::writeBytes of the same bytes. Goal: at most 2x + 3 ms, and < 16 ms.
//  4. Prep::quizPrompt (9,000 characters of briefing) and
//     OnboardingGuide::prompt (150 people, 200 terms, 15 recaps). Goal: < 2 ms.
// Each line gives the first run, the median and the 95th percentile in ms.

#include "timing.h"

#include "base/JSON.h"
#include "briefing/MeetingBriefing.h"
#include "learning/OnboardingGuide.h"
#include "learning/Prep.h"
#include "quiz/Quiz.h"
#include "quiz/QuizStore.h"
#include "records/TermEntry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;

namespace {

struct Figures {
    double first, p50, p95;
};

// Calls work one run after another and times each call alone. At least one run is required, since
// front() on an empty vector is undefined.
Figures measure(int runs, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Read before the sort, which would move the first run away from the front. It is kept apart
    // because a first run often pays for cold caches.
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    // Positions in the sorted times: 200 runs give index 100 for p50 and 190 for p95, 100 runs
    // give 50 and 95.
    return {first, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void print(const char *name, const Figures &f) {
    std::printf("  %-44s first %8.3f  p50 %8.3f  p95 %8.3f ms\n", name, f.first, f.p50, f.p95);
}

void verdict(bool met, const QString &goal) { bench::verdict(met, qPrintable(goal)); }

// Makes the same text for the same seed. With seed 3 it starts word3, word2922, word841. 7919
// shares no factor with 5000, so a word returns only after 5000 others. The product fits an int up
// to about 271,000 words.
QString words(int n, int seed) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("word%1").arg((i * 7919 + seed) % 5000);
    return out.join(' ');
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    std::vector<TermEntry> entries;
    Quiz::ProgressMap progress;
    for (int i = 0; i < 3000; ++i) {
        TermEntry e;
        e.key = QStringLiteral("term %1").arg(i);
        e.term = e.key.toUpper();
        e.explanation = words(12, i);
        // One entry in five is marked known, 600 of the 3,000.
        e.known = i % 5 == 0;
        entries.push_back(e);
        // Every entry gets progress under its own key, which the reference sort below relies on.
        // The times lie one minute apart, so no two are equal.
        progress[e.key] = Quiz::Progress{5 + i % 7, 3 + i % 4, i % 4, now.addSecs(-i * 60), std::nullopt};
    }

    std::printf("1. A practice round of 10 from 3,000 entries\n");
    // A fixed seed, so that each start of the program begins with the same random state.
    Quiz::Random random(1);
    const Figures session = measure(200, [&] {
        Quiz::session(entries, progress, Quiz::Mode::Mixed, 10, std::nullopt, true, now, random);
    });
    const Figures copySort = measure(200, [&] {
        // The copy belongs to the timed work: sorting one shared vector would hand every run after
        // the first an already sorted input.
        std::vector<TermEntry> copy = entries;
        // Lowest streak first, and among equal streaks the one practised longest ago. Each
        // comparison looks up both keys in the progress, so the reference pays for look-ups as
        // well as for moving entries.
        std::stable_sort(copy.begin(), copy.end(), [&](const TermEntry &a, const TermEntry &b) {
            const Quiz::Progress &pa = progress.at(a.key), &pb = progress.at(b.key);
            return pa.streak != pb.streak ? pa.streak < pb.streak : pa.last < pb.last;
        });
    });
    print("Quiz::session", session);
    print("reference: copy + stable sort", copySort);
    // Median and 95th percentile must both hold. A reference of 3 ms allows a session of 7 ms.
    verdict(session.p50 <= 2 * copySort.p50 + 1 && session.p95 <= 2 * copySort.p95 + 1, "<= 2x reference + 1 ms");

    std::printf("2. The report over 200 rounds x 10 answers, 3,000 keys\n");
    std::vector<Quiz::Round> rounds;
    for (int r = 0; r < 200; ++r) {
        std::vector<Quiz::Answer> answers;
        for (int a = 0; a < 10; ++a)
            answers.push_back(Quiz::Answer{QStringLiteral("term %1").arg((r * 10 + a) % 3000), QStringLiteral("T"),
                                           a % 2 ? Quiz::Kind::Explain : Quiz::Kind::Choice, (r + a) % 3 != 0,
                                           a % 2 ? std::optional<qint64>(40 + a * 5) : std::nullopt, std::nullopt});
        rounds.push_back(Quiz::Round(now.addSecs(r * 3600), Quiz::Mode::Mixed, answers));
    }
    const Figures report = measure(200, [&] { Quiz::report(rounds, progress, entries, 5); });
    print("Quiz::report", report);
    verdict(report.p95 < 5, "< 5 ms");

    std::printf("3. One answer: record + save of 3,000 keys\n");
    QTemporaryDir dir;
    const QuizStore store(dir.filePath("quiz.json"));
    int n = 0;
    const Figures answer = measure(100, [&] {
        ++n;
        // n runs from 1 to 100, so each run changes another key that already exists and the map
        // stays at 3,000. Even runs pass true, odd ones false.
        progress[QStringLiteral("term %1").arg(n % 3000)].record(n % 2 == 0, now);
        store.save(progress);
    });
    // Encoded once, outside the timing, so that the reference counts the writing alone. It is
    // taken after the 100 answers and so holds the progress of the last save.
    const QByteArray bytes = QuizStore::encode(progress);
    const Figures write = measure(100, [&] { JSON::writeBytes(dir.filePath("reference.json"), bytes); });
    const Figures encode = measure(100, [&] { QuizStore::encode(progress); });
    print("record + QuizStore::save", answer);
    print("  of which encoding", encode);
    print("reference: JSON::writeBytes, same bytes", write);
    std::printf("  (%lld bytes)\n", qlonglong(bytes.size()));
    // A write of 2 ms allows 7 ms. Once the reference's p95 passes 6.5 ms, the fixed 16 ms is the
    // stricter limit.
    verdict(answer.p50 <= 2 * write.p50 + 3 && answer.p95 <= 2 * write.p95 + 3 && answer.p95 < 16,
            "<= 2x reference + 3 ms and < 16 ms");

    std::printf("4. Prompts\n");
    MeetingBriefing briefing("evt", "Acme renewal", now, {}, QString(), now, false);
    // The shortest word has five characters and a space after it, so 1,600 words give at least
    // 9,599 characters and the cut leaves exactly 9,000.
    briefing.talkingPoints = words(1600, 3).left(9000);
    const QStringList struggles{"SLA (missed 3 times)", "Pilot [prep for Acme]", "Churn (missed: the reason)"};
    const Figures quizPrompt = measure(200, [&] { Prep::quizPrompt(briefing, struggles); });
    OnboardingGuide::Material material;
    material.team = "Platform";
    material.focus = "Backend engineer";
    for (int i = 0; i < 150; ++i)
        material.people.push_back({QStringLiteral("Person %1").arg(i), "Engineer", "Platform", "Ann Berg"});
    for (int i = 0; i < 200; ++i)
        material.terms.push_back({QStringLiteral("term %1").arg(i), words(10, i)});
    // Each recap gets its own seed, so the 15 texts of 300 words differ from one another.
    for (int i = 0; i < 15; ++i)
        material.recaps.push_back({QStringLiteral("Weekly sync %1").arg(i), now, words(300, i), {"a", "b", "c", "d", "e", "f", "g"}});
    const Figures guidePrompt = measure(200, [&] { OnboardingGuide::prompt(material, true, now); });
    print("Prep::quizPrompt (9,000 characters)", quizPrompt);
    print("OnboardingGuide::prompt", guidePrompt);
    // Judged on p95 alone; a slow first run is printed but does not miss the goal by itself.
    verdict(quizPrompt.p95 < 2 && guidePrompt.p95 < 2, "< 2 ms each");
    return 0;
}
