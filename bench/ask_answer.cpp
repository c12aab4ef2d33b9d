// One Ask question on a full workspace: 1,500 meetings, 400 facts, 3,000
// terms and 300 person notes, with a model that answers at once (an
// in-process runner, so only our own work is timed).
//
// (a) From ask() to the first visible text of the answer, p50/p95 over 30
//     questions, beside R = that question's memoryNotes plus ChatContext::prompt
//     alone, timed in the same run. Goal: <= 1.3 x R + 30 ms, and p95 < 250 ms.
// (b) A 40 KB reply in 2,000 events: the main thread's CPU time over the last
//     10 % of the events divided by that over the first 10 %. Goal: <= 3
//     (the cost of an event must not grow with the reply).
//
// Last runs (8 cores, load 15-19 with a CI build beside it, two runs): (a) p50
// 21.9-25.3 ms, p95 98.6-149.9 ms against a reference p50 of 503-520 ms (the
// question picks its meetings from words kept per meeting version on the pool
// instead of reading every transcript); the first question after start-up,
// before those words are kept, 582-591 ms against its reference 670-702 ms.
// (b) ratio 1.38-1.76.

#include "corpus.h"
#include "model/AppModel.h"
#include "started.h"
#include "timing.h"

#include "agent/ChatContext.h"
#include "base/AppPaths.h"
#include "base/Async.h"
#include "base/Settings.h"
#include "records/JSONListStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace doduvadiv;
using bench::threadCpuMs;

namespace {
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}
// Answers every call at once: the whole reply as `pieces` growing texts,
// giving the event loop a turn after each so every one is shown.
class InstantRunner : public LLMRunner {
public:
    using LLMRunner::run;
    QString reply = QStringLiteral("The rollout is on track for Friday.");
    int pieces = 1;
    QCoro::Task<QString> run(QString, LLMMode, CancelToken = CancelToken()) const override { co_return reply; }
    QCoro::Task<QString> stream(QString, LLMMode, ImageInputs, StreamHandler onEvent,
                                CancelToken = CancelToken()) const override {
        const QString text = reply;
        const int n = pieces;
        for (int i = 1; i <= n; ++i) {
            onEvent(StreamEvent::text(text.left(qsizetype(text.size()) * i / n)));
            if (n > 1) {
                auto turn = sleepFor(std::chrono::milliseconds(0));
                co_await std::move(turn);
            }
        }
        co_return text;
    }
};

LearnedMemory corpusMemory() {
    LearnedMemory memory;
    const QDateTime day(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < LearnedMemory::maxFacts; ++i) {
        const MeetingRecord m = bench::makeMeeting(i);
        memory.facts.push_back({m.summary ? m.summary->summary.left(160) : m.title, m.title, day.addSecs(i * 3600)});
    }
    for (int i = 0; i < 3000; ++i) {
        const QString term = QStringLiteral("%1-%2").arg(bench::corpus_detail::topicWords().at(i % 12)).arg(i);
        memory.terms.insert(LearnedMemory::termKey(term),
                            {term, QStringLiteral("What the team calls part %1 of the rollout").arg(i),
                             QStringLiteral("Weekly sync"), 1 + i % 5, day.addSecs(i * 60)});
    }
    return memory;
}
std::vector<PersonNote> corpusPeople() {
    std::vector<PersonNote> people;
    const QStringList &names = bench::corpus_detail::names();
    for (int i = 0; i < 300; ++i) {
        const QString name = names.at(i % names.size()) + QStringLiteral(" %1").arg(i);
        people.emplace_back(name.toLower(), name,
                            QStringLiteral("Role: staff engineer on the latency work\nWorks on: canary rollout, "
                                           "billing migration\nWith you: met in %1 meetings")
                                .arg(i % 20),
                            QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC));
    }
    return people;
}

