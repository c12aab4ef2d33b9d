// RevealBox: while it opens and closes on its spring the content slides and
// fades in from the box's top edge, and nothing of it is drawn outside the box
// (over the header above it or below the card) in any frame on screen.
#include "support/TestMain.h"
#include "support/UiShots.h"

#include "widgets/RevealBox.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace doduvadiv::app;

namespace tst_revealbox_ui {

// A block of one colour with a height of its own.
class Block : public QWidget {
public:
    Block(QColor color, int height, QWidget *parent = nullptr) : QWidget(parent), m_color(color), m_height(height) {}
    QSize sizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
    int m_height;
};

// Any tint of the content's red, however faded, on the white card or the green header.
bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 8 && qRed(p) > qBlue(p) + 8; }

// Rows of the frame (device pixels) holding some of the content's red.
QList<int> redRows(const QImage &frame) {
    QList<int> rows;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (reddish(frame.pixel(x, y))) {
                rows << y;
                break;
            }
    return rows;
}

class TestRevealBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slidingContentStaysInTheBox_data() {
        QTest::addColumn<bool>("opening");
        QTest::newRow("opening") << true;
        QTest::newRow("closing") << false;
    }
    void slidingContentStaysInTheBox() {
        QFETCH(bool, opening);
        QWidget card;
        card.setAttribute(Qt::WA_StyledBackground);
        card.setStyleSheet(QStringLiteral("background: white"));
        auto *column = new QVBoxLayout(&card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *header = new Block(Qt::green, 40, &card);
        header->setFixedHeight(40);
        auto *box = new RevealBox(new Block(Qt::red, 160), Spring{.response = 0.25, .damping = 0.85}, &card);
        column->addWidget(header);
        column->addWidget(box);
        column->addStretch(1);
        card.resize(240, 320);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        if (!opening) {
            box->setOpen(true, false);
            QTRY_COMPARE(box->height(), 160);
        }

        box->setOpen(opening);
        QVERIFY(box->isAnimating());
        int midway = 0;
        while (box->isAnimating()) {
            QTest::qWait(10);
            const int top = box->y(), height = box->height();
            if (!box->isVisible() || height <= 4 || height >= 156)
                continue;
            // What the screen shows: the window's own pixels.
            const QImage frame = card.screen()->grabWindow(card.winId()).toImage();
            const qreal dpr = frame.devicePixelRatio();
            const QList<int> rows = redRows(frame);
            if (rows.isEmpty())
                continue; // faded out all but entirely
            QVERIFY2(rows.first() >= qRound(top * dpr) && rows.last() < qRound((top + height) * dpr),
                     qPrintable(QStringLiteral("red on rows %1..%2, box %3..%4")
                                    .arg(rows.first())
                                    .arg(rows.last())
                                    .arg(top)
                                    .arg(top + height)));
            if (midway++ == 2)
                doduvadiv::test::saveShot(&card, opening ? QStringLiteral("revealbox-opening")
                                                         : QStringLiteral("revealbox-closing"));
        }
        QVERIFY2(midway >= 2, qPrintable(QString::number(midway)));
        // At rest: open shows the whole content right under the header, closed shows none.
        const QList<int> rows = redRows(card.screen()->grabWindow(card.winId()).toImage());
        if (opening) {
            QCOMPARE(box->height(), 160);
            QCOMPARE(rows.size(), 160);
            QCOMPARE(rows.first(), 40);
        } else {
            QVERIFY(!box->isVisible());
            QVERIFY(rows.isEmpty());
        }
    }
};

} // namespace tst_revealbox_ui

using tst_revealbox_ui::TestRevealBox;
DODUVADIV_TEST_MAIN(TestRevealBox)
#include "tst_revealbox_ui.moc"
