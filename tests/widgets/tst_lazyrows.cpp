// LazyRows: only rows near the viewport have widgets, widgets are reused as
// rows scroll, a row keeps its widget across inserts and changes of other
// rows or a re-sort, a list made shorter draws again only what changed, and
// the grid's column count follows the width. Embedded
// in a page's scroll area, the rows follow the model in the same turn, the
// list is as tall as its rows and a long one binds only what the page shows.
#include "support/TestMain.h"

#include "widgets/LazyRows.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIdentityProxyModel>
#include <QVBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

using namespace doduvadiv::app;

namespace tst_lazyrows {

constexpr int IdRole = Qt::UserRole + 1;

QStandardItem *item(const QString &id, const QString &text) {
    auto *i = new QStandardItem(text);
    i->setData(id, IdRole);
    return i;
}

LazyRows::Delegate labels(int *binds = nullptr) {
    LazyRows::Delegate d;
    d.create = [](int, QWidget *parent) -> QWidget * { return new QLabel(parent); };
    d.bind = [binds](QWidget *w, const QModelIndex &i) {
        static_cast<QLabel *>(w)->setText(i.data().toString());
        if (binds)
            ++*binds;
    };
    d.height = [](const QModelIndex &, int) { return 20; };
    return d;
}

// Rows without spacing over `model`, shown at `size` and laid out.
void showRows(LazyRows &view, QAbstractItemModel *model, QSize size = {300, 400}) {
    view.setRowSpacing(0);
    view.setModel(model);
    view.resize(size);
    view.show();
    view.layoutNow();
}

// A page in a scroll area: a line of text, `rows` and a line below them.
struct Page {
    QScrollArea scroll;
    QWidget *page = new QWidget;
    QLabel *above = new QLabel(QStringLiteral("above"), page);
    QLabel *below = new QLabel(QStringLiteral("below"), page);
    explicit Page(QSize size = {300, 400}) {
        scroll.setWidgetResizable(true);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(above);
        column->addWidget(below);
        column->addStretch(1);
        scroll.setWidget(page);
        scroll.resize(size);
    }
    void add(LazyRows *rows) { static_cast<QVBoxLayout *>(page->layout())->insertWidget(1, rows); }
};

// Labels made for their row: the text and, so a reused widget would show, the row's id.
LazyRows *labelColumn(QAbstractItemModel *model, int limit, QWidget *parent, int *made = nullptr) {
    return LazyRows::column(
        model, IdRole, limit,
        [model, made](int row, QWidget *p) -> QWidget * {
            auto *l = new QLabel(model->index(row, 0).data().toString(), p);
            l->setWordWrap(true);
            l->setProperty("madeFor", model->index(row, 0).data(IdRole));
            if (made)
                ++*made;
            return l;
        },
        [model](QWidget *w, int row) { static_cast<QLabel *>(w)->setText(model->index(row, 0).data().toString()); },
        parent);
}

QStringList shownTexts(const LazyRows &rows) {
    QStringList out;
    for (QWidget *w : rows.liveWidgets())
        out << static_cast<QLabel *>(w)->text();
    return out;
}

class TestLazyRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyRowsNearTheViewportHaveWidgets() {
        QStandardItemModel model;
        for (int i = 0; i < 2000; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        LazyRows view(labels());
        showRows(view, &model);
        // The viewport (20 rows) and one screen below it.
        const int perScreen = view.viewport()->height() / 20 + 1;
        QVERIFY(view.liveWidgets().size() <= 3 * perScreen + 2);
        QCOMPARE(static_cast<QLabel *>(view.widgetForRow(0))->text(), "row 0");
        QVERIFY(!view.widgetForRow(500));
        QCOMPARE(view.widget()->height(), 2000 * 20);

        // End to end: widgets are reused, never one per row.
        for (int y = 0; y <= view.verticalScrollBar()->maximum(); y += 150)
            view.verticalScrollBar()->setValue(y);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QVERIFY2(view.widgetsCreated() <= 3 * perScreen + 4, qPrintable(QString::number(view.widgetsCreated())));
        QCOMPARE(static_cast<QLabel *>(view.widgetForRow(1999))->text(), "row 1999");
        QCOMPARE(view.widgetForRow(1999)->geometry().top(), 1999 * 20);
    }

