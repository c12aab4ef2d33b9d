/*
 * Checks what a briefing sheet shows for a stored briefing: the text, the presenting toggle, the
 * slides button, the attendee chips, the footer and the ready check. Each test makes a Rig, whose
 * briefing() shows a coming meeting and stores a briefing under its id, and opens a BriefingSheet
 * on the returned copy. An open sheet follows the model, so tests also change the archive, the
 * presenting choice or the practice rounds under it and read the sheet again.
 */
#include "support/TestMain.h"

#include "model/AppModel.h"
#include "model/briefings/Briefings.h"
#include "model/meetings/WorkspaceData.h"
#include "model/prep/PrepPractice.h"
#include "screens/briefings/BriefingSheet.h"
#include "widgets/PersonChip.h"
#include "widgets/Chip.h"
#include "widgets/NamedColors.h"

#include "base/JSON.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_briefingsheet_ui {

const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};

// The handler is in place before build(), so a request from the new model already finds its reply.
struct Rig : test::AfterCallRig {
    Rig() : AfterCallRig(now) {
        // A heading and one short paragraph are too few slides for a deck, so a request made from
        // here ends with no deck kept.
        llm.setHandler([](const test::ReceivedRequest &) { return test::chatCompletionsReply("# Deck\n\nNot enough."); });
        AppModel &m = build();
        UserProfile profile = m.data()->profile();
        profile.name = QStringLiteral("Ada Lovelace");
        m.data()->setProfile(profile);
    }
    // The coming meeting (organised by the user) and its stored briefing.
    MeetingBriefing briefing(bool points, bool organizer = true) {
        UpcomingMeeting event;
        event.id = QStringLiteral("design-sync");
        event.title = QStringLiteral("Design sync");
        // Starts ten minutes after now and lasts 2400 - 600 = 1800 seconds, half an hour.
        event.start = now.addSecs(600);
        event.end = now.addSecs(2400);
        event.organizedByMe = organizer;
        // The briefing takes its id from the meeting that show() returns, so the two match
        // whatever the model made of the event's own id.
        const std::vector<UpcomingMeeting> shown = show({event});
        MeetingBriefing b;
        b.id = shown.front().id;
        b.title = event.title;
        b.start = event.start;
        b.createdAt = now.addSecs(-3600);
        b.text = QStringLiteral("The **summary** of what happened.");
        // Decides the footer's age as well: without points it counts from createdAt, 3600 seconds
        // back, "1 hour ago"; with them from talkingPointsAt, 120 seconds back, "2 minutes ago".
        if (points) {
            b.talkingPoints = QStringLiteral("- Lead with the numbers");
            b.talkingPointsAt = now.addSecs(-120);
        }
        // The user and a group address come first, so a sheet that failed to skip them would show
        // it in its first chip.
        b.attendees = {QStringLiteral("Ada Lovelace"), QStringLiteral("all-hands@acme.test")};
        for (int i = 0; i < 20; ++i)
            b.attendees << QStringLiteral("Person %1 (p%1@acme.test)").arg(i);
        model->briefings()->setBriefings({b});
        return b;
    }
};

class TestBriefingSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutTalkingPoints() {
        Rig rig;
        const MeetingBriefing b = rig.briefing(false);
        BriefingSheet sheet(*rig.model, b);
        sheet.show();
        QVERIFY(!sheet.pickerShown());
        QCOMPARE(sheet.bodyMarkdown(), b.text);
        // Asking for the talking points changes nothing when there are none: the summary stays.
        sheet.setShowSummary(false);
        QCOMPARE(sheet.bodyMarkdown(), b.text);
        // Organised by the user: presenting, but no slides without talking points.
        QVERIFY(sheet.presentingToggle()->isChecked());
        QCOMPARE(sheet.slides(), BriefingRules::Slides::None);
        // Groups and the user get no chip; 12 of the 20 others do.
        QCOMPARE(sheet.chipAttendees().size(), 12);
        QCOMPARE(sheet.chipAttendees().first(), QString("Person 0 (p0@acme.test)"));
        QCOMPARE(sheet.chips().size(), 12);
        QVERIFY(!sheet.readyCheck());
        // This briefing names no sources, so the footer falls back to its general wording.
        QCOMPARE(sheet.footerText(), QString("Written 1 hour ago from your meetings, tasks and sources."));
        QVERIFY(sheet.rewriteButton()->isVisible());
        QVERIFY(sheet.prepButton()->isVisible());
    }

    void talkingPointsPresentingAndSlides() {
        Rig rig;
        // Not organised by the user, so presenting starts off and the click below is what turns it
        // on.
        const MeetingBriefing b = rig.briefing(true, false);
        {
            BriefingSheet sheet(*rig.model, b);
            sheet.show();
            QVERIFY(sheet.pickerShown());
            QCOMPARE(sheet.bodyMarkdown(), *b.talkingPoints);
            sheet.setShowSummary(true);
            QCOMPARE(sheet.bodyMarkdown(), b.text);
            QVERIFY(!sheet.presentingToggle()->isChecked()); // not the organiser, no choice stored
            QCOMPARE(sheet.slides(), BriefingRules::Slides::None);
            // Counted before the click, so only a request caused by the click can satisfy the wait
            // below.
            const qsizetype before = rig.llm.requests().size();
            sheet.presentingToggle()->click();
            QVERIFY(rig.model->briefings()->isPresenting(b.id));
            // Talking points and no deck: the deck is asked for at once.
            QTRY_VERIFY(rig.llm.requests().size() > before);
            // The reply has to be dealt with first; until then the deck is still being written and
            // the slides state is not final.
            QTRY_VERIFY(!rig.model->briefings()->writingSlides().contains(b.id));
            QCOMPARE(sheet.slides(), BriefingRules::Slides::Make); // too few slides: nothing kept
            QCOMPARE(sheet.slidesButton()->text(), QString("Make slides"));
            sheet.presentingToggle()->click();
            QVERIFY(!rig.model->briefings()->isPresenting(b.id));
            QCOMPARE(sheet.slides(), BriefingRules::Slides::None);
            test::saveShot(&sheet, "briefing-sheet-light");
            sheet.setPalette(test::darkPalette());
            QApplication::processEvents();
            // The attendees' capsules take the dark palette's colour too.
            for (PersonChip *chip : sheet.chips())
                QCOMPARE(chip->chip()->color(), NamedColors::color(NamedColor::SecondaryLabel, sheet.palette()));
            test::saveShot(&sheet, "briefing-sheet-dark");
        }
        // The first sheet was closed while showing the summary; a new one on the same briefing
        // starts with the talking points again.
        BriefingSheet again(*rig.model, b);
        QVERIFY(!again.showSummary()); // the choice is forgotten
    }

    void deckAndReadyCheck() {
        Rig rig;
        MeetingBriefing b = rig.briefing(true);
        // A deck that is in the archive opens it; one deleted from it falls back to "Make slides".
        ArchiveItem deck;
        deck.id = JSON::newUUID();
        deck.title = QStringLiteral("Deck");
        rig.model->data()->setArchive({deck});
        b.deckID = deck.id;
        // Five copies of one question are enough, as the ready check's text depends on their
        // number.
        b.quiz = std::vector<Quiz::Question>(5, Quiz::Question(Quiz::Kind::Choice, "k", "t", "m", {"a", "b"}, 0, QStringLiteral("Q?")));
        // Ten names, of which the footer gives the first eight: it ends at Zoom and leaves out
        // Asana and Box.
        b.sources = QStringList{"Slack", "Linear", "Drive", "Gmail", "Notion", "Jira", "Figma", "Zoom", "Asana", "Box"};
        // briefing() stored its version before the deck, quiz and sources were added, so the
        // changed copy has to be stored again.
        rig.model->briefings()->setBriefings({b});
        BriefingSheet sheet(*rig.model, b);
        sheet.show();
        QCOMPARE(sheet.slides(), BriefingRules::Slides::Open);
        QCOMPARE(sheet.slidesButton()->text(), QString("Slides"));
        QVERIFY(sheet.footerText().startsWith("Written 2 minutes ago from Slack, Linear, Drive, Gmail, Notion, Jira, "
                                              "Figma"));
        QVERIFY(sheet.footerText().endsWith("Zoom."));
        QVERIFY(!sheet.footerText().contains("Asana"));
        QVERIFY(sheet.readyCheck());
        QCOMPARE(sheet.readyCheck()->title, QString("Ready for it?"));
        QCOMPARE(sheet.readyCheck()->subtitle, QString("5 quick questions from this briefing."));
        QCOMPARE(sheet.readyButton()->text(), QString("Check I'm ready"));
        std::vector<Quiz::Answer> answers(5);
        for (int i = 0; i < 3; ++i)
            answers[size_t(i)].right = true;
        // The round carries the briefing's id, which ties its three right answers out of five to
        // this sheet's ready check.
        rig.model->practice()->recordRound(Quiz::Round(now, Quiz::Mode::Mixed, answers, b.id, b.title));
        QTRY_COMPARE(sheet.readyCheck()->title, QString("Last check: 3 of 5 right"));
        QCOMPARE(sheet.readyButton()->text(), QString("Check again"));
        // The briefing still holds deckID, but the archive no longer has that item, so the open
        // sheet goes back to offering a new deck.
        rig.model->data()->setArchive({});
        QCOMPARE(sheet.slides(), BriefingRules::Slides::Make);
        // Starting the check leaves the briefing's id for the practice side to pick up and closes
        // the sheet.
        sheet.readyButton()->click();
        QCOMPARE(rig.model->practice()->pendingPrep(), std::optional<QString>(b.id));
        QVERIFY(!sheet.isVisible());
    }

    void meetingNoLongerComing() {
        Rig rig;
        MeetingBriefing b = rig.briefing(true);
        // Has to come after briefing(), which shows the meeting itself; the stored briefing stays
        // while its meeting goes.
        rig.show({});
        b.quiz.reset();
        BriefingSheet sheet(*rig.model, b);
        sheet.show();
        QVERIFY(!sheet.rewriteButton()->isVisible());
        QVERIFY(!sheet.prepButton()->isVisible());
        QVERIFY(!sheet.presentingToggle()->isChecked()); // no stored choice and not upcoming
    }
};

} // namespace tst_briefingsheet_ui

using tst_briefingsheet_ui::TestBriefingSheet;
// The test class is declared in this .cpp, so the moc output is included below; without it the
// Q_OBJECT code would not link.
DODUVADIV_TEST_MAIN(TestBriefingSheet)
#include "tst_briefingsheet_ui.moc"
