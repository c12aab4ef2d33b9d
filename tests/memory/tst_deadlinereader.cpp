/*
 * Runs DeadlineReader against a fake model runner to check the prompt it sends and how it turns a
 * reply into deadlines. A test that reads first queues a reply or an error in the runner's state,
 * then calls read() and blocks in waitFor until the result or an exception comes out. Untidy
 * entries are cleaned, dropped or merged, while a reply of the wrong overall shape raises
 * DecodeError.
 */
#include "support/TestMain.h"
#include "memory/DeadlineReader.h"

#include "base/Async.h"
#include "llm/Prompts.h"
#include "records/MeetingRecord.h"
#include "support/FakeRunner.h"

#include <QTest>

using namespace doduvadiv;
using test::FakeRunner;
using test::Reply;

namespace {
// Without a recap the summary stays unset, which the prompt must show as "Recap: none".
MeetingRecord meeting(const QString &transcript, bool recap = true) {
    std::optional<MeetingSummary> summary;
    if (recap) {
        summary = MeetingSummary();
        summary->summary = "We planned the beta.";
    }
    const QDateTime start(QDate(2026, 3, 4), QTime(15, 0));
    return MeetingRecord("7A0F4C1E-0000-4000-8000-000000000001", "Beta planning", "zoom", start, start.addSecs(1800),
                         {}, {{0, transcript, std::nullopt, std::nullopt}}, {}, summary, std::nullopt);
}

// Numbered words make the cut visible: words(10000) ends in w9999, so one word too many or too few
// changes the text.
QString words(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("w%1").arg(i);
    return out.join(' ');
}
} // namespace