    void rowsKeepTheirWidgetAcrossModelSignals() {
        QStandardItemModel model;
        for (int i = 0; i < 10; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        int binds = 0;
        LazyRows view(labels(&binds));
        view.setRowSpacing(4);
        view.setModel(&model);
        view.resize(300, 400);
        view.show();
        view.layoutNow();
        QWidget *five = view.widgetForRow(5);
        five->setProperty("state", "expanded");
        const int before = binds;

        model.insertRow(0, item("new", "new row"));
        QTRY_COMPARE(view.widgetForRow(6), five); // same widget, one row down
        QCOMPARE(five->property("state").toString(), "expanded");
        QTRY_COMPARE(five->geometry().top(), 6 * 24);
        QCOMPARE(static_cast<QLabel *>(view.widgetForRow(0))->text(), "new row");
        QCOMPARE(binds, before + 1); // only the new row was bound

        model.item(6)->setText("changed");
        QCOMPARE(static_cast<QLabel *>(five)->text(), "changed");
        QCOMPARE(binds, before + 2);

        model.removeRow(6);
        QTRY_VERIFY(!five->isVisible());
        QCOMPARE(view.liveWidgets().size(), 10);

        model.clear();
        QTRY_COMPARE(view.liveWidgets().size(), 0);
        QTRY_COMPARE(view.widget()->height(), 0);
    }

    // A search that swaps most shown rows for others: widgets move to the new
    // rows, none is made, and only the rows' widgets stay visible.
    void aNarrowedListShowsOnlyItsRows() {
        QStandardItemModel model;
        for (int i = 0; i < 100; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        LazyRows view(labels());
        showRows(view, &filter);
        const int made = view.widgetsCreated();
        auto visibleLabels = [&] {
            int n = 0;
            for (QLabel *l : view.widget()->findChildren<QLabel *>())
                n += l->isVisible() ? 1 : 0;
            return n;
        };

        filter.setFilterFixedString(QStringLiteral("7"));
        QTRY_COMPARE(view.liveWidgets().size(), filter.rowCount());
        QCOMPARE(filter.rowCount(), 19);
        QCOMPARE(visibleLabels(), 19);
        QCOMPARE(view.widgetsCreated(), made);
        for (int r = 0; r < filter.rowCount(); ++r) {
            QCOMPARE(static_cast<QLabel *>(view.widgetForRow(r))->text(), filter.index(r, 0).data().toString());
            QCOMPARE(view.widgetForRow(r)->geometry().top(), r * 20);
        }

        filter.setFilterFixedString(QStringLiteral("row 42"));
        QTRY_COMPARE(view.liveWidgets().size(), 1);
        QCOMPARE(visibleLabels(), 1);
        QCOMPARE(static_cast<QLabel *>(view.widgetForRow(0))->text(), "row 42");

        // Widened again: the rows on screen at once, those below when it scrolls.
        filter.setFilterFixedString(QString());
        const int onScreen = view.viewport()->height() / 20;
        QTRY_COMPARE(view.liveWidgets().size(), onScreen);
        QCOMPARE(visibleLabels(), onScreen);
        QCOMPARE(view.widgetsCreated(), made);
        view.verticalScrollBar()->setValue(1);
        const qsizetype near = view.liveWidgets().size();
        QVERIFY(near > onScreen);
        QCOMPARE(visibleLabels(), near);
        for (int r = 0; r < near; ++r)
            QCOMPARE(static_cast<QLabel *>(view.widgetForRow(r))->text(), filter.index(r, 0).data().toString());
    }

    // A search that leaves the rows on screen as they are and drops those far
    // below (the list gets shorter) draws the rows on screen again only where
    // something changed: the frame that shows a changed row leaves the others.
    void aShorterListDrawsOnlyWhatChanged() {
        QStandardItemModel model;
        for (int i = 0; i < 100; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        filter.setFilterRole(IdRole);
        LazyRows view(labels());
        showRows(view, &filter);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        struct Paints : QObject {
            QHash<QObject *, int> count;
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() == QEvent::Paint)
                    ++count[watched];
                return false;
            }
        } paints;
        const QList<QWidget *> shown = view.liveWidgets();
        for (QWidget *w : shown)
            w->installEventFilter(&paints);
        // Drawn once more, so every earlier frame is out.
        shown.first()->update();
        QTRY_VERIFY(paints.count.value(shown.first()) > 0);
        paints.count.clear();

        // Rows 0-29 stay (those on screen and a few below), the other 70 go.
        filter.setFilterRegularExpression(QStringLiteral("^([0-9]|[12][0-9])$"));
        view.layoutNow();
        QCOMPARE(view.widget()->height(), 30 * 20);
        model.item(0)->setText(QStringLiteral("row 0, changed"));
        QTRY_VERIFY(paints.count.value(view.widgetForRow(0)) > 0);
        for (int r = 1; r < 20; ++r)
            QVERIFY2(paints.count.value(view.widgetForRow(r)) == 0, qPrintable(QString::number(r)));
    }

    // A sort proxy moves a changed row with layoutChanged and dataChanged: rows
    // keyed by id keep their widgets and contents, only the changed one is bound
    // again; rows known only by number are bound anew, as their number may now
    // name another row.
    void aResortRebindsOnlyWhatChanged_data() {
        QTest::addColumn<bool>("keyed");
        QTest::newRow("keyed by id") << true;
        QTest::newRow("keyed by row number") << false;
    }
    void aResortRebindsOnlyWhatChanged() {
        QFETCH(bool, keyed);
        QStandardItemModel model;
        for (int i = 0; i < 10; ++i) {
            auto *it = new QStandardItem(QStringLiteral("row %1").arg(i));
            if (keyed)
                it->setData(QString::number(i), IdRole);
            model.appendRow(it);
        }
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&model);
        sorted.setDynamicSortFilter(true);
        sorted.sort(0);
        int binds = 0;
        LazyRows view(labels(&binds));
        showRows(view, &sorted);
        QWidget *seven = view.widgetForRow(7);
        QWidget *three = view.widgetForRow(3);
        const int before = binds;

        QSignalSpy layouts(&sorted, &QAbstractItemModel::layoutChanged);
        model.item(3)->setText("row 8b"); // sorts after "row 8"
        QCOMPARE(layouts.size(), 1);
        view.layoutNow();
        auto text = [&](int row) { return static_cast<QLabel *>(view.widgetForRow(row))->text(); };
        const QStringList expected{"row 0", "row 1", "row 2", "row 4", "row 5",
                                   "row 6", "row 7", "row 8", "row 8b", "row 9"};
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(text(r), expected[r]);
            QCOMPARE(view.widgetForRow(r)->geometry().top(), r * 20);
        }
        if (keyed) {
            QCOMPARE(binds, before + 1);
            QCOMPARE(view.widgetForRow(6), seven); // moved up one, same widget
            QCOMPARE(view.widgetForRow(8), three);
        }
    }

