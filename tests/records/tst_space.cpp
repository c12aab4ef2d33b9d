/*
 * Checks how a Space is found by name, created, and read from and written to JSON. A slot ending
 * in _data fills a table, and its namesake then runs once per row; the other slots stand alone.
 * The matching tests build their spaces with a helper. The JSON tests start from one valid object
 * and alter a single field in a copy, so a failure points at that field. The last slot reads
 * through JSON::Reader instead of calling Space::fromJson itself.
 */
#include "support/TestMain.h"
#include "records/Space.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
Space space(const QString &name) { return Space{JSON::newUUID(), name, QString(), QStringLiteral("blue")}; }

// The id is already in upper case, which lets the round-trip test compare toJson() with its input;
// a lower-case id would come back changed.
QJsonObject spaceJson() {
    return QJsonObject{{"id", "5A3B1E00-0000-4000-8000-0000000000AA"}, {"name", "Payments"}, {"about", "billing"}, {"color", "teal"}};
}
} // namespace

class TestSpace : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // Both sides lose outer spaces and punctuation as well as case before they are compared: "
    // Payments team! " becomes "payments team" and equals entry 1. Containment counts only when no
    // name is equal, and then list order decides.
    void match_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("hasWanted");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("found"); // index into names, -1 for none
        QTest::newRow("trimmed and case folded") << QStringList{"Other", "payments team"} << true << " Payments team! " << 1;
        QTest::newRow("exact anywhere beats earlier containment") << QStringList{"Payments team", "Payments"} << true << "payments" << 1;
        QTest::newRow("first containing") << QStringList{"Ops", "Payments team", "Payroll"} << true << "pay" << 1;
        QTest::newRow("containment runs one way") << QStringList{"Payments team"} << true << "Payments team weekly" << -1;
        QTest::newRow("empty wanted matches empty name only") << QStringList{"Ops", "..."} << true << "  " << 1;
        QTest::newRow("empty wanted never by containment") << QStringList{"Ops"} << true << "..." << -1;
        QTest::newRow("absent wanted") << QStringList{"Ops"} << false << "" << -1;
        QTest::newRow("no spaces") << QStringList{} << true << "Ops" << -1;
        // Inner punctuation stays; symbols are not punctuation and are kept.
        QTest::newRow("inner punctuation kept") << QStringList{"R&D", "R and D"} << true << "(r&d)" << 0;
        QTest::newRow("trailing symbol kept") << QStringList{"C++"} << true << "c" << 0;
        QTest::newRow("symbol not trimmed from wanted") << QStringList{"C"} << true << "C++" << -1;
        QTest::newRow("unicode case fold") << QStringList{QString::fromUtf8("ÉQUIPE Ünd")} << true << QString::fromUtf8("«équipe ünd»") << 0;
    }
    void match() {
        QFETCH(QStringList, names);
        QFETCH(bool, hasWanted);
        QFETCH(QString, wanted);
        QFETCH(int, found);
        std::vector<Space> spaces;
        for (const QString &n : names)
            spaces.push_back(space(n));
        // No name and an empty name are different inputs: nullopt finds nothing, while an empty
        // string can still match a space whose name folds to empty.
        auto result = Space::match(hasWanted ? std::optional<QString>(wanted) : std::nullopt, spaces);
        if (found < 0) {
            QVERIFY(!result);
        } else {
            // QVERIFY returns from the slot on failure, so the dereference below runs only with a
            // value present.
            QVERIFY(result);
            QCOMPARE(*result, spaces[found]);
        }
    }

    void paletteAndNewSpace() {
        QCOMPARE(Space::colors(), (QStringList{"blue", "purple", "pink", "orange", "green", "teal", "indigo", "red", "yellow", "gray"}));
        Space a = Space::makeNew(), b = Space::makeNew();
        QVERIFY(JSON::isUUID(a.id));
        QCOMPARE(a.id, a.id.toUpper());
        QVERIFY(a.id != b.id);
        QVERIFY(a.name.isEmpty() && a.about.isEmpty());
        QCOMPARE(a.color, QStringLiteral("blue"));
    }

    void jsonRoundTripKeepsUnknownColour() {
        QJsonObject o = spaceJson();
        // A colour outside Space::colors() is kept as it came, not replaced by a palette entry.
        o["color"] = "magenta";
        Space s = Space::fromJson(o);
        QCOMPARE(s.color, QStringLiteral("magenta"));
        QCOMPARE(s.toJson(), o);
        QCOMPARE(s.toJson().keys(), (QStringList{"about", "color", "id", "name"}));
    }

    void lowerCaseIdIsStoredUpperCase() {
        QJsonObject o = spaceJson();
        o["id"] = "5a3b1e00-0000-4000-8000-0000000000aa";
        QCOMPARE(Space::fromJson(o).id, QStringLiteral("5A3B1E00-0000-4000-8000-0000000000AA"));
    }

    // Four keys with three faults each make 12 rows, and the malformed id adds a thirteenth. No
    // field is optional, not even about, and nothing is converted: the number 7 is refused where a
    // string belongs.
    void strictReading_data() {
        QTest::addColumn<QJsonObject>("object");
        for (const char *key : {"id", "name", "about", "color"}) {
            QJsonObject missing = spaceJson();
            missing.remove(key);
            QTest::newRow(qPrintable(QStringLiteral("without %1").arg(key))) << missing;
            QJsonObject null = spaceJson();
            null[key] = QJsonValue::Null;
            QTest::newRow(qPrintable(QStringLiteral("null %1").arg(key))) << null;
            QJsonObject wrong = spaceJson();
            wrong[key] = 7;
            QTest::newRow(qPrintable(QStringLiteral("number as %1").arg(key))) << wrong;
        }
        QJsonObject badId = spaceJson();
        badId["id"] = "../../etc";
        QTest::newRow("id not a UUID") << badId;
    }
    void strictReading() {
        QFETCH(QJsonObject, object);
        QVERIFY_THROWS_EXCEPTION(DecodeError, Space::fromJson(object));
    }

    // The first element is valid, so the throw shows that good entries are not returned when a
    // later one is bad.
    void oneBadElementFailsTheList() {
        QJsonObject bad = spaceJson();
        bad.remove("about");
        QJsonArray list{spaceJson(), bad};
        QVERIFY_THROWS_EXCEPTION(DecodeError, JSON::Reader::decodeArray<Space>(list, "spaces"));
        QCOMPARE(JSON::Reader::decodeArray<Space>(QJsonArray{spaceJson()}, "spaces").size(), size_t(1));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestSpace)
#include "tst_space.moc"
