/*
 * Runs FollowUps inside a real app model, with a loopback server standing in for the language
 * model. Each slot builds its own Rig, and a slot that drafts queues the reply before asking,
 * because the request goes out asynchronously and draftEnded reports its end. Results are then
 * read from several places: the meeting list, the stored file, the settings, the prompt sent and
 * the log. List and file are checked apart, since typed text reaches the list at once and the file
 * only after a pause.
 */
#include "support/TestMain.h"
#include "model/recap/FollowUps.h"

#include "base/Settings.h"
#include "support/AfterCallRig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace doduvadiv;
using namespace doduvadiv::test;

namespace {
const QString id = QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100");

// The summary matters: without a recap a draft is refused. There is no follow-up yet, so slots
// that need an earlier one add it through Rig::change.
MeetingRecord recapped() {
    MeetingRecord m;
    m.id = id;
    m.title = QStringLiteral("Pricing review");
    m.startedAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    m.summary = MeetingSummary();
    m.summary->summary = QStringLiteral("Annual billing moves to Q3.");
    return m;
}

// A fresh id for each call keeps the tasks distinct; the meeting id and the done flag decide
// whether a task belongs in the prompt.
WorkItem task(const QString &title, const QString &meeting, bool done) {
    WorkItem w;
    w.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    w.title = title;
    w.meetingID = meeting;
    w.done = done;
    return w;
}
} // namespace

class TestFollowUps : public QObject {
    Q_OBJECT

    // The follow-ups of a real app model: the recapped meeting in its list,
    // three tasks (one open of this meeting), a space, and a loopback model.
    struct Rig {
        AfterCallRig app{QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC)};
        // Refers into app, so app has to be declared, and thereby built, before it. The spies come
        // last and are destroyed first, while the list they watch still exists.
        LoopbackServer &model = app.llm;
        FollowUps *followUps;
        std::unique_ptr<QSignalSpy> inserted, replaced;

        Rig() {
            AppModel &m = app.build();
            followUps = m.followUps();
            m.meetings()->upsert(recapped());
            // Only "Send deck" is both open and tied to this meeting; the other two each fail one
            // of the conditions.
            m.data()->setWorkItems({task("Send deck", id, false), task("Book the old room", id, true),
                                    task("Elsewhere task", "OTHER", false)});
            Space payments;
            payments.id = "S1";
            payments.name = "Payments";
            m.data()->setSpaces({payments});
            // The spies are attached after the set-up above, so the first upsert does not count as
            // a save.
            inserted = std::make_unique<QSignalSpy>(m.meetings(), &MeetingList::meetingInserted);
            replaced = std::make_unique<QSignalSpy>(m.meetings(), &MeetingList::meetingReplaced);
        }
        // Records written through the list since the rig was set up.
        int saves() const { return int(inserted->size() + replaced->size()); }
        const MeetingRecord *meeting() const { return app.model->meetings()->find(id); }
        // The meeting as its file holds it.
        MeetingRecord stored() const { return app.model->meetings()->store().all().at(0); }
        // Edits a copy and puts it back through the list, which also writes the file. Clearing the
        // spies afterwards makes saves() count only what FollowUps does from then on. The meeting
        // must still be in the list, as the result of find is dereferenced.
        void change(const std::function<void(MeetingRecord &)> &edit) {
            MeetingRecord m = *meeting();
            edit(m);
            app.model->meetings()->upsert(m);
            inserted->clear();
            replaced->clear();
        }
        const std::vector<ArchiveItem> &archive() const { return app.model->data()->archive(); }
        // The draft prompt sent to the model.
        QString prompt() const { return QString::fromUtf8(model.requests().at(0).body); }
        // The spy exists before the call so that an early signal isn't missed. It waits only if
        // the draft is still under way: a refused one would send nothing, and the wait would run
        // its full ten seconds.
        void draft(std::optional<FollowUpDraft::Style> style = std::nullopt) {
            QSignalSpy ended(followUps, &FollowUps::draftEnded);
            followUps->draftFollowUp(id, style);
            if (followUps->draftingFollowUp().contains(id))
                QVERIFY(ended.wait(10000));
        }
        QString logText() const { return app.logText(); }
    };

