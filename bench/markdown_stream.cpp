// A streamed 50 KB reply shown in a MarkdownView 480 px wide: the reply grows
// by 40 bytes at a time and each step is a full update, laid out and painted
// as on screen (the visible part of a scroll area that follows the end).
// Prints the cost of one update at 10, 50 and 100 % of the stream beside R,
// one parse, layout and paint of the final text in a fresh view, and our
// parse beside cmark-gfm's on the same text.
#include "timing.h"

#include "markup/InlineMarkdown.h"
#include "markup/Markdown.h"
#include "richtext/MarkdownView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace doduvadiv;
using doduvadiv::app::MarkdownView;

namespace {

constexpr int kWidth = 480;
constexpr int kViewportHeight = 640;
constexpr qsizetype kChunk = 40;

// Paragraphs, nested lists, two tables, code and message fences, emphasis and links, to about 50 KB.
QString reply() {
    QString out;
    int section = 0;
    while (out.toUtf8().size() < 50 * 1024) {
        ++section;
        out += QStringLiteral("## Section %1: what the team decided\n\n").arg(section);
        out += QStringLiteral("The **rollout** of the *billing service* moved to week %1, after the "
                              "[load test](https://example.com/load/%1) showed `p99` above the budget. "
                              "We agreed to keep the ~~old~~ current limits until the review.\n\n")
                   .arg(section);
        out += QStringLiteral("- Owners\n  - Dana: migration plan\n  - Lee: the *dashboards*\n    - alerts\n"
                              "    - runbook\n- Risks\n  1. data loss on retry\n  2. **rate limits**\n\n");
        if (section % 4 == 1)
            out += QStringLiteral("| Service | Owner | Status |\n|---|---|---|\n| billing | Dana | late |\n"
                                  "| search | Lee | on track |\n| auth | Sam | done |\n\n");
        if (section % 3 == 0)
            out += QStringLiteral("```cpp\nint retries = 3;\nfor (int i = 0; i < retries; ++i)\n    send(batch);\n```\n\n");
        if (section % 5 == 2)
            out += QStringLiteral("```message\nHi team, the rollout moves to next week. Details in the doc.\n```\n\n");
        out += QStringLiteral("> Note: the numbers come from the staging run of Monday.\n\n");
    }
    return out;
}

// The reply as the stream delivers it: whole UTF-8 chunks of 40 bytes, decoded so far.
std::vector<QString> prefixes(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    std::vector<QString> out;
    for (qsizetype end = kChunk; end < utf8.size() + kChunk; end += kChunk)
        out.push_back(QString::fromUtf8(utf8.left(std::min(end, utf8.size()))));
    return out;
}

struct Screen {
    QScrollArea area;
    MarkdownView *view = new MarkdownView;
    QImage image{kWidth, kViewportHeight, QImage::Format_ARGB32_Premultiplied};

    Screen() {
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(view);
        area.resize(kWidth, kViewportHeight);
        area.show();
    }

    // One update as the screen sees it: new text, layout, scroll to the end, paint what shows.
    void show(const QString &markdown) {
        view->setMarkdown(markdown);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        area.widget()->adjustSize();
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        image.fill(Qt::white);
        QPainter painter(&image);
        area.viewport()->render(&painter);
    }
};

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median of the updates around a point of the stream (one update alone is noise).
double around(const std::vector<double> &costs, double fraction) {
    const qsizetype at = std::clamp(qsizetype(fraction * double(costs.size())) - 1, qsizetype(0), qsizetype(costs.size() - 1));
    const qsizetype from = std::max(qsizetype(0), at - 10);
    const qsizetype to = std::min(qsizetype(costs.size()), at + 1);
    return median(std::vector<double>(costs.begin() + from, costs.begin() + to));
}

double ourParse(const QString &text) {
    QElapsedTimer t;
    t.start();
    const QList<Markdown::Block> blocks = Markdown::blocks(text, true);
    const QList<Markdown::Segment> segments = Markdown::segments(blocks);
    qsizetype runs = 0;
    for (const Markdown::Block &block : blocks)
        if (block.isText())
            runs += InlineMarkdown::runs(block.text).size();
    const double elapsed = ms(t);
    if (segments.isEmpty() || runs == 0)
        qFatal("the reply did not parse");
    return elapsed;
}

double cmarkParse(const QByteArray &utf8) {
    QElapsedTimer t;
    t.start();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char *name : {"table", "strikethrough"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *document = cmark_parser_finish(parser);
    const double elapsed = ms(t);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return elapsed;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cmark_gfm_core_extensions_ensure_registered();

    const QString text = reply();
    const std::vector<QString> steps = prefixes(text);
    std::printf("reply: %lld bytes, %zu updates of %lld bytes, view %d px wide\n",
                qlonglong(text.toUtf8().size()), steps.size(), qlonglong(kChunk), kWidth);

    // The stream first: the first run is the honest one.
    std::vector<double> costs;
    costs.reserve(steps.size());
    QElapsedTimer total;
    total.start();
    {
        Screen screen;
        for (const QString &step : steps) {
            QElapsedTimer t;
            t.start();
            screen.show(step);
            costs.push_back(ms(t));
        }
    }
    const double streamTotal = ms(total);

    // R: the final text once, in a fresh view.
    QElapsedTimer r;
    r.start();
    {
        Screen screen;
        screen.show(text);
    }
    const double whole = ms(r);

    std::vector<double> ours, theirs;
    const QByteArray utf8 = text.toUtf8();
    for (int i = 0; i < 20; ++i) {
        ours.push_back(ourParse(text));
        theirs.push_back(cmarkParse(utf8));
    }

    const double at10 = around(costs, 0.10), at50 = around(costs, 0.50), at100 = around(costs, 1.0);
    std::printf("\n                                   ms\n");
    std::printf("update at  10 %%                %7.2f\n", at10);
    std::printf("update at  50 %%                %7.2f\n", at50);
    std::printf("update at 100 %%                %7.2f\n", at100);
    std::printf("slowest update                 %7.2f\n", *std::max_element(costs.begin(), costs.end()));
    std::printf("whole stream (%zu updates)    %8.1f\n", steps.size(), streamTotal);
    std::printf("R: final text in a fresh view  %7.2f\n", whole);
    std::printf("our parse (median of 20)       %7.2f\n", median(ours));
    std::printf("cmark-gfm parse (median of 20) %7.2f\n", median(theirs));
    std::printf("\nupdate(100 %%) / R:             %5.2f  (goal <= 0.2, and < 8 ms): %s\n", at100 / whole,
                bench::met(at100 <= 0.2 * whole && at100 < 8));
    std::printf("update(100 %%) / update(10 %%):  %5.2f  (goal <= 10): %s\n", at100 / at10, bench::met(at100 <= 10 * at10));
    std::printf("our parse / cmark-gfm:          %5.2f  (goal <= 2): %s\n", median(ours) / median(theirs),
                bench::met(median(ours) <= 2 * median(theirs)));
    return 0;
}