// Runs the event loop until the condition holds (or 60 s).
template <typename F> bool until(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("DODUVADIV_DATA_DIR", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
    qputenv("TZ", "UTC");
    tzset();
    const QString folder = AppPaths::rootDirectory();
    bench::writeCorpus(folder + QStringLiteral("/meetings"));
    JSONListStore<PersonNote>::onFile(folder + QStringLiteral("/people.json")).save(corpusPeople());
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    Settings::setValue(QStringLiteral("aiProvider"), QStringLiteral("openaiCompatible"));
    Settings::setValue(QStringLiteral("compatibleBaseURL"), QStringLiteral("http://127.0.0.1:9"));
    Settings::setValue(QStringLiteral("model.fast.openaiCompatible"), QStringLiteral("fast-model"));
    Settings::setValue(QStringLiteral("model.smart.openaiCompatible"), QStringLiteral("smart-model"));

    auto runner = std::make_shared<InstantRunner>();
    AppServices services;
    services.appLanguage = QStringLiteral("en");
    services.runnerOverride = [runner](Purpose) -> LLMRunnerPtr { return runner; };
    AppModel model(AppPaths::dataFolder(std::nullopt), std::move(services));
    bench::waitForStart(model);
    model.memory()->setLearned(corpusMemory());
    AskChat &chat = *model.askChat();
    std::printf("ask_answer: %zu meetings, %zu facts, %lld terms, %zu person notes\n",
                model.meetings()->meetings().size(), model.memory()->learned().facts.size(),
                static_cast<long long>(model.memory()->learned().terms.size()), model.memory()->personNotes().size());

    // (a)
    const QStringList topics{QStringLiteral("What happened with the canary rollout?"),
                             QStringLiteral("Who owns the billing migration?"),
                             QStringLiteral("When is the latency regression fixed?"),
                             QStringLiteral("What did we decide about the onboarding flow?"),
                             QStringLiteral("Which customers asked for the export feature?")};
    std::vector<double> firstText, reference, excess;
    for (int i = 0; i < 30; ++i) {
        const QString question = topics.at(i % topics.size()) + QStringLiteral(" (%1)").arg(i);
        chat.setChat({});
        chat.saveChat();
        const std::size_t lines = chat.chat().size();
        double shownAt = -1;
        QElapsedTimer timer;
        const QMetaObject::Connection seen = QObject::connect(&chat, &AskChat::chatChanged, [&] {
            if (shownAt < 0 && chat.chat().size() == lines + 2 && !chat.chat().back().text.isEmpty())
                shownAt = double(timer.nsecsElapsed()) / 1e6;
        });
        timer.start();
        model.askPipeline()->ask(question);
        if (!until([&] { return !chat.chatting(); }) || shownAt < 0)
            qFatal("ask_answer: question %d got no answer", i);
        QObject::disconnect(seen);
        firstText.push_back(shownAt);

        // R: the same notes and prompt alone.
        QElapsedTimer r;
        r.start();
        const QString searchText = ChatContext::searchText(question, {}, false);
        const QString notes = QCoro::waitFor(model.memoryNotes()->memoryNotes(searchText));
        const LearnedMemory empty;
        ChatContext::PromptInput in;
        in.question = question;
        in.meetings = model.meetings()->meetings();
        in.memory = &empty;
        in.mirnNotes = notes;
        in.profile = model.data()->profile();
        in.contextOnly = true;
        const QString prompt = ChatContext::prompt(in);
        reference.push_back(double(r.nsecsElapsed()) / 1e6);
        excess.push_back(firstText.back() - (1.3 * reference.back() + 30));
        Q_UNUSED(prompt);
    }
    const double p50 = percentile(firstText, 0.5), p95 = percentile(firstText, 0.95);
    const double r50 = percentile(reference, 0.5), r95 = percentile(reference, 0.95);
    std::printf("(a) ask() to first visible text over 30 questions: p50 %.1f ms, p95 %.1f ms; reference "
                "(memoryNotes + ChatContext::prompt) p50 %.1f ms, p95 %.1f ms\n",
                p50, p95, r50, r95);
    // The first question comes right after start-up, while the meetings' words are still being taken.
    std::printf("    first question %.1f ms (reference %.1f ms), slowest %.1f ms\n", firstText.front(), reference.front(),
                *std::max_element(firstText.begin(), firstText.end()));
    std::printf("    goal: each <= 1.3 x its reference + 30 ms (worst margin %.1f ms: %s) and p95 < 250 ms (%s)\n",
                *std::max_element(excess.begin(), excess.end()),
                bench::met(*std::max_element(excess.begin(), excess.end()) <= 0), bench::met(p95 < 250));

    // (b)
    const int events = 2000;
    runner->reply = QStringLiteral("The canary rollout slipped a week; Dana owns the fix. ").repeated(760).left(40'000);
    runner->pieces = events;
    chat.setChat({});
    std::vector<double> cpuAt;
    cpuAt.reserve(events + 1);
    qsizetype shown = 0;
    const QMetaObject::Connection counting = QObject::connect(&chat, &AskChat::chatChanged, [&] {
        if (chat.chat().size() < 2)
            return;
        const qsizetype n = chat.chat().back().text.size();
        if (n > shown) {
            shown = n;
            cpuAt.push_back(threadCpuMs());
        }
    });
    model.askPipeline()->ask(QStringLiteral("Tell me everything about the canary rollout."));
    if (!until([&] { return !chat.chatting(); }))
        qFatal("ask_answer: the long reply never ended");
    QObject::disconnect(counting);
    const std::size_t n = cpuAt.size();
    const std::size_t tenth = n / 10;
    // From the first text shown: the question's own set-up is not an event's cost.
    const double first = cpuAt[tenth] - cpuAt[0];
    const double last = cpuAt[n - 1] - cpuAt[n - 1 - tenth];
    std::printf("(b) 40 KB reply in %d events, %zu texts shown: main-thread CPU of the first 10 %% %.1f ms, of the "
                "last 10 %% %.1f ms; ratio %.2f (goal: <= 3, %s)\n",
                events, n, first, last, last / first, bench::met(last / first <= 3));
    model.retire();
    return 0;
}
