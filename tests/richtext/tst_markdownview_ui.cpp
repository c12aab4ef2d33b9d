#include "support/TestMain.h"
#include "richtext/CodeCard.h"
#include "richtext/MarkdownView.h"
#include "richtext/RichSelectableText.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <random>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {

const QString reply = QStringLiteral(
    "# Launch plan\n"
    "The **beta** opens on *Monday*; see [the brief](https://example.com/brief).\n"
    "\n"
    "**Owners:**\n"
    "- Ana: release notes\n"
    "  - draft by `Friday`\n"
    "- [x] Budget approved\n"
    "1. Ship\n"
    "\n"
    "| Item | Owner | Due |\n"
    "|---|---|---|\n"
    "| Notes | **Ana** | Fri |\n"
    "| <b>Demo</b> | [Li](javascript:alert(1)) |\n"
    "\n"
    "```json\n{\"ok\": true}\n```\n"
    "```message\nHi *team*, the beta is live: <https://example.com|notes>\n```\n"
    "> Quote with a list:\n> - first\n> ```\n> hidden code\n"
    "\n"
    "---\n"
    "Thanks.");

// Sections of a heading, a paragraph that wraps and a table whose second cell wraps in a narrow column.
QString longDocument(int sections) {
    QString text;
    for (int i = 0; i < sections; ++i)
        text += QStringLiteral("## Section %1\n\nSome words about section %1 that wrap over a line or two when the "
                               "pane is narrow, and fit on one line when it is wide.\n\n| Word | Meaning |\n|---|---|\n"
                               "| Term %1 | Meaning of %1, long enough to take two lines in its cell |\n\n")
                    .arg(i);
    return text;
}

// A document view given its text before it is shown, as the document of a resizable scroll area.
struct ScrolledDocument {
    QScrollArea area;
    MarkdownView *view = new MarkdownView;
    ScrolledDocument(const QString &text, QSize size) {
        view->setBuildsNearView(true);
        view->setSoftBreaks(false);
        view->setMarkdown(text);
        area.setWidget(view);
        area.setWidgetResizable(true);
        area.resize(size);
        area.show();
    }
};

} // namespace