private Q_SLOTS:
    // "slack" means Slack, anything else e-mail, and the setting is written back.
    void styleIsSettledAndKept_data() {
        QTest::addColumn<QVariant>("stored");
        // The style travels as an int, with -1 for none, and is cast back in the slot, so the enum
        // needs no meta-type declaration.
        QTest::addColumn<int>("given"); // -1 none
        QTest::addColumn<QString>("used");
        QTest::newRow("slack") << QVariant("slack") << -1 << "slack";
        QTest::newRow("nothing stored") << QVariant() << -1 << "email";
        QTest::newRow("junk text") << QVariant("teams") << -1 << "email";
        // A number is no valid style either; it falls back to e-mail and the setting is
        // overwritten with "email".
        QTest::newRow("wrong type") << QVariant(7) << -1 << "email";
        // The style passed in beats the stored one and also replaces it: the setting ends up as
        // "slack".
        QTest::newRow("given wins") << QVariant("email") << int(FollowUpDraft::Style::Slack) << "slack";
    }
    void styleIsSettledAndKept() {
        QFETCH(QVariant, stored);
        QFETCH(int, given);
        QFETCH(QString, used);
        Rig rig;
        Settings::setValue(FollowUps::styleKey, stored);
        // The spaces and the line break around the reply are there to show that the text is
        // trimmed before it is kept.
        rig.model.enqueue(chatCompletionsReply("  Thanks all — billing moves to Q3.\n"));
        rig.draft(given < 0 ? std::nullopt : std::optional(FollowUpDraft::Style(given)));
        QCOMPARE(Settings::value(FollowUps::styleKey).toString(), used);
        QCOMPARE(FollowUpDraft::rawValue(rig.meeting()->followUp->style), used);
        QCOMPARE(rig.meeting()->followUp->text, QStringLiteral("Thanks all — billing moves to Q3."));
        // Open tasks of this meeting only.
        QVERIFY(rig.prompt().contains("Send deck"));
        QVERIFY(!rig.prompt().contains("Book the old room"));
        QVERIFY(!rig.prompt().contains("Elsewhere task"));
    }

    void oneDraftAtATimeAndOnlyWithARecap() {
        Rig rig;
        Settings::setValue(FollowUps::styleKey, "email");
        rig.model.enqueue(chatCompletionsReply("First draft."));
        QSignalSpy ended(rig.followUps, &FollowUps::draftEnded);
        rig.followUps->draftFollowUp(id);
        // No event loop has run since the first call, so that draft is still under way and this
        // one is turned away. Its Slack style must not reach the setting either, and the server
        // sees a single request.
        rig.followUps->draftFollowUp(id, FollowUpDraft::Style::Slack);
        QCOMPARE(Settings::value(FollowUps::styleKey).toString(), QStringLiteral("email"));
        QVERIFY(ended.wait(10000));
        QCOMPARE(rig.model.requests().size(), 1);

        // Without a recap the call returns before it touches the setting or marks the meeting as
        // drafting.
        rig.change([](MeetingRecord &m) { m.summary.reset(); });
        rig.followUps->draftFollowUp(id, FollowUpDraft::Style::Slack);
        QVERIFY(rig.followUps->draftingFollowUp().isEmpty());
        QCOMPARE(Settings::value(FollowUps::styleKey).toString(), QStringLiteral("email"));
    }

    // A blank reply, a failure, a meeting deleted or the model retired
    // meanwhile keep what was there.
    void nothingStoredWhenNothingCame_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("blank") << "blank";
        QTest::newRow("failure") << "failure";
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("retired") << "retired";
    }
    void nothingStoredWhenNothingCame() {
        QFETCH(QString, what);
        Rig rig;
        // The earlier draft shows whether a failed attempt overwrites something. Going through
        // change() also resets the save count to zero.
        rig.change([](MeetingRecord &m) {
            m.followUp = FollowUpDraft{FollowUpDraft::Style::Email, "Earlier", QDateTime::currentDateTimeUtc()};
        });
        if (what == "failure")
            rig.model.enqueue(ScriptedResponse::json(R"({"error":{"message":"overloaded"}})", 500));
        else
            rig.model.enqueue(chatCompletionsReply(what == "blank" ? " \n " : "New draft"));
        QSignalSpy ended(rig.followUps, &FollowUps::draftEnded);
        rig.followUps->draftFollowUp(id);
        // The list is emptied after the request has been started but before its reply can be
        // handled, so the reply finds no meeting to store into.
        if (what == "deleted")
            rig.app.model->meetings()->setMeetings({});
        if (what == "retired")
            rig.app.model->retire();
        // The signal must come in all four cases, since a caller waiting for the end of a draft
        // has nothing else to go by.
        QVERIFY(ended.wait(10000));
        QCOMPARE(rig.saves(), 0);
        QVERIFY(rig.followUps->draftingFollowUp().isEmpty());
        // After a deletion there is no record to look at, and meeting() would have nothing to
        // point to.
        if (what != "deleted")
            QCOMPARE(rig.meeting()->followUp->text, QStringLiteral("Earlier"));
        if (what == "failure")
            QTRY_VERIFY(rig.logText().contains("follow-up draft failed: "));
    }

    // Every term of the space's meetings, filed as a new document each time.
    void glossaryGuide() {
        Rig rig;
        MeetingRecord withTerms = recapped();
        withTerms.spaceID = QStringLiteral("S1");
        Hint h;
        h.term = QStringLiteral("ARR");
        h.explanation = QStringLiteral("Annual recurring revenue");
        withTerms.hints.push_back(h);
        // Replaces the whole list, so the meeting with the term is the only one and its terms are
        // the only source for the guide.
        rig.app.model->meetings()->setMeetings({withTerms});
        const QString first = rig.followUps->makeGlossaryGuide(QStringLiteral("S1"));
        QCOMPARE(rig.archive().size(), size_t(1));
        QCOMPARE(rig.archive()[0].title, QStringLiteral("Payments glossary")); // the space's name is the team
        QCOMPARE(rig.archive()[0].kind, ArchiveItem::Kind::Document);
        QCOMPARE(rig.archive()[0].request, QStringLiteral("Glossary guide for new joiners"));
        QCOMPARE(rig.archive()[0].meetingIDs, QStringList{id});
        QCOMPARE(rig.archive()[0].spaceID, std::optional<QString>("S1"));
        QVERIFY(rig.archive()[0].markdown.contains("**ARR**: Annual recurring revenue"));
        // All meetings: no team, and the space of the first meeting.
        const QString second = rig.followUps->makeGlossaryGuide(std::nullopt);
        QVERIFY(second != first);
        QCOMPARE(rig.archive().size(), size_t(2));
        QCOMPARE(rig.archive()[1].title, QStringLiteral("Team glossary"));
        QCOMPARE(rig.archive()[1].spaceID, std::optional<QString>("S1"));
        // A space without meetings still gets a guide.
        rig.followUps->makeGlossaryGuide(QStringLiteral("EMPTY"));
        QVERIFY(rig.archive()[2].markdown.contains("A guide for new joiners: 0 terms"));
    }

    void editing() {
        Rig rig;
        // Editing needs an existing draft; it neither creates one nor saves.
        rig.followUps->editFollowUp(id, "No draft yet");
        QCOMPARE(rig.saves(), 0);
        const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(13, 0), Qt::UTC);
        rig.change([&](MeetingRecord &m) { m.followUp = FollowUpDraft{FollowUpDraft::Style::Slack, "Hi all", at}; });
        // The same text again is no change, so nothing is saved.
        rig.followUps->editFollowUp(id, "Hi all");
        QCOMPARE(rig.saves(), 0);
        // An empty text is a valid edit: it clears the text but keeps the draft, with its time and
        // style.
        rig.followUps->editFollowUp(id, "");
        QCOMPARE(rig.saves(), 1);
        QCOMPARE(rig.meeting()->followUp->text, QString());
        QCOMPARE(rig.meeting()->followUp->createdAt, at);
        QCOMPARE(rig.meeting()->followUp->style, FollowUpDraft::Style::Slack);
        // The list already has the edit; this settles the write to the file that is still pending,
        // so the file can be read right away.
        rig.followUps->waitForEdits();
        QCOMPARE(rig.stored().followUp->text, QString());
    }

    // Typing shows in the list at once and reaches the file once it pauses:
    // the last text, written over whatever else the file got meanwhile.
    void typedTextIsWrittenOncePaused() {
        Rig rig;
        const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(13, 0), Qt::UTC);
        rig.change([&](MeetingRecord &m) { m.followUp = FollowUpDraft{FollowUpDraft::Style::Email, "Hi", at}; });
        for (const char *typed : {"Hi a", "Hi al", "Hi all"})
            rig.followUps->editFollowUp(id, typed);
        QCOMPARE(rig.meeting()->followUp->text, QStringLiteral("Hi all"));
        // No event loop has run: the pause has not come, the file is as it was.
        QCOMPARE(rig.stored().followUp->text, QStringLiteral("Hi"));
        // A recap written to the file meanwhile (a pass on another thread).
        rig.app.model->meetings()->store().update(id, [](MeetingRecord m) -> std::optional<MeetingRecord> {
            m.summary->summary = QStringLiteral("Annual billing moves to Q4.");
            return m;
        });
        // Polling runs the event loop, which lets the pause pass and the write happen.
        QTRY_COMPARE(rig.stored().followUp->text, QStringLiteral("Hi all"));
        // Q4 survives only because the delayed write puts the text into the record as the file has
        // it. Writing the list's copy back would bring Q3 with it.
        QCOMPARE(rig.stored().summary->summary, QStringLiteral("Annual billing moves to Q4."));
    }

    // A draft that lands replaces what was typed over the old one; a quit
    // writes what was typed last.
    void aNewDraftAndAQuitSettleTheTypedText() {
        Rig rig;
        const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(13, 0), Qt::UTC);
        rig.change([&](MeetingRecord &m) { m.followUp = FollowUpDraft{FollowUpDraft::Style::Email, "Old draft", at}; });
        // This edit is still waiting to be written when the draft is asked for.
        rig.followUps->editFollowUp(id, "Old draft, typed over");
        rig.model.enqueue(chatCompletionsReply("New draft."));
        rig.draft();
        // If the typed text were still pending, this would write it over the new draft. Both list
        // and file must show "New draft." afterwards.
        rig.followUps->waitForEdits();
        QCOMPARE(rig.meeting()->followUp->text, QStringLiteral("New draft."));
        QCOMPARE(rig.stored().followUp->text, QStringLiteral("New draft."));

        rig.followUps->editFollowUp(id, "New draft, signed");
        // No event loop runs between the edit and the check, so the quit itself has to write the
        // pending text instead of leaving it to the pause.
        rig.app.model->saveBeforeQuit();
        QCOMPARE(rig.stored().followUp->text, QStringLiteral("New draft, signed"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestFollowUps)
#include "tst_followups.moc"
