/*
 * Checks what an answer card shows, hides and copies as its answer goes from drafting to ready or
 * failed, and what the status line inside it says about an agent's progress. Each test builds a
 * sample answer, changes the fields it is about, hands it to a widget and reads back the visible
 * labels and the buttons, which it finds by their tooltips.
 */
#include "support/TestMain.h"
#include "widgets/AgentStatus.h"
#include "widgets/AnswerCard.h"

#include "base/JSON.h"

#include "support/UiShots.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace {
// A complete answer with an opener, two points and two sources. Each call makes a new id, so two
// results are different answers unless the id is copied over.
SuggestedAnswer answer(SuggestedAnswer::Status status = SuggestedAnswer::Status::Ready) {
    SuggestedAnswer a(JSON::newUUID(), QStringLiteral("When does the cutover happen?"),
                      QStringLiteral("Next Tuesday, after the freeze."),
                      {QStringLiteral("Reads move first"), QStringLiteral("Writes follow a day later")},
                      {QStringLiteral("Notion"), QStringLiteral("Slack")}, status, 12);
    return a;
}

// Searches nested children too. isVisibleTo() asks whether a label would show if `w` were shown,
// so this also works on a card that was never put on screen.
QStringList visibleTexts(QWidget *w) {
    QStringList texts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            texts.append(l->text());
    return texts;
}

// Gives null when no such button exists or it is hidden. The tests use that to check that an
// action is not offered.
QToolButton *buttonWithTip(QWidget *w, const QString &tip) {
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->toolTip() == tip && b->isVisibleTo(w))
            return b;
    return nullptr;
}
} // namespace

class TestAnswerCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamingThenReady() {
        // Drafting with neither opener nor points is the state before any text has arrived, when a
        // placeholder stands in their place.
        SuggestedAnswer a = answer(SuggestedAnswer::Status::Drafting);
        a.opener.clear();
        a.points.clear();
        AnswerCard card(a, {});
        card.resize(340, 220);
        card.show();
        QStringList texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("You were asked")));
        QVERIFY(texts.contains(QStringLiteral("Pulling up context…")));
        QVERIFY(!buttonWithTip(&card, QStringLiteral("Copy these notes")));
        QVERIFY(!buttonWithTip(&card, QStringLiteral("Dismiss"))); // no dismiss without an owner's action

        a.opener = QStringLiteral("Next Tuesday");
        a.points = {QStringLiteral("Reads move first")};
        card.setAnswer(a);
        texts = visibleTexts(&card);
        QVERIFY(!texts.contains(QStringLiteral("Pulling up context…")));
        QVERIFY(texts.contains(QStringLiteral("Next Tuesday")));
        QVERIFY(texts.contains(QStringLiteral("Reads move first")));
        QVERIFY(!buttonWithTip(&card, QStringLiteral("Copy these notes"))); // still drafting

        a = answer();
        // The finished answer takes the id of the one on the card, so the card is given the same
        // answer completed, not another one.
        a.id = card.answer().id;
        card.setAnswer(a);
        QVERIFY(visibleTexts(&card).contains(QStringLiteral("Notion · Slack")));
        buttonWithTip(&card, QStringLiteral("Copy these notes"))->click();
        // The copied text is the opener, then each point on a line of its own after a bullet. The
        // sources are left out.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Next Tuesday, after the freeze.\n• Reads move first\n• Writes follow a day later"));
        // Lets pending layout and paint events run before the picture is taken.
        QTest::qWait(20);
        test::saveShot(&card, QStringLiteral("answercard-ready"));
    }

    void failedAndOthers() {
        // The points and sources of the sample are left in, so the checks below prove that a
        // failed answer hides them, not that they were missing.
        SuggestedAnswer a = answer(SuggestedAnswer::Status::Failed);
        a.opener = QStringLiteral("The model did not answer.");
        a.askedTo = SuggestedAnswer::Addressee::Other;
        int dismissed = 0;
        AnswerCard card(a, [&] { ++dismissed; });
        const QStringList texts = visibleTexts(&card);
        QVERIFY(texts.contains(QStringLiteral("Someone else was asked")));
        QVERIFY(texts.contains(QStringLiteral("The model did not answer.")));
        QVERIFY(!texts.contains(QStringLiteral("Reads move first")));
        QVERIFY(!texts.contains(QStringLiteral("Notion · Slack")));
        QVERIFY(!buttonWithTip(&card, QStringLiteral("Copy these notes")));
        buttonWithTip(&card, QStringLiteral("Dismiss"))->click();
        QCOMPARE(dismissed, 1);

        SuggestedAnswer bare = answer();
        bare.points.clear();
        // Without points the copy is the opener alone, with no line break left at its end.
        QCOMPARE(AnswerCard::copyText(bare), bare.opener);
    }

    void agentStatus_data() {
        QTest::addColumn<bool>("progress");
        QTest::addColumn<QStringList>("progressSources");
        QTest::addColumn<QStringList>("trail"); // "-": absent
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("shownTrail");
        QTest::newRow("progress wins over the trail") << true << QStringList{"Drive", "Slack"} << QStringList{"Notion"}
                                                      << "Step 9 of 6 · Drive, Slack" << QStringList{};
        QTest::newRow("deciding") << true << QStringList{} << QStringList{"-"} << "Step 9 of 6 · Deciding where to look"
                                  << QStringList{};
        // Notion comes twice and must be shown twice: the trail keeps its order and its repeats.
        QTest::newRow("a trail") << false << QStringList{} << QStringList{"Notion", "Slack", "Notion"} << ""
                                 << QStringList{"Notion", "Slack", "Notion"};
        // An empty trail is not the same as an absent one. Neither shows a tag, but the empty one
        // still makes the card leave out its sources line.
        QTest::newRow("an empty trail") << false << QStringList{} << QStringList{} << "" << QStringList{};
        QTest::newRow("nothing") << false << QStringList{} << QStringList{"-"} << "" << QStringList{};
    }
    void agentStatus() {
        QFETCH(bool, progress);
        QFETCH(QStringList, progressSources);
        QFETCH(QStringList, trail);
        QFETCH(QString, line);
        QFETCH(QStringList, shownTrail);
        SuggestedAnswer a = answer();
        if (progress)
            a.progress = AgentProgress{9, 6, progressSources}; // a step over the budget shows as it comes
        // "-" leaves the field unset, while an empty list sets it to an empty trail.
        if (trail != QStringList{"-"})
            a.trail = trail;
        AgentStatus status;
        status.setAnswer(a);
        QCOMPARE(status.progressText(), line);
        QCOMPARE(status.trail(), shownTrail);
        // A widget of its own starts hidden in Qt, so the rows with a line or a trail pass only if
        // it has been shown since.
        QCOMPARE(status.isHidden(), line.isEmpty() && shownTrail.isEmpty());
        // The arrows stand between the tags only.
        int arrows = 0;
        for (QLabel *l : status.findChildren<QLabel *>())
            arrows += l->accessibleName() == QStringLiteral("arrow.right");
        // Three tags need two arrows. With no tags the sum is -1, which max() raises to 0.
        QCOMPARE(arrows, std::max<int>(0, int(shownTrail.size()) - 1));
        // With a trail the card leaves the sources line out.
        AnswerCard card(a, {});
        // The sample always has sources, so whether their line shows depends here on the trail
        // alone.
        QCOMPARE(visibleTexts(&card).contains(QStringLiteral("Notion · Slack")), !a.trail.has_value());
    }
};

DODUVADIV_TEST_MAIN(TestAnswerCard)
#include "tst_answercard_ui.moc"
