// A workspace's learned memory file.
#include "base/Error.h"
#include "memory/LearnedMemory.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

namespace {
const char *kId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
} // namespace

class TestLearnedMemory : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void memoryRoundTripAndStrictness() {
        LearnedMemory m;
        m.terms.insert("okr", {"OKR", "Objectives", "Notion", 2, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)});
        m.facts.push_back({"fact", "Sync", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)});
        m.people.insert("Ann Lee", 3);
        m.learnedMeetings.insert(kId);
        QCOMPARE(LearnedMemory::fromJson(m.toJson()), m);
        QJsonObject bad = m.toJson();
        bad.insert("people", QJsonObject{{"Ann", 1.5}});
        QVERIFY_THROWS_EXCEPTION(DecodeError, LearnedMemory::fromJson(bad));
        bad = m.toJson();
        bad.remove("facts");
        QVERIFY_THROWS_EXCEPTION(DecodeError, LearnedMemory::fromJson(bad));
    }
};

QTEST_GUILESS_MAIN(TestLearnedMemory)
#include "tst_learnedmemory.moc"