class TestMarkdownViewUI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersEachKind() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new MarkdownView(&window);
        layout->addWidget(view);
        layout->addStretch(1);
        view->setMarkdown(reply);
        window.resize(520, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QList<QWidget *> widgets = view->segmentWidgets();
        QCOMPARE(widgets.size(), 7); // text, table, code, message, quote, rule, text
        auto *text = qobject_cast<RichSelectableText *>(widgets[0]);
        QVERIFY(text);
        QVERIFY(text->toPlainText().startsWith(QStringLiteral("Launch plan\nThe beta opens on Monday; see the brief.")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("\u2022\tdraft by Friday")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("\u2611\tBudget approved")));

        const QList<QLabel *> cells = widgets[1]->findChildren<QLabel *>();
        QCOMPARE(cells.size(), 8);
        QCOMPARE(cells[0]->text(), QStringLiteral("Item"));
        QCOMPARE(cells[0]->font().weight(), QFont::DemiBold);
        QCOMPARE(cells[3]->font().weight(), QFont::Normal);
        QCOMPARE(cells[6]->text(), QStringLiteral("&lt;b&gt;Demo&lt;/b&gt;")); // shown literally
        QCOMPARE(cells[7]->text(), QStringLiteral("Li"));                     // no javascript anchor

        auto *code = qobject_cast<CodeCard *>(widgets[2]);
        QVERIFY(code);
        QCOMPARE(code->title(), QStringLiteral("JSON"));
        auto *message = qobject_cast<CodeCard *>(widgets[3]);
        QCOMPARE(message->title(), QStringLiteral("Copy-ready"));
        QCOMPARE(message->textView()->toPlainText(), QStringLiteral("Hi team, the beta is live: notes"));

        auto *quote = widgets[4]->findChild<RichSelectableText *>();
        QCOMPARE(quote->toPlainText(), QStringLiteral("Quote with a list\n\u2022\tfirst"));
        QCOMPARE(quote->content().color, NamedColor::SecondaryLabel);
        QCOMPARE(qobject_cast<QFrame *>(widgets[5])->frameShape(), QFrame::HLine);
        QCOMPARE(qobject_cast<RichSelectableText *>(widgets[6])->toPlainText(), QStringLiteral("Thanks."));
        QVERIFY(!test::saveShot(&window, QStringLiteral("markdownview")).isEmpty());

        view->setMarkdown(QString());
        QVERIFY(view->segmentWidgets().isEmpty());
    }

    // A built view follows the desktop to dark: the text's own colours and
    // the code card's tint come from the new palette.
    void followsAPaletteSwitch() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new MarkdownView(&window);
        layout->addWidget(view);
        view->setMarkdown(reply);
        window.resize(520, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto ink = [&] {
            auto *text = qobject_cast<RichSelectableText *>(view->segmentWidgets()[0]);
            QTextCursor cursor(text->document());
            cursor.movePosition(QTextCursor::NextCharacter);
            return cursor.charFormat().foreground().color();
        };
        QVERIFY(ink().lightness() < 128);
        const QPalette light = QApplication::palette();
        QApplication::setPalette(test::darkPalette());
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        QTRY_VERIFY(ink().lightness() > 128);
        QVERIFY(NamedColors::isDark(view->segmentWidgets()[2]->palette()));
        QTRY_VERIFY(view->segmentWidgets()[2]->isVisible());
        QVERIFY(!test::saveShot(&window, QStringLiteral("markdownview-dark")).isEmpty());
    }

    void streamingKeepsEarlierSegments() {
        MarkdownView view;
        view.resize(480, 600);
        view.show();
        QList<QWidget *> first;
        QList<int> firstBuilds;
        for (qsizetype end = 40; end < reply.size() + 40; end += 40) {
            const QList<QWidget *> before = view.segmentWidgets();
            QList<int> builds;
            for (QWidget *w : before)
                builds.append(qobject_cast<RichSelectableText *>(w) ? qobject_cast<RichSelectableText *>(w)->rebuildCount() : -1);
            view.setMarkdown(reply.left(end));
            const QList<QWidget *> after = view.segmentWidgets();
            // Every segment but the last two (the one growing and one it may have turned into) stays as it was.
            for (qsizetype i = 0; i + 2 < before.size(); ++i) {
                QCOMPARE(after[i], before[i]);
                if (auto *t = qobject_cast<RichSelectableText *>(after[i]))
                    QCOMPARE(t->rebuildCount(), builds[i]);
            }
        }
        QCOMPARE(view.segmentWidgets().size(), 7);
    }

    // A reply streamed in pieces of random size shows, after every piece,
    // what a view given the whole text at once shows: headings, lists, code
    // fences opening and closing across pieces, tables, links, rules.
    void streamedShowsAsWhole() {
        const QString text = reply + QStringLiteral("\n\n## More\n\nA paragraph\nover two lines\n---\n"
                                                    "----- and on\n| a | b |\n|---|---|\n| [c](https://e.com) | d |\n"
                                                    "``` python\nprint(1)\n```\n1. one\n2. two\n**Next:**\nlast\n");
        auto shown = [](const MarkdownView &view) {
            QStringList out;
            for (QWidget *w : view.segmentWidgets()) {
                QString seen = QString::fromLatin1(w->metaObject()->className());
                if (auto *text = qobject_cast<RichSelectableText *>(w))
                    seen += text->document()->toHtml();
                for (const QLabel *label : w->findChildren<QLabel *>())
                    seen += u'|' + label->text();
                for (const RichSelectableText *inner : w->findChildren<RichSelectableText *>())
                    seen += u'|' + inner->document()->toHtml();
                out << seen;
            }
            return out;
        };
        for (const int seed : {1, 2, 3}) {
            std::mt19937 random(seed);
            MarkdownView view;
            view.resize(480, 600);
            view.show();
            for (qsizetype end = 0; end < text.size();) {
                end = std::min(text.size(), end + qsizetype(random() % 30 + 1));
                view.setMarkdown(text.left(end));
                MarkdownView fresh;
                fresh.setMarkdown(text.left(end));
                QCOMPARE(view.currentSegments(), fresh.currentSegments());
                QCOMPARE(shown(view), shown(fresh));
            }
        }
    }

    // A long document with tables, given before the first show, in a scroll
    // area shown at its real width: the scrollable height ends where the last
    // segment is drawn, with no blank stretch below it.
    void heightMatchesWhatIsDrawn() {
        ScrolledDocument document(longDocument(60), {760, 560});
        QScrollArea &area = document.area;
        MarkdownView *view = document.view;
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto drawnBottom = [&] { return view->segmentWidgets().last()->geometry().bottom() + 1; };
        QTRY_COMPARE_WITH_TIMEOUT(view->height(), drawnBottom(), 10000);
        QCOMPARE(area.verticalScrollBar()->maximum(), view->height() - area.viewport()->height());
        // At the end, with what is there built, it still ends where the last segment is drawn.
        QScrollBar *bar = area.verticalScrollBar();
        const qsizetype last = view->segmentWidgets().size() - 1;
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), view->isBuilt(last) && bar->value() == bar->maximum()),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(view->height(), drawnBottom(), 10000);
        QVERIFY(!test::saveShot(&area, QStringLiteral("markdownview-long-end")).isEmpty());
    }

    // A long document builds its first segments and the rest as they come
    // near the view. Building never moves what the user sees: the first
    // segment in view stays at its place in the viewport. Tables built late
    // show and select their cells; text built late selects.
    void longDocumentBuildsInViewWithoutMoving() {
        const int sections = 150;
        const QString text = longDocument(sections);
        ScrolledDocument document(text, {420, 500});
        QScrollArea &area = document.area;
        MarkdownView *view = document.view;
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(view->segmentWidgets().size(), 2 * sections);
        QVERIFY(view->isBuilt(MarkdownView::builtAtOnce - 1));
        const qsizetype last = 2 * sections - 1;
        QVERIFY(!view->isBuilt(last));
        QVERIFY(view->segmentWidgets()[last]->findChildren<QLabel *>().isEmpty());
        // Without it (a list row measures a hidden copy) every segment is built.
        MarkdownView whole;
        whole.setMarkdown(text);
        QVERIFY(whole.isBuilt(last));

        QScrollBar *bar = area.verticalScrollBar();
        auto inView = [&](qsizetype i) {
            const int top = view->segmentWidgets()[i]->geometry().top() - bar->value();
            return top + view->segmentWidgets()[i]->height() > 0 && top < area.viewport()->height();
        };
        auto allInViewBuilt = [&] {
            for (qsizetype i = 0; i < view->segmentWidgets().size(); ++i)
                if (inView(i) && !view->isBuilt(i))
                    return false;
            return true;
        };
        auto firstInView = [&] {
            qsizetype i = 0;
            while (!inView(i))
                ++i;
            return i;
        };
        // Down to a part nothing was built in, and from there back up a little,
        // into stand-ins whose real heights differ from their estimates.
        for (const double to : {0.6, 0.55, 0.3}) {
            // What the user will see first there, before anything is built for it.
            const int value = int(bar->maximum() * to);
            qsizetype first = 0;
            while (view->segmentWidgets()[first]->geometry().bottom() < value)
                ++first;
            const int top = view->segmentWidgets()[first]->geometry().top() - value;
            bar->setValue(value);
            QTRY_VERIFY_WITH_TIMEOUT(allInViewBuilt(), 20000);
            QVERIFY2(bar->value() > 0, qPrintable(QStringLiteral("scrolled from %1 to 0").arg(value)));
            // Its top stays put (built shorter than estimated, it may now end above the view).
            QCOMPARE(view->segmentWidgets()[first]->geometry().top() - bar->value(), top);
            QVERIFY(view->isBuilt(first));
        }
        QVERIFY(!view->isBuilt(last));
        QVERIFY(!test::saveShot(&area, QStringLiteral("markdownview-long-middle")).isEmpty());

        // The end: its table shows its cells, selectable; its text selects and copies.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), view->isBuilt(last) && allInViewBuilt()), 20000);
        QStringList cells;
        for (const QLabel *cell : view->segmentWidgets()[last]->findChildren<QLabel *>()) {
            cells << cell->text();
            QVERIFY(cell->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        QCOMPARE(cells, (QStringList{"Word", "Meaning", QStringLiteral("Term %1").arg(sections - 1),
                                     QStringLiteral("Meaning of %1, long enough to take two lines in its cell").arg(sections - 1)}));
        auto *lateText = qobject_cast<RichSelectableText *>(view->segmentWidgets()[last - 1]);
        QVERIFY(lateText);
        QTest::mouseDClick(lateText->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
        QCOMPARE(lateText->textCursor().selectedText(), QStringLiteral("Section"));
        // Back at the top, as it was.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(0), bar->value() == 0 && allInViewBuilt()), 20000);
        QCOMPARE(firstInView(), 0);
    }
};

DODUVADIV_TEST_MAIN(TestMarkdownViewUI)
#include "tst_markdownview_ui.moc"
