// The glossary, people and briefing screens on a real app model over
// bench/corpus.h's 1,500 meetings, re-hinted to 3,000 terms and re-peopled
// to 2,000 attendees, offscreen, main thread, milliseconds:
//  (1) A keystroke in the glossary search until the list has repainted,
//      beside R = one TermIndex::build of the space in the same run (its
//      runs taken between the rounds of keystrokes).
//      Goal: p99 < 16 ms and at most 0.2 R.
//  (2) A keystroke in the people search until the list has repainted.
//      Goal: p99 < 16 ms.
//  (3) The briefing sheet with 12 attendee chips built, shown and drawn.
//      Goal: p50 < 50 ms.
// (A status change in the task list is the tasks screens' bench.)

#include "corpus.h"
#include "glossary_terms.h"
#include "started.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/glossary/GlossaryEntries.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/WorkspaceItems.h"
#include "records/TermIndex.h"
#include "screens/briefings/BriefingSheet.h"
#include "screens/glossary/GlossaryView.h"
#include "screens/people/PeopleView.h"
#include "widgets/LazyRows.h"

#include "base/JSON.h"
#include "base/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

constexpr int termCount = glossaryTermCount;
constexpr int peopleCount = 2000;

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Keystrokes {
    std::vector<double> wall, cpu;
};

// Typed three times over; each keystroke's wall and main-thread CPU time and
// the rows it left are printed, one line per text, the rounds side by side.
// `beforeRound` runs ahead of each round, untimed.
Keystrokes keystrokes(QLineEdit *field, QWidget *view, const QAbstractItemModel *rows, const QString &text,
                      const std::function<void(int round)> &beforeRound = {}) {
    constexpr int rounds = 3;
    Keystrokes k;
    std::vector<std::vector<double>> wall(size_t(text.size())), cpu(size_t(text.size()));
    std::vector<std::pair<int, int>> counts(size_t(text.size()));
    for (int round = 0; round < rounds; ++round) {
        if (beforeRound)
            beforeRound(round);
        for (int i = 1; i <= text.size(); ++i) {
            const int before = rows->rowCount();
            const double c0 = threadCpuMs();
            const double ms = timed([&] {
                field->setText(text.left(i));
                settle();
                view->repaint();
            });
            const double c = threadCpuMs() - c0;
            k.wall.push_back(ms);
            k.cpu.push_back(c);
            wall[size_t(i - 1)].push_back(ms);
            cpu[size_t(i - 1)].push_back(c);
            counts[size_t(i - 1)] = {before, rows->rowCount()};
        }
        field->clear();
        settle();
    }
    for (int i = 0; i < text.size(); ++i) {
        std::printf("    %-10s rows %5d -> %5d  wall", qPrintable(QLatin1Char('"') + text.left(i + 1) + QLatin1Char('"')),
                    counts[size_t(i)].first, counts[size_t(i)].second);
        for (double ms : wall[size_t(i)])
            std::printf(" %6.2f", ms);
        std::printf("  cpu");
        for (double ms : cpu[size_t(i)])
            std::printf(" %6.2f", ms);
        std::printf(" ms\n");
    }
    return k;
}

void glossarySearch(AppModel &model, MainNavigation &nav) {
    std::printf("(1) Glossary search keystrokes, %d terms\n", termCount);
    Settings::setValue(QStringLiteral("glossaryFilter"), QStringLiteral("All"));
    GlossaryView view(model, nav);
    view.resize(1100, 900);
    view.show();
    settle();
    view.grab();
    // R is taken between the rounds of keystrokes (3, 3 and 2 of its 8 runs):
    // this machine's speed can change by half within seconds, and a ratio of
    // figures taken apart would compare two machines.
    std::vector<double> reference;
    const auto takeReference = [&](int round) {
        for (int r = 0; r < (round < 2 ? 3 : 2); ++r)
            reference.push_back(timed([&] {
                const auto entries =
                    TermIndex::build(model.workspaceItems()->meetings(nav.space()), model.data()->profile());
                Q_UNUSED(entries);
            }));
        settle();
    };
    const Keystrokes keys =
        keystrokes(view.searchField(), &view, view.terms(), QStringLiteral("term 12"), takeReference);
    const Figures k = figures(keys.wall);
    const Figures ref = figures(reference);
    print("keystroke until repainted", k);
    print("  its main-thread CPU", figures(keys.cpu));
    print("reference R: TermIndex::build of the space", ref);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(k.p99 < 16 && k.p99 <= 0.2 * ref.p50, "p99 < 16 ms and <= 0.2 R");
}

void peopleSearch(AppModel &model, MainNavigation &nav) {
    std::printf("(2) People search keystrokes, %zu people\n", model.people()->people().size());
    PeopleView view(model, nav);
    view.resize(1100, 900);
    view.show();
    settle();
    view.grab();
    const Keystrokes keys = keystrokes(view.searchField(), &view, view.list()->model(), QStringLiteral("person 1"));
    const Figures k = figures(keys.wall);
    print("keystroke until repainted", k);
    print("  its main-thread CPU", figures(keys.cpu));
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(k.p99 < 16, "p99 < 16 ms");
}

void briefingSheet(AppModel &model) {
    std::printf("(3) The briefing sheet with 12 attendee chips\n");
    MeetingBriefing b;
    b.id = QStringLiteral("bench-event");
    b.title = QStringLiteral("Quarterly planning");
    b.start = model.now().addSecs(3600);
    b.createdAt = model.now();
    b.text = QStringLiteral("## Summary\n\nWhat happened last time, and what is open.");
    b.talkingPoints = QStringLiteral("- Lead with the numbers\n- Ask about the launch\n- Agree on owners");
    for (int i = 0; i < 16; ++i)
        b.attendees << QStringLiteral("Person %1 (p%1@example.com)").arg(i, 4, 10, QLatin1Char('0'));
    std::vector<double> open;
    for (int r = 0; r < 12; ++r)
        open.push_back(timed([&] {
            BriefingSheet sheet(model, b);
            sheet.show();
            settle();
            sheet.grab();
        }));
    const Figures o = figures(open);
    print("built, shown and drawn", o);
    verdict(o.p50 < 50, "p50 < 50 ms");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::PrivateRoot privateRoot;
    const QString &root = privateRoot.path;
    bench::writeCorpus(root + QStringLiteral("/meetings"));

    AppModel model(DataFolder{root, std::nullopt}, bench::englishServices());
    bench::waitForStart(model);

    // Every term comes up in a few meetings; every person meets a few times.
    std::vector<MeetingRecord> meetings = model.meetings()->meetings();
    for (size_t i = 0; i < meetings.size(); ++i) {
        MeetingRecord &m = meetings[i];
        rehint(m, i, termCount);
        m.attendees.clear();
        for (int a = 0; a < 4; ++a) {
            const int n = int((i * 4 + size_t(a)) % peopleCount);
            m.attendees << QStringLiteral("Person %1 (p%1@example.com)").arg(n, 4, 10, QLatin1Char('0'));
        }
    }
    model.meetings()->setMeetings(std::move(meetings));
    bench::waitForTranscriptCleanup(model);
    settle();
    std::printf("model started; %zu meetings; load average %s\n\n", model.meetings()->meetings().size(),
                qPrintable(loadAverage()));
    std::fflush(stdout);

    MainNavigation nav;
    nav.setSpace(std::nullopt);
    glossarySearch(model, nav);
    peopleSearch(model, nav);
    briefingSheet(model);
    model.retire();
    return 0;
}