    void measuredRowsFollowTheirContent() {
        QStandardItemModel model;
        model.appendRow(item("a", "short"));
        model.appendRow(item("b", "short"));
        LazyRows::Delegate d = labels();
        d.height = {};
        d.create = [](int, QWidget *parent) -> QWidget * {
            auto *l = new QLabel(parent);
            l->setWordWrap(true);
            return l;
        };
        LazyRows view(d);
        showRows(view, &model, {200, 400});
        const int one = view.rowRect(0).height();
        model.item(0)->setText(QString("many words ").repeated(40));
        QTRY_VERIFY(view.rowRect(0).height() > 3 * one);
        QCOMPARE(view.rowRect(1).top(), view.rowRect(0).bottom() + 1);
    }

    // Heights kept for rows that a filter leaves in place are measured again
    // when asked for by id (live rows as they stand), on refresh and at
    // another width.
    void keptHeightsAreMeasuredAgainWhenAsked() {
        QStandardItemModel model;
        QHash<QString, QString> texts;
        for (const QString id : {"a", "b", "c", "d", "e", "f"}) {
            model.appendRow(item(id, id));
            texts.insert(id, "short");
        }
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        filter.setFilterRegularExpression(QStringLiteral("[a-e]"));
        LazyRows::Delegate d;
        d.create = [](int, QWidget *parent) -> QWidget * {
            auto *l = new QLabel(parent);
            l->setWordWrap(true);
            return l;
        };
        // The rows show texts the model does not hold: no dataChanged tells of a change.
        d.bind = [&texts](QWidget *w, const QModelIndex &i) {
            static_cast<QLabel *>(w)->setText(texts.value(i.data(IdRole).toString()));
        };
        LazyRows view(d);
        showRows(view, &filter, {200, 400});
        const int one = view.rowRect(0).height();
        filter.setFilterRegularExpression(QStringLiteral("[b-e]")); // "a" goes, the rest stay
        view.layoutNow();
        QCOMPARE(view.rowRect(1).height(), one); // "c"

        // The page shows the live row anew, then asks for its height again.
        texts["c"] = QString("many words ").repeated(20);
        static_cast<QLabel *>(view.widgetForRow(1))->setText(texts["c"]);
        view.forgetHeights({"c"});
        view.layoutNow();
        const int tall = view.rowRect(1).height();
        QVERIFY(tall > 3 * one);
        QCOMPARE(view.rowRect(2).top(), view.rowRect(1).bottom() + 1);

        texts["d"] = texts["c"];
        view.refresh();
        view.layoutNow();
        QCOMPARE(view.rowRect(2).height(), tall);

        view.resize(120, 400);
        view.layoutNow();
        QVERIFY(view.rowRect(1).height() > tall);
        QCOMPARE(view.rowRect(2).height(), view.rowRect(1).height());
        QCOMPARE(view.rowRect(0).height(), one);
    }

