/*
 * Checks that a task list model turns changes of its workspace data into the narrowest signals:
 * one dataChanged for one changed task, a reset for a new list, and silence when nothing differs.
 * Each data row picks an operation by number; the slot builds three tasks, attaches the model and
 * the recording lambdas, runs that one operation on the WorkspaceData and compares the signals
 * heard with those expected. It then reads rows back through the model's roles and holds them
 * against the data itself.
 */
#include "support/TestMain.h"
#include "model/meetings/TaskListModel.h"

#include "base/JSON.h"
#include "support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace doduvadiv;

namespace {
WorkItem task(const QString &title) {
    return WorkItem(JSON::newUUID(), title, QString(), std::nullopt, WorkItem::Priority::Normal, std::nullopt,
                    std::nullopt, std::nullopt, QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC), false, std::nullopt);
}
} // namespace

class TestTaskListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each change of the tasks, the model's signals ("<signal> <row>") and its rows afterwards.
    void changesBecomeRowSignals_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("rows");
        QTest::newRow("a task changed in place") << 0 << QStringList{"changed 1"} << 3;
        QTest::newRow("a task given unchanged") << 1 << QStringList{} << 3;
        QTest::newRow("an unknown task") << 2 << QStringList{} << 3;
        QTest::newRow("a new list") << 3 << QStringList{"reset"} << 1;
        QTest::newRow("the same list") << 4 << QStringList{} << 3;
    }
    void changesBecomeRowSignals() {
        QFETCH(int, operation);
        QFETCH(QStringList, expected);
        QFETCH(int, rows);
        test::TestEnv env;
        WorkspaceData data(env.root());
        const std::vector<WorkItem> three{task(QStringLiteral("Send the deck")), task(QStringLiteral("Book the room")),
                                          task(QStringLiteral("Ask Anna"))};
        // Set before the model exists, so filling the list leaves no reset in the recorded
        // signals.
        data.setWorkItems(three);
        TaskListModel model(&data);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList signals;
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from) { signals << QStringLiteral("changed %1").arg(from.row()); });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { signals << QStringLiteral("reset"); });

        // The copy keeps the id of row 1, while the task built for operation 2 has a fresh UUID
        // that matches none of the three.
        WorkItem done = three[1];
        done.setStatus(WorkItem::Status::Done);
        switch (operation) {
        case 0: data.replaceWorkItem(done); break;
        case 1: data.replaceWorkItem(three[1]); break;
        case 2: data.replaceWorkItem(task(QStringLiteral("Elsewhere"))); break;
        case 3: data.setWorkItems({task(QStringLiteral("Only this"))}); break;
        case 4: data.setWorkItems(three); break;
        }
        QCOMPARE(signals, expected);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.data(model.index(0), TaskListModel::IdRole).toString(), data.workItems().front().id);
        QCOMPARE(model.data(model.index(0)).toString(), data.workItems().front().title);
        // After operation 3 there is no row 1, and reading it must still give false; only
        // operation 0 sets that task done.
        QCOMPARE(model.data(model.index(1), TaskListModel::DoneRole).toBool(), operation == 0);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTaskListModel)
#include "tst_tasklistmodel.moc"
