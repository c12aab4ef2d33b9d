/*
 * Runs changes on a MeetingList and checks which signals its MeetingListModel sends for them. The
 * tag of each data row picks a function from a table, which then works on a fresh fixture. The
 * fixture writes down the model's signals, and these are compared with the expected ones, followed
 * by the row count and the id in each row. A second test reads titles, a start time and a row past
 * the end straight from the model.
 */
#include "support/TestMain.h"
#include "model/meetings/MeetingListModel.h"

#include "base/JSON.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QSignalBlocker>
#include <QTest>

using namespace doduvadiv;

namespace {
// Every call makes a new id, so the list takes the result for an unknown meeting even when the day
// repeats. The day must exist in December, 1 to 31.
MeetingRecord startingAt(int day, const QString &title = QString()) {
    MeetingRecord m = test::meeting(JSON::newUUID(), {QStringLiteral("hello")});
    m.startedAt = QDateTime(QDate(2026, 12, day), QTime(9, 0), Qt::UTC);
    m.title = title;
    return m;
}

// A list of three meetings (newest first: 12th, 10th, 1st), its model checked
// by Qt's model tester, and the model's signals written down as "<signal> <first row>".
struct Fixture {
    test::TestEnv env;
    MeetingList list{env.path(QStringLiteral("meetings"))};
    std::vector<MeetingRecord> three{startingAt(12, QStringLiteral("Planning")), startingAt(10), startingAt(1)};
    std::unique_ptr<MeetingListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList signals;

    Fixture() {
        // The list is filled before the model exists and before the signals are connected, so the
        // first load leaves nothing in the recorded signals.
        list.setMeetings(three);
        model = std::make_unique<MeetingListModel>(&list);
        // In QtTest mode a broken model rule, such as a wrong row count during an insert, fails
        // the running test.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(),
                         [this](const QModelIndex &, int first) { signals << QStringLiteral("inserted %1").arg(first); });
        QObject::connect(model.get(), &QAbstractItemModel::dataChanged, model.get(),
                         [this](const QModelIndex &from) { signals << QStringLiteral("changed %1").arg(from.row()); });
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, model.get(),
                         [this] { signals << QStringLiteral("reset"); });
    }
    // Keeps the id of the meeting in that row and changes only the title, so the list sees a known
    // meeting with new content. The row must be 0 to 2.
    MeetingRecord renamed(int row) const {
        MeetingRecord m = three[size_t(row)];
        m.title = QStringLiteral("Renamed");
        return m;
    }
};

using Operation = std::function<void(Fixture &)>;

const QMap<QString, Operation> &operations() {
    static const QMap<QString, Operation> ops{
        {"a new meeting is saved", [](Fixture &f) { f.list.upsert(startingAt(3)); }},
        {"a known meeting is saved again", [](Fixture &f) { f.list.upsert(f.renamed(1)); }},
        {"recaps replace meetings in place", [](Fixture &f) { f.list.replaceMeetings({f.renamed(2), startingAt(4)}); }},
        {"a background pass shows what it saved",
         [](Fixture &f) { f.list.showSaved({f.renamed(0), startingAt(5), f.renamed(2)}); }},
        {"a reload with other meetings", [](Fixture &f) { f.list.setMeetings({startingAt(7)}); }},
        {"a reload with the same meetings", [](Fixture &f) { f.list.setMeetings(f.three); }},
        {"changes made quietly are caught up at the next notice",
         [](Fixture &f) {
             {
                 // The blocker lives only in the inner braces. It must be gone before the notice
                 // below, or that signal would be blocked too and the model would stay at three
                 // rows.
                 const QSignalBlocker quiet(&f.list);
                 f.list.upsert(startingAt(3));
                 f.list.upsert(startingAt(4));
             }
             Q_EMIT f.list.meetingsChanged();
         }},
    };
    return ops;
}
} // namespace

class TestMeetingListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each change of the list, the model's signals and its rows afterwards.
    void changesBecomeRowSignals_data() {
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("rows");
        // The new meeting starts on the 3th, before the 12th and the 10th, yet it is expected in
        // row 0: a new meeting goes to the top whatever its start.
        QTest::newRow("a new meeting is saved") << QStringList{"inserted 0"} << 4;
        QTest::newRow("a known meeting is saved again") << QStringList{"changed 1"} << 3;
        QTest::newRow("recaps replace meetings in place") << QStringList{"changed 2"} << 3; // an unknown one is skipped
        // The saved meeting of the 5th is not in the list and is left out, so the count stays at 3
        // and only rows 0 and 2 change.
        QTest::newRow("a background pass shows what it saved") << QStringList{"changed 0", "changed 2"} << 3;
        QTest::newRow("a reload with other meetings") << QStringList{"reset"} << 1;
        QTest::newRow("a reload with the same meetings") << QStringList{} << 3;
        // Two inserts missed while quiet arrive as one reset, with 3 + 2 = 5 rows.
        QTest::newRow("changes made quietly are caught up at the next notice") << QStringList{"reset"} << 5;
    }
    void changesBecomeRowSignals() {
        QFETCH(QStringList, expected);
        QFETCH(int, rows);
        Fixture f;
        // A tag with no equal key yields an empty function, and calling that throws, so tags and
        // keys must match letter for letter.
        operations().value(QString::fromUtf8(QTest::currentDataTag()))(f);
        QCOMPARE(f.signals, expected);
        QCOMPARE(f.model->rowCount(), rows);
        for (int row = 0; row < rows; ++row)
            QCOMPARE(f.model->data(f.model->index(row), MeetingListModel::IdRole).toString(), f.list.meetings()[size_t(row)].id);
    }

    void rowsReadTheMeetings() {
        Fixture f;
        QCOMPARE(f.model->data(f.model->index(0)).toString(), QStringLiteral("Planning"));
        // This meeting was made without a title, so the row has to show the record's own
        // substitute.
        QCOMPARE(f.model->data(f.model->index(1)).toString(), f.three[1].displayTitle());
        QCOMPARE(f.model->data(f.model->index(2), MeetingListModel::StartedAtRole).toDateTime(), f.three[2].startedAt);
        QVERIFY(!f.model->data(f.model->index(3)).isValid());
        QCOMPARE(f.model->meeting(0).id, f.three[0].id);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingListModel)
#include "tst_meetinglistmodel.moc"
