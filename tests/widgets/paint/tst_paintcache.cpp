// The one picture cache: keys that tell their fields apart, a store that
// draws a picture once and stays within its budget, and bands that draw
// what a whole draw draws.
#include "support/TestMain.h"

#include "widgets/paint/PaintKey.h"
#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

using namespace doduvadiv::app;

namespace tst_paintcache {

class TestPaintCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two lists of fields that differ make different keys, also where their
    // bytes would run together (texts split elsewhere, a part's end).
    void keysTellFieldsApart_data() {
        QTest::addColumn<QByteArray>("one");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("texts split elsewhere")
            << (PaintKey("k") << QStringLiteral("ab") << QStringLiteral("c")).bytes()
            << (PaintKey("k") << QStringLiteral("a") << QStringLiteral("bc")).bytes();
        QTest::newRow("kind and text") << (PaintKey("ka") << QStringLiteral("b")).bytes()
                                       << (PaintKey("k") << QStringLiteral("ab")).bytes();
        QTest::newRow("a field more") << (PaintKey("k") << 1).bytes() << (PaintKey("k") << 1 << 0).bytes();
        QTest::newRow("part and its fields")
            << (PaintKey("k") << (PaintKey("p") << 1)).bytes() << (PaintKey("k") << PaintKey("p") << 1).bytes();
        QTest::newRow("colour alpha") << (PaintKey("k") << QColor(1, 2, 3)).bytes()
                                      << (PaintKey("k") << QColor(1, 2, 3, 254)).bytes();
        QTest::newRow("ratio") << (PaintKey("k") << 1.0).bytes() << (PaintKey("k") << 1.25).bytes();
        QTest::newRow("size") << (PaintKey("k") << QSize(3, 4)).bytes() << (PaintKey("k") << QSize(4, 3)).bytes();
        QPalette light, dark;
        dark.setColor(QPalette::ToolTipBase, Qt::black);
        light.setColor(QPalette::ToolTipBase, Qt::white);
        QTest::newRow("palette colours") << (PaintKey("k") << PaintKey::colours(light)).bytes()
                                         << (PaintKey("k") << PaintKey::colours(dark)).bytes();
        QFont bold(QStringLiteral("Sans"), 10);
        bold.setBold(true);
        QTest::newRow("font") << (PaintKey("k") << QFont(QStringLiteral("Sans"), 10)).bytes()
                              << (PaintKey("k") << bold).bytes();
    }
    void keysTellFieldsApart() {
        QFETCH(QByteArray, one);
        QFETCH(QByteArray, other);
        QVERIFY(one != other);
    }

    // A picture is drawn once for its key and copied after that, a pixmap and
    // an image of one key are kept apart, and what the store holds stays
    // within its budget (the oldest goes first).
    void drawsOncePerKeyWithinBudget() {
        int draws = 0;
        const auto red = [&](QPainter &p) {
            ++draws;
            p.fillRect(QRect(0, 0, 4, 4), Qt::red);
        };
        const PaintKey key = PaintKey("tst_paintcache.once") << 1;
        const QPixmap first = PixmapCache::drawn(key, QSize(8, 8), 2.0, Qt::transparent, red);
        const QPixmap again = PixmapCache::drawn(key, QSize(8, 8), 2.0, Qt::transparent, red);
        QCOMPARE(draws, 1);
        QCOMPARE(again.cacheKey(), first.cacheKey());
        QCOMPARE(first.size(), QSize(16, 16));
        QCOMPARE(first.devicePixelRatio(), 2.0);
        QCOMPARE(first.toImage().pixelColor(7, 7), QColor(Qt::red));
        QCOMPARE(first.toImage().pixelColor(8, 8).alpha(), 0);
        QVERIFY(!PixmapCache::findImage(key));
        const QImage image = PixmapCache::drawnImage(key, QSize(8, 8), 2.0, Qt::transparent, red);
        QCOMPARE(draws, 2);
        QCOMPARE(image, first.toImage().convertToFormat(image.format()));

        // Pictures of a quarter of the budget each: the first ones go, the last stay.
        const int side = int(std::sqrt(PixmapCache::limit() * 1024 / 4 / 4));
        for (int i = 0; i < 8; ++i)
            PixmapCache::drawn(PaintKey("tst_paintcache.big") << i, QSize(side, side), 1.0, Qt::white,
                               [](QPainter &) {});
        QVERIFY(!PixmapCache::find(key));
        QVERIFY(!PixmapCache::find(PaintKey("tst_paintcache.big") << 0));
        QVERIFY(PixmapCache::find(PaintKey("tst_paintcache.big") << 7));
        const int before = PixmapCache::limit();
        PixmapCache::reserve(1024);
        QVERIFY(PixmapCache::limit() >= before);
        PixmapCache::reserve(0);
        QVERIFY(PixmapCache::limit() >= before); // never shrinks
    }

    // Drawn band by band, a tall antialiased shape and a line come out as
    // drawn whole, also inside a clip the painter already has (which the
    // bands must keep, not replace).
    void bandsDrawWhatAWholeDrawDraws() {
        const QSize size(120, 500);
        auto drawn = [&](bool bands, bool clipped) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(240, 240, 236));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (clipped)
                p.setClipRegion(QRegion(10, 37, 90, 301) + QRegion(0, 400, 50, 70));
            QPainterPath path;
            path.addRoundedRect(QRectF(3.5, 2.25, 110, 491), 10, 10);
            auto draw = [&] {
                p.fillPath(path, QColor(20, 90, 200, 31));
                p.setPen(QPen(QColor(0, 0, 0, 30), 1));
                p.drawLine(QPointF(60.5, 0), QPointF(60.5, 500));
            };
            if (bands)
                RasterBands::paint(p, image.rect(), draw);
            else
                draw();
            p.end();
            return image;
        };
        for (const bool clipped : {false, true}) {
            const QImage whole = drawn(false, clipped);
            QCOMPARE(drawn(true, clipped), whole);
        }
        QVERIFY(drawn(false, true) != drawn(false, false));
    }
};

} // namespace tst_paintcache

using tst_paintcache::TestPaintCache;
DODUVADIV_TEST_MAIN(TestPaintCache)
#include "tst_paintcache.moc"
