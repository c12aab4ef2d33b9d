// The local memory index as Ask uses it: 400 learned facts, 3,000 terms and
// 300 person notes. Times one rebuild (the first `update`) and one keystroke
// (`update` with an unchanged signature, then `context` for 12 notes).
//
// Goals: a keystroke under 2 ms, a rebuild under 50 ms.

#include "corpus.h"
#include "timing.h"

#include "memory/LocalMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace doduvadiv;
using bench::corpus_detail::Words;
using bench::corpus_detail::names;
using bench::corpus_detail::topicWords;

namespace {

constexpr int kFacts = 400;
constexpr int kTerms = 3000;
constexpr int kNotes = 300;
// Compared with the 99th percentile of the keystrokes, while the rebuild goal is compared with the
// median.
constexpr double kKeystrokeGoalMs = 2;
constexpr double kRebuildGoalMs = 50;

// A fixed UTC start keeps the timestamps the same on every run. Facts are spaced two hours apart,
// terms ten minutes and notes one day.
const QDateTime kStart(QDate(2025, 1, 6), QTime(9, 0), Qt::UTC);

LearnedMemory makeMemory(Words &w) {
    LearnedMemory m;
    for (int i = 0; i < kFacts; ++i)
        m.facts.push_back({w.sentence(w.number(8, 18)),
                           w.pick(topicWords()) + QStringLiteral(" sync"), kStart.addSecs(qint64(i) * 7200)});
    // The loop runs until the container holds kTerms entries, not for a set number of passes, so a
    // key that collides costs another pass instead of leaving the index short.
    for (int i = 0; m.terms.size() < kTerms; ++i) {
        // The counter at the end keeps the term texts distinct even when the same two topic words
        // are drawn again.
        const QString term = w.pick(topicWords()) + QLatin1Char(' ') + w.pick(topicWords()) + QLatin1Char(' ') +
                             QString::number(i);
        m.terms.insert(LearnedMemory::termKey(term),
                       {term, w.sentence(w.number(10, 24)), w.pick(topicWords()) + QStringLiteral(" review"),
                        w.number(1, 5), kStart.addSecs(qint64(i) * 600)});
    }
    return m;
}

std::vector<PersonNote> makeNotes(Words &w) {
    std::vector<PersonNote> notes;
    for (int i = 0; i < kNotes; ++i) {
        const QString name = w.pick(names()) + QLatin1Char(' ') + w.pick(names()) + QStringLiteral("son");
        QString about = QStringLiteral("**Role:** ") + w.sentence(6) + QStringLiteral(" [LinkedIn]\n**Works on:**\n");
        for (int j = 0; j < 8; ++j)
            about += QStringLiteral("- ") + w.sentence(w.number(10, 20)) + QStringLiteral(" [Slack]\n");
        // The text is cut at 2,000 UTF-16 units, so a long note can end in the middle of a bullet.
        notes.push_back(PersonNote{name.toLower(), name, about.left(2000), kStart.addDays(i)});
    }
    return notes;
}

double millis(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes its own copy to sort, so the caller's samples keep their order. The samples must not be
// empty, since size() - 1 would wrap. With 15 rebuilds and p = 0.5, 7.5 truncates to index 7, the
// middle one.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Words w(20261214);
    LearnedMemory memory = makeMemory(w);
    const std::vector<PersonNote> notes = makeNotes(w);
    const QString question = QStringLiteral("When does the canary rollout for the billing migration start?");

    // Rebuilds: a fresh index each time (the first update after start-up).
    std::vector<double> rebuilds;
    for (int i = 0; i < 15; ++i) {
        LocalMemory fresh;
        // Only the update is timed; building and destroying the index fall outside the lambda.
        rebuilds.push_back(millis([&] { fresh.update(memory, notes); }));
    }

    // Keystrokes: the question typed one character at a time, each with an
    // update (unchanged inputs) and a context for 12 notes.
    LocalMemory index;
    // This untimed update pays for the rebuild, so the keystroke samples below start from a filled
    // index.
    index.update(memory, notes);
    std::vector<double> keystrokes;
    qsizetype lines = 0;
    for (int round = 0; round < 5; ++round)
        for (qsizetype n = 1; n <= question.size(); ++n)
            keystrokes.push_back(millis([&] {
                index.update(memory, notes);
                const QString answer = index.context(question.left(n), 12);
                // Counts the breaks between notes and adds one for the first, so two breaks mean
                // three notes. Each pass overwrites the value, which leaves the count for the full
                // question.
                lines = answer.isEmpty() ? 0 : answer.count(QStringLiteral("\n- (")) + 1; // notes may span lines
            }));

    // One new fact: the next update rebuilds.
    memory.remember({QStringLiteral("The canary rollout starts on Monday")}, QStringLiteral("Told to Ask"), kStart);
    // A single sample on the index already in use, unlike the rebuilds above, which each start
    // from an empty one.
    const double changed = millis([&] { index.update(memory, notes); });

    const double rebuildMedian = percentile(rebuilds, 0.5);
    const double keyMedian = percentile(keystrokes, 0.5);
    // The 61 characters typed in five rounds give 305 samples, so this reads index 301, the fourth
    // slowest.
    const double keyP99 = percentile(keystrokes, 0.99);
    std::printf("local memory: %d facts, %d terms, %d notes = %d items\n", kFacts, kTerms, kNotes, index.count());
    std::printf("  rebuild: median %.2f ms, worst %.2f ms (goal < %.0f ms: %s); after one new fact %.2f ms\n",
                rebuildMedian, *std::max_element(rebuilds.begin(), rebuilds.end()), kRebuildGoalMs,
                bench::met(rebuildMedian < kRebuildGoalMs), changed);
    std::printf("  keystroke (update + context, %zu samples): median %.3f ms, p99 %.3f ms (goal < %.0f ms: %s); "
                "last answer %lld notes\n",
                keystrokes.size(), keyMedian, keyP99, kKeystrokeGoalMs, bench::met(keyP99 < kKeystrokeGoalMs),
                static_cast<long long>(lines));
    return 0;
}
