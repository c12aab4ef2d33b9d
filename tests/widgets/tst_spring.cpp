/*
 * Checks a spring's curve as a function of time, and the animation that plays it. The curve leaves
 * 0 slowly, may pass 1 by a bounded amount and must stay near 1 from settleSeconds() on. The
 * animation reports its progress by signal and has to finish on 1 itself.
 */
#include "support/TestMain.h"
#include "widgets/Spring.h"

#include <QTest>

using namespace doduvadiv::app;

class TestSpring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settlesWithItsOvershoot_data() {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("overshoot"); // the most it may pass 1
        // A damping of 0.85 passes the target by exp(-π·0.85/√(1-0.85²)), about 0.006, which fits
        // within 0.01.
        QTest::newRow("the card list") << 0.5 << 0.85 << 0.01;
        QTest::newRow("a card opening") << 0.25 << 0.85 << 0.01;
        QTest::newRow("critically damped never passes 1") << 0.3 << 1.0 << 0.0;
        QTest::newRow("over-damped is taken as critical") << 0.3 << 1.5 << 0.0;
    }
    void settlesWithItsOvershoot() {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(double, overshoot);
        const Spring s{.response = response, .damping = damping};
        QCOMPARE(s.value(0), 0.0);
        QCOMPARE(s.value(-1), 0.0);
        QVERIFY(s.value(0.001) < 0.01); // released from rest: it starts slowly
        double most = 0;
        // Settling must take less than twice the response, at most 1 s in these rows, so 3 s also
        // covers a long stretch at rest.
        for (double t = 0; t < 3; t += 0.0005) {
            most = std::max(most, s.value(t));
            if (t >= s.settleSeconds())
                QVERIFY2(std::abs(s.value(t) - 1) <= 1e-3, qPrintable(QString::number(t)));
        }
        QVERIFY(most <= 1 + overshoot);
        if (overshoot > 0)
            QVERIFY(most > 1); // an under-damped spring does pass its target
        // Settling takes about as long as the response, not a multiple of it.
        QVERIFY(s.settleSeconds() > 0.5 * response);
        QVERIFY(s.settleSeconds() < 2 * response);
    }

    void theAnimationEndsAtExactlyOne() {
        SpringAnimation a(Spring{.response = 0.05, .damping = 0.85});
        QList<double> values;
        connect(&a, &SpringAnimation::progressed, this, [&](double v) { values.append(v); });
        a.start();
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QAbstractAnimation::Stopped, 10000);
        QVERIFY(!values.isEmpty());
        // The curve may still be 0.001 off when it counts as settled, so the last step has to
        // report the target rather than the curve's value.
        QCOMPARE(values.last(), 1.0);
        QCOMPARE(a.progress(), 1.0);
    }
};

DODUVADIV_TEST_MAIN(TestSpring)
#include "tst_spring.moc"
