// The one picture cache: keys that tell their fields apart, a store that
// draws a picture once and stays within its budget, and bands that draw
// what a whole draw draws.
#include "support/TestMain.h"

#include "widgets/paint/PaintKey.h"
#include "widgets/paint/PixmapCache.h"
#include "widgets/paint/RasterBands.h"
#include "support/HeldPool.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <functional>

using namespace doduvadiv;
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

    // Drawn band by band, a tall antialiased shape with a line, a copied
    // picture and a capsule come out as drawn whole, also inside a clip the
    // painter already has (which the bands must keep, not replace).
    void bandsDrawWhatAWholeDrawDraws_data() { shapes(); }
    void bandsDrawWhatAWholeDrawDraws() {
        QFETCH(QString, shape);
        QFETCH(int, spansPerRow);
        QFETCH(qreal, ratio);
        auto drawn = [&](bool bands, bool clipped) {
            QImage image(QSize(120, 500) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(240, 240, 236));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (clipped)
                p.setClipRegion(QRegion(10, 37, 90, 301) + QRegion(0, 400, 50, 70));
            const auto draw = drawing(shape, p);
            if (bands)
                RasterBands::paint(p, QRect(0, 0, 120, 500), draw, spansPerRow);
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

    // With every thread of Qt's global pool held, the bands are filled on
    // this thread alone; drawn whole, the same shapes wait for the pool
    // (which shows the held pool would catch a band left too tall).
    void bandsPaintWithoutThePool_data() { shapes(); }
    void bandsPaintWithoutThePool() {
        QFETCH(QString, shape);
        QFETCH(int, spansPerRow);
        QFETCH(qreal, ratio);
        for (const bool bands : {true, false}) {
            QImage image(QSize(120, 500) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(240, 240, 236));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Clipped as a widget's paint event is, to more than one rectangle
            // (a picture copied under one rectangle is blended without spans).
            p.setClipRegion(QRegion(0, 0, 120, 250) + QRegion(0, 250, 70, 250));
            const auto draw = drawing(shape, p);
            // Drawn whole it waits until the held threads give up: not long.
            test::HeldPool pool(bands ? 20000 : 300);
            QVERIFY(pool.ready());
            if (bands)
                RasterBands::paint(p, QRect(0, 0, 120, 500), draw, spansPerRow);
            else
                draw();
            p.end();
            QCOMPARE(pool.gaveUp(), !bands);
        }
    }

private:
    static void shapes() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("spansPerRow");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("antialiased shape and line") << "shape" << RasterBands::edgeSpansPerRow << 1.0;
        QTest::newRow("antialiased shape, twice the pixels") << "shape" << RasterBands::edgeSpansPerRow << 2.0;
        QTest::newRow("copied picture") << "picture" << RasterBands::pictureSpansPerRow << 1.0;
        QTest::newRow("plain line") << "line" << RasterBands::plainSpansPerRow << 1.0;
        QTest::newRow("plain line, twice the pixels") << "line" << RasterBands::plainSpansPerRow << 2.0;
        QTest::newRow("capsules") << "capsules" << RasterBands::roundEndSpansPerRow << 1.0;
        QTest::newRow("capsules, twice the pixels") << "capsules" << RasterBands::roundEndSpansPerRow << 2.0;
    }

    // What a row draws on `p`, whole or a band at a time.
    static std::function<void()> drawing(const QString &shape, QPainter &p) {
        if (shape == u"picture") {
            // Blended: a shadow's soft rings around an opaque card.
            QPixmap picture = PixmapCache::draw(QSize(110, 480), p.device()->devicePixelRatioF(), Qt::transparent,
                                                [](QPainter &q) {
                                                    q.setRenderHint(QPainter::Antialiasing);
                                                    q.setPen(Qt::NoPen);
                                                    for (int i = 8; i > 0; i -= 2) {
                                                        q.setBrush(QColor(0, 0, 0, 40 / i));
                                                        q.drawRoundedRect(QRectF(10 - i, 10 - i, 90 + 2 * i, 460 + 2 * i), 16, 16);
                                                    }
                                                    q.setBrush(Qt::white);
                                                    q.drawRoundedRect(QRectF(10, 10, 90, 460), 16, 16);
                                                });
            return [&p, picture] { p.drawPixmap(5, 7, picture); };
        }
        if (shape == u"line") {
            // A divider: a thin line the height of the image, no antialiasing.
            return [&p] {
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(QPen(QColor(0, 0, 0, 30), 1));
                p.drawLine(QPoint(60, 0), QPoint(60, 500));
            };
        }
        if (shape == u"capsules") {
            // Chips of a few heights, one under another down the image.
            return [&p] {
                for (int y = 2, h = 18; y + h < 500; y += h + 3, h = 18 + (h - 17) % 9) {
                    QPainterPath capsule;
                    capsule.addRoundedRect(QRectF(4, y, 100, h), h / 2.0, h / 2.0);
                    p.fillPath(capsule, QColor(200, 90, 20, 31));
                }
            };
        }
        return [&p] {
            QPainterPath path;
            path.addRoundedRect(QRectF(3.5, 2.25, 110, 491), 10, 10);
            p.fillPath(path, QColor(20, 90, 200, 31));
            p.setPen(QPen(QColor(0, 0, 0, 30), 1));
            p.drawLine(QPointF(60.5, 0), QPointF(60.5, 500));
        };
    }
};

} // namespace tst_paintcache

using tst_paintcache::TestPaintCache;
DODUVADIV_TEST_MAIN(TestPaintCache)
#include "tst_paintcache.moc"