    // Rows bound for a narrowed list settle their nested layouts without
    // being measured again: their heights are known for these contents.
    void boundRowsAreNotMeasuredAgain() {
        struct Row : QWidget {
            int *measured;
            Row(int *m, QWidget *parent) : QWidget(parent), measured(m) {
                auto *outer = new QVBoxLayout(this);
                outer->setContentsMargins(0, 0, 0, 0);
                auto *card = new QFrame(this);
                outer->addWidget(card);
                auto *inner = new QVBoxLayout(card);
                auto *label = new QLabel(card);
                label->setWordWrap(true);
                inner->addWidget(label);
            }
            int heightForWidth(int w) const override {
                ++*measured;
                return QWidget::heightForWidth(w);
            }
        };
        QStandardItemModel model;
        for (int i = 0; i < 60; ++i)
            model.appendRow(item(QString::number(i), QString("row %1 ").arg(i).repeated(1 + i % 4)));
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        int measured = 0;
        LazyRows::Delegate d;
        d.create = [&measured](int, QWidget *parent) -> QWidget * { return new Row(&measured, parent); };
        d.bind = [](QWidget *w, const QModelIndex &i) { w->findChild<QLabel *>()->setText(i.data().toString()); };
        LazyRows view(d);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // one width throughout
        showRows(view, &filter, {300, 300});
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        measured = 0;
        filter.setFilterFixedString(QStringLiteral("row 1"));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QVERIFY(view.liveWidgets().size() > 3);
        QCOMPARE(measured, 0);
    }

    // A shown widget bound to another row places its parts for the new
    // contents before it is next drawn, not a turn later.
    void aReboundRowIsLaidOutBeforeItIsDrawn() {
        QStandardItemModel model;
        for (int i = 0; i < 40; ++i)
            model.appendRow(item(QString::number(i), i < 20 ? QStringLiteral("x") : QStringLiteral("a much longer row %1").arg(i)));
        LazyRows::Delegate d = labels();
        d.create = [](int, QWidget *parent) -> QWidget * {
            auto *row = new QWidget(parent);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new QLabel(row));
            layout->addStretch(1);
            return row;
        };
        d.bind = [](QWidget *w, const QModelIndex &i) { w->findChild<QLabel *>()->setText(i.data().toString()); };
        LazyRows view(d);
        showRows(view, &model, {300, 200});
        QCoreApplication::processEvents();
        const QList<QWidget *> before = view.liveWidgets();

