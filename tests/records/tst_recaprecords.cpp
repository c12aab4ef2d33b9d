// What a recap adds to a meeting: deadlines, the answer score and review,
// follow-up drafts.
#include "support/TestMain.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "records/AnswerReview.h"
#include "records/AnswerScore.h"
#include "records/FollowUpDraft.h"
#include "records/Deadline.h"
#include "support/TestEnv.h"

#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
// Text that does not parse, or is not an object, gives an empty object without any error, so a
// typo in a literal looks like missing fields.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
} // namespace

// The readers follow two policies: AnswerScore and AnswerReview replace bad values with defaults,
// while FollowUpDraft throws on a style it does not know.
class TestRecapRecords : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    void deadlineClean() {
        // Seven entries go in and two come out. The second repeats the first once spacing, case
        // and the final full stop are evened out; the third has another date and stays. The rest
        // fall to a date that is not year-month-day, blank text, an empty date, and a day that
        // February does not have.
        auto out = Deadline::clean({{"Launch  beta", "2025-06-02", std::nullopt, std::nullopt},
                                   {"launch beta.", "2025-06-02 ", std::nullopt, std::nullopt},
                                   {"Launch beta", "2025-06-09", QString("Customer"), QString("  ")},
                                   {"x", "next Friday", std::nullopt, std::nullopt},
                                   {"   ", "2025-06-02", std::nullopt, std::nullopt},
                                   {"y", "", std::nullopt, std::nullopt},
                                   {"z", "2025-02-30", std::nullopt, std::nullopt}});
        QCOMPARE(out.size(), size_t(2));
        // Of two duplicates the first is kept, with its capital letter and its double space
        // reduced to one.
        QCOMPARE(out[0].what, QString("Launch beta"));
        QCOMPARE(out[0].date, QString("2025-06-02"));
        // The kind is stored in lower case, so "Customer" becomes "customer".
        QCOMPARE(out[1].kind, std::optional<QString>("customer"));
        QVERIFY(out[1].isCustomer());
        // A who made of blanks becomes absent rather than an empty name.
        QVERIFY(!out[1].who);
        QCOMPARE(out[1].due()->date(), QDate(2025, 6, 9));
        QCOMPARE(Deadline::day(*out[1].due()), QString("2025-06-09"));
    }

    void answerScoreLenient_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("hasOutlook");
        // The outlook is read without regard to case, and the score is cut to 100.
        QTest::newRow("clamped high") << R"({"score":140,"isInterview":true,"outlook":"LIKELY"})" << 100 << true;
        QTest::newRow("negative") << R"({"score":-3})" << 0 << false;
        // Rounding to the even neighbour would give 54, which answerScoreBands rates Poor; 55 is
        // already CouldBeBetter.
        QTest::newRow("half away from zero") << R"({"score":54.5})" << 55 << false;
        // A number in quotes is not converted; it counts as no score and gives 0.
        QTest::newRow("text score") << R"({"score":"80"})" << 0 << false;
        // An outlook is kept only for an interview, so here it is dropped while the score stays.
        QTest::newRow("outlook without interview") << R"({"score":70,"outlook":"likely"})" << 70 << false;
        // This value does not fit an int, so it has to be limited while still a double; converting
        // it first would be undefined behaviour.
        QTest::newRow("huge") << R"({"score":1e300})" << 100 << false;
    }
    void answerScoreLenient() {
        QFETCH(QString, json);
        QFETCH(int, score);
        QFETCH(bool, hasOutlook);
        auto s = AnswerScore::fromJson(obj(json.toUtf8().constData()));
        QCOMPARE(s.score, score);
        QCOMPARE(s.outlook.has_value(), hasOutlook);
    }

    // The values sit on both sides of an edge: 85 and 84 part Excellent from Good, 55 and 54 part
    // CouldBeBetter from Poor.
    void answerScoreBands() {
        QCOMPARE(AnswerScore(85, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::Excellent);
        QCOMPARE(AnswerScore(84, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::Good);
        QCOMPARE(AnswerScore(55, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::CouldBeBetter);
        QCOMPARE(AnswerScore(54, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::Poor);
        QCOMPARE(AnswerScore::label(AnswerScore::Rating::CouldBeBetter), QString("Could be better"));
    }

    void answerReviewLenient() {
        auto r = AnswerReview::fromJson(obj(R"({"verdict":"STRONG","wentWell":["a",2],"improve":"x"})"));
        // The input has no id, so the reader makes one up.
        QVERIFY(JSON::isUUID(r.id));
        QCOMPARE(r.verdict, AnswerReview::Verdict::Strong);
        // One wrong element discards the whole list: "a" is not rescued from ["a",2].
        QVERIFY(r.wentWell.isEmpty() && r.improve.isEmpty());
        // An unknown verdict falls back to Okay instead of failing.
        QCOMPARE(AnswerReview::fromJson(obj(R"({"verdict":"great"})")).verdict, AnswerReview::Verdict::Okay);
        QCOMPARE(AnswerReview::fromJson(r.toJson()), r);
    }

    void followUpDraftStyles() {
        // A style is matched more strictly than a verdict: "STRONG" is read above, but "Email" is
        // refused.
        QVERIFY(!FollowUpDraft::styleFrom("Email"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, FollowUpDraft::fromJson(obj(R"({"style":"sms","text":"","createdAt":"2026-01-01T00:00:00Z"})")));
        FollowUpDraft d{FollowUpDraft::Style::Slack, "hey", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        QCOMPARE(FollowUpDraft::fromJson(d.toJson()), d);
    }

    // Lenient readers must survive anything.
    void hostileInputs_data() {
        // The column holds raw bytes, not QString, so that a row can contain invalid UTF-8.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("wrong types") << QByteArray(R"({"what":1,"date":[],"kind":{},"who":null,"score":"x","focus":[null],"verdict":5,"wentWell":{}})");
        QTest::newRow("nulls") << QByteArray(R"({"what":null,"date":null,"score":null,"isInterview":null,"outlook":null})");
        QTest::newRow("huge") << (QByteArray(R"({"what":")") + QByteArray(200000, 'a') + QByteArray(R"(","date":"2025-01-01","score":-1e308})"));
        // The JSON parser rejects these bytes, so the readers receive an empty object, as in the
        // first row.
        QTest::newRow("invalid utf8") << QByteArray("{\"what\":\"\xff\xfe\",\"question\":\"\xc3\"}");
    }
    void hostileInputs() {
        QFETCH(QByteArray, json);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        Deadline d = Deadline::fromJson(o);
        // The decoded entry may have blank fields here; the call only has to return.
        Deadline::clean({d});
        AnswerScore s = AnswerScore::fromJson(o);
        // The range must hold for a missing score, for text in its place and for -1e308 alike.
        QVERIFY(s.score >= 0 && s.score <= 100);
        AnswerReview::fromJson(o);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestRecapRecords)
#include "tst_recaprecords.moc"
