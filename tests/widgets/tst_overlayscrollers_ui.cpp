// Overlay scroll bars on a real scroll area: the native bars stay hidden, also
// after a change of style; the thin bar shows while the content scrolls or the
// pointer is over it, and only when there is something to scroll; dragging
// its handle scrolls; applying twice adds nothing.
#include "support/TestMain.h"
#include "support/UiShots.h"

#include "widgets/OverlayScrollers.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

using namespace doduvadiv::app;

class TestOverlayScrollers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsWhileScrollingAndStaysOverlaid() {
        QScrollArea area;
        auto *content = new QLabel(QStringLiteral("tall"));
        content->setFixedSize(180, 2000);
        area.setWidget(content);
        area.resize(200, 300);
        OverlayScrollers *overlay = OverlayScrollers::apply(&area);
        QCOMPARE(OverlayScrollers::apply(&area), overlay);
        QCOMPARE(area.findChildren<OverlayScrollers *>().size(), 1);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!area.verticalScrollBar()->isVisible());
        // The pointer elsewhere: nothing shows.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(area.viewport(), &leave);
        QApplication::sendEvent(&area, &leave);
        QApplication::sendEvent(overlay, &leave);
        QTRY_VERIFY(!overlay->showing());

        area.verticalScrollBar()->setValue(900);
        QVERIFY(overlay->showing());
        QCOMPARE(overlay->geometry().right(), area.viewport()->geometry().right());
        QVERIFY(overlay->handleRect().top() > area.height() / 3);
        doduvadiv::test::saveShot(&area, "overlay-scrollers");
        // It fades once scrolling stops and the pointer is elsewhere.
        QTRY_VERIFY(!overlay->showing());

        // Dragging the handle scrolls.
        area.verticalScrollBar()->setValue(0);
        QVERIFY(overlay->showing());
        const QPoint grip = overlay->handleRect().center();
        QTest::mousePress(overlay, Qt::LeftButton, {}, grip);
        QTest::mouseMove(overlay, grip + QPoint(0, 100));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, grip + QPoint(0, 100));
        QVERIFY(area.verticalScrollBar()->value() > 300);

        // A new style keeps the native bars away.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        area.setStyle(fusion.get());
        QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!area.verticalScrollBar()->isVisible());
        area.setStyle(nullptr);

        // Nothing to scroll: nothing shows, even when asked to scroll.
        content->setFixedSize(180, 100);
        QTRY_VERIFY(!overlay->showing());
        area.verticalScrollBar()->setValue(10);
        QVERIFY(!overlay->showing());
    }
};

DODUVADIV_TEST_MAIN(TestOverlayScrollers)
#include "tst_overlayscrollers_ui.moc"
