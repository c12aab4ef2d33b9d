/*
 * Takes a LiveMeeting through its life: begin or startLive opens a record, heard texts and engine
 * events change it, and stop closes it, saves it and lets late events still reach it. Each test
 * owns a LiveRig, whose clock moves when told to and which records log lines, telemetry,
 * permissions and panel calls. Results that arrive through the event loop are waited for with the
 * QTRY macros, while the rest is compared at once. Most tests therefore follow one order: set up
 * the rig's failures and settings, start, feed in words or events, stop, then compare status, log
 * and stored meeting.
 */
#include "support/TestMain.h"
#include "support/LiveRig.h"
#include "model/live/HintListModel.h"

#include <QSignalSpy>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
// The fixed score and explanation turn up in the log checks: a hint for Kafka is logged as "Kafka
// [80] what it means". The id is chosen by the caller, so a later event can be aimed at the same
// hint.
Hint hint(QString id, QString term, std::optional<HintResearch> research = std::nullopt) {
    Hint h;
    h.id = std::move(id);
    h.term = std::move(term);
    h.explanation = QStringLiteral("what it means");
    h.unfamiliarity = 80;
    h.research = std::move(research);
    return h;
}

// Without an opener the answer is one that has nothing to show yet, which matters for when it is
// logged as showing.
SuggestedAnswer answer(QString id, SuggestedAnswer::Status status, QString opener = {}, QStringList points = {}) {
    SuggestedAnswer a;
    a.id = std::move(id);
    a.question = QStringLiteral("When do we ship?");
    a.status = status;
    a.opener = std::move(opener);
    a.points = std::move(points);
    return a;
}

// Tests that use this care about the term alone, so the meaning is a filler.
GlossaryEntry term(QString t) { return GlossaryEntry(std::move(t), QStringLiteral("m"), std::nullopt, false); }

// A tentative text of the utterance that began at `start`.
LiveTranscriber::Update partial(const QString &text, double start) {
    // Texts with the same start belong to one utterance; a different start tells the meeting that
    // a new one has begun.
    LiveTranscriber::Update u = LiveTranscriber::Update::makeVolatile(text);
    u.start = start;
    return u;
}

// The hints of the crash copy.
QStringList copiedHints(const LiveRig &rig) {
    // The copy is written in the background. Without this wait the file could still hold the state
    // before the last step.
    rig.model->crashCopy().waitForWrites();
    QFile file(rig.model->crashCopy().path());
    // A missing file gives a marker instead of an empty list, so the caller can tell "no copy yet"
    // from "a copy without hints".
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no copy")};
    // Stays empty when the file holds no meeting that can be decoded.
    QStringList terms;
    if (const std::optional<MeetingRecord> copy = MeetingStore::decode(file.readAll()))
        for (const Hint &h : copy->hints)
            terms.append(h.term);
    return terms;
}
} // namespace

