/*
 * Checks the small rules behind hints and suggested answers: rating labels, spotting remarks about
 * transcript mistakes, who a question was addressed to, and reading and writing both kinds of
 * record as JSON. Reading is lenient, so missing or mistyped fields fall back to empty values and
 * the round trips compare whole records. The shared test helpers supply sample records and fixed
 * times.
 */
#include "support/TestMain.h"
#include "base/Clock.h"
#include "records/Hint.h"
#include "records/SuggestedAnswer.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QTest>

using namespace doduvadiv;

class TestHintsAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bands start at 80 and 60, and each lower limit belongs to its band. Values outside 0 to
    // 100 are not rejected; they fall into the top or bottom band.
    void rating_data() {
        QTest::addColumn<qint64>("unfamiliarity");
        QTest::addColumn<QString>("label");
        QTest::newRow("80") << qint64(80) << "Likely new";
        QTest::newRow("150") << qint64(150) << "Likely new";
        QTest::newRow("79") << qint64(79) << "Maybe new";
        QTest::newRow("60") << qint64(60) << "Maybe new";
        QTest::newRow("59") << qint64(59) << "Probably known";
        QTest::newRow("0") << qint64(0) << "Probably known";
        QTest::newRow("-5") << qint64(-5) << "Probably known";
    }
    void rating() {
        QFETCH(qint64, unfamiliarity);
        QFETCH(QString, label);
        QCOMPARE(Hint::label(Hint::ratingFor(unfamiliarity)), label);
    }

    void aboutTranscript_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // The text doubles as the row name, so a failure shows which phrase was not recognized.
        // Case is ignored.
        for (const char *t : {"Probably a TRANSCRIPTION ERROR of cluster", "likely misheard", "Mis-heard word",
                              "a mis-transcription", "mistranscribed name", "a Speech-to-text slip", "transcript glitch",
                              "transcription glitch", "transcript mistake", "Transcription mistake"})
            QTest::newRow(t) << QString::fromUtf8(t) << true;
        // Mentioning a transcript is not enough; a word for the mistake has to follow. The space
        // matters too: "transcription error" matches, "transcription-error" does not.
        for (const char *t : {"see the transcript", "the transcription", "transcription-error", "a service tier"})
            QTest::newRow(t) << QString::fromUtf8(t) << false;
    }
    void aboutTranscript() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(Hint::isAboutTranscript(text), expected);
    }

    void researchReadsLeniently() {
        test::TestEnv env;
        // The clock is fixed so that the time given to research without a date can be compared
        // exactly.
        auto clock = std::make_shared<ManualClock>(test::at(14));
        Clock::setShared(clock);
        const HintResearch empty = HintResearch::fromJson(QJsonObject());
        QVERIFY(empty.summary.isEmpty() && empty.details.isEmpty() && empty.links.empty() && empty.people.isEmpty());
        QCOMPARE(empty.researchedAt, test::at(14));

        // A list is taken whole or not at all: the number 4 costs the people list its valid name
        // as well. The link has no title and gets an empty one, but it is kept.
        const HintResearch r = HintResearch::fromJson(test::jsonObject(
            "{\"summary\":\"S\",\"details\":\"not a list\",\"people\":[\"Ana — owner\", 4],"
            "\"researchedAt\":\"2026-03-01T10:00:00Z\",\"links\":[{\"url\":\"https://x.example\"}]}"));
        QCOMPARE(r.summary, QStringLiteral("S"));
        QVERIFY(r.details.isEmpty());
        QVERIFY(r.people.isEmpty());
        QCOMPARE(r.researchedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(r.links, (std::vector<HintResearch::Link>{{"", QStringLiteral("https://x.example"), std::nullopt}}));
        // One element that is not an object empties the link list, including the valid link before
        // it.
        QVERIFY(HintResearch::fromJson(test::jsonObject(R"({"links":[{"title":"a"}, "b"]})")).links.empty());
        QVERIFY_THROWS_EXCEPTION(DecodeError, HintResearch::fromJson(QJsonValue(QStringLiteral("text"))));
    }

    void linkAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://example.com/a" << true;
        QTest::newRow("capital HTTPS") << "HTTPS://example.com" << false;
        QTest::newRow("relative") << "/wiki/page" << false;
        QTest::newRow("ftp") << "ftp://example.com" << false;
    }
    void linkAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, kept);
        // A refused address removes just the url; the link itself and its source remain.
        const HintResearch::Link link = HintResearch::Link::fromJson(QJsonObject{{"url", url}, {"source", "Wiki"}});
        QCOMPARE(link.url.has_value(), kept);
        if (kept)
            QCOMPARE(*link.url, url);
        QCOMPARE(link.source, std::optional<QString>(QStringLiteral("Wiki")));
        // This reads as an implication: if the address was refused, the written object must not
        // contain the key.
        QVERIFY(!link.toJson().contains("url") || kept);
    }

    // The hint makes the trip twice, first as the helper builds it and then with research and a
    // changed status, so the nested record is covered too.
    void hintRoundTrip() {
        Hint h = test::hint(QStringLiteral("SLA"), 12.25);
        QCOMPARE(Hint::fromJson(h.toJson()), h);
        h.research = HintResearch{"s", {}, {}, {}, test::at(10)};
        h.status = Hint::Status::Checking;
        QCOMPARE(Hint::fromJson(h.toJson()), h);
        // The status is stored as a lower-case name, so renaming it would affect saved hints.
        QCOMPARE(h.toJson().value("status").toString(), QStringLiteral("checking"));
    }

    // An answer without an addressee counts as being for the user; of the named values, only You
    // does.
    void forYou_data() {
        QTest::addColumn<int>("addressee"); // -1 absent
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << -1 << true;
        QTest::newRow("you") << int(SuggestedAnswer::Addressee::You) << true;
        QTest::newRow("other") << int(SuggestedAnswer::Addressee::Other) << false;
        QTest::newRow("everyone") << int(SuggestedAnswer::Addressee::Everyone) << false;
        QTest::newRow("unclear") << int(SuggestedAnswer::Addressee::Unclear) << false;
    }
    void forYou() {
        QFETCH(int, addressee);
        QFETCH(bool, expected);
        SuggestedAnswer a = test::answer("q", 1);
        // -1 leaves the field unset, because the table column is a plain int and cannot hold an
        // absent value.
        if (addressee >= 0)
            a.askedTo = SuggestedAnswer::Addressee(addressee);
        QCOMPARE(a.forYou(), expected);
        // Run for each row, this also shows that every addressee value, and its absence, survives
        // being saved.
        QCOMPARE(SuggestedAnswer::fromJson(a.toJson()), a);
    }

    // The name matters only for Other, and only when it is not blank. With You or Unclear a given
    // name is ignored.
    void askedLabel_data() {
        QTest::addColumn<int>("addressee"); // -1 absent
        QTest::addColumn<QString>("name");  // "-" absent
        QTest::addColumn<QString>("label");
        QTest::newRow("absent") << -1 << "-" << "You were asked";
        QTest::newRow("you, a name is ignored") << int(SuggestedAnswer::Addressee::You) << "Anna" << "You were asked";
        QTest::newRow("other with a name") << int(SuggestedAnswer::Addressee::Other) << "Anna" << "Anna was asked";
        QTest::newRow("other without a name") << int(SuggestedAnswer::Addressee::Other) << "-" << "Someone else was asked";
        QTest::newRow("other with a blank name") << int(SuggestedAnswer::Addressee::Other) << " " << "Someone else was asked";
        QTest::newRow("everyone") << int(SuggestedAnswer::Addressee::Everyone) << "-" << "Asked to everyone";
        QTest::newRow("unclear") << int(SuggestedAnswer::Addressee::Unclear) << "Anna" << "Question in the meeting";
    }
    void askedLabel() {
        QFETCH(int, addressee);
        QFETCH(QString, name);
        QFETCH(QString, label);
        SuggestedAnswer a = test::answer("q", 1);
        if (addressee >= 0)
            a.askedTo = SuggestedAnswer::Addressee(addressee);
        // A dash in the table means no name at all, which keeps that case apart from the blank
        // name " ".
        if (name != QLatin1String("-"))
            a.askedName = name;
        QCOMPARE(a.askedLabel(), label);
    }

    void answerOptionalsAndEquality() {
        SuggestedAnswer a = test::answer("q", 1);
        QJsonObject o = a.toJson();
        // An explicit null must read the same as a missing key, so neither field may come back
        // set.
        o.insert("askedTo", QJsonValue::Null);
        o.insert("progress", QJsonValue::Null);
        const SuggestedAnswer read = SuggestedAnswer::fromJson(o);
        QVERIFY(!read.askedTo && !read.askedName && !read.progress && !read.trail);
        SuggestedAnswer b = a;
        // The copy differs in its progress alone, which shows that equality takes that field into
        // account.
        b.progress = AgentProgress{1, 4, {}};
        QVERIFY(!(a == b));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestHintsAnswers)
#include "tst_hintsanswers.moc"
