// The guide editor on a real app model, offscreen, main thread, milliseconds:
//  (3) One keystroke in the middle of a 30 KB guide until the rendered
//      preview beside it has repainted. Goal: p99 < 16 ms.
//  (b) Twenty keystrokes queued at once (a fast typist on a busy machine):
//      how many renders they cost, and that the last one is in the preview.
//  (c) One keystroke in a 1 MB guide to the repainted preview: printed, no goal.
//  (d) A 1 MB guide (2,000 tables) rendered the first time in the preview:
//      main-thread CPU and the longest single stall until it is drawn, then
//      paging through it and a jump to its end. Aim: well under a second of
//      main-thread time, no stall over ~100 ms.

#include "started.h"
#include "timing.h"
#include "keys.h"

#include "model/AppModel.h"
#include "richtext/MarkdownView.h"
#include "screens/guides/GuideEditor.h"

#include "base/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

// A welcome guide of about `bytes` bytes: sections of headings, paragraphs,
// lists of people and a small table, as the writer produces them.
QString guide(qsizetype bytes) {
    QString text = QStringLiteral("# Welcome to Northwind Labs\n\n");
    for (int section = 1; text.size() < bytes; ++section) {
        text += QStringLiteral("## Part %1: how we work\n\n").arg(section);
        text += QStringLiteral("We ship the **scheduling board** every second Tuesday. Read the *release notes* in the "
                               "team wiki and ask `#releases` when something is unclear. Each clinic has an owner.\n\n");
        for (int person = 0; person < 4; ++person)
            text += QStringLiteral("- **Person %1.%2**, Team lead: owns the review on Thursdays\n").arg(section).arg(person);
        text += QStringLiteral("\n| Word | Meaning |\n|---|---|\n| No-show rate | Booked visits nobody came to |\n"
                               "| Slot board | The clinic's weekly calendar |\n\n");
    }
    return text;
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void type(QPlainTextEdit *field, QChar c) { keystroke(field, Qt::Key_A, QString(c)); }

// Runs the event loop until the preview holds the editor's text, then paints it.
void untilPreviewed(GuideEditor &editor) {
    while (editor.previewPending() || editor.preview()->markdown() != editor.text())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    editor.previewPane()->viewport()->repaint();
}

struct Editor {
    GuideEditor editor;
    Editor(AppModel &model, const QString &text)
        : editor(model, std::nullopt, QStringLiteral("Welcome"), text, QStringLiteral("Save"), {}, {}) {
        editor.resize(760, 560);
        editor.show();
        settle();
        editor.grab();
        // The cursor in the middle of the guide, in a paragraph.
        QTextCursor cursor = editor.textField()->textCursor();
        cursor.setPosition(int(text.indexOf(QStringLiteral("Read the"), text.size() / 2)));
        editor.textField()->setTextCursor(cursor);
    }
};

void keystrokes(AppModel &model) {
    const QString text = guide(30 * 1024);
    std::printf("(3) One keystroke in a %.1f KB guide until the preview has repainted\n", double(text.size()) / 1024);
    Editor e(model, text);
    std::vector<double> ms;
    for (int round = 0; round < 200; ++round)
        ms.push_back(timed([&] {
            type(e.editor.textField(), QChar(u'a' + round % 26));
            untilPreviewed(e.editor);
        }));
    const Figures f = figures(ms);
    print("keystroke to repainted preview", f);
    verdict(f.p99 < 16, "p99 < 16 ms");
}

void burst(AppModel &model) {
    const QString text = guide(30 * 1024);
    std::printf("(b) Twenty keystrokes queued at once in the same guide\n");
    Editor e(model, text);
    std::vector<double> ms;
    int renders = 0;
    bool lastShown = true;
    for (int round = 0; round < 20; ++round) {
        const int before = e.editor.previewRenders();
        ms.push_back(timed([&] {
            for (int k = 0; k < 20; ++k)
                type(e.editor.textField(), QChar(u'a' + k));
            untilPreviewed(e.editor);
        }));
        renders += e.editor.previewRenders() - before;
        lastShown = lastShown && e.editor.preview()->markdown() == e.editor.text();
    }
    print("twenty keystrokes to repainted preview", figures(ms));
    std::printf("  renders: %.1f per twenty keystrokes; last keystroke in the preview: %s\n\n", renders / 20.0,
                lastShown ? "always" : "NOT always");
    std::fflush(stdout);
}

void large(AppModel &model) {
    const QString text = guide(1024 * 1024);
    std::printf("(c) One keystroke in a %.0f KB guide until the preview has repainted\n", double(text.size()) / 1024);
    std::vector<double> opened;
    std::vector<double> alone;
    alone.push_back(timed([&] {
        QScrollArea area;
        auto *view = new MarkdownView;
        view->setSoftBreaks(false);
        view->setBuildsNearView(true); // as the guide editor's preview
        view->setMarkdown(text);
        area.setWidget(view);
        area.setWidgetResizable(true);
        area.resize(360, 500);
        area.show();
        settle();
        area.grab();
    }));
    print("preview alone", figures(alone));
    std::vector<double> plain;
    plain.push_back(timed([&] {
        QPlainTextEdit edit;
        edit.setPlainText(text);
        edit.resize(360, 500);
        edit.show();
        settle();
        edit.grab();
    }));
    print("text alone", figures(plain));
    opened.push_back(timed([&] { Editor e(model, text); }));
    Editor e(model, text);
    std::vector<double> ms;
    for (int round = 0; round < 10; ++round)
        ms.push_back(timed([&] {
            type(e.editor.textField(), QChar(u'a' + round));
            untilPreviewed(e.editor);
        }));
    print("editor opened and drawn", figures(opened));
    print("keystroke to repainted preview", figures(ms));
    std::printf("\n");
    std::fflush(stdout);
}

void firstRender() {
    const QString text = guide(1024 * 1024);
    std::printf("(d) A %.0f KB guide (%lld tables) rendered the first time\n", double(text.size()) / 1024,
                static_cast<long long>(text.count(QStringLiteral("|---|---|"))));
    std::vector<double> cpu, stall, wall, page, end;
    for (int run = 0; run < 2; ++run) {
        QScrollArea area;
        auto *view = new MarkdownView;
        view->setSoftBreaks(false);
        view->setBuildsNearView(true); // as the guide editor's preview
        area.setWidget(view);
        area.setWidgetResizable(true);
        area.resize(360, 500);
        double longest = 0;
        // Each step is one uninterrupted stretch of the main thread.
        auto step = [&](const std::function<void()> &work) { longest = std::max(longest, timed(work)); };
        const double before = threadCpuMs();
        wall.push_back(timed([&] {
            step([&] { view->setMarkdown(text); });
            step([&] { area.show(); });
            for (int i = 0; i < 5; ++i)
                step([] { QCoreApplication::processEvents(); });
            step([&] { area.grab(); });
        }));
        cpu.push_back(threadCpuMs() - before);
        stall.push_back(longest);
        // Page down twenty times from the middle, then to the end: each to a drawn screen.
        QScrollBar *bar = area.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        settle();
        for (int i = 0; i < 20; ++i)
            page.push_back(timed([&] {
                bar->setValue(bar->value() + bar->pageStep());
                settle();
                area.viewport()->repaint();
            }));
        end.push_back(timed([&] {
            bar->setValue(bar->maximum());
            settle();
            area.viewport()->repaint();
        }));
    }
    print("to drawn, wall", figures(wall));
    print("to drawn, main-thread CPU", figures(cpu));
    print("longest single stall", figures(stall));
    print("a page down, drawn", figures(page));
    print("a jump to the end, drawn", figures(end));
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(figures(cpu).first < 500 && figures(stall).first < 100, "first render < 500 ms CPU, no stall > 100 ms");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::PrivateRoot privateRoot;
    const QString &root = privateRoot.path;
    AppModel model(DataFolder{root, std::nullopt}, bench::englishServices());
    bench::waitForStart(model);
    std::printf("model started; load average %s\n\n", qPrintable(loadAverage()));
    std::fflush(stdout);
    firstRender();
    keystrokes(model);
    burst(model);
    large(model);
    model.retire();
    return 0;
}
