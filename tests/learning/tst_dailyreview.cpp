// Daily review records and "daily-reviews.json".
#include "support/TestMain.h"
#include "learning/DailyReview.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

using namespace doduvadiv;

namespace {
const QDateTime day(QDate(2026, 12, 1), QTime(18, 0), Qt::UTC);

// Each call makes a new id, so two reviews with the same n are not equal; tests must keep the
// object they want to compare with. A larger n gives a later date.
DailyReview review(int n) {
    return DailyReview(JSON::newUUID(), day.addDays(n), {QStringLiteral("Weekly sync")}, QStringLiteral("Busy."), {},
                       {}, {}, {}, {}, {});
}

// Passing nullopt gives a review that is scoped but names no space, which is a different state
// from an unscoped one.
DailyReview scoped(const std::optional<QString> &space) {
    DailyReview r = review(0);
    r.scoped = true;
    r.space = space;
    return r;
}
} // namespace

class TestDailyReview : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void json() {
        const DailyReview plain = review(0);
        const QJsonObject o = plain.toJson();
        // QJsonObject returns its keys sorted. scoped, space and merges are missing here because
        // this review leaves them unset, while the empty lists are written all the same.
        QCOMPARE(QStringList(o.keys()), (QStringList{"date", "facts", "id", "known", "lessons", "meetings", "removed",
                                                     "researched", "summary", "terms"}));
        QCOMPARE(o.value("date").toString(), QStringLiteral("2026-12-01T18:00:00Z"));
        QCOMPARE(DailyReview::fromJson(o), plain);

        // The three fields left out above are set here, to show that they survive the round trip
        // once they have a value.
        DailyReview full = plain;
        full.facts = {"Dana owns billing."};
        full.terms = {{"SLA", "Service level"}};
        full.researched = {{"ACH", "Bank transfer"}};
        full.scoped = true;
        full.space = JSON::newUUID();
        full.merges = std::vector<DailyReview::Merge>{{"Pay Grid", "PayGrid"}};
        QCOMPARE(DailyReview::fromJson(full.toJson()), full);

        // "researched" is required even when it is empty: dropping the key makes decoding throw
        // instead of giving an empty list.
        QJsonObject noResearched = o;
        noResearched.remove("researched");
        QVERIFY_THROWS_EXCEPTION(DecodeError, DailyReview::fromJson(noResearched));
        QJsonObject halfMerge = full.toJson();
        // This merge has a term but no "into", and that one incomplete entry fails the whole
        // review.
        halfMerge.insert("merges", QJsonArray{QJsonObject{{"term", "x"}}});
        QVERIFY_THROWS_EXCEPTION(DecodeError, DailyReview::fromJson(halfMerge));
    }

    // Asking with nullopt accepts both unscoped and scoped reviews. Asking for a space needs
    // scoped to be set and the same space: the unscoped review names s and is still refused.
    void belongs() {
        const QString s = JSON::newUUID(), other = JSON::newUUID();
        DailyReview unscoped = review(0);
        unscoped.space = s;
        QVERIFY(unscoped.belongs(std::nullopt));
        QVERIFY(!unscoped.belongs(s));
        QVERIFY(scoped(s).belongs(s));
        QVERIFY(scoped(s).belongs(std::nullopt));
        QVERIFY(!scoped(other).belongs(s));
        QVERIFY(!scoped(std::nullopt).belongs(s));
    }

    // Lessons and merges alone don't count as something learned; one researched term does.
    void learnedAnything() {
        DailyReview r = review(0);
        r.lessons = {"Keep it short"};
        r.merges = std::vector<DailyReview::Merge>{{"a b", "ab"}};
        QVERIFY(!r.learnedAnything());
        r.researched = {{"ACH", "Bank transfer"}};
        QVERIFY(r.learnedAnything());
    }

    // The newest 60 are kept; an unreadable file is kept aside, not overwritten.
    void store() {
        const QString path = env.path(DailyReviewStore::fileName);
        // The id is a number where a text is expected. This is valid JSON that still fails to
        // decode, so it takes the unreadable path.
        env.writeFile(DailyReviewStore::fileName, "[{\"id\": 1}]");
        const DailyReviewStore store(path);
        QVERIFY(store.load().empty());
        std::vector<DailyReview> reviews;
        // 61 reviews are one more than the store keeps, so the first is dropped and reviews[1]
        // becomes the front. The order stays oldest first.
        for (int i = 0; i < 61; ++i)
            reviews.push_back(review(i));
        QVERIFY(store.save(reviews));
        const std::vector<DailyReview> loaded = store.load();
        QCOMPARE(loaded.size(), std::size_t(60));
        QCOMPARE(loaded.front(), reviews[1]);
        QCOMPARE(loaded.back(), reviews[60]);
        QCOMPARE(QDir(env.root()).entryList({"daily-reviews.json.unreadable-*"}).size(), 1);
        // A review that isn't scoped is written without the key, not with a false value.
        QVERIFY(!env.readFile(DailyReviewStore::fileName).contains("\"scoped\""));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDailyReview)
#include "tst_dailyreview.moc"
