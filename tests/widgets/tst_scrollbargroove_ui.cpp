// A scroll bar with the cached groove (and the kept whole bar) looks exactly like one the style draws
// each time: either orientation, anywhere in its range, disabled, with nothing
// to scroll, and still after its handle moved, its size or its palette changed
// (each a case where a cache keyed too loosely shows a stale groove). Drawn
// the first time, it fills nothing on Qt's thread pool.
#include "support/TestMain.h"
#include "support/HeldPool.h"

#include "widgets/ScrollBarGroove.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <functional>

using namespace doduvadiv::app;

class TestScrollBarGroove : public QObject {
    Q_OBJECT

    struct Pair {
        QScrollBar plain, cached;
        explicit Pair(Qt::Orientation o) : plain(o), cached(o) { ScrollBarGroove::apply(&cached); }
        void set(const std::function<void(QScrollBar &)> &change) {
            change(plain);
            change(cached);
        }
        bool same() const {
            return const_cast<QScrollBar &>(plain).grab().toImage() == const_cast<QScrollBar &>(cached).grab().toImage();
        }
    };

private Q_SLOTS:
    void initTestCase() {
        QScrollBar probe;
        ScrollBarGroove::apply(&probe);
        if (probe.style() == QApplication::style())
            QSKIP("the cached groove is for Fusion only");
    }

    void drawsWhatTheStyleDraws_data() {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QSize>("size");
        QTest::newRow("vertical, top") << Qt::Vertical << 1000 << 0 << true << QSize(16, 400);
        QTest::newRow("vertical, middle") << Qt::Vertical << 1000 << 500 << true << QSize(16, 400);
        QTest::newRow("vertical, end of a long list") << Qt::Vertical << 200000 << 200000 << true << QSize(16, 700);
        QTest::newRow("horizontal") << Qt::Horizontal << 300 << 120 << true << QSize(300, 16);
        QTest::newRow("disabled") << Qt::Vertical << 1000 << 300 << false << QSize(16, 400);
        QTest::newRow("nothing to scroll") << Qt::Vertical << 0 << 0 << true << QSize(16, 400);
    }
    void drawsWhatTheStyleDraws() {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(bool, enabled);
        QFETCH(QSize, size);
        Pair bars(orientation);
        bars.set([&](QScrollBar &b) {
            b.setRange(0, maximum);
            b.setPageStep(400);
            b.setValue(value);
            b.setEnabled(enabled);
            b.resize(size);
        });
        QVERIFY(bars.same());
        QVERIFY(bars.same()); // the kept bar
        // Drawn again from the cache: the handle elsewhere, the range grown, then another height.
        bars.set([&](QScrollBar &b) {
            b.setRange(0, maximum + 5000);
            b.setValue(b.maximum() / 3);
        });
        QVERIFY(bars.same());
        bars.set([&](QScrollBar &b) { b.resize(size + QSize(orientation == Qt::Horizontal ? 40 : 0, 40)); });
        QVERIFY(bars.same());
        // Back where it started: the bar kept for that place, not the last one.
        bars.set([&](QScrollBar &b) {
            b.resize(size);
            b.setRange(0, maximum);
            b.setValue(value);
        });
        QVERIFY(bars.same());
    }

    // Drawn for a size nothing was kept for, with every thread of Qt's global
    // pool held: the bar is filled on this thread alone, tall handle or short
    // (a paint that waited for the pool returns only once the threads gave up).
    void firstDrawWaitsOnNoPoolThread_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("height");
        QTest::newRow("tall handle") << 600 << 713;
        QTest::newRow("short handle") << 200000 << 657;
    }
    void firstDrawWaitsOnNoPoolThread() {
        QFETCH(int, maximum);
        QFETCH(int, height);
        QScrollBar bar(Qt::Vertical);
        ScrollBarGroove::apply(&bar);
        bar.setRange(0, maximum);
        bar.setPageStep(400);
        bar.resize(16, height);
        bar.ensurePolished();
        doduvadiv::test::HeldPool pool(20000);
        QVERIFY(pool.ready());
        QVERIFY(!bar.grab().isNull());
        QVERIFY(!pool.gaveUp());
    }

    void followsThePalette() {
        Pair bars(Qt::Vertical);
        bars.set([](QScrollBar &b) {
            b.setRange(0, 1000);
            b.resize(16, 300);
        });
        QVERIFY(bars.same());
        QPalette dark = bars.plain.palette();
        dark.setColor(QPalette::Window, QColor(30, 30, 34));
        dark.setColor(QPalette::Button, QColor(50, 50, 56));
        dark.setColor(QPalette::Base, QColor(20, 20, 22));
        bars.set([&](QScrollBar &b) { b.setPalette(dark); });
        QVERIFY(bars.same());
    }
};

DODUVADIV_TEST_MAIN(TestScrollBarGroove)

#include "tst_scrollbargroove_ui.moc"
