// The memory comparison, offscreen, on a real app model with the fake memory
// tool placed where a user would have it.
#include "support/TestMain.h"
#include "screens/settings/MemoryCompareView.h"

#include "screens/settings/PrefsShots.h"
#include "support/AnswersRig.h"

#include "base/JSON.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using app::MemoryCompareView;

namespace tst_memorycompareview {

// Runs the memory comparison through its view, started by the button or by compare(), and reads
// the outcome from the cards, the labels and results(). A run ends with the finished signal, so
// each test attaches a spy before starting one and looks at the results only after the signal has
// come. Cards are found by object names that begin with "card:", which makes this helper return an
// empty list before the first run and the names in child order afterwards. The last tests check
// the static text helpers on plain values and need no model.
QStringList cardNames(const MemoryCompareView &view) {
    QStringList names;
    for (QWidget *card : view.findChildren<QWidget *>(QRegularExpression("^card:")))
        names << card->findChild<QLabel *>("name")->text();
    return names;
}

class TestMemoryCompareView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without mirn and without anything to ask: one empty built-in card under the note.
    void withoutMirnOnlyTheBuiltInMemory() {
        test::AnswersRig rig;
        AppModel &model = rig.build();
        MemoryCompareView view(model);
        view.show();
        QVERIFY(cardNames(view).isEmpty());
        QVERIFY(view.findChild<QLabel *>("noMirnNote")->isHidden()); // nothing measured yet

        QSignalSpy finished(&view, &MemoryCompareView::finished);
        QTest::mouseClick(view.findChild<QPushButton *>("compare"), Qt::LeftButton);
        // The run may end before the click returns, and wait() counts only signals that come after
        // it is called. Checking the spy first avoids waiting for a signal that has already been
        // caught.
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
        QCOMPARE(cardNames(view), QStringList{"Built-in"});
        QLabel *note = view.findChild<QLabel *>("noMirnNote");
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), MemoryCompareView::noMirnNote);
        QWidget *card = view.findChild<QWidget *>("card:builtIn");
        // With no question asked the averages still have to read as zero: 0 of 0 must not end in a
        // division by zero.
        QCOMPARE(card->findChild<QLabel *>("statistics")->text(), QString("0 ms · 0.0 notes · found something for 0 of 0"));
        QVERIFY(!card->findChild<QLabel *>("sample"));
        // Each view is handed over only after its own run has ended, so the picture shows a
        // measured card and not an empty view.
        test::shootLightAndDark(
            [&] {
                auto v = std::make_unique<MemoryCompareView>(model);
                QSignalSpy done(v.get(), &MemoryCompareView::finished);
                v->compare();
                done.isEmpty() && done.wait(10000);
                return v;
            },
            "memory-compare-builtin", QSize(560, 200));
    }

    // With mirn: its card first, then the built-in one; one run at a time.
    void withMirnBothMemoriesInOrder() {
        test::AnswersRig rig;
        rig.withMirn();
        // The fake tool's answer is percent-encoded: %23 is "#" and %20 a space, so it comes out
        // as "### claim.1 The launch moved to May.", the sample expected below.
        rig.tools.set("FAKE_MIRN_CONTEXT", "text:%23%23%23%20claim.1%20The%20launch%20moved%20to%20May.");
        AppModel &model = rig.build();
        QVERIFY(model.memory()->mirn());
        MemoryCompareView view(model);
        view.show();
        auto *question = view.findChild<QLineEdit *>("question");
        auto *compare = view.findChild<QPushButton *>("compare");
        QCOMPARE(question->placeholderText(), MemoryCompareView::placeholder);
        // The blanks at both ends serve two checks: the tool must receive the question without
        // them, while the field must keep them.
        QTest::keyClicks(question, "  When is the launch?  ");
        QSignalSpy finished(&view, &MemoryCompareView::finished);
        QTest::mouseClick(compare, Qt::LeftButton);
        // Checked before waiting, while the run is still going, because the text and the disabled
        // state last only until it ends.
        QCOMPARE(compare->text(), QString("Comparing…"));
        QVERIFY(!compare->isEnabled());
        view.compare(); // a second start while running is ignored
        QVERIFY(finished.wait(20000));
        // Gives a second run, had one started, time to report its end. Without the pause a count
        // of one would prove little.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(compare->text(), QString("Compare"));
        QVERIFY(compare->isEnabled());
        QCOMPARE(cardNames(view), (QStringList{"mirn", "Built-in"}));
        QVERIFY(view.findChild<QLabel *>("noMirnNote")->isHidden());
        QCOMPARE(question->text(), QString("  When is the launch?  ")); // kept after the run
        // A typed question takes the place of the sample questions, so exactly one is asked.
        QCOMPARE(view.results().front().asked, 1);
        QVERIFY(view.results().front().sample.startsWith("### claim.1 The launch moved to May."));
        QCOMPARE(view.findChild<QWidget *>("card:mirn")->findChild<QLabel *>("sample")->text(), view.results().front().sample);
        // The time at the start of the line differs from run to run, so only the part after it is
        // compared.
        QVERIFY(view.findChild<QWidget *>("card:mirn")->findChild<QLabel *>("statistics")->text().endsWith(
            " 1.0 notes · found something for 1 of 1"));
        // The mirn look-up ran with the trimmed question.
        bool asked = false;
        for (const QStringList &call : rig.tools.calls())
            asked = asked || call.contains("When is the launch?");
        QVERIFY(asked);
        view.resize(560, view.sizeHint().height());
        QTest::qWait(20);
        test::saveShot(&view, "memory-compare-mirn");
    }

    // A question of blanks is no question: the sample questions are asked.
    void blankQuestionAsksTheSampleQuestions() {
        test::AnswersRig rig;
        AppModel &model = rig.build();
        std::vector<WorkItem> items;
        for (const char *title : {"Send the pricing sheet", "Book the venue"})
            items.push_back(WorkItem(JSON::newUUID(), title, {}, std::nullopt, WorkItem::Priority::Normal, std::nullopt,
                                     std::nullopt, std::nullopt, model.now(), false, std::nullopt));
        // The sample questions come from the model's data: these two work items give two
        // questions, where the empty model of the first test gave none.
        model.data()->setWorkItems(items);
        MemoryCompareView view(model);
        QTest::keyClicks(view.findChild<QLineEdit *>("question"), "    ");
        QSignalSpy finished(&view, &MemoryCompareView::finished);
        view.compare();
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
        QCOMPARE(view.results().back().asked, 2);
    }

    // Milliseconds are rounded to whole numbers and notes to one decimal, with halves going up:
    // 12.5 becomes 13, where rounding to even would give 12, and 2.666 becomes 2.7. Large times
    // get no thousands separator, so 20123.9 reads 20124.
    void statistics_data() {
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<double>("notes");
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded") << 12.4 << 2.666 << 2 << 3 << "12 ms · 2.7 notes · found something for 2 of 3";
        QTest::newRow("half up") << 12.5 << 0.05 << 0 << 5 << "13 ms · 0.1 notes · found something for 0 of 5";
        QTest::newRow("nothing asked") << 0.0 << 0.0 << 0 << 0 << "0 ms · 0.0 notes · found something for 0 of 0";
        QTest::newRow("slow") << 20123.9 << 12.0 << 5 << 5 << "20124 ms · 12.0 notes · found something for 5 of 5";
    }
    void statistics() {
        QFETCH(double, milliseconds);
        QFETCH(double, notes);
        QFETCH(int, answered);
        QFETCH(int, asked);
        QFETCH(QString, text);
        MemoryComparison row;
        row.milliseconds = milliseconds;
        row.notes = notes;
        row.answered = answered;
        row.asked = asked;
        QCOMPARE(MemoryCompareView::statistics(row), text);
    }

    // Only spaces and tabs at the two ends go. In "\nWhat next?\n " the last space is removed and
    // the line break before it stops the trimming, so QString::trimmed() would not do here: it
    // strips line breaks too.
    void trimsSpacesAndTabsOnly_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces and tabs") << " \t What next? \t " << "What next?";
        QTest::newRow("line breaks stay") << "\nWhat next?\n " << "\nWhat next?\n";
        QTest::newRow("inner blanks stay") << "a  \t b" << "a  \t b";
        QTest::newRow("only blanks") << "   \t" << "";
        QTest::newRow("empty") << "" << "";
    }
    void trimsSpacesAndTabsOnly() {
        QFETCH(QString, question);
        QFETCH(QString, trimmed);
        QCOMPARE(MemoryCompareView::trimmed(question), trimmed);
    }
};

DODUVADIV_TEST_MAIN(TestMemoryCompareView)
} // namespace tst_memorycompareview
#include "tst_memorycompareview.moc"
