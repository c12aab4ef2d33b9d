// The comment composer of a shared recap, offscreen, main thread,
// milliseconds:
//  (c) One keystroke in the comment field, from the key event until the
//      field, the send button and the mention suggestions have followed it,
//      with 500 people on the recap and a 5,000-character draft. Three
//      kinds: typing inside a mention being written (suggestions change),
//      typing plain text after it, and a backspace. Goal: p99 < 2 ms.

#include "timing.h"
#include "keys.h"

#include "model/team/SharedRecapState.h"
#include "screens/sharing/CommentsSection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <cstdio>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

void press(QWidget *to, int key, const QString &text) { keystroke(to, key, text); }

// Wall-clock ms per keystroke; `cpu` gets the main thread's own CPU ms of
// each (on a loaded machine the wall figure also holds the time the thread
// waited for a core).
Figures keystrokes(CommentsSection &section, const QString &typed, int rounds, std::vector<double> &cpu) {
    std::vector<double> ms;
    const auto one = [&](int key, const QString &text) {
        const double c0 = threadCpuMs();
        ms.push_back(timed([&] { press(section.field(), key, text); }));
        cpu.push_back(threadCpuMs() - c0);
    };
    for (int r = 0; r < rounds; ++r) {
        for (const QChar c : typed)
            one(c.unicode(), QString(c));
        for (qsizetype i = 0; i < typed.size(); ++i)
            one(Qt::Key_Backspace, QString());
    }
    return figures(ms);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto state = std::make_shared<SharedRecapState>(SharedRecapState::Neighbours{}, QStringLiteral("bench"));
    Discussion::Thread thread;
    for (int i = 0; i < 500; ++i)
        thread.people.push_back({QStringLiteral("person%1@team.test").arg(i), QStringLiteral("Person %1 Surname").arg(i)});
    state->setThread(thread);
    CommentsSection section(state);
    section.resize(800, 400);
    section.show();
    QApplication::processEvents();

    QString draft;
    while (draft.size() < 5000)
        draft += QStringLiteral("We went through the numbers again and agreed on the plan. ");
    draft.truncate(4990);
    section.setDraft(draft + QStringLiteral(" @per"));
    section.field()->moveCursor(QTextCursor::End);
    section.field()->setFocus();
    QApplication::processEvents();
    std::printf("500 people, draft of %lld characters; %lld suggestions; load average %s\n\n",
                qlonglong(section.draft().size()), qlonglong(section.suggestionButtons().size()), qPrintable(loadAverage()));

    std::vector<double> mentionCpu, plainCpu;
    const Figures mention = keystrokes(section, QStringLiteral("son 1"), 40, mentionCpu);
    print("(c) keystroke inside a mention", mention);
    print("    its main-thread CPU", figures(mentionCpu));
    section.setDraft(draft);
    section.field()->moveCursor(QTextCursor::End);
    const Figures plain = keystrokes(section, QStringLiteral(" and more"), 40, plainCpu);
    print("(c) keystroke in plain text", plain);
    print("    its main-thread CPU", figures(plainCpu));
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    const double worst = std::max(mention.p99, plain.p99);
    verdict(worst < 2.0, "p99 < 2 ms");
    return 0;
}
