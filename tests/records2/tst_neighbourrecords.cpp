// Records of neighbouring areas that meeting files and calendar rules hold.
#include "agent/AgentProgress.h"
#include "agent/ChatLine.h"
#include "base/Error.h"
#include "base/Json.h"
#include "briefing/AnswerReview.h"
#include "briefing/AnswerScore.h"
#include "briefing/FollowUpDraft.h"
#include "calendar/UpcomingMeeting.h"
#include "memory/Deadline.h"
#include "memory/LearnedMemory.h"
#include "support/TestEnv.h"

#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
// fromJson gives a null document for text it can't parse, and object() then returns an empty
// object. A typo in a literal therefore reaches the reader as {} and may show up only as a missing
// key.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
const char *kId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

using Pairs = std::vector<UpcomingMeeting::WorkspaceAddress>;
} // namespace

// QFETCH and addColumn carry Pairs through a QVariant, which needs this declaration. It must stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Pairs)

class TestNeighbourRecords : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // The written form is compared with the source object, so toJson has to leave absent optional
    // members out; a null entry for one of them would make the objects differ.
    void chatLineMinimalRoundTrip() {
        const auto o = obj(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"assistant","text":"hi","date":"2026-01-02T03:04:05Z"})");
        ChatLine l = ChatLine::fromJson(o);
        QVERIFY(!l.attachments && !l.remembered && !l.connect && !l.taskUpdated && !l.canvasID && !l.rating);
        QCOMPARE(l.toJson(), o);
        ChatLine rated = l;
        rated.rating = ChatLine::Rating::Up;
        // Without this check the next comparison would prove little: an equality that ignored
        // rating would pass even if the rating were lost on the way through JSON.
        QVERIFY(!(rated == l));
        QCOMPARE(ChatLine::fromJson(rated.toJson()), rated);
    }

    // A row keeps the other required keys in place, so the named defect is what the reader must
    // throw on. In the attachment row "error" is absent too, but attachmentWithoutErrorDecodes
    // shows that this is allowed.
    void chatLineRejects_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("unknown role") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"system","text":"","date":"2026-01-02T03:04:05Z"})";
        QTest::newRow("no date") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":""})";
        QTest::newRow("bad id") << R"({"id":"abc","role":"user","text":"","date":"2026-01-02T03:04:05Z"})";
        QTest::newRow("bad rating") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z","rating":"meh"})";
        QTest::newRow("attachment without text") << R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","role":"user","text":"","date":"2026-01-02T03:04:05Z",
            "attachments":[{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a","kind":"text","path":"/x","status":"ready"}]})";
    }
    void chatLineRejects() {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(DecodeError, ChatLine::fromJson(obj(json.toUtf8().constData())));
    }

    // A missing error is accepted even with the status "failed", so code showing a failed
    // attachment can't count on having a message.
    void attachmentWithoutErrorDecodes() {
        auto a = ChatAttachment::fromJson(obj(R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"a.txt","kind":"video","path":"/x","text":"t","status":"failed"})"));
        QVERIFY(!a.error);
        QCOMPARE(a.kind, ChatAttachment::Kind::Video);
        QCOMPARE(ChatAttachment::fromJson(a.toJson()), a);
    }

    void agentProgressNeedsAllKeys() {
        AgentProgress p{2, 4, {"Slack"}};
        QCOMPARE(AgentProgress::fromJson(p.toJson()), p);
        QVERIFY_THROWS_EXCEPTION(DecodeError, AgentProgress::fromJson(obj(R"({"step":1,"maxSteps":4})")));
        // The step "1" is text, and the reader throws instead of converting it to a number.
        QVERIFY_THROWS_EXCEPTION(DecodeError, AgentProgress::fromJson(obj(R"({"step":"1","maxSteps":4,"sources":[]})")));
    }

    void upcomingMeetingJson() {
        UpcomingMeeting m{"e1", "Sync", QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC),
                          QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC), {"a@b.com"}, "Work",
                          std::nullopt, QString("me@corp.com"), std::nullopt, std::nullopt, std::nullopt};
        const QJsonObject o = m.toJson();
        // An unset organizedByMe is left out of the JSON, not written as null or false, so unknown
        // stays distinct from "no".
        QVERIFY(!o.contains("organizedByMe"));
        QCOMPARE(o.value("start").toDouble(), Json::referenceSeconds(m.start));
        QCOMPARE(UpcomingMeeting::fromJson(o), m);
        QJsonObject bad = o;
        // A value of the wrong type under "notes" throws; it isn't quietly read as no notes.
        bad.insert("notes", 3);
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpcomingMeeting::fromJson(bad));
        // Starting again from the good object makes the missing calendar the sole defect;
        // otherwise the bad notes would still cause the throw.
        bad = o;
        bad.remove("calendar");
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpcomingMeeting::fromJson(bad));
    }

    // The id "cur" marks the current workspace. An empty account stands for an unset one, and an
    // empty expected value means that owner names no other workspace.
    void upcomingOwner_data() {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QString>("account");
        QTest::addColumn<Pairs>("among");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no domains") << QStringList{"Ann", "Bob"} << QString() << Pairs{{"cur", "me@corp.com"}, {"w2", "x@other.com"}} << QString();
        // The attendee shares corp.com with the current workspace, which ends the search. The
        // account equals the address of w2 exactly, yet w2 isn't chosen.
        QTest::newRow("current fits first") << QStringList{"a@corp.com"} << "boss@other.com"
                                           << Pairs{{"cur", "me@corp.com"}, {"w2", "boss@other.com"}} << QString();
        // Both w2 and w3 are at corp.com and nothing separates them, so a tie gives no owner
        // rather than the first match.
        QTest::newRow("two same domain") << QStringList{"a@corp.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"w2", "x@corp.com"}, {"w3", "y@corp.com"}} << QString();
        QTest::newRow("account picks one") << QStringList{"a@corp.com"} << "Y@corp.com" << Pairs{{"cur", "me@home.org"}, {"w2", "x@corp.com"}, {"w3", "y@corp.com"}} << "w3";
        QTest::newRow("consumer domain needs equality") << QStringList{"friend@gmail.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"w2", "me@gmail.com"}} << QString();
        QTest::newRow("consumer address equal to account") << QStringList{} << "me@gmail.com" << Pairs{{"cur", "me@home.org"}, {"w2", "me@gmail.com"}} << "w2";
        QTest::newRow("no current pair") << QStringList{"a@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << "w2";
        // The second "cur" pair would fit corp.com and stop the search, but only the first one, at
        // home.org, is tested, so w2 wins.
        QTest::newRow("only first current tested") << QStringList{"a@corp.com"} << QString() << Pairs{{"cur", "me@home.org"}, {"cur", "me@corp.com"}, {"w2", "x@corp.com"}} << "w2";
        // Two separate at signs leave the address without a usable domain, while in the next row
        // the run "@@" acts as one separator and yields corp.com.
        QTest::newRow("double at sign has no domain") << QStringList{"a@b@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << QString();
        QTest::newRow("adjacent at signs count once") << QStringList{"a@@corp.com"} << QString() << Pairs{{"w2", "x@corp.com"}} << "w2";
    }
    void upcomingOwner() {
        QFETCH(QStringList, attendees);
        QFETCH(QString, account);
        QFETCH(Pairs, among);
        QFETCH(QString, expected);
        UpcomingMeeting m;
        m.attendees = attendees;
        if (!account.isEmpty())
            m.account = account;
        // No owner is folded into an empty string to fit the expected column, so this comparison
        // can't tell it from an owner with an empty id.
        QCOMPARE(m.owner(among, "cur").value_or(QString()), expected);
    }

    // Seven entries go in and two come out. The second repeats the first once case, spacing and
    // the final full stop are ignored; the third has the same text but another date, so it stays.
    // The last four fall out for a date in words, a blank text, an empty date and 30 February.
    void deadlineClean() {
        auto out = Deadline::clean({{"Launch  beta", "2025-06-02", std::nullopt, std::nullopt},
                                   {"launch beta.", "2025-06-02 ", std::nullopt, std::nullopt},
                                   {"Launch beta", "2025-06-09", QString("Customer"), QString("  ")},
                                   {"x", "next Friday", std::nullopt, std::nullopt},
                                   {"   ", "2025-06-02", std::nullopt, std::nullopt},
                                   {"y", "", std::nullopt, std::nullopt},
                                   {"z", "2025-02-30", std::nullopt, std::nullopt}});
        QCOMPARE(out.size(), size_t(2));
        // The first of two duplicates survives with its own capitals, and its double space is
        // reduced to one.
        QCOMPARE(out[0].what, QString("Launch beta"));
        QCOMPARE(out[0].date, QString("2025-06-02"));
        // Cleaning also lowers the case of kind, which isCustomer is then checked against, and
        // turns a blank who into no value.
        QCOMPARE(out[1].kind, std::optional<QString>("customer"));
        QVERIFY(out[1].isCustomer());
        QVERIFY(!out[1].who);
        QCOMPARE(out[1].due()->date(), QDate(2025, 6, 9));
        QCOMPARE(Deadline::day(*out[1].due()), QString("2025-06-09"));
    }

    void answerScoreLenient_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("hasOutlook");
        // 140 is cut to 100, and the outlook is recognised in capitals. It is kept because
        // isInterview is true; the row with 70 has an outlook but no interview flag, and loses it.
        QTest::newRow("clamped high") << R"({"score":140,"isInterview":true,"outlook":"LIKELY"})" << 100 << true;
        QTest::newRow("negative") << R"({"score":-3})" << 0 << false;
        // Rounding halves to the even neighbour would give 54 here, which answerScoreBands places
        // in Poor, whereas 55 is CouldBeBetter.
        QTest::newRow("half away from zero") << R"({"score":54.5})" << 55 << false;
        QTest::newRow("text score") << R"({"score":"80"})" << 0 << false;
        QTest::newRow("outlook without interview") << R"({"score":70,"outlook":"likely"})" << 70 << false;
        // 1e300 doesn't fit an int, and converting it directly is undefined in C++, so the limit
        // has to be applied while the score is still a double.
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

    // The scores sit on both sides of a cut: 85 is the lowest Excellent and 55 the lowest
    // CouldBeBetter. Moving either cut by one point breaks a line here.
    void answerScoreBands() {
        QCOMPARE(AnswerScore(85, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::Excellent);
        QCOMPARE(AnswerScore(84, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::Good);
        QCOMPARE(AnswerScore(55, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::CouldBeBetter);
        QCOMPARE(AnswerScore(54, false, std::nullopt, {}, {}).rating(), AnswerScore::Rating::Poor);
        QCOMPARE(AnswerScore::label(AnswerScore::Rating::CouldBeBetter), QString("Could be better"));
    }

    void answerReviewLenient() {
        // One wrong element discards the whole list: ["a",2] becomes empty, not ["a"]. A plain
        // string where a list belongs also reads as empty, and a missing id is replaced by a valid
        // UUID.
        auto r = AnswerReview::fromJson(obj(R"({"verdict":"STRONG","wentWell":["a",2],"improve":"x"})"));
        QVERIFY(Json::isUUID(r.id));
        QCOMPARE(r.verdict, AnswerReview::Verdict::Strong);
        QVERIFY(r.wentWell.isEmpty() && r.improve.isEmpty());
        // An unknown verdict falls back to Okay instead of throwing, unlike the style of a
        // FollowUpDraft below.
        QCOMPARE(AnswerReview::fromJson(obj(R"({"verdict":"great"})")).verdict, AnswerReview::Verdict::Okay);
        QCOMPARE(AnswerReview::fromJson(r.toJson()), r);
    }

    void followUpDraftStyles() {
        QVERIFY(!FollowUpDraft::styleFrom("Email"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, FollowUpDraft::fromJson(obj(R"({"style":"sms","text":"","createdAt":"2026-01-01T00:00:00Z"})")));
        FollowUpDraft d{FollowUpDraft::Style::Slack, "hey", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        QCOMPARE(FollowUpDraft::fromJson(d.toJson()), d);
    }

    // Words are lowered and split at hyphens and apostrophes, so "API-gateway" gives two. Q3, x1
    // and ab are under three characters and drop out, while abc just qualifies. "The" and
    // "meeting" are long enough but are left out as well. Accented letters count as part of a
    // word.
    void memoryWords() {
        const auto w = LearnedMemory::words(QString::fromUtf8("The Q3 roadmap's API-gateway, café meeting: über x1 ab abc"));
        QCOMPARE(w, (QSet<QString>{"roadmap", "api", "gateway", QString::fromUtf8("café"), QString::fromUtf8("über"), "abc"}));
        QVERIFY(LearnedMemory::words("").isEmpty());
    }

    void memoryRoundTripAndStrictness() {
        LearnedMemory m;
        m.terms.insert("okr", {"OKR", "Objectives", "Notion", 2, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)});
        m.facts.push_back({"fact", "Sync", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)});
        m.people.insert("Ann Lee", 3);
        m.learnedMeetings.insert(kId);
        QCOMPARE(LearnedMemory::fromJson(m.toJson()), m);
        QJsonObject bad = m.toJson();
        // A count of 1.5 must throw; cutting it to 1 would silently change the stored number.
        bad.insert("people", QJsonObject{{"Ann", 1.5}});
        QVERIFY_THROWS_EXCEPTION(DecodeError, LearnedMemory::fromJson(bad));
        bad = m.toJson();
        bad.remove("facts");
        QVERIFY_THROWS_EXCEPTION(DecodeError, LearnedMemory::fromJson(bad));
    }

    // Lenient readers must survive anything.
    void hostileInputs_data() {
        // The column holds bytes, not a QString, so that the malformed UTF-8 row reaches the JSON
        // parser unaltered.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("wrong types") << QByteArray(R"({"what":1,"date":[],"kind":{},"who":null,"score":"x","focus":[null],"verdict":5,"wentWell":{}})");
        QTest::newRow("nulls") << QByteArray(R"({"what":null,"date":null,"score":null,"isInterview":null,"outlook":null})");
        QTest::newRow("huge") << (QByteArray(R"({"what":")") + QByteArray(200000, 'a') + QByteArray(R"(","date":"2025-01-01","score":-1e308})"));
        // When the parser refuses these bytes, object() is empty and the readers run on that
        // instead.
        QTest::newRow("invalid utf8") << QByteArray("{\"what\":\"\xff\xfe\",\"question\":\"\xc3\"}");
    }
    // Apart from the score range nothing is asserted: the other calls pass by returning, since an
    // escaping exception or a crash fails the test.
    void hostileInputs() {
        QFETCH(QByteArray, json);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        Deadline d = Deadline::fromJson(o);
        Deadline::clean({d});
        AnswerScore s = AnswerScore::fromJson(o);
        QVERIFY(s.score >= 0 && s.score <= 100);
        AnswerReview::fromJson(o);
    }
};

// This main creates a QCoreApplication, so the test needs no display; adding widgets or other GUI
// classes would need a different main.
QTEST_GUILESS_MAIN(TestNeighbourRecords)
#include "tst_neighbourrecords.moc"
