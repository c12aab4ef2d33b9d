// The demo's scripted meeting and Ask answer on a real app model: the waits
// each playback asks for, what it writes into the meeting and the chat, and
// how stopping the meeting ends both.
#include "devmodes/DemoRig.h"
#include "support/TestMain.h"

#include "demo/DemoScript.h"

#include <QTest>

using namespace doduvadiv;
using ms = std::chrono::milliseconds;

// Lets a whole script travel as one value through addColumn and QFETCH.
Q_DECLARE_METATYPE(std::vector<Demo::Step>)

namespace tst_demoplayback {

// A second player beside the model's own, on the same live meeting, chat, clock and recorded pace,
// so that a test can play a script of its choice.
DemoPlayback playback(AppModel &model, const test::DemoRig &rig) {
    return DemoPlayback(DemoPlayback::Neighbours{.workspace = {.clock = rig.clock}, .live = model.live(), .chat = model.askChat(), .panel = rig.recorder, .pace = model.timing().pace});
}

QList<qint64> millis(const QList<ms> &waits) {
    QList<qint64> list;
    for (ms w : waits)
        list << w.count();
    return list;
}

Hint hint(const QString &term) { return test::AppModelRig::hint(term); }

QStringList lineTexts(const MeetingRecord &meeting) {
    // The speaker's name is part of the line's text. The text is filled in last, so a percent sign
    // in it, as in "0.3%", is not taken for a placeholder.
    QStringList texts;
    for (const MeetingRecord::Line &line : meeting.transcript)
        texts << QStringLiteral("%1 %2").arg(line.time).arg(line.text);
    return texts;
}

class TestDemoPlayback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void meeting_data() {
        QTest::addColumn<std::vector<Demo::Step>>("script");
        QTest::addColumn<QList<qint64>>("waits"); // milliseconds
        QTest::addColumn<QStringList>("lines"); // "<seconds from the start> <text>"
        QTest::addColumn<QStringList>("hints"); // newest first
        QTest::addColumn<QString>("caption");
        const Demo::Step cut = SuggestedAnswer(JSON::newUUID(), QStringLiteral("Is the cutover on?"),
                                               QStringLiteral("Yes."), {}, {}, SuggestedAnswer::Status::Ready, 5);
        // 3000 ms is the lead-in before the first step, and each row's waits begin with it. The
        // manual clock moves on by it, so a first line stands at 3 s.
        QTest::newRow("empty script: the lead-in only")
            << std::vector<Demo::Step>{} << QList<qint64>{3000} << QStringList{} << QStringList{} << QString();
        QTest::newRow("a hint with its line, no pause")
            << std::vector<Demo::Step>{Demo::Say{"Priya", "Dual-write starts Monday"}, hint("Dual-write")}
            << QList<qint64>{3000} << QStringList{"3 Priya: Dual-write starts Monday"} << QStringList{"Dual-write"}
            << "Priya: Dual-write starts Monday";
        // The clock stands at 3 s for the first line; the 2.5 s pause brings the second to 5.5 s.
        // The hints and the answer ask for no wait, and the closing 0.04 s is recorded as 40 ms.
        QTest::newRow("pauses between lines, two hints in a row, an answer")
            << std::vector<Demo::Step>{Demo::Say{"Priya", "Morning"}, Demo::Pause{2.5}, hint("Drift"), hint("PLT"),
                                       cut, Demo::Say{"Tomas", "Drift is 0.3%"}, Demo::Pause{0.04}}
            << QList<qint64>{3000, 2500, 40} << QStringList{"3 Priya: Morning", "5.5 Tomas: Drift is 0.3%"}
            << QStringList{"PLT", "Drift"} << "Tomas: Drift is 0.3%";
        // A negative or NaN pause still asks for a wait, of length 0, so the line after both stays
        // at 3 s.
        QTest::newRow("a pause that is not a length waits nothing")
            << std::vector<Demo::Step>{Demo::Pause{-1}, Demo::Pause{std::nan("")}, Demo::Say{"Lena", "Done"}}
            << QList<qint64>{3000, 0, 0} << QStringList{"3 Lena: Done"} << QStringList{} << "Lena: Done";
    }
    void meeting() {
        QFETCH(std::vector<Demo::Step>, script);
        QFETCH(QList<qint64>, waits);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, hints);
        QFETCH(QString, caption);
        // No row holds more than one answer, so a yes or no is enough to tell the expected count,
        // 1 or 0.
        const bool answers = std::any_of(script.begin(), script.end(), [](const Demo::Step &s) {
            return std::holds_alternative<SuggestedAnswer>(s);
        });
        test::DemoRig rig;
        auto model = rig.buildDemo();
        // Drops the window calls made during start-up, so that the list below shows what
        // playMeeting() itself did.
        rig.recorder->calls.clear();
        // The player is a temporary that dies with this statement, so what it started has to run
        // on without it.
        playback(*model, rig).playMeeting(script);

        // Set up at once; nothing plays before the caller's turn has ended.
        LiveMeeting *live = model->live();
        QVERIFY(live->current());
        QCOMPARE(live->current()->title, QStringLiteral("Platform standup"));
        QCOMPARE(live->current()->attendees.size(), 4);
        QVERIFY(!live->isLive());
        // Saving is off from the start, which is why the stop below leaves no stored meeting.
        QVERIFY(!live->saveSession());
        QCOMPARE(live->status(), DemoPlayback::listening);
        QCOMPARE(rig.recorder->calls, QStringList{"panel.show"});
        QVERIFY(rig.waits->isEmpty());

