// The first window's icon: the built-in picture at every size an X11 window
// hands its window manager, pixel for pixel as the SVG icon draws it there,
// and drawn with every thread of Qt's global pool held without waiting on one.
#include "support/TestMain.h"
#include "support/HeldPool.h"

#include "AppDelegate.h"

#include <QIcon>
#include <QImage>
#include <QTest>

using namespace doduvadiv::app;

namespace tst_windowicon {

class TestWindowIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawsWhatTheSvgIconDraws() {
        QIcon icon;
        {
            // A draw that waited for the pool returns only once the held threads gave up.
            doduvadiv::test::HeldPool pool(20000);
            QVERIFY(pool.ready());
            icon = AppDelegate::firstWindowIcon();
            QVERIFY(!pool.gaveUp());
        }
        const QIcon svg = AppDelegate::builtInIcon();
        QList<QSize> sizes;
        for (const int side : AppDelegate::windowIconSizes) {
            const QSize size(side, side);
            sizes << size;
            const QImage drawn = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(drawn.size(), size);
            QCOMPARE(drawn, svg.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
        }
        // The window system is handed these sizes, not Qt's guesses for a scalable icon.
        QCOMPARE(icon.availableSizes(), sizes);
    }
};

DODUVADIV_TEST_MAIN(TestWindowIcon)
} // namespace tst_windowicon

#include "tst_windowicon_ui.moc"