        model.removeRows(0, 20);
        view.layoutNow();
        int reused = 0;
        for (QWidget *w : view.liveWidgets()) {
            reused += before.contains(w);
            const QLabel *label = w->findChild<QLabel *>();
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
        QVERIFY(reused > 0);
        // Rows below the screen are bound once the list scrolls.
        const int shown = view.liveWidgets().size();
        view.verticalScrollBar()->setValue(1);
        QVERIFY(view.liveWidgets().size() > shown);
        QCOMPARE(view.widgetForRow(shown)->findChild<QLabel *>()->text(), QStringLiteral("a much longer row %1").arg(20 + shown));
    }

    // Embedded with a row limit: the rows follow each model signal before it
    // returns, a row keeps its own widget (and its state) while it stays, a
    // row that leaves takes its widget with it and one that comes is made.
    void anEmbeddedColumnFollowsTheModelAtOnce() {
        QStandardItemModel model;
        for (const QString id : {"a", "b", "c", "d"})
            model.appendRow(item(id, "row " + id));
        Page page;
        int made = 0;
        LazyRows *rows = labelColumn(&model, 3, page.page, &made);
        page.add(rows);
        QSignalSpy shown(rows, &LazyRows::rowsShown);
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(shownTexts(*rows), (QStringList{"row a", "row b", "row c"}));
        QCOMPARE(made, 3);
        QWidget *b = rows->widgetForRow(1);
        b->setProperty("state", "expanded");
        QPointer<QWidget> c = rows->widgetForRow(2);

        model.insertRow(0, item("n", "row n"));
        QCOMPARE(shownTexts(*rows), (QStringList{"row n", "row a", "row b"}));
        QCOMPARE(rows->widgetForRow(2), b);
        QCOMPARE(b->property("state").toString(), "expanded");
        QCOMPARE(made, 4); // only the new row's
        QCOMPARE(rows->widgetsCreated(), 4);
        QCOMPARE(shown.size(), 1);
        QVERIFY(c && c->isHidden());
        QTRY_VERIFY(!c); // deleted, never handed to another row

        model.item(1)->setText("row a changed");
        QCOMPARE(shownTexts(*rows), (QStringList{"row n", "row a changed", "row b"}));
        QCOMPARE(rows->rebinds(), 1);
        QCOMPARE(shown.size(), 1); // same rows in the same order

        // A sort moves the rows: those that stay keep their widgets, none is bound.
        model.sort(0);
        QCOMPARE(shownTexts(*rows), (QStringList{"row a changed", "row b", "row c"}));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(rows->widgetForRow(1), b);
        QCOMPARE(b->property("state").toString(), "expanded");
        QCOMPARE(rows->rebinds(), 1);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(shownTexts(*rows), (QStringList{"row n", "row d", "row c"}));
        QCOMPARE(shown.size(), 3);
        for (int r = 0; r < rows->rowCount(); ++r)
            QCOMPARE(rows->widgetForRow(r)->property("madeFor"), model.index(r, 0).data(IdRole));

        model.removeRows(0, 2);
        QCOMPARE(shownTexts(*rows), (QStringList{"row c", "row b", "row a changed"}));
        model.clear();
        QCOMPARE(rows->rowCount(), 0);
        QCOMPARE(rows->liveWidgets().size(), 0);
    }

