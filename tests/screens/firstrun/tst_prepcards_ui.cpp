// The Prep page's meeting cards and study guide panel on a real app model:
// the calendar held in memory, briefings and the guide written by a loopback
// model. Pictures go to ui-shots/.
#include "support/TestMain.h"

#include "screens/prep/MeetingPrepCards.h"
#include "screens/prep/ScoreRing.h"
#include "screens/prep/StudyGuidePanel.h"

#include "base/Settings.h"
#include "support/AfterCallRig.h"
#include "support/UiShots.h"
#include "widgets/SetupParts.h"
#include "widgets/BusyIndicator.h"
#include "widgets/NamedColors.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace doduvadiv;
using namespace doduvadiv::app;

// The beginPrep signal carries a briefing. QSignalSpy stores it as a QVariant, and the test can
// only read it back with value<MeetingBriefing>() because of this declaration.
Q_DECLARE_METATYPE(doduvadiv::MeetingBriefing)

namespace {

struct PrepRig : test::AfterCallRig {
    // Static, so it already exists when the constructor passes it to the base rig; an ordinary
    // member would not be initialised yet. Start times, round times and expected bylines are all
    // counted from this moment.
    static inline const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};
    PrepRig() : AfterCallRig(now) {
        // One fixed Markdown reply answers whatever is asked: a briefing, a prep quiz or the study
        // guide. It reads well as a text but holds no quiz questions, and the "Write prep quiz"
        // check below relies on that.
        llm.setHandler([](const test::ReceivedRequest &) {
            return test::chatCompletionsReply(QStringLiteral("## Canary\nA small first release.\nWatch it before the rest."));
        });
    }
    // Places a half-hour meeting the given number of minutes after the rig's noon: 120 gives 14:00
    // to 14:30.
    static UpcomingMeeting event(const QString &id, const QString &title, qint64 minutes) {
        UpcomingMeeting m;
        m.id = id;
        m.title = title;
        m.start = now.addSecs(minutes * 60);
        m.end = m.start.addSecs(30 * 60);
        return m;
    }
    // Builds a round in which the first answers are right and the rest wrong: 7 of 10 makes
    // answers 0 to 6 right and 7 to 9 wrong. The event id ties the round to a meeting, and the
    // round is dated ten minutes before the rig's now.
    static Quiz::Round round(int right, int count, const QString &eventID) {
        std::vector<Quiz::Answer> answers;
        for (int i = 0; i < count; ++i) {
            Quiz::Answer a;
            a.key = QStringLiteral("canary");
            a.term = QStringLiteral("Canary");
            a.right = i < right;
            // Only a wrong answer says what was left out; a right one has no value here.
            a.missing = a.right ? std::nullopt : std::optional(QStringLiteral("a small first release"));
            answers.push_back(a);
        }
        return Quiz::Round(now.addSecs(-600), Quiz::Mode::Mixed, std::move(answers), eventID, QStringLiteral("Sync"));
    }
    // A single question is enough: the cards only need the briefing to have a quiz, so that they
    // offer "Check again".
    static std::vector<Quiz::Question> questions() {
        Quiz::Question q;
        q.id = JSON::newUUID();
        q.kind = Quiz::Kind::Explain;
        q.key = QStringLiteral("prep:1");
        q.term = QStringLiteral("Rollout");
        q.meaning = QStringLiteral("Friday");
        q.asked = QStringLiteral("When does the rollout finish?");
        return {q};
    }
};

// Three short turns of the event loop let queued layout and refresh work finish, including what an
// earlier turn posted. Waiting for the loopback model is left to the QTRY checks.
template <typename View>
void settlePrep(View &view) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(1);
    }
    view.update();
}

} // namespace

class TestPrepCardsUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rig's times are in UTC and the cards print local clock times, so the process is moved to
    // UTC; tzset() makes the C library read the variable again. Elsewhere the meeting at 14:00
    // could print as another hour.
    void initTestCase() {
        qputenv("TZ", "UTC");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void noComingMeetingTakesNoSpace() {
        PrepRig rig;
        AppModel &model = rig.build();
        // 49 hours ahead is too far off to get a card, while the next test's meeting 10 hours
        // ahead does get one.
        rig.show({PrepRig::event(QStringLiteral("late"), QStringLiteral("Far off"), 49 * 60)});
        MeetingPrepCards cards(model);
        QVERIFY(cards.meetingIDs().isEmpty());
        QVERIFY(cards.isHidden());
    }

    // Takes three meetings through three states: nothing written yet, well prepared, and not
    // ready. It then presses a button on each card.
    void cardsTellHowReadyTheUserIs() {
        PrepRig rig;
        AppModel &model = rig.build();
        const auto listed = rig.show({PrepRig::event(QStringLiteral("design"), QStringLiteral("Design review"), 120),
                                      PrepRig::event(QStringLiteral("pricing"), QStringLiteral("Pricing sync"), 300),
                                      PrepRig::event(QStringLiteral("planning"), QStringLiteral("Planning"), 600)});
        // Cards, briefings and rounds go by the ids the rig hands back here, not by the short
        // names given to event().
        const QString design = rig.id(QStringLiteral("design"));
        const QString pricing = rig.id(QStringLiteral("pricing"));
        const QString planning = rig.id(QStringLiteral("planning"));
        // Pricing: a quiz and a round of 7 of 10. Planning: a briefing
        // matched by title and start, written under another id, with a
        // quiz and a round recorded under that id.
        MeetingBriefing priced(pricing, QStringLiteral("Pricing sync"), PrepRig::now.addSecs(300 * 60), {},
                               QStringLiteral("- Bring the numbers"), PrepRig::now, false);
        priced.quiz = PrepRig::questions();
        // Talking points change the label of the card's first button: this meeting offers "Talking
        // points", while the planning one, without them, offers "Briefing".
        priced.talkingPoints = QStringLiteral("- Lead with the numbers");
        // The title differs in its capital letter and the start is 20 seconds late, 36020 seconds
        // after now against 36000. The match has to allow for both, since the id is no help.
        MeetingBriefing planned(QStringLiteral("old-planning-id"), QStringLiteral("planning"),
                                PrepRig::now.addSecs(600 * 60 + 20), {}, QStringLiteral("- Roadmap"), PrepRig::now, false);
        planned.quiz = PrepRig::questions();
        model.briefings()->setBriefings({priced, planned});
        model.practice()->recordRound(PrepRig::round(7, 10, pricing));
        // Recorded under the briefing's old id and not the meeting's, so the card only finds this
        // score by going from the meeting to its briefing first.
        model.practice()->recordRound(PrepRig::round(1, 3, QStringLiteral("old-planning-id")));

        MeetingPrepCards cards(model);
        QSignalSpy begun(&cards, &MeetingPrepCards::beginPrep);
        cards.resize(760, 420);
        cards.show();
        settlePrep(cards);
        QCOMPARE(cards.meetingIDs(), (QStringList{design, pricing, planning}));

        MeetingPrepCard *first = cards.card(design);
        QCOMPARE(first->title(), QStringLiteral("Design review"));
        // Noon plus 120 minutes is 14:00. The clock time is formatted through the locale here too,
        // so the check doesn't depend on how the short format writes it.
        QCOMPARE(first->byline(), QStringLiteral("in 2 hours \u00B7 ") + QLocale().toString(QTime(14, 0), QLocale::ShortFormat));
        QCOMPARE(first->readiness(),
                 QStringLiteral("Talking points and prep questions are written on their own 30 minutes before."));
        QCOMPARE(first->actions(), QStringList{QStringLiteral("Brief me")});
        // No round has been recorded for this meeting, so there is no score to draw and the ring
        // is null, not a ring at zero.
        QVERIFY(!first->ring());

        MeetingPrepCard *second = cards.card(pricing);
        QCOMPARE(second->readiness(), QStringLiteral("Ready: 7 of 10 right"));
        QCOMPARE(second->tone(), PrepReadiness::Tone::Green);
        QVERIFY(second->ring());
        QCOMPARE(second->ring()->score(), 70);
        QCOMPARE(second->ring()->arcColor(), NamedColors::color(NamedColor::Green, second->palette()));
        QCOMPARE(second->actions(), (QStringList{QStringLiteral("Talking points"), QStringLiteral("Check again")}));

        // Found through its briefing's id.
        MeetingPrepCard *third = cards.card(planning);
        QVERIFY(third->ring());
        // 1 of 3 is 33.3 percent, shown as 33. That gives the orange tone, where the 70 above was
        // green.
        QCOMPARE(third->ring()->score(), 33);
        QCOMPARE(third->ring()->arcColor(), NamedColors::color(NamedColor::Orange, third->palette()));
        QCOMPARE(third->tone(), PrepReadiness::Tone::Orange);
        QCOMPARE(third->readiness(), QStringLiteral("Not ready yet: 1 of 3 right. Reread the briefing and check again."));
        QCOMPARE(third->actions(), (QStringList{QStringLiteral("Briefing"), QStringLiteral("Check again")}));
        test::saveShot(&cards, "prepcards-light");
        cards.setPalette(test::darkPalette());
        settlePrep(cards);
        test::saveShot(&cards, "prepcards-dark");

        // The check hands the briefing to the page.
        QTest::mouseClick(third->button(QStringLiteral("Check again")), Qt::LeftButton);
        QCOMPARE(begun.count(), 1);
        // The signal carries the stored briefing under its own id, so the page can record the next
        // round where the earlier one was found.
        QCOMPARE(begun.at(0).at(0).value<MeetingBriefing>().id, QStringLiteral("old-planning-id"));
        // The briefing button asks for the briefing sheet.
        QTest::mouseClick(second->button(QStringLiteral("Talking points")), Qt::LeftButton);
        QCOMPARE(model.briefings()->showingBriefing(), std::optional(pricing));

        // "Brief me": once written, the briefing's controls.
        QTest::mouseClick(first->button(QStringLiteral("Brief me")), Qt::LeftButton);
        // Written, a prep quiz is asked for at once; the reply holds no questions.
        QTRY_VERIFY_WITH_TIMEOUT(model.briefings()->briefing(design).has_value(), 30000);
        // Both have to be idle. Waiting for the briefing alone would read the card while the
        // request for its quiz was still running.
        QTRY_VERIFY_WITH_TIMEOUT(model.practice()->writingPrepQuiz().isEmpty() &&
                                     model.briefings()->writingBriefing().isEmpty(),
                                 30000);
        // Looks the card up again on each try and no longer uses the pointer from above, so the
        // check holds even if the cards were rebuilt once the briefing arrived.
        QTRY_COMPARE(cards.card(design)->actions(),
                     (QStringList{QStringLiteral("Briefing"), QStringLiteral("Write prep quiz")}));
        QCOMPARE(cards.card(design)->readiness(), QStringLiteral("Read the briefing, then check you're ready."));
        QVERIFY(cards.card(design)->button(QStringLiteral("Write prep quiz"))->isEnabled());
    }

    void theStudyGuideIsWrittenAndPractised() {
        PrepRig rig;
        AppModel &model = rig.build();
        // Only this term matches the key in the rig's rounds. The second one is never quizzed, so
        // it must not turn up among the terms to practise.
        TermEntry canary;
        canary.key = QStringLiteral("canary");
        canary.term = QStringLiteral("Canary");
        canary.explanation = QStringLiteral("a small first release");
        TermEntry other;
        other.key = QStringLiteral("rollback");
        other.term = QStringLiteral("Rollback");
        other.explanation = QStringLiteral("going back to the last good release");

        QVERIFY(!StudyGuidePanel::wanted(model));
        // One right and one wrong answer on the same term. The round makes the panel worth
        // showing, and the wrong answer makes "canary" a term to focus on.
        model.practice()->recordRound(PrepRig::round(1, 2, QStringLiteral("E1")));
        QVERIFY(StudyGuidePanel::wanted(model));

        StudyGuidePanel panel(model, {canary, other});
        QSignalSpy practise(&panel, &StudyGuidePanel::practiceFocus);
        panel.resize(700, 320);
        panel.show();
        settlePrep(panel);
        QCOMPARE(panel.writeButton()->text(), QStringLiteral("Write it"));
        QVERIFY(panel.writeButton()->isEnabled());
        QVERIFY(panel.introLabel()->isVisible());
        QVERIFY(!panel.practiceButton()->isVisible());
        test::saveShot(&panel, "studyguide-offer-light");

        QTest::mouseClick(panel.writeButton(), Qt::LeftButton);
        // Checked before the event loop runs again, so the click itself must switch the panel to
        // its busy state. The reply can only come in during the waits below.
        QVERIFY(panel.spinner()->isVisible());
        QVERIFY(!panel.writeButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!model.practice()->writingStudyGuide(), 30000);
        QTRY_VERIFY(panel.writeButton()->isVisible());
        QCOMPARE(panel.writeButton()->text(), QStringLiteral("Update"));
        QVERIFY(panel.guideText().startsWith(QStringLiteral("## Canary")));
        // The rig's clock hasn't moved since the guide was written, so its age reads as "now"
        // however long the loopback reply took.
        QCOMPARE(panel.footerLabel()->text(), QStringLiteral("Written now from your practice history."));
        QVERIFY(!panel.introLabel()->isVisible());
        QVERIFY(panel.practiceButton()->isVisible());
        settlePrep(panel);
        test::saveShot(&panel, "studyguide-written-light");
        {
            // The guide's text takes its colours when it is set: built dark.
            QWidget dark;
            // Set before the panel is created, so the panel takes the dark colours from its
            // parent. The parent also owns the panel and deletes it at the end of the block.
            dark.setPalette(test::darkPalette());
            auto *shown = new StudyGuidePanel(model, {canary, other}, &dark);
            dark.resize(700, 320);
            shown->resize(700, 320);
            dark.show();
            settlePrep(*shown);
            test::saveShot(shown, "studyguide-written-dark");
        }

        QTest::mouseClick(panel.practiceButton(), Qt::LeftButton);
        QCOMPARE(practise.count(), 1);
        // The signal hands over the keys of the terms, not their display names, and leaves out
        // "rollback", which has no wrong answer.
        QCOMPARE(practise.at(0).at(0).value<QSet<QString>>(), QSet<QString>{QStringLiteral("canary")});

        // Another space's terms: no focus term among them, no button.
        StudyGuidePanel elsewhere(model, {other});
        // This panel is never shown, so isVisible() would be false for any button in it.
        // isHidden() tells that the button itself was hidden.
        QVERIFY(elsewhere.practiceButton()->isHidden());
    }
};

// The next line includes the moc output for the class above, which a Q_OBJECT class declared in a
// .cpp file needs.
DODUVADIV_TEST_MAIN(TestPrepCardsUi)
#include "tst_prepcards_ui.moc"