class TestLiveMeeting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A missing back end is noticed before anything begins: setup opens, no meeting is active and
    // telemetry hears nothing.
    void startLiveWithoutBackEndAsksForSetup() {
        LiveRig rig;
        // Has to come before startLive, which looks for the provider when it is called.
        rig.model->providers()->setProvider(std::nullopt);
        rig.live->startLive(QStringLiteral("Zoom"));
        QCOMPARE(rig.live->status(), QStringLiteral("Finish setup to start listening"));
        QCOMPARE(rig.recorder->calls, QStringList{QStringLiteral("setup.show 0")});
        QVERIFY(!rig.live->isActive());
        QVERIFY(rig.recorder->events.isEmpty());
    }

    // The status shows the app's name as given, while telemetry gets a name of its own in the last
    // column. "manual" means started by hand and leaves the name out of the status.
    void startLiveListensToCallAndMic_data() {
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("eventApp");
        QTest::newRow("detected, with mic") << "Zoom" << true << QStringLiteral("Listening to Zoom…") << "Zoom";
        QTest::newRow("by hand, no mic") << "manual" << false << QStringLiteral("Listening…") << "manual";
        // An app that isn't known is named to the user but reported as "other", so its name
        // doesn't leave the machine through telemetry.
        QTest::newRow("unknown app") << "Skypo" << false << QStringLiteral("Listening to Skypo…") << "other";
    }
    void startLiveListensToCallAndMic() {
        QFETCH(QString, app);
        QFETCH(bool, mic);
        QFETCH(QString, status);
        QFETCH(QString, eventApp);
        LiveRig rig;
        rig.settings().setTranscribeMic(mic);
        rig.live->startLive(app);
        QVERIFY(rig.live->isActive());
        QCOMPARE(rig.live->status(), status);
        QCOMPARE(rig.count(QStringLiteral("panel.show")), 1);
        QCOMPARE(rig.kinds, (QList<QPair<bool, QString>>{{false, QString()}}));
        // startLive returns before the capture runs, so the log line is awaited before the capture
        // is looked at.
        QTRY_VERIFY(rig.logged(QStringLiteral("capture started for ") + app));
        QVERIFY(rig.live->capture() && rig.live->capture()->isRunning());
        QCOMPARE(rig.event(QStringLiteral("meeting_started")),
                 (QVariantMap{{"app", eventApp}, {"live", true}, {"sample", false}, {"resumed", false}}));
        if (mic) {
            QTRY_VERIFY(rig.logged(QStringLiteral("mic transcription started")));
            QVERIFY(rig.live->micTranscriber() && rig.live->micCapture());
            QCOMPARE(rig.recorder->permissions, (QList<QPair<QString, bool>>{{"microphone", true}}));
        } else {
            // There is nothing to wait for when nothing should happen, so the event loop gets a
            // turn in which a wrong request for access would show.
            rig.spin();
            QVERIFY(rig.recorder->permissions.isEmpty()); // no access asked for
            QVERIFY(!rig.live->micTranscriber());
        }

        // A second start while the meeting runs changes nothing, not even the status.
        rig.live->setStatus(QStringLiteral("busy"));
        // Kept to prove that the second start neither replaces the record nor opens another one.
        const QString id = rig.live->current()->id;
        rig.live->startLive(QStringLiteral("Teams"));
        QCOMPARE(rig.live->status(), QStringLiteral("busy"));
        QCOMPARE(rig.live->current()->id, id);
    }

    // Two causes at different stages: a language without a speech model fails before any capture,
    // and a refused capture fails after the language was accepted.
    void listeningFailuresKeepTheMeeting_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<QString>>("captureFailure");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("kind"); // what telemetry is told: the error's type, never its text
        QTest::newRow("no speech model") << "xx-XX" << std::optional<QString>()
                                         << QStringLiteral("On-device transcription doesn't support xx-XX")
                                         << QStringLiteral("TranscriberError");
        QTest::newRow("capture refused") << "en-US" << std::optional<QString>(QStringLiteral("No sound server"))
                                         << QStringLiteral("No sound server") << QStringLiteral("CaptureFailure");
    }
    // A failure to listen is shown, logged and reported, but it doesn't end the meeting, which
    // stays active.
    void listeningFailuresKeepTheMeeting() {
        QFETCH(QString, locale);
        QFETCH(std::optional<QString>, captureFailure);
        QFETCH(QString, reason);
        QFETCH(QString, kind);
        LiveRig rig;
        rig.settings().setMeetingLanguage(locale);
        // Both this and the language are read while the meeting starts, so they are set
        // beforehand. An empty value lets the capture succeed.
        rig.systemFailure = captureFailure;
        rig.live->startLive(QStringLiteral("manual"));
        // The reason is placed inside a fixed sentence, so a reason text has to come without a
        // full stop of its own.
        const QString status = QStringLiteral("Couldn't start listening: ") + reason +
                               QStringLiteral(". Check your system's sound and privacy settings.");
        QTRY_COMPARE(rig.live->status(), status);
        QVERIFY(rig.logged(QStringLiteral("error: ") + status));
        QCOMPARE(rig.recorder->errors, QStringList{QStringLiteral("listening_start: ") + kind});
        QVERIFY(rig.live->isActive());
    }

    // Takes the two ways in which the microphone can fail, each with its own rig. In both the
    // meeting goes on with the call audio and has no mic transcriber.
    void micProblemsLeaveTheCallAudioAlone() {
        LiveRig rig;
        rig.settings().setTranscribeMic(true);
        // Refused access is the user's choice: it leaves a log line and a permission entry, and no
        // error is expected.
        rig.micGranted = false;
        rig.live->startLive(QStringLiteral("manual"));
        QTRY_VERIFY(rig.logged(QStringLiteral("mic: access not granted; transcribing call audio only")));
        QCOMPARE(rig.recorder->permissions, (QList<QPair<QString, bool>>{{"microphone", false}}));
        QVERIFY(!rig.live->micTranscriber());

        LiveRig broken;
        broken.settings().setTranscribeMic(true);
        // Access is granted here but the device fails. That does count as an error and is reported
        // under its type.
        broken.micFailure = QStringLiteral("No microphone");
        broken.live->startLive(QStringLiteral("manual"));
        QTRY_VERIFY(broken.logged(QStringLiteral("error: mic transcription: No microphone")));
        QCOMPARE(broken.recorder->errors, QStringList{QStringLiteral("mic_transcription: CaptureFailure")});
        QVERIFY(!broken.live->micTranscriber());
        // The call capture was started separately and must still run, with the status untouched by
        // the mic's error.
        QVERIFY(broken.live->capture()->isRunning());
        QCOMPARE(broken.live->status(), QStringLiteral("Listening…"));
    }

    // Covers a capture that started well and breaks later, unlike a failed start: the plain error
    // text becomes the status, without the "Couldn't start listening" sentence.
    void captureErrorsWhileRunningShowInTheStatus() {
        LiveRig rig;
        rig.live->startLive(QStringLiteral("manual"));
        QTRY_VERIFY(rig.logged(QStringLiteral("capture started for manual")));
        // lastSystem is the capture that the running meeting uses, so the error takes the same way
        // as one from the sound system.
        rig.lastSystem->fail(QStringLiteral("Couldn't connect to the sound server"));
        QTRY_COMPARE(rig.live->status(), QStringLiteral("Couldn't connect to the sound server"));
        QVERIFY(rig.logged(QStringLiteral("error: Couldn't connect to the sound server")));
        // The dash stands where the type of an error would be, because this one arrives as a text
        // alone.
        QCOMPARE(rig.recorder->errors, QStringList{QStringLiteral("audio_capture: -")});
        // Stop still saves what was heard.
        rig.finalLine(QStringLiteral("words before the server went"));
        rig.live->stop(QStringLiteral("Stopped manually"), false, true);
        QCOMPARE(rig.meetings().size(), size_t(1));
    }

    // A meeting can go on as the one before it for two reasons: that one was interrupted, or it
    // has the same calendar title. Either way it must have ended a short time ago.
    void aRecentMeetingContinues_data() {
        QTest::addColumn<double>("endedAgo");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<QString>("calendarTitle");
        QTest::addColumn<bool>("continues");
        // Five minutes are near enough and ten are too many, so the limit lies above 300 s and at
        // or below 600 s.
        QTest::newRow("interrupted 5 min ago") << 300.0 << true << QString() << true;
        QTest::newRow("interrupted 10 min ago") << 600.0 << true << QString() << false;
        // Not interrupted, so the title alone decides, and it is compared without regard to case.
        QTest::newRow("same calendar title, other case") << 300.0 << false << "WEEKLY SYNC" << true;
        QTest::newRow("other calendar title") << 300.0 << false << "Budget" << false;
        QTest::newRow("ended normally, no calendar") << 300.0 << false << QString() << false;
    }
    // Runs both outcomes through one body: either the old record is taken up again and its ending
    // undone, or a new and empty record begins.
    void aRecentMeetingContinues() {
        QFETCH(double, endedAgo);
        QFETCH(bool, interrupted);
        QFETCH(QString, calendarTitle);
        QFETCH(bool, continues);
        LiveRig rig;
        const QDateTime t = rig.clock->now();
        // Began 1200 s before now, which the time of the new line depends on further down. The end
        // is given in milliseconds so that the column may hold fractions.
        MeetingRecord old = LiveRig::stored(QStringLiteral("Weekly sync"), t.addSecs(-1200),
                                            t.addMSecs(qint64(-endedAgo * 1000)), interrupted);
        // A recap of the first part would be out of date once more is said, so continuing has to
        // drop it.
        old.summary = MeetingSummary{QStringLiteral("old recap"), {}, {}, {}, std::nullopt};
        // The older one was interrupted too and is given first, but it ended 8000 s ago. It must
        // not be picked in place of the recent one.
        rig.setMeetings({LiveRig::stored(QStringLiteral("Older"), t.addSecs(-9000), t.addSecs(-8000), true), old});
        if (!calendarTitle.isEmpty()) {
            UpcomingMeeting m;
            m.title = calendarTitle;
            m.start = t.addSecs(-60);
            m.end = t.addSecs(1800);
            m.attendees = {QStringLiteral("Anna")};
            rig.setUpcoming({m});
        }
        rig.live->startLive(QStringLiteral("Zoom"));
        const MeetingRecord &now = *rig.live->current();
        // Checks both directions: the ids are equal when the meeting continues and differ when a
        // new one begins.
        QCOMPARE(now.id == old.id, continues);
        QCOMPARE(rig.event(QStringLiteral("meeting_started")).value("resumed").toBool(), continues);
        if (continues) {
            QCOMPARE(now.transcript.size(), size_t(1));
            QVERIFY(!now.endedAt && !now.endReason && !now.interrupted && !now.summary);
            QCOMPARE(now.title, QStringLiteral("Weekly sync")); // keeps its own title
            QVERIFY(rig.logged(QStringLiteral("continuing meeting: Weekly sync")));
            // Times count from the start of the first part.
            rig.clock->advance(30);
            rig.finalLine(QStringLiteral("back again"));
            // 1200 s since the first part began, pause included, plus the 30 s just passed make
            // 1230.
            QCOMPARE(rig.live->current()->transcript.back().time, 1230.0);
        } else {
            QVERIFY(now.transcript.empty());
            QCOMPARE(now.title, calendarTitle); // a new meeting takes the calendar's title
        }
    }

    // A call that pauses and resumes goes on with the same cards: a term the
    // meeting already explained is not explained again.
    void aContinuedMeetingDoesNotRepeatItsCards() {
        LiveRig rig;
        const QDateTime t = rig.clock->now();
        MeetingRecord old = LiveRig::stored(QStringLiteral("Weekly sync"), t.addSecs(-1200), t.addSecs(-300), true);
        // Stands for the card shown before the pause; the engine has to learn of it from the
        // stored record.
        old.hints = {hint(JSON::newUUID(), QStringLiteral("Escrow"))};
        rig.setMeetings({old});
        rig.live->startLive(QStringLiteral("Zoom"));
        QCOMPARE(rig.live->current()->id, old.id);
        ContextPack pack;
        // Both terms could give a card. Escrow is said first, so a repeated card for it would have
        // shown up by the time Backlog has its own.
        pack.glossary = {term(QStringLiteral("Escrow")), term(QStringLiteral("Backlog"))};
        rig.live->useContextPack(pack);
        rig.finalLine(QStringLiteral("the escrow account is open"));
        rig.finalLine(QStringLiteral("the backlog is long"));
        // Two cards are expected in the end: the one from before and Backlog's. The terms are
        // compared as well, since the count alone wouldn't tell which came.
        QTRY_COMPARE(rig.live->current()->hints.size(), size_t(2));
        QStringList terms;
        for (const Hint &h : rig.live->current()->hints)
            terms.append(h.term);
        QCOMPARE(terms, (QStringList{"Backlog", "Escrow"})); // newest first
    }

    // Follows a heard text through its two stages: a tentative one is shown as a caption and a
    // final one becomes a line of the record, the crash copy and the engine's transcript.
    void callTextBecomesLines() {
        LiveRig rig;
        // The correction is known before the meeting begins and should be applied as lines are
        // made.
        rig.model->data()->setCorrections({Correction{JSON::newUUID(), QStringLiteral("cooper netties"),
                                                      QStringLiteral("Kubernetes"), rig.clock->now()}});
        // Before any meeting nothing happens, not even a log line.
        rig.finalLine(QStringLiteral("too early"));
        rig.live->begin(QStringLiteral("replay"), false, false);
        const QDateTime before = rig.live->lastSpeechAt();

        rig.clock->advance(12.5);
        // A tentative text counts as speech and moves lastSpeechAt, which the silence check uses,
        // but it adds no line.
        rig.live->handle(LiveTranscriber::Update::makeVolatile(QStringLiteral("we run cooper netties")));
        QCOMPARE(rig.live->caption(), QStringLiteral("we run cooper netties")); // as heard
        QVERIFY(rig.live->lastSpeechAt() > before);
        QVERIFY(rig.live->current()->transcript.empty());

        rig.clock->advance(1);
        rig.finalLine(QStringLiteral("we run cooper netties"));
        QCOMPARE(rig.live->caption(), QString());
        // The time is the clock's 12.5 s plus 1 s since the start, and the text is the corrected
        // one. The last two fields are empty because call audio names no speaker.
        QCOMPARE(rig.live->current()->transcript,
                 (std::vector<MeetingRecord::Line>{{13.5, QStringLiteral("we run Kubernetes"), {}, {}}}));
        QCOMPARE(rig.copiedLines(), 1);
        // The engine must get the same corrected line with the same time, or its hints would rest
        // on words the record doesn't hold.
        QCOMPARE(rig.live->engine()->transcript().size(), 1);
        QCOMPARE(rig.live->engine()->transcript().first().time, 13.5);

        rig.finalLine(QString()); // an empty final text is still a line
        QCOMPARE(rig.live->current()->transcript.size(), size_t(2));
        // Exactly two entries: the text spoken before the meeting left none, and the empty text
        // left one with nothing after the colon.
        QCOMPARE(rig.logLines().filter(QStringLiteral("heard: ")),
                 (QStringList{QStringLiteral("heard: we run Kubernetes"), QStringLiteral("heard: ")}));
    }

    // The microphone also picks up the call from the loudspeakers. A sentence is held for a while,
    // compared with the call lines near it and then kept as yours or dropped.
    void micSentencesWaitThenGoInByTime_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<double>("callLineAgo"); // the call line "ship it" came this long before
        QTest::addColumn<bool>("kept");
        // The same words 5 s apart are taken for an echo, while 15 s apart they count as something
        // you said yourself.
        QTest::newRow("echo of a call line") << "ship it" << 5.0 << false;
        QTest::newRow("same words far apart") << "ship it" << 15.0 << true;
        // Holds no word at all, so it is dropped without any call line to match it.
        QTest::newRow("only punctuation") << "?!" << 5.0 << false;
        QTest::newRow("own words") << "I'll send the notes today" << 5.0 << true;
    }
    // Gives the record a call line before and one after your sentence, so that the place it is put
    // in can be checked as well as whether it is kept.
    void micSentencesWaitThenGoInByTime() {
        QFETCH(QString, said);
        QFETCH(double, callLineAgo);
        QFETCH(bool, kept);
        LiveRig rig;
        rig.live->begin(QStringLiteral("replay"), false, false);
        rig.clock->advance(20);
        rig.finalLine(QStringLiteral("ship it"));
        // With 5 s the call line stands at 20 s and your sentence at 25 s; the later call line
        // comes at 27 s.
        rig.clock->advance(callLineAgo);
        const QDateTime before = rig.live->lastSpeechAt();
        // Tentative text from the microphone is ignored entirely, unlike that of the call, so it
        // can't keep a silent meeting alive.
        rig.live->handleMic(LiveTranscriber::Update::makeVolatile(QStringLiteral("ignored")));
        QCOMPARE(rig.live->lastSpeechAt(), before); // volatile mic text is not speech
        rig.mine(said);
        QVERIFY(rig.live->lastSpeechAt() > before);
        // A call line that arrives during the wait but was spoken later.
        rig.clock->advance(2);
        rig.finalLine(QStringLiteral("later call words here"));
        // Just the two call lines so far: your sentence is still held back, even though it was
        // spoken before the second of them.
        QCOMPARE(rig.live->current()->transcript.size(), size_t(2));
        // One of the two log lines marks the end of the wait. Accepting both lets the checks below
        // tell which outcome was right.
        QTRY_VERIFY(rig.logged(QStringLiteral("echo dropped: ") + said) ||
                    rig.logged(QStringLiteral("you said: ") + said));
        const auto &lines = rig.live->current()->transcript;
        if (kept) {
            QCOMPARE(lines.size(), size_t(3));
            // Placed by the time it was spoken and not by when the wait ended. At 25 s it goes
            // between the lines of 20 s and 27 s, and it carries you as its speaker.
            QCOMPARE(lines[1], (MeetingRecord::Line{20 + callLineAgo, said, MeetingRecord::Line::you, {}}));
            // The late insertion has to reach the crash copy as well, or a crash would lose it.
            QCOMPARE(rig.copiedLines(), 3);
        } else {
            QCOMPARE(lines.size(), size_t(2));
            QCOMPARE(rig.copiedLines(), 2);
        }
    }

    // The meeting stops while your sentence is still held. It must not be added afterwards to the
    // record that was saved.
    void micSentenceOfAnEndedMeetingIsDropped() {
        LiveRig rig;
        rig.live->begin(QStringLiteral("replay"), false, false);
        rig.finalLine(QStringLiteral("call words"));
        rig.mine(QStringLiteral("something quite different from the call"));
        rig.live->stop(QStringLiteral("Stopped manually"), false, false);
        // Lets the event loop run on, so that a held sentence which survived the stop would have
        // come out by now.
        rig.spin(150);
        QCOMPARE(rig.meetings().front().transcript.size(), size_t(1));
        QVERIFY(rig.logLines().filter(QStringLiteral("you said")).isEmpty());
    }

    // The count goes by runs of letters and digits, so other characters separate words and don't
    // count themselves.
    void wordsForTheEngine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        // The apostrophe cuts "don't" into "don" and "t", which with "stop" makes three.
        QTest::newRow("apostrophe splits") << "don't stop" << 3;
        QTest::newRow("clock time") << "3:30" << 2;
        QTest::newRow("punctuation only") << "?!" << 0;
        // Letters with accents belong to their word; a count limited to ASCII would cut these
        // words up.
        QTest::newRow("accents") << "café olé" << 2;
    }
    void wordsForTheEngine() {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(LiveMeeting::wordCount(text), words);
    }

    // Sends each kind of engine event through apply() and checks what it does to the record, the
    // log and the status. The steps build on each other, so the counts depend on their order.
    void engineEventsShapeTheRecord() {
        LiveRig rig;
        // Without a meeting a hint is only logged.
        rig.live->apply(HintEvent::makeHint(hint("H0", "Early")));
        QVERIFY(rig.logged(QStringLiteral("hint: Early [80] what it means")));
        // Research starts for hints that went into a meeting, so the early one asks for none.
        QVERIFY(rig.researched.isEmpty());

        rig.live->begin(QStringLiteral("replay"), false, false);
        const QString id = rig.live->current()->id;
        // Given to the first hint so that a later update can be seen to leave it in place.
        HintResearch research;
        research.summary = QStringLiteral("kept");
        rig.live->apply(HintEvent::makeHint(hint("H1", "Kafka", research)));
        rig.live->apply(HintEvent::makeHint(hint("H2", "Flink")));
        // The same hint a second time isn't filtered out here: it is stored and researched again,
        // which makes three.
        rig.live->apply(HintEvent::makeHint(hint("H2", "Flink")));
        QCOMPARE(rig.researched.size(), 3);
        QCOMPARE(rig.researched.first(), (QPair<QString, QString>("H1", id)));
        QCOMPARE(rig.live->panelHints().front().term, QStringLiteral("Flink")); // newest first

        // Has a new explanation but an empty research. The explanation must be taken over, while
        // the research already found must not be overwritten with nothing.
        Hint changed = hint("H1", "Kafka");
        changed.explanation = QStringLiteral("a log");
        changed.research = HintResearch();
        rig.live->apply(HintEvent::makeUpdated(changed));
        QCOMPARE(rig.live->current()->hints.back().explanation, QStringLiteral("a log"));
        QCOMPARE(rig.live->current()->hints.back().research->summary, QStringLiteral("kept"));
        // The brackets at the end hold the source, and a dash stands there when the hint has none.
        QVERIFY(rig.logged(QStringLiteral("updated: Kafka [80] a log (-)")));
        // An update for an unknown id is no way to add a hint, so the count stays at three.
        rig.live->apply(HintEvent::makeUpdated(hint("NOPE", "Ghost")));
        QCOMPARE(rig.live->current()->hints.size(), size_t(3));

        // Removes by id, and H2 is in the list twice, so the count falls from three to one.
        rig.live->apply(HintEvent::makeWithdrawn(hint("H2", "Flink")));
        QCOMPARE(rig.live->current()->hints.size(), size_t(1));
        QVERIFY(rig.logged(QStringLiteral("withdrawn (mishearing): Flink")));

        // The list of answers doesn't exist until the first answer comes. Code that reads it has
        // to check for that.
        QVERIFY(!rig.live->current()->answers);
        SuggestedAnswer a = answer("A1", SuggestedAnswer::Status::Drafting);
        a.askedTo = SuggestedAnswer::Addressee::Other;
        a.askedName = QStringLiteral("Anna");
        rig.live->apply(HintEvent::makeAnswer(a));
        QCOMPARE(rig.live->current()->answers->size(), size_t(1));
        QVERIFY(rig.logged(QStringLiteral("question (other: Anna): When do we ship?")));

        rig.live->apply(HintEvent::makeAnswerForYou(QStringLiteral("A1")));
        QVERIFY(rig.logged(QStringLiteral("question was for you (you answered it)")));
        // Still says that someone else was asked, as it was drafted before the question turned out
        // to be yours. Applying it must not undo that, which the check on askedTo proves.
        SuggestedAnswer draft = answer("A1", SuggestedAnswer::Status::Drafting);
        draft.askedTo = SuggestedAnswer::Addressee::Other;
        rig.live->apply(HintEvent::makeAnswerUpdated(draft)); // empty opener: not showing yet
        draft.opener = QStringLiteral("Friday");
        rig.live->apply(HintEvent::makeAnswerUpdated(draft));
        // Goes in a second time with its opener, yet "answer showing" is logged once: the line
        // marks the first moment there is something to read.
        rig.live->apply(HintEvent::makeAnswerUpdated(draft));
        QCOMPARE(rig.live->current()->answers->front().askedTo, SuggestedAnswer::Addressee::You);
        QCOMPARE(rig.logLines().count(QStringLiteral("answer showing: When do we ship?")), 1);

        // Ready by its status but with progress still attached, so it isn't finished and mustn't
        // be logged as ready.
        SuggestedAnswer researching = answer("A1", SuggestedAnswer::Status::Ready, QStringLiteral("Friday"));
        researching.progress = AgentProgress();
        rig.live->apply(HintEvent::makeAnswerUpdated(researching)); // still reporting: no line
        // Logged as the opener and then the points, with bars between. No points leave "Friday |
        // ", and two points give "Maybe | one | two".
        rig.live->apply(HintEvent::makeAnswerUpdated(answer("A1", SuggestedAnswer::Status::Ready, "Friday")));
        rig.live->apply(HintEvent::makeAnswerUpdated(
            answer("A1", SuggestedAnswer::Status::Failed, "Maybe", {QStringLiteral("one"), QStringLiteral("two")})));
        QCOMPARE(rig.logLines().filter(QStringLiteral("answer ready")), QStringList{"answer ready: Friday | "});
        QVERIFY(rig.logged(QStringLiteral("answer failed: Maybe | one | two")));

        rig.live->apply(HintEvent::makeStatus(QStringLiteral("Looking up Kafka")));
        QCOMPARE(rig.live->status(), QStringLiteral("Looking up Kafka"));
        QVERIFY(rig.logged(QStringLiteral("status: Looking up Kafka")));
        // An error from the engine goes to the log and to telemetry but leaves the status alone,
        // unlike a status event.
        rig.live->apply(HintEvent::makeError(QStringLiteral("The model is busy")));
        QCOMPARE(rig.live->status(), QStringLiteral("Looking up Kafka"));
        QVERIFY(rig.logged(QStringLiteral("error: The model is busy")));
        QCOMPARE(rig.recorder->errors, QStringList{QStringLiteral("hint_engine: -")});
        rig.live->apply(HintEvent::makeNote(QStringLiteral("skipped: small talk")));
        QVERIFY(rig.logged(QStringLiteral("skipped: small talk")));
    }

    // Tentative texts through the real engine: a term certain in them shows its
    // card at once, marked tentative; the final text keeps it (the same card)
    // or withdraws it (removed as the panel removes any card, never stored,
    // logged or counted). "p" a tentative text, "n" the first of a new utterance,
    // "f" a final text; "cards" the panel's terms after each step, "*" marks
    // a tentative one.
    void tentativeCardsSettleOnTheFinalText_data() {
        // The three columns follow one row through time: what is heard, what the panel shows after
        // each step, and what is left in the saved meeting.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("stored");
        // The term gets no card from the first text that holds it. The second text confirms it and
        // the card appears; the final text then removes the mark.
        QTest::newRow("the final text holds the term")
            << QStringList{"p we use kafka", "p we use kafka for", "f we use kafka for logs"}
            << QStringList{"", "Kafka*", "Kafka"} << QStringList{"Kafka"};
        QTest::newRow("the final text lacks it")
            << QStringList{"p we use kafka", "p we use kafka for", "f we use calf car for logs"}
            << QStringList{"", "Kafka*", ""} << QStringList{};
        // Zanzibar is in one tentative text, which isn't enough for a card. That text doesn't take
        // Kafka's card away either; the final one settles both.
        QTest::newRow("flips between two terms")
            << QStringList{"p ship kafka", "p ship kafka now", "p ship zanzibar now", "f ship zanzibar now"}
            << QStringList{"", "Kafka*", "Kafka*", "Zanzibar"} << QStringList{"Zanzibar"};
        // No final text came for the first utterance, so the start of the next one has to withdraw
        // its card.
        QTest::newRow("a new utterance before any final text")
            << QStringList{"p kafka", "p kafka is", "n so", "p so zanzibar", "p so zanzibar is", "f so zanzibar is"}
            << QStringList{"", "Kafka*", "", "", "Zanzibar*", "Zanzibar"} << QStringList{"Zanzibar"};
        // A withdrawn card must not count as already explained, or the term would get none when it
        // is really said.
        QTest::newRow("withdrawn, then really said")
            << QStringList{"p kafka", "p kafka is", "f calf car is", "f kafka it is"}
            << QStringList{"", "Kafka*", "", "Kafka"} << QStringList{"Kafka"};
        QTest::newRow("the meeting ends before the final text")
            << QStringList{"p kafka", "p kafka is"} << QStringList{"", "Kafka*"} << QStringList{};
    }
    // Plays the steps one by one, compares the panel after each and then checks that no trace of a
    // withdrawn card is left in the signals, log, research, telemetry or saved meeting.
    void tentativeCardsSettleOnTheFinalText() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, cards);
        QFETCH(QStringList, stored);
        LiveRig rig;
        rig.live->begin(QStringLiteral("manual"), false, false);
        ContextPack pack;
        pack.glossary = {term(QStringLiteral("Kafka")), term(QStringLiteral("Zanzibar"))};
        rig.live->useContextPack(pack);
        HintListModel *model = rig.live->hintModel();
        // The spies are set up before the first step and count over the whole row, so the totals
        // below cover the steps together.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        double start = 0;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            rig.clock->advance(0.3);
            // Five seconds later counts as another utterance. Steps with "p" keep the start and so
            // continue the same one.
            if (step.startsWith(QLatin1Char('n')))
                start += 5;
            if (step.startsWith(QLatin1Char('f')))
                rig.finalLine(step.mid(2));
            else
                rig.live->handle(partial(step.mid(2), start));
            // Read from the model and not from the record, since a tentative card is shown without
            // being stored.
            QStringList shown;
            for (int row = 0; row < model->rowCount(); ++row)
                shown.append(model->index(row).data().toString() +
                             (model->index(row).data(HintListModel::tentativeRole).toBool() ? "*" : ""));
            // Compared without waiting, so a card has to come or go within the call that brings
            // the text.
            QCOMPARE(shown.join(QLatin1Char(',')), cards[i]);
            // The crash copy never holds a card that may yet be withdrawn.
            for (const QString &copied : copiedHints(rig))
                QVERIFY2(copied == QLatin1String("no copy") || stored.contains(copied), qPrintable(copied));
        }
        // Cards come and go row by row; a confirmed card is neither removed
        // nor added again.
        int added = 0, gone = 0;
        QSet<QString> before;
        for (const QString &step : cards) {
            QSet<QString> now;
            for (const QString &card : step.split(QLatin1Char(','), Qt::SkipEmptyParts))
                now.insert(QString(card).remove(QLatin1Char('*')));
            // The mark was cut off above, so "Kafka*" turning into "Kafka" counts as no change. In
            // the row that flips, Kafka and then Zanzibar come and Kafka goes: two added, one
            // gone.
            added += int((now - before).size());
            gone += int((before - now).size());
            before = now;
        }
        QCOMPARE(inserted.size(), added);
        QCOMPARE(removed.size(), gone);
        QCOMPARE(reset.size(), 0);
        // Logged and researched only once kept.
        QCOMPARE(rig.logLines().filter(QStringLiteral("hint: ")).size(), stored.size());
        QCOMPARE(rig.researched.size(), stored.size());
        QVERIFY(rig.logLines().filter(QStringLiteral("withdrawn")).isEmpty());

        rig.live->stop(QStringLiteral("Stopped manually"), false, false);
        // Counts what was kept. A card that is still tentative when the meeting ends is left out.
        QCOMPARE(rig.event(QStringLiteral("meeting_ended")).value("hints_shown").toLongLong(), qint64(stored.size()));
        if (!steps.join(QLatin1Char('|')).contains(QLatin1String("f "))) {
            QVERIFY(rig.meetings().empty()); // nothing was heard
            return;
        }
        // Read back after the stop, so it shows what was saved and not what the panel held.
        const MeetingRecord saved = rig.meetings().front();
        QStringList terms;
        for (const Hint &h : saved.hints)
            terms.append(h.term);
        QCOMPARE(terms, stored);
        // One hint is written in the singular, while none and several take an "s".
        QCOMPARE(rig.live->status(), QStringLiteral("Saved “%1” · %2 hint%3")
                                         .arg(saved.displayTitle())
                                         .arg(stored.size())
                                         .arg(stored.size() == 1 ? "" : "s"));
    }

    // An answer can be finished after the meeting has ended. It then has to reach three places:
    // the ended record, the list of meetings and the file on disk.
    void lateEventsReachTheStoredMeeting() {
        LiveRig rig;
        rig.live->begin(QStringLiteral("manual"), false, false);
        rig.finalLine(QStringLiteral("what is the date"));
        const QString a1 = JSON::newUUID(); // stored records hold UUIDs only
        rig.live->apply(HintEvent::makeAnswer(answer(a1, SuggestedAnswer::Status::Drafting)));
        rig.live->stop(QStringLiteral("Stopped manually"), false, true);
        // A recap written meanwhile stays.
        MeetingRecord recapped = rig.meetings().front();
        recapped.summary = MeetingSummary{QStringLiteral("recap"), {}, {}, {}, std::nullopt};
        // Now the stored meeting is newer than the ended record that the live side holds. Writing
        // that record over it would lose the recap.
        rig.model->meetings()->upsert(recapped);

        QCOMPARE(rig.meetings().size(), size_t(1));
        // Changes the one answer in both copies, which is why the recap is still there in the
        // check that follows.
        rig.live->apply(HintEvent::makeAnswerUpdated(answer(a1, SuggestedAnswer::Status::Ready, "Friday")));
        // An answer that exists is updated, but a new hint finds no meeting to join, so the stored
        // list of hints stays empty.
        rig.live->apply(HintEvent::makeHint(hint("H9", "Late"))); // only logged after the end
        QCOMPARE(rig.live->lastEnded()->answers->front().opener, QStringLiteral("Friday"));
        QCOMPARE(rig.meetings().front().answers->front().opener, QStringLiteral("Friday"));
        QCOMPARE(rig.meetings().front().summary->summary, QStringLiteral("recap"));
        QVERIFY(rig.meetings().front().hints.empty());
        // Read from the store's files, to prove that the late answer was written and not just kept
        // in memory.
        const auto onDisk = rig.store.all();
        QCOMPARE(onDisk.size(), size_t(1));
        QCOMPARE(onDisk.front().answers->front().opener, QStringLiteral("Friday"));

        // A replay that was not saved: only the ended record changes.
        LiveRig replay;
        // Set before begin and valid for one session. stop() turns saving on again, as the check
        // on saveSession shows.
        replay.live->setSaveSession(false);
        replay.live->begin(QStringLiteral("replay"), false, false);
        replay.finalLine(QStringLiteral("hello"));
        replay.live->apply(HintEvent::makeAnswer(answer("A2", SuggestedAnswer::Status::Drafting)));
        replay.live->stop(QStringLiteral("Replay finished"), false, false);
        QCOMPARE(replay.live->status(), QStringLiteral("Test replay finished (not saved)"));
        QVERIFY(!replay.live->lastEndedSaved());
        QVERIFY(replay.live->saveSession());
        // With nothing stored there is one copy to change, and the late update must not bring the
        // unsaved meeting into the list.
        replay.live->apply(HintEvent::makeAnswerUpdated(answer("A2", SuggestedAnswer::Status::Ready, "Hi")));
        QCOMPARE(replay.live->lastEnded()->answers->front().opener, QStringLiteral("Hi"));
        QVERIFY(replay.meetings().empty());
    }

    // stop() lets go of the engine at once but doesn't destroy it there: it still has events to
    // hand over and ends on its own later.
    void theEnginesLastEventsArriveAfterStop() {
        LiveRig rig;
        rig.live->begin(QStringLiteral("manual"), false, false);
        rig.finalLine(QStringLiteral("some words"));
        // Turns null by itself when the engine is deleted, so the test can watch for that after
        // the meeting has dropped its pointer.
        QPointer<HintEngine> engine = rig.live->engine();
        rig.live->apply(HintEvent::makeAnswer(answer("A1", SuggestedAnswer::Status::Drafting)));
        // Reported by the engine before it was finished: still applied.
        engine->events()->yield(HintEvent::makeStatus(QStringLiteral("from the engine")));
        // Set up before the stop, so that the signal can't slip by unseen.
        QSignalSpy finished(rig.live.get(), &LiveMeeting::engineFinished);
        rig.live->stop(QStringLiteral("Stopped manually"), false, true);
        QVERIFY(!rig.live->engine());
        QTRY_COMPARE(finished.size(), 1);
        // Awaited separately, because the engine may be deleted a little after it has reported
        // that it is finished.
        QTRY_VERIFY(!engine);
    }

    // The rows differ in whether there is something to save, whether a recap follows, as it
    // doesn't on quitting, and whether the store refuses the record.
    void stopSavesWhatWasHeard_data() {
        QTest::addColumn<bool>("heardSomething");
        QTest::addColumn<bool>("recap");
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("heard, recap") << true << true << false;
        QTest::newRow("heard, quitting") << true << false << false;
        QTest::newRow("heard, save fails") << true << true << true;
        QTest::newRow("nothing heard") << false << true << false;
    }
    // Begins with what holds for every stop, such as released capture, transcriber and tasks, and
    // then parts into a discarded and a saved meeting.
    void stopSavesWhatWasHeard() {
        QFETCH(bool, heardSomething);
        QFETCH(bool, recap);
        QFETCH(bool, saveFails);
        LiveRig rig;
        if (saveFails)
            rig.refuseSaves();
        rig.live->startLive(QStringLiteral("Zoom"));
        // The capture is created after startLive has returned. Stopping without it wouldn't show
        // that a capture is released.
        QTRY_VERIFY(rig.live->capture());
        ContextPack pack;
        pack.meetingTitle = QStringLiteral("Planning");
        pack.attendees = {QStringLiteral("Anna Smith")};
        rig.live->useContextPack(pack);
        // The pack has just filled in these two fields. Emptying them makes stop() take title and
        // attendees from the pack again, as the saved record must show.
        rig.live->editCurrent([](MeetingRecord &r) {
            r.title.clear();
            r.attendees.clear();
        });
        rig.clock->advance(5);
        if (heardSomething) {
            // Calls on Anna by name, so the line after it is probably hers. The next line says
            // nothing about who speaks.
            rig.finalLine(QStringLiteral("Thanks. Anna, go ahead"));
            rig.finalLine(QStringLiteral("the numbers look good for this quarter"));
            rig.live->apply(HintEvent::makeHint(hint("H1", "EBITDA")));
        }
        // Together with the 5 s above the meeting lasts 30 s, which telemetry gets in whole
        // minutes.
        rig.clock->advance(25);
        // A meeting in which nothing was heard has nothing to save but must still remove the copy,
        // or it would be recovered at the next start.
        if (!heardSomething)
            rig.plantCopy(); // left by an earlier meeting
        // Quitting passes the flags the other way round: interrupted and without a recap, so that
        // the meeting can be continued.
        rig.live->stop(recap ? QStringLiteral("Call ended") : QStringLiteral("Doduvadiv quit"), !recap, recap);

        QVERIFY(!rig.live->isActive());
        QVERIFY(!rig.live->isLive());
        QVERIFY(!rig.live->capture() && !rig.live->transcriber() && !rig.live->engine());
        QCOMPARE(rig.live->taskCount(), 0);
        QVERIFY(rig.live->saveSession());
        QCOMPARE(rig.systemCapture->running, false);
        const QVariantMap ended = rig.event(QStringLiteral("meeting_ended"));
        QCOMPARE(ended.value("duration_min").toLongLong(), 1LL); // 30 s rounds up
        QCOMPARE(ended.value("live").toBool(), true);
        QCOMPARE(ended.value("hints_shown").toLongLong(), heardSomething ? 1LL : 0LL);
        QCOMPARE(ended.value("interrupted").toBool(), !recap);
        if (!heardSomething) {
            QCOMPARE(rig.live->status(), QStringLiteral("Waiting for a meeting"));
            // The panel gets 3 here, as it has nothing to show, against 45 for a saved meeting
            // with hints to read.
            QCOMPARE(rig.recorder->calls.filter(QStringLiteral("panel.hide")), QStringList{QStringLiteral("panel.hide 3")});
            QVERIFY(!rig.live->lastEnded());
            QVERIFY(rig.meetings().empty());
            QVERIFY(!rig.copyKept());
            return;
        }
        QCOMPARE(rig.live->status(), QStringLiteral("Saved “Planning” · 1 hint"));
        QCOMPARE(rig.recorder->calls.filter(QStringLiteral("panel.hide")), QStringList{QStringLiteral("panel.hide 45")});
        const MeetingRecord &ended_ = *rig.live->lastEnded();
        QCOMPARE(ended_.title, QStringLiteral("Planning"));
        QCOMPARE(ended_.attendees, QStringList{QStringLiteral("Anna Smith")});
        // Kept as a guess, apart from the speaker field, because the name comes from the words and
        // not from the audio.
        QCOMPARE(ended_.transcript.back().guess, std::optional<QString>(QStringLiteral("Anna")));
        QCOMPARE(ended_.endReason, std::optional<QString>(recap ? "Call ended" : "Doduvadiv quit"));
        // A normal end leaves the field empty instead of storing false, so both states have to be
        // read as not interrupted.
        QCOMPARE(ended_.interrupted, recap ? std::optional<bool>() : std::optional<bool>(true));
        // The crash copy goes only once the meeting is stored.
        QCOMPARE(rig.copyKept(), saveFails);
        QCOMPARE(QFile::exists(rig.store.path(ended_.id)), !saveFails);
        // The recap starts at once for a finished meeting. After an interruption it is put off,
        // because more may be said.
        if (recap) {
            QCOMPARE(rig.summarized, QStringList{ended_.id});
        } else {
            QVERIFY(rig.summarized.isEmpty());
            QVERIFY(rig.logged(QStringLiteral("recap deferred: Planning may continue")));
        }
        QVERIFY(rig.logged(QStringLiteral("session stopped: ") + *ended_.endReason));
        // The meeting is already closed, so a later stop must not overwrite the first reason.
        rig.live->stop(QStringLiteral("again"), false, true); // a second stop does nothing
        QCOMPARE(rig.live->lastEnded()->endReason, ended_.endReason);
    }

    // Titles and model texts go into the status and the log as written, even
    // when they look like placeholders.
    void placeholdersInTextsStayAsWritten_data() {
        QTest::addColumn<QString>("text");
        // Putting values in one after another with arg() would break this: once the title is in,
        // its own "%1" is the lowest placeholder left, and the next value would land in the title.
        QTest::newRow("%1") << "Q%1 plan";
        // Here the count of hints would end up in the title.
        QTest::newRow("%2") << "%2 review";
        QTest::newRow("%L1") << "budget %L1";
    }
    // Sends one text through the title, term, explanation and source, so a single run covers the
    // status and both log lines.
    void placeholdersInTextsStayAsWritten() {
        QFETCH(QString, text);
        LiveRig rig;
        rig.live->begin(QStringLiteral("replay"), false, false);
        rig.live->editCurrent([&](MeetingRecord &r) { r.title = text; });
        Hint h = hint("H1", text);
        h.explanation = text;
        rig.live->apply(HintEvent::makeHint(h));
        // The expected text is joined with plus and not with arg(), or the test would fall for the
        // same thing it checks.
        QVERIFY(rig.logged(QStringLiteral("hint: ") + text + QStringLiteral(" [80] ") + text));
        h.source = text;
        rig.live->apply(HintEvent::makeUpdated(h));
        QVERIFY(rig.logged(QStringLiteral("updated: ") + text + QStringLiteral(" [80] ") + text + QStringLiteral(" (") +
                           text + QStringLiteral(")")));
        rig.live->stop(QStringLiteral("Stopped manually"), false, true);
        QCOMPARE(rig.live->status(), QStringLiteral("Saved “") + text + QStringLiteral("” · 1 hint"));
    }

    // The switch for not saving must not outlast its session, even when that session ends early
    // because nothing was heard; otherwise the next real meeting would be lost.
    void everyStopLeavesTheNextMeetingSaved() {
        LiveRig rig;
        rig.live->setSaveSession(false); // a test replay that hears nothing
        rig.live->begin(QStringLiteral("replay"), false, false);
        rig.live->stop(QStringLiteral("Replay finished"), false, false);
        QVERIFY(rig.live->saveSession());
        QCOMPARE(rig.event(QStringLiteral("meeting_ended")).value("saved").toBool(), false);
    }

    // How long a silence may last depends on the case: about two minutes once something was heard,
    // longer while a calendar meeting and its call app are both on, and longer before the first
    // word.
    void silenceEndsOnlyQuietLiveMeetings_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<QString>("activeApp"); // empty: none
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<double>("quiet");
        QTest::addColumn<bool>("stops");
        QTest::newRow("replay never") << false << true << "" << false << 900.0 << false;
        // Just over two minutes of silence are enough here, and the next row shows that one minute
        // is not.
        QTest::newRow("heard, quiet 2 min") << true << true << "" << false << 121.0 << true;
        QTest::newRow("heard, quiet 1 min") << true << true << "" << false << 61.0 << false;
        // The same silence as two rows above, but the calendar and the call app both say that the
        // meeting goes on. The next row shows that this holds for less than ten minutes.
        QTest::newRow("calendar, app on, 2 min") << true << true << "Zoom" << true << 121.0 << false;
        QTest::newRow("calendar, app on, 10 min") << true << true << "Zoom" << true << 600.0 << true;
        // An app that takes notes isn't a call, so it gives no reason to wait longer and the short
        // limit applies.
        QTest::newRow("calendar, notes app, 2 min") << true << true << "Granola" << true << 121.0 << true;
        // People may join late, so a meeting without a first word gets more than five minutes.
        QTest::newRow("nothing heard, 5 min") << true << false << "" << false << 300.0 << false;
        QTest::newRow("nothing heard, 10 min") << true << false << "" << false << 600.0 << true;
    }
    // Checks twice: right after the start, when no row may stop, and again after the quiet time.
    void silenceEndsOnlyQuietLiveMeetings() {
        QFETCH(bool, live);
        QFETCH(bool, heard);
        QFETCH(QString, activeApp);
        QFETCH(bool, calendar);
        QFETCH(double, quiet);
        QFETCH(bool, stops);
        LiveRig rig;
        if (calendar) {
            UpcomingMeeting m;
            m.title = QStringLiteral("Review");
            m.start = rig.clock->now().addSecs(-60);
            // Lasts two hours from now, so the calendar meeting is still on after the longest
            // silence in the table.
            m.end = rig.clock->now().addSecs(7200);
            rig.setUpcoming({m});
        }
        if (!activeApp.isEmpty())
            rig.detectCall(activeApp);
        rig.live->begin(QStringLiteral("Zoom"), live, false);
        rig.live->checkSilence(); // young meetings are never stopped
        QVERIFY(rig.live->isActive());
        if (heard)
            rig.finalLine(QStringLiteral("hello"));
        rig.clock->advance(quiet);
        rig.live->checkSilence();
        QCOMPARE(!rig.live->isActive(), stops);
        if (stops) {
            // A meeting without words leaves no ended record, so there is no reason to compare in
            // that case. The text names two minutes even where the longer limit applied.
            QCOMPARE(rig.live->lastEnded() ? *rig.live->lastEnded()->endReason : QStringLiteral("No speech for 2 min"),
                     QStringLiteral("No speech for 2 min"));
            // Silence can be a mere pause, so the end counts as interrupted and the meeting may be
            // taken up again.
            QCOMPARE(rig.event(QStringLiteral("meeting_ended")).value("interrupted").toBool(), true);
        }
    }

    // The terms known to the team and those learned earlier are added to a pack, without
    // duplicates and up to a limit for each source. The numbers below are chosen to go past every
    // limit.
    void packsEnrichTheMeeting() {
        LiveRig rig;
        rig.live->begin(QStringLiteral("replay"), false, false);
        for (int i = 0; i < 250; ++i)
            rig.teamTerms.terms.push_back(term(QStringLiteral("Team%1").arg(i)));
        // Put first so that a duplicate is met before the limit of 200 is reached.
        rig.teamTerms.terms.insert(rig.teamTerms.terms.begin(), term(QStringLiteral("kafka.")));
        // The first two are already in the glossary by then and Flink is new, so duplicates are
        // met in this source as well.
        std::vector<GlossaryEntry> learned = {term(QStringLiteral("Team3")), term(QStringLiteral("kafka.")),
                                              term(QStringLiteral("Flink"))};
        for (int i = 0; i < 70; ++i)
            learned.push_back(term(QStringLiteral("Learned%1").arg(i)));
        rig.setLearned(learned);
        ContextPack pack;
        pack.meetingTitle = QStringLiteral("Data sync");
        pack.attendees = {QStringLiteral("Ben")};
        pack.glossary = {term(QStringLiteral("Kafka"))};
        rig.live->useContextPack(pack);
        const auto &g = rig.live->pack().glossary;
        // One term from the pack itself, 200 of the 251 team terms and 40 of the 73 learned ones.
        QCOMPARE(g.size(), size_t(1 + 200 + 40));
        // Terms are compared without regard to case or to the punctuation at the end.
        QCOMPARE(g[1].term, QStringLiteral("Team0")); // "kafka." is the pack's Kafka
        // Places 1 to 200 hold Team0 to Team199, so the skipped duplicate didn't use up one of the
        // 200.
        QCOMPARE(g[200].term, QStringLiteral("Team199"));
        QCOMPARE(g[201].term, QStringLiteral("Flink")); // Team3 and "kafka." were already there
        // Flink and then Learned0 to Learned38 make 40, which fill places 201 to 240.
        QCOMPARE(g[240].term, QStringLiteral("Learned38")); // of the first 60 considered
        QCOMPARE(rig.live->current()->title, QStringLiteral("Data sync"));
        // The engine has to work with the enriched pack and not with the one handed in; the same
        // goes for the recognizer's vocabulary.
        QCOMPARE(rig.live->engine()->pack().glossary.size(), g.size());
        QCOMPARE(rig.live->vocabulary().size(), qsizetype(g.size()));

        ContextPack later;
        later.meetingTitle = QStringLiteral("Other");
        // This pack has no terms of its own, so afterwards the glossary consists of the 240 added
        // ones.
        rig.live->useContextPack(later);
        QCOMPARE(rig.live->current()->title, QStringLiteral("Data sync")); // only fills empty ones
        QCOMPARE(rig.live->current()->attendees, QStringList{QStringLiteral("Ben")});

        // A personal meeting takes no work context at all.
        rig.live->editCurrent([](MeetingRecord &r) { r.personal = true; });
        // Taking this pack would bring its own term in and raise the count to 241. It stays at
        // 240, so the pack was refused.
        rig.live->useContextPack(pack);
        QCOMPARE(rig.live->pack().glossary.size(), size_t(200 + 40)); // "Other" plus the enrichment, unchanged

        // The sample meeting gets its pack exactly as given.
        LiveRig sample;
        // Extra terms are at hand from both sources, so leaving them out is a decision and not for
        // want of any.
        sample.setLearned({term(QStringLiteral("Extra"))});
        sample.teamTerms.terms = {term(QStringLiteral("Team extra"))};
        sample.live->begin(QStringLiteral("sample"), false, true);
        sample.live->useContextPack(pack);
        QCOMPARE(sample.live->pack(), pack);
    }

    // A pack that can't be built is no reason to end the meeting: the reason is shown in the
    // status and logged as an error.
    void packBuilderFailureShowsInTheStatus() {
        LiveRig rig;
        rig.live->begin(QStringLiteral("manual"), false, false);
        // Queued before the builder starts, so its request is answered with this failure.
        rig.runner->state->workspace.push_back(Reply::error(QStringLiteral("no sources")));
        rig.live->startPackBuilder(ContextPackBuilder{rig.runner, rig.env.path("context-pack.json"), 600},
                                   QStringLiteral("Planning"));
        QTRY_COMPARE(rig.live->status(),
                     QStringLiteral("Context unavailable (no sources); using general knowledge"));
        QVERIFY(rig.logged(QStringLiteral("error: Context unavailable (no sources); using general knowledge")));
    }

    // The text is added below the pack's own summary, under a heading line, and without an empty
    // line first when there was no summary.
    void mirnAddsItsContextToThePack_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("expected");
        // Ten digits 150 times make 1500 characters, half of the reply asked for below, so the row
        // shows where a long text is cut.
        const QString digits = QStringLiteral("0123456789").repeated(150);
        QTest::newRow("long reply, empty summary") << QString() << QByteArray("big:3000")
                                                   << QStringLiteral("From mirn:\n") + digits;
        // The scenario writes spaces as %20. The text that arrives is "Launch in May", which has
        // 13 characters.
        QTest::newRow("after a summary") << "Known" << QByteArray("text:Launch%20in%20May")
                                         << QStringLiteral("Known\nFrom mirn:\nLaunch in May");
        // An empty reply must not leave a heading with nothing under it.
        QTest::newRow("nothing known") << "Known" << QByteArray("empty") << QStringLiteral("Known");
    }
    void mirnAddsItsContextToThePack() {
        QFETCH(QString, summary);
        QFETCH(QByteArray, scenario);
        QFETCH(QString, expected);
        LiveRig rig;
        const QByteArray saved = qgetenv("FAKE_MIRN_CONTEXT");
        // Has to be set before the program starts, because a process gets its environment at that
        // moment.
        qputenv("FAKE_MIRN_CONTEXT", scenario);
        rig.live->begin(QStringLiteral("manual"), false, false);
        ContextPack pack;
        pack.summary = summary;
        rig.live->useContextPack(pack);
        rig.live->startMirnContext(MirnBridge{fakeProgram(QStringLiteral("mirn"))}, UserProfile());
        // An empty reply changes neither the pack nor the log, so the end of the tasks is the one
        // sign that it has been dealt with.
        if (scenario == "empty") {
            QTRY_VERIFY_WITH_TIMEOUT(rig.live->tasksDone(), 20000);
        } else {
            QTRY_COMPARE(rig.live->pack().summary, expected);
            const QString chars = scenario == "empty" ? QString() : scenario.startsWith("big") ? "3000" : "13";
            // Gives the length of the reply before it was cut: 3000, although 1500 characters were
            // added.
            QVERIFY(rig.logged(QStringLiteral("mirn context added (%1 chars)").arg(chars)));
        }
        QCOMPARE(rig.live->pack().summary, expected);
        // The environment belongs to the whole process, so the old value is put back for the rows
        // and tests that follow.
        qputenv("FAKE_MIRN_CONTEXT", saved);
    }

    // Tries the system capture for a moment without a meeting. The result is the error text, or
    // nothing when it worked, and the permission is recorded to match.
    void audioAccessTest() {
        LiveRig rig;
        rig.systemFailure = QStringLiteral("Couldn't connect to the sound server");
        QCOMPARE(doduvadiv::waitFor(rig.live->testAudioAccess()),
                 std::optional<QString>(QStringLiteral("Couldn't connect to the sound server")));
        QCOMPARE(rig.recorder->permissions, (QList<QPair<QString, bool>>{{"system_audio", false}}));
        QCOMPARE(rig.systemCapture->stops, 1); // a failed start is released too

        LiveRig ok;
        // A success has to be followed by exactly one stop, or the test would go on recording.
        QCOMPARE(doduvadiv::waitFor(ok.live->testAudioAccess()), std::optional<QString>());
        QCOMPARE(ok.systemCapture->starts, 1);
        QCOMPARE(ok.systemCapture->stops, 1);
        QVERIFY(!ok.systemCapture->running);
        QCOMPARE(ok.recorder->permissions, (QList<QPair<QString, bool>>{{"system_audio", true}}));

        // The meeting goes away while the test capture starts: the test still finishes on its own.
        LiveRig gone;
        // The task is kept without being waited for, so the meeting can be destroyed in the middle
        // of it.
        auto testing = gone.live->testAudioAccess();
        gone.live.reset();
        // Waits for a task whose meeting is gone. It must therefore hold what it needs itself and
        // not reach back into the meeting.
        QCOMPARE(doduvadiv::waitFor(std::move(testing)), std::optional<QString>());
        // The capture is released and the permission recorded even though nobody owns the test any
        // more.
        QCOMPARE(gone.systemCapture->stops, 1);
        QCOMPARE(gone.recorder->permissions, (QList<QPair<QString, bool>>{{"system_audio", true}}));
    }
};

// The moc file has to follow the class, because it is compiled as part of this source and needs
// the full definition.
DODUVADIV_TEST_GUILESS_MAIN(TestLiveMeeting)
#include "tst_livemeeting.moc"
