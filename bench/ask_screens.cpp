// The Ask screen on a real app model, offscreen, main thread, milliseconds:
//  (a) A 40 KB reply streamed in 2,000 events into a 100-line chat: the
//      main-thread cost of each event (the conversation's row updated, laid
//      out and painted) beside a MarkdownView of the answer's width given the
//      same texts in a viewport of the conversation's height.
//      Goal: at most 1.3 × the MarkdownView + 1 ms, and p99 < 16 ms.
//  (b) The start page with 50 filed chats and 500 artifacts: built, laid
//      out and drawn once. Goal: < 100 ms.
//  (c) Ten attachments added at once (a 300-page PDF, photos, text, a
//      5-minute video): the longest the main thread went without turning its
//      event loop while they were read. Goal: < 16 ms.

#include "started.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/ask/ChatLineModel.h"
#include "model/navigation/MainNavigation.h"
#include "richtext/MarkdownView.h"
#include "screens/ask/ChatView.h"
#include "widgets/LazyRows.h"

#include "base/JSON.h"
#include "base/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::app;
using namespace doduvadiv::bench;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

ChatLine line(ChatLine::Role role, const QString &text, const QDateTime &date) {
    return ChatLine(JSON::newUUID(), role, text, date, std::nullopt);
}

// A reply of about 40 KB: headings, lists, paragraphs and a table, like a long answer.
QString longReply() {
    QString text;
    int section = 0;
    while (text.size() < 40'000) {
        text += QStringLiteral("## Part %1\n\n").arg(++section);
        text += QStringLiteral("The launch needs the venue, the stream and the invites settled by **Friday**; "
                               "Dana owns pricing and `Q3` numbers.\n\n");
        for (int i = 0; i < 4; ++i)
            text += QStringLiteral("- Point %1 of part %2 with a little more text to wrap\n").arg(i).arg(section);
        text += QStringLiteral("\n| Owner | Due |\n|---|---|\n| Dana | Friday |\n\n");
    }
    return text;
}

