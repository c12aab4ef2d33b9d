/*
 * Checks that a list model announces a new set of records as runs of rows and not one row at a
 * time. Each table row gives the keys before and after as strings, one letter for each record. The
 * test loads the first list, starts listening, loads the second and compares the signals. At the
 * end the model's rows must spell the new keys.
 */
#include "support/TestMain.h"
#include "model/kit/KeyedRows.h"

#include "team/Shares.h"

#include <QTest>

using namespace doduvadiv;

namespace tst_keyedrows {

Shares::Listed recap(const QString &id) {
    Shares::Listed r;
    r.id = id;
    r.title = "Recap " + id;
    return r;
}

class TestKeyedRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyedRowsSignalRuns_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Each signal as "+first-last" or "-first-last", in the order emitted; "reset" for a reset.
        QTest::addColumn<QStringList>("emitted");
        QTest::newRow("first load is one insert") << "" << "abcdef" << QStringList{"+0-5"};
        // Positions hold at the moment of each signal, from front to back: ab at 0-1 makes abcd,
        // xy at 3-4 makes abcxyd, and e goes in at 6.
        QTest::newRow("runs at the ends and between") << "cd" << "abcxyde" << QStringList{"+0-1", "+3-4", "+6-6"};
        // Taking ef away first leaves bc at 1-2, so the second signal still fits the old
        // numbering.
        QTest::newRow("runs removed from the end first") << "abcdefg" << "adg" << QStringList{"-4-5", "-1-2"};
        QTest::newRow("removed and inserted") << "abcd" << "axyd" << QStringList{"-1-2", "+1-2"};
        QTest::newRow("all gone") << "abc" << "" << QStringList{"-0-2"};
        QTest::newRow("moved rows start over") << "abc" << "cab" << QStringList{"reset"};
    }

    void keyedRowsSignalRuns() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, emitted);
        const auto list = [](const QString &keys) {
            std::vector<Shares::Listed> out;
            for (QChar k : keys)
                out.push_back(recap(QString(k)));
            return out;
        };
        KeyedRows<Shares::Listed> rows([](const Shares::Listed &r) { return r.id; },
                                       [](const Shares::Listed &r) { return r.title; });
        // Loaded before the connections are made, so its own signals are not among those compared.
        rows.update(list(before));
        QStringList seen;
        connect(&rows, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { seen << QString("+%1-%2").arg(first).arg(last); });
        connect(&rows, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int first, int last) { seen << QString("-%1-%2").arg(first).arg(last); });
        connect(&rows, &QAbstractItemModel::modelReset, this, [&] { seen << "reset"; });
        rows.update(list(after));
        QCOMPARE(seen, emitted);
        QString keys;
        for (int r = 0; r < rows.rowCount(); ++r)
            keys += rows.index(r).data(KeyedRows<Shares::Listed>::RecordRole).toString();
        QCOMPARE(keys, after);
    }
};

} // namespace tst_keyedrows

using tst_keyedrows::TestKeyedRows;
DODUVADIV_TEST_GUILESS_MAIN(TestKeyedRows)
#include "tst_keyedrows.moc"