        // Polling runs the event loop, and the playback advances on its turns. No real time is
        // slept, so the limit only matters when something hangs.
        QTRY_VERIFY_WITH_TIMEOUT(live->tasksDone(), 20000);
        QCOMPARE(millis(*rig.waits), waits);
        QCOMPARE(lineTexts(*live->current()), lines);
        QStringList terms;
        for (const Hint &h : live->current()->hints)
            terms << h.term;
        QCOMPARE(terms, hints);
        QCOMPARE(live->current()->answers->size(), size_t(answers ? 1 : 0));
        QCOMPARE(live->caption(), caption);
        // The meeting stays until it is stopped, and then it is not stored.
        live->stop(AppModel::callEndedReason, false, true);
        QVERIFY(model->meetings()->meetings().empty());
        // Saving is on again after the stop: the exception held for the demo meeting alone.
        QVERIFY(live->saveSession());
    }

    void demoScriptPlaysToTheEnd() {
        test::DemoRig rig;
        auto model = rig.buildDemo();
        model->playDemoMeeting();
        QTRY_VERIFY_WITH_TIMEOUT(model->live()->tasksDone(), 20000);
        // Counts steps by their position in the Step variant: 0 is a spoken line, 1 a hint, 3 a
        // pause. Reordering the alternatives would make these numbers count something else.
        const auto count = [](auto kind) {
            const std::vector<Demo::Step> &script = Demo::script();
            return std::count_if(script.begin(), script.end(),
                                 [&](const Demo::Step &s) { return s.index() == size_t(kind); });
        };
        QCOMPARE(qint64(model->live()->current()->transcript.size()), qint64(count(0)));
        QCOMPARE(qint64(model->live()->current()->hints.size()), qint64(count(1)));
        // The extra wait is the lead-in.
        QCOMPARE(qint64(rig.waits->size()), 1 + qint64(count(3)));
    }

    void ask_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        // Counts the pieces between single blanks, one wait each. "Yes,  if\ndual-write holds"
        // gives "Yes,", an empty piece, "if\ndual-write" and "holds", so 4: a line break does not
        // split.
        QTest::addColumn<int>("words");
        QTest::newRow("two words") << "Cutover Tuesday" << "Cutover Tuesday" << 2;
        QTest::newRow("two blanks and a line break kept") << "Yes,  if\ndual-write holds" << "Yes,  if\ndual-write holds"
                                                           << 4;
        // The blank in front makes an empty first piece: it costs a wait, 3 in all, but leaves
        // nothing in the text shown.
        QTest::newRow("leading blank dropped") << " Sprint 42" << "Sprint 42" << 3;
        QTest::newRow("one piece") << "Thursday." << "Thursday." << 1;
    }
    void ask() {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(int, words);
        test::DemoRig rig;
        auto model = rig.buildDemo();
        AskChat *chat = model->askChat();
        // An earlier line that playDemoAsk() has to clear: right after the call the chat holds the
        // new question alone.
        chat->appendLine(ChatLine(JSON::newUUID(), ChatLine::Role::User, QStringLiteral("older"), rig.clock->now(), {}));
        model->playDemoAsk(QStringLiteral("When is the cutover?"), answer);
        QCOMPARE(chat->chat().size(), size_t(1));
        QCOMPARE(chat->chat().front().text, QStringLiteral("When is the cutover?"));
        QVERIFY(chat->chatting());

        QTRY_VERIFY_WITH_TIMEOUT(!chat->chatting(), 20000);
        // One wait of 1200 ms before the answer begins, then 45 ms for each piece.
        QList<qint64> waits{1200};
        for (int i = 0; i < words; ++i)
            waits << 45;
        QCOMPARE(millis(*rig.waits), waits);
        QCOMPARE(chat->chat().size(), size_t(2));
        QCOMPARE(chat->chat().back().role, ChatLine::Role::Assistant);
        QCOMPARE(chat->chat().back().text, shown);
    }

    // Stopping the meeting cancels both playbacks at their next step: the
    // meeting gets no more lines and the answer no line at all.
    void stopCancels() {
        test::DemoRig rig;
        auto model = rig.buildDemo();
        *rig.hold = true;
        playback(*model, rig).playMeeting({Demo::Say{"Priya", "Morning"}});
        model->playDemoAsk(QStringLiteral("When is the cutover?"), QStringLiteral("Tuesday of sprint 42"));
        // Both playbacks now sit in their first wait, the lead-in and the one before the answer,
        // so neither has shown anything yet.
        QTRY_COMPARE_WITH_TIMEOUT(rig.waits->size(), 2, 20000);
        // The answer's task belongs to the live meeting too, which is why stopping the meeting
        // also ends the chat's playback.
        QCOMPARE(model->live()->taskCount(), 2);

        model->live()->stop(AppModel::callEndedReason, false, true);
        QTRY_VERIFY_WITH_TIMEOUT(!model->askChat()->chatting(), 20000);
        // The question stays; the cancelled answer leaves no line behind.
        QCOMPARE(model->askChat()->chat().size(), size_t(1));
        QCOMPARE(model->live()->caption(), QString());
        QVERIFY(!model->live()->current());
        QVERIFY(model->meetings()->meetings().empty());
        // Still two: neither playback went on to ask for another wait after it was cancelled.
        QCOMPARE(rig.waits->size(), 2);
    }
};

} // namespace tst_demoplayback

using tst_demoplayback::TestDemoPlayback;

DODUVADIV_TEST_GUILESS_MAIN(TestDemoPlayback)
#include "tst_demoplayback.moc"