void streaming(AppModel &model, MainNavigation &nav) {
    std::printf("(a) A 40 KB reply in 2,000 events into a 100-line chat\n");
    const QDateTime now = model.now();
    std::vector<ChatLine> lines;
    for (int i = 0; i < 50; ++i) {
        lines.push_back(line(ChatLine::Role::User, QStringLiteral("Question %1 about the launch?").arg(i), now));
        lines.push_back(line(ChatLine::Role::Assistant,
                             QStringLiteral("An answer with **bold** text and a list:\n- one\n- two\n\nDone."), now));
    }
    AskChat *chat = model.askChat();
    chat->setChat(lines);
    ChatView view(model, nav);
    view.resize(1100, 900);
    view.show();
    settle();
    chat->appendLine(line(ChatLine::Role::User, QStringLiteral("Write the whole plan"), now));
    const ChatLine answer = line(ChatLine::Role::Assistant, QString(), now);
    chat->setChatting(true);
    chat->appendLine(answer);
    settle();

    const QString reply = longReply().left(40'000);
    const int events = 2000;
    std::vector<QString> texts;
    for (int e = 1; e <= events; ++e)
        texts.push_back(reply.left(int(qint64(reply.size()) * e / events)));

    // The conversation is painted, not the whole window: the composer and the
    // rest of the screen do not change while an answer streams in.
    std::vector<double> screen, screenCPU;
    for (const QString &t : texts) {
        const double cpu = threadCpuMs();
        screen.push_back(timed([&] {
            chat->setChatText(t, answer.id);
            settle();
            view.conversation()->repaint();
        }));
        screenCPU.push_back(threadCpuMs() - cpu);
    }
    chat->setChatting(false);

    // The same texts into a MarkdownView of the answer's width, alone in a
    // viewport the conversation's height kept at its end, as the conversation
    // shows its answer: the update, its layout at that width and a paint of
    // what is in view. (A bare top-level view would grow its window to the
    // whole reply and paint all of it on every event.)
    const int viewportHeight = view.conversation()->viewport()->height();
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bare = new MarkdownView;
    bare->setScale(1.0);
    bare->setSoftBreaks(true);
    area.setWidget(bare);
    area.resize(760 - 64 - 40, viewportHeight);
    area.show();
    settle();
    std::vector<double> alone, aloneCPU;
    for (const QString &t : texts) {
        const double cpu = threadCpuMs();
        alone.push_back(timed([&] {
            bare->setMarkdown(t);
            settle();
            area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
            area.repaint();
        }));
        aloneCPU.push_back(threadCpuMs() - cpu);
    }
    const Figures s = figures(screen), a = figures(alone);
    const Figures sc = figures(screenCPU), ac = figures(aloneCPU);
    print("conversation: chunk applied, laid out, painted", s);
    print("MarkdownView alone, same width and viewport", a);
    print("conversation, main-thread CPU", sc);
    print("MarkdownView alone, main-thread CPU", ac);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    verdict(s.p50 <= 1.3 * a.p50 + 1 && s.p99 < 16, "<= 1.3 x MarkdownView + 1 ms, p99 < 16 ms (wall)");
    verdict(sc.p50 <= 1.3 * ac.p50 + 1 && sc.p99 < 16, "<= 1.3 x MarkdownView + 1 ms, p99 < 16 ms (main-thread CPU)");
    chat->setChat({});
    settle();
}

void startPage(AppModel &model, MainNavigation &nav) {
    std::printf("(b) The start page with 50 chats and 500 artifacts\n");
    const QDateTime now = model.now();
    AskChat *chat = model.askChat();
    for (int i = 0; i < 50; ++i) {
        chat->setChat({line(ChatLine::Role::User, QStringLiteral("Filed question %1").arg(i), now.addSecs(-600 * i)),
                       line(ChatLine::Role::Assistant, QStringLiteral("answer"), now.addSecs(-600 * i))});
        chat->keepCurrentChat();
    }
    chat->setChat({});
    std::vector<ArchiveItem> archive;
    for (int i = 0; i < 500; ++i) {
        ArchiveItem a;
        a.id = JSON::newUUID();
        a.title = QStringLiteral("Artifact %1").arg(i);
        a.kind = ArchiveItem::allKinds[size_t(i % 3)];
        a.markdown = QStringLiteral("# Artifact\n\nbody");
        a.createdAt = now.addSecs(-431 * i);
        archive.push_back(a);
    }
    model.data()->setArchive(archive);
    settle();
    std::vector<double> paint;
    for (int r = 0; r < 12; ++r) {
        paint.push_back(timed([&] {
            ChatView view(model, nav);
            view.resize(1100, 900);
            view.show();
            settle();
            view.grab();
        }));
        settle();
    }
    const Figures p = figures(paint);
    print("ChatView built, shown and drawn", p);
    verdict(p.p50 < 100, "< 100 ms");
}

void attachments(AppModel &model, MainNavigation &nav, const QString &folder) {
    std::printf("(c) Ten attachments at once\n");
    QStringList files;
    // A 300-page PDF of text.
    const QString pdf = folder + QStringLiteral("/report.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        for (int page = 0; page < 300; ++page) {
            if (page)
                writer.newPage();
            for (int l = 0; l < 40; ++l)
                p.drawText(200, 300 + l * 220, QStringLiteral("Page %1 line %2: the launch plan and its numbers.").arg(page).arg(l));
        }
    }
    files << pdf;
    for (int i = 0; i < 6; ++i) {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(20 * i, 120, 200));
        QPainter p(&photo);
        p.setFont(QFont(QStringLiteral("Sans"), 120));
        p.drawText(200, 600, QStringLiteral("Photo %1").arg(i));
        p.end();
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        photo.save(path, "JPEG", 90);
        files << path;
    }
    for (int i = 0; i < 2; ++i) {
        const QString path = folder + QStringLiteral("/notes%1.txt").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("Launch notes and numbers.\n").repeated(20'000));
        files << path;
    }
    const QString video = folder + QStringLiteral("/talk.mp4");
    if (!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=160x120:d=300",
                                                "-f", "lavfi", "-i", "sine=d=300", "-shortest", "-c:v", "mpeg4", "-c:a",
                                                "aac", video});
        ffmpeg.waitForFinished(300000);
        files << video;
    }
    if (const QByteArray only = qgetenv("BENCH_ONLY"); !only.isEmpty()) {
        QStringList kept;
        for (const QString &f : files)
            if (f.contains(QString::fromLatin1(only)))
                kept << f;
        files = kept;
    }
    std::printf("  %lld files made; load average %s\n", qlonglong(files.size()), qPrintable(loadAverage()));

    ChatView view(model, nav);
    view.resize(1100, 900);
    view.show();
    settle();
    // The longest gap between turns of the event loop while the files are read, on the
    // wall clock and in the main thread's own CPU time (a loaded machine stretches the first).
    QElapsedTimer clock;
    double last = 0, longest = 0, lastCPU = 0, longestCPU = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double at = double(clock.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        longest = std::max(longest, at - last);
        longestCPU = std::max(longestCPU, cpu - lastCPU);
        last = at;
        lastCPU = cpu;
    });
    clock.start();
    const double importStartCPU = threadCpuMs();
    const double import = timed([&] { view.addFiles(files); });
    const double importCPU = threadCpuMs() - importStartCPU;
    last = double(clock.nsecsElapsed()) / 1e6;
    lastCPU = threadCpuMs();
    tick.start();
    QElapsedTimer waited;
    waited.start();
    while (model.askChat()->draftIsProcessing() && waited.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    int ready = 0;
    for (const ChatAttachment &a : model.askChat()->chatDraft())
        ready += a.status == ChatAttachment::Status::Ready;
    std::printf("  added to the draft on the main thread: %.2f ms wall, %.2f ms of main-thread CPU\n", import,
                importCPU);
    std::printf("  read in %.1f s, %d of %zu ready; longest gap between event-loop turns %.2f ms wall, "
                "%.2f ms of main-thread CPU\n",
                double(waited.elapsed()) / 1000, ready, model.askChat()->chatDraft().size(), longest, longestCPU);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    // Adding the files holds the main thread too.
    verdict(std::max(importCPU, longestCPU) < 16, "stall < 16 ms (main-thread CPU, adding included)");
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
    MainNavigation nav;
    // BENCH_ONLY=<part of a file name> runs (c) alone with those files; BENCH_STREAMING=only runs (a) alone.
    if (qEnvironmentVariableIsEmpty("BENCH_ONLY")) {
        streaming(model, nav);
        if (qgetenv("BENCH_STREAMING") == "only") {
            model.retire();
            return 0;
        }
        startPage(model, nav);
    }
    QTemporaryDir files;
    attachments(model, nav, files.path());
    model.retire();
    return 0;
}