class TestDeadlineReader : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void promptAndMode() {
        auto runner = std::make_shared<FakeRunner>();
        // The reply is untidy on purpose: prose and a code fence around the JSON, a double space,
        // a capital in the kind and a blank name. The expected deadline has single spaces, a
        // lower-case kind and no name at all.
        runner->state->fast.push_back(Reply::ok(
            "Sure! ```json\n{\"deadlines\":[{\"what\":\"Beta  launch\",\"date\":\"2026-03-13\",\"kind\":\"Project\","
            "\"who\":\" \"}]}\n```"));
        const MeetingRecord m = meeting("Ship the beta by Friday.");
        const auto out = doduvadiv::waitFor(DeadlineReader(runner).read(m));
        QCOMPARE(out, (std::vector<Deadline>{{"Beta launch", "2026-03-13", QString("project"), std::nullopt}}));
        // One read makes exactly one request, through the fast mode and not the workspace mode.
        QCOMPARE(runner->state->fastPrompts.size(), 1);
        QVERIFY(runner->state->workspacePrompts.isEmpty());
        // The full text is compared, so a change to the fixed wording has to be repeated here. The
        // field and the rules come from Prompts, and the rules depend on the meeting's start.
        QCOMPARE(runner->state->fastPrompts.first(),
                 "Read this meeting transcript and list its deadlines.\nMeeting: Beta planning\nRecap: We planned the "
                 "beta.\nThe transcript is on-device speech-to-text and may have misheard words; fix obvious "
                 "ones.\n\nTRANSCRIPT\nShip the beta by Friday.\n\nReply with ONLY this JSON, no prose:\n{" +
                     Prompts::deadlineField() + "}\n\n" + Prompts::deadlineRules(m.startedAt));
        QVERIFY(DeadlineReader::prompt(meeting("x", false)).contains("\nRecap: none\n"));
    }

    void longTranscriptsAreCut() {
        // The limit counts words, not characters. Exactly 10000 pass unchanged; with 10001 the
        // last word, w10000, and the trailing blanks give way to a space and an ellipsis.
        // Including "Reply" in the search text shows that nothing else follows the cut.
        const QString exact = DeadlineReader::prompt(meeting(words(10000)));
        QVERIFY(exact.contains("TRANSCRIPT\n" + words(10000) + "\n\nReply"));
        const QString cut = DeadlineReader::prompt(meeting(words(10001) + "   "));
        QVERIFY(cut.contains("TRANSCRIPT\n" + words(10000) + " \u2026\n\nReply"));
    }

    // A missing, null or empty list means no deadlines. A list of another type, or an element that
    // is not an object, fails the whole reply.
    void replies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("whats"); // kept, in order
        QTest::addColumn<bool>("fails");
        QTest::newRow("null list") << "{\"deadlines\": null}" << QStringList{} << false;
        QTest::newRow("no key") << "{\"other\": 1}" << QStringList{} << false;
        QTest::newRow("empty list") << "{\"deadlines\": []}" << QStringList{} << false;
        // Traced by entry: the number 5 is no title and "next Friday" no usable date, so both go.
        // "Review" stays although its kind and who have wrong types. "review." on the same date
        // counts as its duplicate, which leaves one.
        QTest::newRow("wrong field types and unusable dates")
            << "{\"deadlines\":[{\"what\":5,\"date\":\"2026-03-20\"},{\"what\":\"Demo\",\"date\":\"next Friday\"},"
               "{\"what\":\"Review\",\"date\":\"2026-03-20\",\"kind\":7,\"who\":[1]},"
               "{\"what\":\"review.\",\"date\":\"2026-03-20\"}]}"
            << QStringList{"Review"} << false;
        QTest::newRow("prose without JSON") << "There are no deadlines in this meeting." << QStringList{} << true;
        QTest::newRow("list not an array") << "{\"deadlines\": \"soon\"}" << QStringList{} << true;
        QTest::newRow("element not an object") << "{\"deadlines\": [\"Demo on Friday\"]}" << QStringList{} << true;
        // The object inside is the candidate, and it has no list.
        QTest::newRow("a bare array") << "[{\"what\":\"Demo\",\"date\":\"2026-03-20\"}]" << QStringList{} << false;
    }
    void replies() {
        QFETCH(QString, reply);
        QFETCH(QStringList, whats);
        QFETCH(bool, fails);
        auto runner = std::make_shared<FakeRunner>();
        runner->state->fast.push_back(Reply::ok(reply));
        // Either outcome is checked against the row: a normal return requires fails to be false, a
        // DecodeError requires it to be true.
        try {
            const auto out = doduvadiv::waitFor(DeadlineReader(runner).read(meeting("x")));
            QVERIFY(!fails);
            QStringList seen;
            for (const auto &d : out)
                seen << d.what;
            QCOMPARE(seen, whats);
        } catch (const DecodeError &e) {
            QVERIFY2(fails, qPrintable(e.description()));
            QVERIFY(e.description().startsWith("No Output JSON in: "));
        }
    }

    // With i % 5000 each title occurs twice on the same date, so 5000 of the 10000 entries remain.
    // The copies lie 5000 entries apart, so comparing neighbours would not find them.
    void tenThousandEntries() {
        QString reply = "{\"deadlines\":[";
        for (int i = 0; i < 10000; ++i)
            reply += QStringLiteral("%1{\"what\":\"Item %2\",\"date\":\"2026-04-01\"}").arg(i ? "," : "").arg(i % 5000);
        reply += "]}";
        auto runner = std::make_shared<FakeRunner>();
        runner->state->fast.push_back(Reply::ok(reply));
        QCOMPARE(doduvadiv::waitFor(DeadlineReader(runner).read(meeting("x"))).size(), size_t(5000));
    }

    void runnerFailurePassesThrough() {
        auto runner = std::make_shared<FakeRunner>();
        runner->state->fast.push_back(Reply::error("The model is busy", 10));
        try {
            doduvadiv::waitFor(DeadlineReader(runner).read(meeting("x")));
            // Without this line the test would pass when no exception is thrown.
            QFAIL("expected an error");
        } catch (const Error &e) {
            QCOMPARE(e.description(), "The model is busy");
        }
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestDeadlineReader)
#include "tst_deadlinereader.moc"