    // Embedded, the list is as tall as its rows: the page places what follows
    // below them, and a row that grows pushes it down.
    void anEmbeddedListIsAsTallAsItsRows() {
        QStandardItemModel model;
        for (const QString id : {"a", "b", "c"})
            model.appendRow(item(id, "row " + id));
        Page page;
        LazyRows *rows = labelColumn(&model, 0, page.page);
        rows->setRowSpacing(4);
        page.add(rows);
        page.scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.scroll));
        const int one = rows->rowRect(0).height();
        QTRY_COMPARE(rows->height(), 3 * one + 2 * 4);
        QCOMPARE(rows->heightForWidth(rows->width()), rows->height());
        QTRY_COMPARE(page.below->y(), rows->geometry().bottom() + 1);
        QCOMPARE(rows->verticalScrollBar()->maximum(), 0);

        model.item(1)->setText(QString("many words ").repeated(40));
        QVERIFY(rows->heightForWidth(rows->width()) > 3 * one + 2 * one);
        QTRY_VERIFY(rows->height() > 5 * one);
        QTRY_COMPARE(page.below->y(), rows->geometry().bottom() + 1);
        QCOMPARE(rows->rowRect(2).top(), rows->rowRect(1).bottom() + 1 + 4);
        // Narrower, the wrapped row takes more lines.
        const int wide = rows->height();
        QCOMPARE(rows->heightForWidth(rows->width() / 2) > wide, true);
    }

    // Asked at another width, an embedded list answers what a list made
    // afresh over the same rows answers, after each kind of change, the second
    // time at that width as well as the first.
    void anEmbeddedListsHeightAtAnotherWidthFollowsItsRows_data() {
        QTest::addColumn<QString>("change");
        for (const char *change : {"insert", "change", "remove", "rowGrowsByItself", "spacing"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void anEmbeddedListsHeightAtAnotherWidthFollowsItsRows() {
        QFETCH(QString, change);
        QStandardItemModel model;
        for (const QString id : {"a", "b", "c"})
            model.appendRow(item(id, "row " + id + QString(" with a few words").repeated(3)));
        Page page, fresh;
        LazyRows *rows = labelColumn(&model, 0, page.page);
        page.add(rows);
        page.scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.scroll));
        QTRY_VERIFY(rows->width() > 100);
        const int narrow = rows->width() / 2;
        const int before = rows->heightForWidth(narrow);
        QCOMPARE(rows->heightForWidth(narrow), before);

        if (change == "insert")
            model.insertRow(1, item("n", QString("a new row of many words").repeated(4)));
        else if (change == "change")
            model.item(1)->setText(QString("many words ").repeated(20));
        else if (change == "remove")
            model.removeRow(0);
        else if (change == "rowGrowsByItself") // no model signal: the row's own layout asks
            static_cast<QLabel *>(rows->widgetForRow(1))->setText(QString("many words ").repeated(20));
        else if (change == "spacing")
            rows->setRowSpacing(rows->heightForWidth(narrow));

        LazyRows *control = labelColumn(&model, 0, fresh.page);
        if (change == "rowGrowsByItself")
            static_cast<QLabel *>(control->widgetForRow(1))->setText(QString("many words ").repeated(20));
        if (change == "spacing")
            control->setRowSpacing(before);
        fresh.add(control);
        QTRY_COMPARE(rows->heightForWidth(narrow), control->heightForWidth(narrow));
        QVERIFY(rows->heightForWidth(narrow) != before);
        QCOMPARE(rows->heightForWidth(narrow), control->heightForWidth(narrow));
    }

    // A resize lays the rows out in the same turn, with nothing left for the next.
    void aResizeLaysOutOnce() {
        QStandardItemModel model;
        for (int i = 0; i < 50; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        LazyRows view(labels());
        showRows(view, &model);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.resize(260, 300);
        QVERIFY(!view.layoutPending());
        QCOMPARE(view.rowRect(0).width(), view.viewport()->width());
    }

    // Embedded and long, the list binds the rows the page's viewport shows
    // and those near it, following the page as it scrolls.
    void aLongEmbeddedListBindsWhatThePageShows() {
        QStandardItemModel model;
        for (int i = 0; i < 1000; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        Page page({300, 200});
        LazyRows::Delegate d = labels();
        auto *rows = new LazyRows(d, page.page);
        rows->setEmbedded(true);
        rows->setRowSpacing(0);
        rows->setModel(&model);
        page.add(rows);
        page.scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.scroll));
        QTRY_COMPARE(rows->height(), 1000 * 20);
        // The page's 200 pixels and half of that above and below.
        QTRY_VERIFY(rows->widgetForRow(0));
        QVERIFY2(rows->liveWidgets().size() <= 2 * 200 / 20 + 2, qPrintable(QString::number(rows->liveWidgets().size())));
        QVERIFY(!rows->widgetForRow(100));

        page.scroll.verticalScrollBar()->setValue(rows->y() + 500 * 20);
        QVERIFY(rows->widgetForRow(500));
        QVERIFY(rows->widgetForRow(505));
        QVERIFY(!rows->widgetForRow(0));
        QCOMPARE(static_cast<QLabel *>(rows->widgetForRow(500))->text(), "row 500");
        QCOMPARE(rows->widgetForRow(500)->geometry().top(), 500 * 20);
        QVERIFY(rows->liveWidgets().size() <= 2 * 200 / 20 + 2);
    }

    // Kept, a row that a filter takes away comes back in the widget it left
    // in (none is made); a reset makes them all again. Rows made without a
    // bind are made again when they change. The first rows' pictures are
    // drawn ahead, in order, while the loop is idle.
    void keptRowsComeBackAndPicturesAreDrawnAhead() {
        QStandardItemModel model;
        for (int i = 0; i < 70; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        QList<int> prepared;
        LazyRows::Delegate d;
        d.make = [](const QModelIndex &i, QWidget *p) -> QWidget * {
            auto *l = new QLabel(i.data().toString(), p);
            l->setProperty("row", i.data(IdRole));
            return l;
        };
        d.height = [](const QModelIndex &, int) { return 20; };
        d.prepare = [&prepared](QWidget *w) { prepared << w->property("row").toInt(); };
        Page page;
        auto *rows = new LazyRows(d, page.page);
        rows->setEmbedded(true);
        rows->setKeepLeftRows(true);
        rows->setGrid({.minCell = 100, .spacing = 4});
        rows->setModel(&filter);
        page.add(rows);
        QTRY_COMPARE(prepared.size(), 60);
        QList<int> first60;
        for (int i = 0; i < 60; ++i)
            first60 << i;
        QCOMPARE(prepared, first60);
        QWidget *seven = rows->widgetForRow(7);
        const int made = rows->widgetsCreated();

        filter.setFilterFixedString(QStringLiteral("row 1"));
        QCOMPARE(rows->rowCount(), 11);
        QVERIFY(seven->isHidden());
        filter.setFilterFixedString(QString());
        QCOMPARE(rows->widgetForRow(7), seven);
        QCOMPARE(rows->widgetsCreated(), made);

        model.item(7)->setText(QStringLiteral("row 7 changed"));
        QCOMPARE(static_cast<QLabel *>(rows->widgetForRow(7))->text(), "row 7 changed");
        QCOMPARE(rows->widgetsCreated(), made + 1);
        QVERIFY(rows->widgetForRow(7) != seven);

        QPointer<QWidget> eight = rows->widgetForRow(8);
        filter.setSourceModel(nullptr);
        filter.setSourceModel(&model); // a reset
        QCOMPARE(rows->widgetsCreated(), made + 1 + 70);
        QTRY_VERIFY(!eight);
    }

    // Painted cells: no widgets, a click and a menu name their row, the
    // hovered cell is kept by id while rows come and go, and only cells in
    // view are painted.
    void paintedCellsFollowThePointerById() {
        QStandardItemModel model;
        for (int i = 0; i < 40; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        QSet<int> painted;
        QList<bool> hovered;
        LazyRows::Delegate d;
        d.height = [](const QModelIndex &, int) { return 50; };
        d.paint = [&](QPainter &, const QRect &, const QModelIndex &i, bool over, const QWidget *) {
            painted.insert(i.row());
            if (over)
                hovered << true;
        };
        Page page({400, 200});
        auto *rows = new LazyRows(d, page.page);
        rows->setEmbedded(true);
        rows->setGrid({.minCell = 150, .maxCell = 180, .spacing = 10, .alignLeft = true});
        rows->setModel(&model);
        page.add(rows);
        page.scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.scroll));
        QTRY_COMPARE(rows->columns(), 2);
        QCOMPARE(rows->liveWidgets().size(), 0);
        QCOMPARE(rows->rowRect(1), QRect(190, 0, 180, 50)); // from the left
        QCOMPARE(rows->rowAt({200, 70}), 3);
        QCOMPARE(rows->rowAt({185, 70}), -1); // between cells
        QTRY_VERIFY(!painted.isEmpty());
        QVERIFY2(*std::max_element(painted.begin(), painted.end()) < 10, "cells below the page's viewport");

        QSignalSpy clicked(rows, &LazyRows::cellClicked);
        QTest::mouseClick(rows, Qt::LeftButton, {}, {200, 70});
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toInt(), 3);
        QCOMPARE(clicked[0][1].toPoint(), QPoint(200, 70));

        QTest::mouseMove(rows, {200, 70});
        QTRY_COMPARE(rows->hoveredId(), std::optional<QString>("3"));
        QTRY_VERIFY(!hovered.isEmpty());
        model.insertRow(0, item("new", "new row"));
        QCOMPARE(rows->hoveredId(), std::optional<QString>("3"));
        QCOMPARE(rows->rowCount(), 41);
        QTRY_COMPARE(rows->height(), 21 * 50 + 20 * 10);
    }

    // Cells that share one height line up as cells of that height each do,
    // at every width a page asks, and without a visit to any row: a page
    // asks a list of hundreds its height at many widths.
    void cellsOfOneHeightLineUpWithoutVisitingTheirRows() {
        struct CountedRows : QIdentityProxyModel {
            mutable int visits = 0;
            QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override {
                ++visits;
                return QIdentityProxyModel::index(row, column, parent);
            }
        };
        QStandardItemModel model;
        for (int i = 0; i < 500; ++i)
            model.appendRow(item(QString::number(i), QStringLiteral("row %1").arg(i)));
        CountedRows counted;
        counted.setSourceModel(&model);
        const LazyRows::Grid grid{.minCell = 150, .maxCell = 180, .spacing = 10, .alignLeft = true};
        const auto paintNothing = [](QPainter &, const QRect &, const QModelIndex &, bool, const QWidget *) {};
        LazyRows::Delegate shared, each;
        shared.rowHeight = [](int width) { return width / 3; };
        shared.paint = each.paint = paintNothing;
        each.height = [](const QModelIndex &, int width) { return width / 3; };
        Page page({400, 200}), other({400, 200});
        auto *rows = new LazyRows(shared, page.page);
        auto *twin = new LazyRows(each, other.page);
        for (const auto &[list, source, on] :
             {std::tuple{rows, static_cast<QAbstractItemModel *>(&counted), &page},
              std::tuple{twin, static_cast<QAbstractItemModel *>(&model), &other}}) {
            list->setEmbedded(true);
            list->setGrid(grid);
            list->setMargins({4, 6, 4, 8});
            list->setModel(source);
            on->add(list);
            on->scroll.show();
            QVERIFY(QTest::qWaitForWindowExposed(&on->scroll));
        }
        QTRY_COMPARE(rows->height(), twin->height());
        model.insertRow(3, item("new", "new row")); // laid out again at once
        counted.visits = 0;
        for (const int width : {150, 333, 400, 512, 999})
            QCOMPARE(rows->heightForWidth(width), twin->heightForWidth(width));
        rows->layoutNow();
        twin->layoutNow();
        QCOMPARE(counted.visits, 0);
        QCOMPARE(rows->rowCount(), 501);
        QCOMPARE(rows->columns(), twin->columns());
        for (const int row : {0, 1, 2, 250, 500})
            QCOMPARE(rows->rowRect(row), twin->rowRect(row));
        QCOMPARE(rows->height(), twin->height());
    }

    void gridColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 200 << 1;
        QTest::newRow("one card") << 330 << 1;
        QTest::newRow("exactly two") << 40 + 290 * 2 + 16 << 2;
        QTest::newRow("one short of two") << 40 + 290 * 2 + 15 << 1;
        QTest::newRow("wide") << 1400 << 4;
    }
    void gridColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(LazyRows::columnsFor(width, {.minCell = 290, .maxCell = 420, .spacing = 16}, 40), columns);
    }
};

DODUVADIV_TEST_MAIN(TestLazyRows)

} // namespace tst_lazyrows

#include "tst_lazyrows.moc"
