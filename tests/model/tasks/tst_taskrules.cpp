// The rules of the tasks and spaces screens, without widgets: the status
// filter, the two sections, when the getting-started card shows, the page's
// texts, the add line and a row's due chip.
#include "support/TestMain.h"

#include "model/tasks/TaskRules.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_taskrules {

using Filter = TaskRules::Filter;
using Status = WorkItem::Status;

// Both moments are fixed and passed in, so the results don't depend on the day the tests run. A
// Friday lies between them, which the due chip rows rely on.
const QDateTime created{QDate(2026, 12, 10), QTime(9, 0), Qt::UTC}; // a Thursday
const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};    // the Monday after

// Done and stage are set independently, so a finished task can still carry a stage. The stage is
// assigned after construction.
WorkItem task(bool done, std::optional<Status> stage, WorkItem::Priority priority = WorkItem::Priority::Normal,
              std::optional<QString> due = std::nullopt) {
    WorkItem t(QStringLiteral("T"), QStringLiteral("Send the deck"), {}, std::move(due), priority, std::nullopt,
               std::nullopt, std::nullopt, created, done, std::nullopt);
    t.stage = stage;
    return t;
}

// The chip's dates are compared as text, such as "Fri, Dec 11", so the zone that decides the day
// and the language that spells it are both fixed.
DueDate::Calendar utc() {
    DueDate::Calendar c;
    c.timeZone = QTimeZone::utc();
    c.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return c;
}

class TestTaskRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filters_data() {
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("stage"); // -1: none
        QTest::addColumn<QString>("kept"); // O, P, R, D: the filters that keep it
        QTest::newRow("no stage") << false << -1 << "O";
        // An explicit to-do stage has to behave like no stage at all, as in the row above.
        QTest::newRow("to do") << false << int(Status::Todo) << "O";
        // The open filter covers started work too, so a task can be kept by two filters at once.
        QTest::newRow("in progress") << false << int(Status::InProgress) << "OP";
        QTest::newRow("in review") << false << int(Status::InReview) << "OR";
        // A done task keeps the stage it had; only the done filter shows it.
        QTest::newRow("done, was in review") << true << int(Status::InReview) << "D";
    }
    void filters() {
        QFETCH(bool, done);
        QFETCH(int, stage);
        QFETCH(QString, kept);
        const WorkItem t = task(done, stage < 0 ? std::nullopt : std::optional(Status(stage)));
        const QString letters = QStringLiteral("OPRD");
        // The filter's number picks its letter, so "OPRD" has to stay in the order of the enum.
        // For the "OR" row, value 2 picks R and the task must be kept, while value 1 picks P and
        // it must not.
        for (Filter f : TaskRules::filters())
            QCOMPARE(TaskRules::keeps(f, t), kept.contains(letters[int(f)]));
    }

    void filterTexts() {
        QStringList raw, titles;
        for (Filter f : TaskRules::filters()) {
            raw << TaskRules::rawValue(f);
            titles << TaskRules::emptyTitle(f);
        }
        // Comparing whole lists fixes the order of filters() as well as the texts. The Done
        // filter's raw value is "Completed", not its enum name.
        QCOMPARE(raw, (QStringList{"Open", "In progress", "In review", "Completed"}));
        QCOMPARE(titles, (QStringList{"No open tasks", "Nothing in progress", "Nothing in review", "No completed tasks yet"}));
        QCOMPARE(TaskRules::emptySymbol(Filter::Done), "archivebox");
        QCOMPARE(TaskRules::emptySymbol(Filter::InReview), "checklist");
        QCOMPARE(TaskRules::emptyDescription(Filter::Done), "Finished tasks are kept here. Reopen one to rework it.");
    }

    void sections() {
        using S = TaskRules::Section;
        QCOMPARE(TaskRules::sectionOf(task(false, std::nullopt, WorkItem::Priority::High)), S::High);
        // High priority counts only while a task is open; once done it joins the rest.
        QCOMPARE(TaskRules::sectionOf(task(true, std::nullopt, WorkItem::Priority::High)), S::Rest);
        QCOMPARE(TaskRules::sectionOf(task(false, Status::InProgress)), S::Rest);
        QCOMPARE(TaskRules::sectionTitle(S::High, Filter::Open, true), "High priority");
        // Under the open filter the last argument decides the rest section's title: "Everything
        // else" for true, plain "Tasks" for false.
        QCOMPARE(TaskRules::sectionTitle(S::Rest, Filter::Open, true), "Everything else");
        QCOMPARE(TaskRules::sectionTitle(S::Rest, Filter::Open, false), "Tasks");
        QCOMPARE(TaskRules::sectionTitle(S::Rest, Filter::Done, false), "Completed");
    }

    void showsChecklist_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("inSpace");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("shows");
        // The one row that shows the card. Each row below changes a single input from it, so each
        // condition is proved to hide the card by itself.
        QTest::newRow("due") << int(Filter::Open) << false << false << false << true;
        QTest::newRow("other filter") << int(Filter::InProgress) << false << false << false << false;
        QTest::newRow("done filter") << int(Filter::Done) << false << false << false << false;
        QTest::newRow("a space") << int(Filter::Open) << true << false << false << false;
        QTest::newRow("hidden") << int(Filter::Open) << false << true << false << false;
        QTest::newRow("complete") << int(Filter::Open) << false << false << true << false;
    }
    void showsChecklist() {
        QFETCH(int, filter);
        QFETCH(bool, inSpace);
        QFETCH(bool, hidden);
        QFETCH(bool, complete);
        QFETCH(bool, shows);
        // Seven fields are already true and the last takes the row's value, so a single unfinished
        // step is enough to keep the card up.
        GettingStarted::Progress progress{true, true, true, true, true, true, true, complete};
        QCOMPARE(TaskRules::showsChecklist(Filter(filter), inSpace ? std::optional<QString>("S") : std::nullopt, hidden,
                                           progress),
                 shows);
    }

    void pageTitle() {
        QCOMPARE(TaskRules::pageTitle(std::nullopt), "Tasks");
        // The name holds "%1" to prove that it reaches the title as typed and isn't taken for a
        // placeholder.
        Space s{"S", "Acme %1", "", "teal"};
        QCOMPARE(TaskRules::pageTitle(s), "Tasks \u00B7 Acme %1");
    }

    void addLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title"); // empty: nothing added
        QTest::newRow("words") << "Call Dana" << true << "Call Dana";
        QTest::newRow("padded") << "  \tCall Dana \t" << true << "Call Dana";
        QTest::newRow("blanks") << " \t " << false << "";
        // The button trims spaces and tabs only; the add trims line breaks too.
        QTest::newRow("line break") << "\n" << true << "";
        // Trimming works on the ends only; a break between words stays in the title.
        QTest::newRow("inner break") << " a\nb " << true << "a\nb";
    }
    void addLine() {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        QCOMPARE(TaskRules::canAdd(typed), enabled);
        // Can be empty even when canAdd said yes, as the "line break" row shows, so the result has
        // to be checked before use.
        const auto made = TaskRules::newTask(typed, true, QStringLiteral("S"), now);
        QCOMPARE(made.has_value(), !title.isEmpty());
        if (!made)
            return;
        QCOMPARE(made->title, title);
        QCOMPARE(made->priority, WorkItem::Priority::High);
        QCOMPARE(made->spaceID, std::optional<QString>("S"));
        QCOMPARE(made->createdAt, now);
        QCOMPARE(made->status(), Status::Todo);
        QVERIFY(!made->meetingID && !made->due && made->context.isEmpty() && !made->stage);
        // The same text added twice makes two tasks with different ids.
        QVERIFY(made->id != TaskRules::newTask(typed, true, std::nullopt, now)->id);
    }

    // "friday" shows why the creation time counts: from Thursday the 10th it means December 11,
    // three days past by Monday the 14th and so overdue. Read from that Monday it would be
    // December 18 and not overdue.
    void dueChip_data() {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("help");
        // Read relative to when the task was made (Thursday the 10th), not to today.
        QTest::newRow("friday, passed") << "friday" << "Overdue \u00B7 Fri, Dec 11" << true
                                        << "Due Friday, December 11, 2026 (said \u201Cfriday\u201D)";
        QTest::newRow("today") << "December 14" << "Due today" << false
                               << "Due Monday, December 14, 2026 (said \u201CDecember 14\u201D)";
        QTest::newRow("tomorrow") << "December 15" << "Due tomorrow" << false
                                  << "Due Tuesday, December 15, 2026 (said \u201CDecember 15\u201D)";
        QTest::newRow("later") << "December 18" << "Fri, Dec 18" << false
                               << "Due Friday, December 18, 2026 (said \u201CDecember 18\u201D)";
        // Words that give no date become the label unchanged and are never overdue here. The "%1"
        // must survive in both label and help.
        QTest::newRow("no date") << "when %1 ships" << "when %1 ships" << false << "Said \u201Cwhen %1 ships\u201D";
        // Blanks are neither trimmed nor treated as missing: the chip still appears, with the two
        // spaces as its label.
        QTest::newRow("blanks") << "  " << "  " << false << "Said \u201C  \u201D";
    }
    void dueChip() {
        QFETCH(QString, due);
        QFETCH(QString, label);
        QFETCH(bool, overdue);
        QFETCH(QString, help);
        const auto chip = TaskRules::dueChip(task(false, std::nullopt, WorkItem::Priority::Normal, due), now, utc());
        QVERIFY(chip);
        QCOMPARE(chip->label, label);
        QCOMPARE(chip->overdue, overdue);
        QCOMPARE(chip->help, help);
    }

    // The first task would be overdue if it were open, so being done is what removes the chip. The
    // second has no due text at all, unlike the blank one above, which does get a chip.
    void noDueChipWhenDoneOrWithoutWords() {
        QVERIFY(!TaskRules::dueChip(task(true, std::nullopt, {}, "friday"), now, utc()));
        QVERIFY(!TaskRules::dueChip(task(false, std::nullopt), now, utc()));
    }
};

DODUVADIV_TEST_MAIN(TestTaskRules)

} // namespace tst_taskrules

#include "tst_taskrules.moc"
