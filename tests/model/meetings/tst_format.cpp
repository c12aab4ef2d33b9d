/*
 * Pins down the texts Format gives for a length of time and the symbol name it gives for a meeting
 * app. Both tests are table-driven: Qt Test calls the function once for each row its _data partner
 * adds. Duration and clock share their rows, so both are held to the same rounding down and the
 * same clamping.
 */
#include "support/TestMain.h"
#include "model/meetings/Format.h"

#include <QTest>
#include <limits>

using namespace doduvadiv;

class TestFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationAndClock_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("clock");
        QTest::newRow("0") << 0.0 << "<1 min" << "0:00";
        QTest::newRow("7") << 7.0 << "<1 min" << "0:07";
        // Fractions are cut, not rounded: 59.9 s is still under a minute and shows as 0:59.
        QTest::newRow("59.9") << 59.9 << "<1 min" << "0:59";
        QTest::newRow("60") << 60.0 << "1 min" << "1:00";
        QTest::newRow("65.9") << 65.9 << "1 min" << "1:05";
        QTest::newRow("119") << 119.0 << "1 min" << "1:59";
        QTest::newRow("3599") << 3599.0 << "59 min" << "59:59";
        QTest::newRow("3600") << 3600.0 << "1 h 0 min" << "1:00:00";
        // 3725 = 1 × 3600 + 2 × 60 + 5. The clock pads minutes to two digits once there are hours;
        // the duration does not and drops the seconds.
        QTest::newRow("3725") << 3725.0 << "1 h 2 min" << "1:02:05";
        QTest::newRow("36309") << 36309.0 << "10 h 5 min" << "10:05:09";
        QTest::newRow("86400, hours not wrapped") << 86400.0 << "24 h 0 min" << "24:00:00";
        // Out of range: clamped before any cast.
        QTest::newRow("negative") << -5.0 << "<1 min" << "0:00";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "<1 min" << "0:00";
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << "<1 min" << "0:00";
        // 2^53 is 9007199254740992 s, which is 2501999792983 whole hours with 2192 s left, or 36
        // min 32 s.
        QTest::newRow("infinity = 2^53 s") << std::numeric_limits<double>::infinity() << "2501999792983 h 36 min"
                                           << "2501999792983:36:32";
        QTest::newRow("1e300 = 2^53 s") << 1e300 << "2501999792983 h 36 min" << "2501999792983:36:32";
    }
    void durationAndClock() {
        QFETCH(double, seconds);
        QFETCH(QString, duration);
        QFETCH(QString, clock);
        QCOMPARE(Format::duration(seconds), duration);
        QCOMPARE(Format::clock(seconds), clock);
    }

    void appSymbol_data() {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("symbol");
        // Letter case does not matter, but the whole name has to match: extra words or a leading
        // blank end in the fallback, "globe".
        QTest::newRow("zoom") << "zoom" << "video";
        QTest::newRow("Zoom") << "Zoom" << "video";
        QTest::newRow("Teams") << "Teams" << "person.3";
        QTest::newRow("webex") << "webex" << "person.3";
        QTest::newRow("slack") << "slack" << "number";
        QTest::newRow("FaceTime") << "FaceTime" << "video.fill";
        QTest::newRow("granola") << "granola" << "note.text";
        QTest::newRow("replay") << "replay" << "play.circle";
        QTest::newRow("sample") << "sample" << "sparkles";
        QTest::newRow("manual") << "manual" << "mic";
        QTest::newRow("vendor in front") << "Microsoft Teams" << "globe";
        QTest::newRow("padded") << " zoom" << "globe";
        QTest::newRow("empty") << "" << "globe";
    }
    void appSymbol() {
        QFETCH(QString, app);
        QFETCH(QString, symbol);
        QCOMPARE(Format::appSymbol(app), symbol);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
