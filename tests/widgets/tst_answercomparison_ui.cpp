/*
 * Checks the card that sets a suggested answer beside what was said: the text it copies, how long
 * replies fold, and which sections appear for each status. The tests build cards from answer(), a
 * fixed sample whose status or fields they change, then read them back through the card's
 * accessors, the clipboard and texts(). Qt Test runs a function ending in _data first and then
 * calls its namesake once per row.
 */
#include "support/TestMain.h"
#include "widgets/AnswerComparison.h"

#include "base/JSON.h"

#include "support/UiShots.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace doduvadiv;
using namespace doduvadiv::app;

namespace tst_answercomparison_ui {
SuggestedAnswer answer(SuggestedAnswer::Status status = SuggestedAnswer::Status::Ready) {
    return SuggestedAnswer(JSON::newUUID(), QStringLiteral("Q"), QStringLiteral("O"),
                           {QStringLiteral("P1"), QStringLiteral("P2")}, {QStringLiteral("Notion")}, status, 30);
}
// isVisibleTo(w) asks whether a label would show if w itself were shown, so this also works for
// the cards in sections() that never reach the screen.
QStringList texts(QWidget *w) {
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            out.append(l->text());
    return out;
}
QStringList lines(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out.append(QStringLiteral("line %1").arg(i));
    return out;
}

class TestAnswerComparison : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyText() {
        QCOMPARE(AnswerComparison::copyText(answer(), {}), QStringLiteral("Asked: Q\n\nContext: O\n• P1\n• P2"));
        QCOMPARE(AnswerComparison::copyText(answer(), {QStringLiteral("yes"), QStringLiteral("Friday")}),
                 QStringLiteral("Asked: Q\n\nContext: O\n• P1\n• P2\n\nI said:\n• yes\n• Friday"));
        SuggestedAnswer bare = answer();
        bare.points.clear();
        // With no points the line break after the context stays, so the copied text ends in a
        // newline.
        QCOMPARE(AnswerComparison::copyText(bare, {}), QStringLiteral("Asked: Q\n\nContext: O\n"));
    }

    void longRepliesFold_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("button"); // empty: none
        // Up to six lines show without a button. Seven is the first count that folds, leaving 7 -
        // 6 = 1 line, and twenty leaves 14.
        QTest::newRow("six") << 6 << "";
        QTest::newRow("seven") << 7 << "1 more";
        QTest::newRow("twenty") << 20 << "14 more";
    }
    void longRepliesFold() {
        QFETCH(int, count);
        QFETCH(QString, button);
        AnswerComparison card(answer(), lines(count), true);
        QCOMPARE(card.replyShown().size(), std::min(count, 6));
        // moreButton() is null when nothing is folded, so this row has to stop before the button
        // is used.
        if (button.isEmpty()) {
            QVERIFY(!card.moreButton());
            return;
        }
        QCOMPARE(card.moreButton()->text(), button);
        card.moreButton()->click();
        QCOMPARE(card.replyShown().size(), count);
        QCOMPARE(card.moreButton()->text(), QStringLiteral("Less"));
        card.copy(); // every line, whatever is shown
        QVERIFY(QApplication::clipboard()->text().endsWith(QStringLiteral("• line %1").arg(count)));
    }

    void sections() {
        AnswerComparison ready(answer(), lines(7), true);
        ready.resize(420, 500);
        ready.show();
        QStringList t = texts(&ready);
        QVERIFY(t.contains(QStringLiteral("Context you had")));
        QVERIFY(t.contains(QStringLiteral("What you said")));
        QVERIFY(t.contains(QStringLiteral("Notion")));
        QTest::qWait(20);
        test::saveShot(&ready, QStringLiteral("answer-comparison"));

        // While the answer is being drafted, neither its points nor the reply lines appear, though
        // both are supplied.
        SuggestedAnswer other = answer(SuggestedAnswer::Status::Drafting);
        other.askedTo = SuggestedAnswer::Addressee::Everyone;
        AnswerComparison toEveryone(other, {QStringLiteral("said")}, true);
        t = texts(&toEveryone);
        QVERIFY(t.contains(QStringLiteral("Asked to everyone")));
        QVERIFY(t.contains(QStringLiteral("Still gathering.")));
        QVERIFY(!t.contains(QStringLiteral("What you said")));
        QVERIFY(!t.contains(QStringLiteral("P1")));

        AnswerComparison failed(answer(SuggestedAnswer::Status::Failed), {}, false);
        t = texts(&failed);
        QVERIFY(t.contains(QStringLiteral("No context was found.")));
        QVERIFY(t.contains(QStringLiteral("Turn on “Transcribe my microphone too” in Profile & Settings to see your "
                                          "answers here.")));
        AnswerComparison quiet(answer(), {}, true);
        QVERIFY(texts(&quiet).contains(QStringLiteral("Your microphone didn't pick up an answer to this one.")));
        // With a trail set, the sources from answer() no longer get a label of their own.
        SuggestedAnswer withTrail = answer();
        withTrail.trail = QStringList{QStringLiteral("Drive")};
        AnswerComparison trail(withTrail, {}, true);
        QVERIFY(!texts(&trail).contains(QStringLiteral("Notion")));
    }
};

// The .moc include at the end is needed because the Q_OBJECT class is defined in this .cpp file.
DODUVADIV_TEST_MAIN(TestAnswerComparison)
} // namespace tst_answercomparison_ui

#include "tst_answercomparison_ui.moc"
